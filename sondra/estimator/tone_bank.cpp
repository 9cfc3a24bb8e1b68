// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "estimator/tone_bank.h"

#include <cmath>
#include <numbers>

namespace sondra {

// Sets up, restarts and closes pixels for the oscillators that MixIntoTones turns; a bank must be
// designed before samples are mixed in.
void DesignToneBank(ToneBank& bank, double sampleRate)
{
    for (uint32_t k = 0; k < kHeaderTones; ++k) {
        const double w = 2.0 * std::numbers::pi * kHeaderToneHz[k] / sampleRate;
        bank.TurnRe[k] = static_cast<float>(std::cos(w));
        // Turning backwards brings a tone at its own frequency to a standstill, so its products
        // add up; 1200 Hz at 22050 Hz turns about -19.6 degrees a sample.
        bank.TurnIm[k] = static_cast<float>(-std::sin(w));
    }
    // Phases start zeroed in a new bank, and rotation would keep them zero.
    ClearToneBank(bank);
}

void ClearToneBank(ToneBank& bank)
{
    for (uint32_t k = 0; k < kHeaderTones; ++k) {
        bank.PhaseRe[k] = 1.0f;
        bank.PhaseIm[k] = 0.0f;
        bank.SumRe[k] = bank.SumIm[k] = 0.0f;
        bank.Last[k] = {};
    }
}

void EndTonePixel(ToneBank& bank)
{
    for (uint32_t k = 0; k < kHeaderTones; ++k) {
        bank.Last[k] = { bank.SumRe[k], bank.SumIm[k] };
        bank.SumRe[k] = bank.SumIm[k] = 0.0f;
        const float size = std::hypot(bank.PhaseRe[k], bank.PhaseIm[k]);
        // Dividing keeps the angle, so successive pixels add in phase; a zero or NaN length
        // restarts at phase 0.
        if (size > 0.0f) {
            bank.PhaseRe[k] /= size;
            bank.PhaseIm[k] /= size;
        } else {
            bank.PhaseRe[k] = 1.0f;
            bank.PhaseIm[k] = 0.0f;
        }
    }
}

} // namespace sondra
