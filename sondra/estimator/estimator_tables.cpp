// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "estimator/estimator_tables.h"

#include "clock/pixel_clock.h"

#include <cmath>

namespace sondra {

namespace {

// A half period [samples] of rate / hz, rounded to nearest (ties to even) and
// held within lo..hi.
uint16_t HalfPeriodOf(long double rate, long double hz, uint16_t lo, uint16_t hi)
{
    const long double k = std::rintl(rate / hz);
    if (!(k >= lo))
        return lo;
    if (k > hi)
        return hi;
    return static_cast<uint16_t>(k);
}

} // namespace

void BuildEstimatorTables(EstimatorTables& tables, double analysisRate, uint16_t baseSampleRate)
{
    constexpr long double kHalfPi = 1.5707963267948966192313216916397514L;
    for (uint8_t i = 0; i < kArcsinEntries; ++i) {
        const long double v = std::asin(i / 127.0L) / kHalfPi * 127.0L;
        tables.ArcsinTable[i] = static_cast<uint8_t>(std::rintl(v));
    }

    const auto r = static_cast<long double>(analysisRate);
    // MinHalfPeriod may end above kLongestHalfPeriod: then no row applies.
    tables.MinHalfPeriod = HalfPeriodOf(r, 2500.0L, kShortestHalfPeriod, kLongestHalfPeriod + 1);
    tables.MaxHalfPeriod = HalfPeriodOf(r, 600.0L, 0, kLongestHalfPeriod);
    const bool halfRate = baseSampleRate > kHalfRateAnalysisAbove;
    for (uint16_t k = tables.MinHalfPeriod; k <= tables.MaxHalfPeriod; ++k) {
        const long double kk = halfRate ? k - 1 : k;
        const long double b = r / kk;
        const long double e = (r / kk - r / (kk + 1)) * k / kPeriodSteps;
        uint16_t* row = tables.PeriodTable[k - kShortestHalfPeriod];
        // Repeated subtraction, as the row was always produced; each entry is
        // the running value rounded to nearest, ties to even.
        long double v = b;
        for (uint16_t m = 0; m < kPeriodSteps; ++m) {
            row[m] = static_cast<uint16_t>(std::rintl(v));
            v -= e;
        }
    }
}

} // namespace sondra
