// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "synth/tone_tables.h"

#include <cmath>
#include <numbers>

namespace sondra {

void BuildToneTables(ToneTables& tables, double sampleRate)
{
    // rintl rounds to nearest with ties to even (the default rounding mode).
    constexpr long double kTwoPi = 2.0L * std::numbers::pi_v<long double>;
    for (uint16_t i = 0; i < kSineEntries; ++i) {
        const long double v = std::sin(kTwoPi * i / kSineEntries) * 127.0L + 128.0L;
        tables.SineTable[i] = static_cast<uint8_t>(std::rintl(v));
    }
    for (uint16_t f = kLowestTone; f <= kHighestTone; ++f) {
        long double increment = std::rintl(
            static_cast<long double>(kSineEntries) * f / static_cast<long double>(sampleRate));
        if (!(increment <= kMaxIncrement))
            increment = kMaxIncrement;
        tables.ToneIncrement[f - kLowestTone] = static_cast<uint16_t>(increment);
    }
}

} // namespace sondra
