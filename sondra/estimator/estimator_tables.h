// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The frequency estimator's tables, built at every device open: the arcsine
// table that refines a crossing to a fraction of a sample, and the period table
// that turns a half period (whole samples plus that fraction) into hertz.
#ifndef SONDRA_ESTIMATOR_ESTIMATOR_TABLES_H
#define SONDRA_ESTIMATOR_ESTIMATOR_TABLES_H

#include <cstdint>

namespace sondra {

inline constexpr uint8_t kArcsinEntries = 128;
/** Fractions of a half period a period-table row is divided into. */
inline constexpr uint16_t kPeriodSteps = 256;
/** Shortest whole half period a row is built for [samples]. */
inline constexpr uint16_t kShortestHalfPeriod = 2;
/**
 * Longest whole half period a row is built for [samples]: 600 Hz analysed at
 * 76 kHz, far beyond the 22050 Hz of a 44100 Hz base rate. A trimmed rate
 * beyond it leaves the longer half periods without a row; they then repeat the
 * previous estimate, as any half period out of range does.
 */
inline constexpr uint16_t kLongestHalfPeriod = 127;

struct EstimatorTables {
    /** round(arcsin(i / 127) / (pi / 2) * 127), ties to even. */
    uint8_t ArcsinTable[kArcsinEntries] {};
    // [samples] round(R / 2500) and round(R / 600); no row exists until built.
    uint16_t MinHalfPeriod = kLongestHalfPeriod + 1;
    uint16_t MaxHalfPeriod = 0;
    /** Row k - kShortestHalfPeriod for half period k; 256 frequencies [Hz] each. */
    uint16_t PeriodTable[kLongestHalfPeriod - kShortestHalfPeriod + 1][kPeriodSteps] {};
};

/**
 * Rebuilds the tables for an analysis rate R [Hz] and the base rate [Hz] (above
 * 15000 Hz row k starts at the frequency of a half period of k - 1 samples).
 * MinHalfPeriod and MaxHalfPeriod are held within the rows that exist.
 */
void BuildEstimatorTables(EstimatorTables& tables, double analysisRate, uint16_t baseSampleRate);

/** True when a row exists for a whole half period k [samples]. */
inline bool HasPeriodRow(const EstimatorTables& tables, uint16_t k)
{
    return k >= tables.MinHalfPeriod && k <= tables.MaxHalfPeriod;
}

/** The row of half period k [samples]; HasPeriodRow(k) must hold. */
inline const uint16_t* PeriodRow(const EstimatorTables& tables, uint16_t k)
{
    return tables.PeriodTable[k - kShortestHalfPeriod];
}

} // namespace sondra

#endif
