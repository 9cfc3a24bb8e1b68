// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The header's tones, as a matched receiver hears them. Beside the frequency
// of each pixel, the noise-robust estimator correlates its band's analytic
// signal with the tones of a VIS header (the bits at 1100 and 1300 Hz, the
// start bit and the break at 1200 Hz, the leader at 1900 Hz), sample by
// sample, against oscillators that run on from pixel to pixel without a break
// in their phase. Summed over a bit, a pixel's correlations are the bit's own
// correlation with each tone: a tone detector over 30 ms holds where the
// phase of a weak signal, read sample by sample, is lost in the noise
// (READTONES).
#ifndef SONDRA_ESTIMATOR_TONE_BANK_H
#define SONDRA_ESTIMATOR_TONE_BANK_H

#include "estimator/band_pass.h"

#include <cstdint>

namespace sondra {

/** The tones correlated [Hz], in the order READTONES gives them. */
inline constexpr uint32_t kHeaderTones = 4;
inline constexpr double kHeaderToneHz[kHeaderTones] = { 1100.0, 1200.0, 1300.0, 1900.0 };

// The oscillators and sums side by side, tone by tone, so that one sample
// moves all four in one vector step.
struct ToneBank {
    alignas(16) float TurnRe[kHeaderTones] {}; // e^(-j w) of each tone per sample
    alignas(16) float TurnIm[kHeaderTones] {};
    alignas(16) float PhaseRe[kHeaderTones] {}; // each oscillator now
    alignas(16) float PhaseIm[kHeaderTones] {};
    alignas(16) float SumRe[kHeaderTones] {}; // the pixel in progress
    alignas(16) float SumIm[kHeaderTones] {};
    ComplexSample Last[kHeaderTones]; // the last pixel ended
};

/** Sets the oscillators' steps for a sample rate [Hz] and empties the sums. */
void DesignToneBank(ToneBank& bank, double sampleRate);

/** Empties the sums and sets the oscillators to phase 0; the steps stay. */
void ClearToneBank(ToneBank& bank);

/** One sample of the analytic signal into the pixel in progress. */
inline void MixIntoTones(ToneBank& bank, const ComplexSample& z)
{
    for (uint32_t k = 0; k < kHeaderTones; ++k) {
        const float re = bank.PhaseRe[k];
        const float im = bank.PhaseIm[k];
        bank.SumRe[k] += z.re * re - z.im * im;
        bank.SumIm[k] += z.re * im + z.im * re;
        bank.PhaseRe[k] = re * bank.TurnRe[k] - im * bank.TurnIm[k];
        bank.PhaseIm[k] = re * bank.TurnIm[k] + im * bank.TurnRe[k];
    }
}

/**
 * The pixel in progress has ended: its sums become the last pixel's, and the
 * oscillators are brought back to unit amplitude (the rounding of a float
 * rotation grows or shrinks them a little at every step).
 */
void EndTonePixel(ToneBank& bank);

} // namespace sondra

#endif
