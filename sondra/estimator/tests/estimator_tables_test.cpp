// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "estimator/estimator.h"
#include "estimator/estimator_tables.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

namespace sondra {
namespace {

// Each call fills a newly allocated set, so rows built for one rate cannot linger into the next
// case. The period table alone takes 126 rows of 256 two-byte entries, about 63 KiB, hence the
// heap.
std::unique_ptr<EstimatorTables> Built(double analysisRate, uint16_t base)
{
    auto tables = std::make_unique<EstimatorTables>();
    BuildEstimatorTables(*tables, analysisRate, base);
    return tables;
}

TEST(EstimatorTables, ArcsinTableHasTheRoundedArcsines)
{
    const auto t = Built(11025.0, 22050);
    // Index 32 gives arcsin(32 / 127) / (pi / 2) * 127 = 20.59, stored as 21.
    const struct {
        int i;
        int v;
    } cases[] = { { 0, 0 }, { 32, 21 }, { 64, 43 }, { 100, 73 }, { 127, 127 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(t->ArcsinTable[c.i], c.v);
    }
    for (int i = 0; i < kArcsinEntries; ++i) {
        const double exact = std::asin(i / 127.0) / (std::numbers::pi / 2) * 127.0;
        // Rounding to nearest can move an entry by at most half a unit.
        ASSERT_LE(std::fabs(t->ArcsinTable[i] - exact), 0.5) << i;
        if (i > 0) {
            ASSERT_GE(t->ArcsinTable[i], t->ArcsinTable[i - 1]) << i;
        }
    }
}

TEST(EstimatorTables, HalfPeriodLimitsFollowTheAnalysisRate)
{
    // The limits depend on the analysis rate alone: 11025 / 2500 = 4.41 gives 4 and 11025 / 600 =
    // 18.375 gives 18, whichever base rate is passed.
    const struct {
        double r;
        uint16_t base;
        uint16_t min;
        uint16_t max;
    } cases[] = {
        { 11025.0, 22050, 4, 18 },
        { 22050.0, 44100, 9, 37 },
        { 11025.0, 11025, 4, 18 },
        { 11023.65, 22050, 4, 18 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        const auto t = Built(c.r, c.base);
        EXPECT_EQ(t->MinHalfPeriod, c.min);
        EXPECT_EQ(t->MaxHalfPeriod, c.max);
    }
}

TEST(EstimatorTables, PeriodRowsAtA22050BaseRateStartAtTheirHalfPeriodFrequencies)
{
    const auto t = Built(11025.0, 22050);
    EXPECT_EQ(PeriodRow(*t, 4)[0], 3675);
    // One step is (3675 - 2756.25) * 4 / 256 = 14.36 Hz, so the second entry is 3660.64, rounded
    // to 3661.
    EXPECT_EQ(PeriodRow(*t, 4)[1], 3661);
    EXPECT_EQ(PeriodRow(*t, 4)[128], 1838) << "1837.5 exactly, ties to even";
    EXPECT_EQ(PeriodRow(*t, 5)[0], 2756);
    EXPECT_EQ(PeriodRow(*t, 18)[0], 649);
}

TEST(EstimatorTables, EachRowStepsFromItsHalfPeriodTowardsTheNext)
{
    // Row k runs from R / kk down in k / 256 parts of the step to R / (kk + 1):
    // 256 / k entries further on it reaches the next half period. Above 15000 Hz
    // kk = k - 1, at or below it kk = k.
    const struct {
        double r;
        uint16_t base;
        int kkOffset;
    } cases[] = { { 11025.0, 22050, -1 }, { 22050.0, 44100, -1 }, { 11025.0, 11025, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        const auto t = Built(c.r, c.base);
        for (uint16_t k = t->MinHalfPeriod; k <= t->MaxHalfPeriod; ++k) {
            SCOPED_TRACE(k);
            const double kk = k + c.kkOffset;
            const uint16_t* row = PeriodRow(*t, k);
            EXPECT_NEAR(row[0], c.r / kk, 0.5);
            // For k = 4 this is entry 64, exactly where row 5 starts (2756.25 Hz). For k = 5, 51.2
            // rounds to 51, so the expected value is computed for m itself rather than taken from
            // the next row.
            const int m = static_cast<int>(std::lround(256.0 / k));
            // Half a hertz covers the rounding of the entry; the tiny extra covers floating-point
            // differences from the builder's repeated subtraction.
            EXPECT_NEAR(row[m], c.r / kk - m * (c.r / kk - c.r / (kk + 1)) * k / 256.0, 0.5 + 1e-9);
            for (int i = 1; i < kPeriodSteps; ++i)
                ASSERT_LE(row[i], row[i - 1]);
            // With kk = k - 1 the row would reach 0 at entry 256, so the last entry is about
            // row[0] / 256: 14 for the row starting at 3675.
            EXPECT_GT(row[kPeriodSteps - 1], 0);
        }
    }
}

TEST(EstimatorTables, AbsurdRatesBuildOnlyRowsThatFit)
{
    // Nothing at all below 1 Hz of analysis; at a rate beyond the longest row the
    // range is cut there; huge rates leave no row. None of it writes out of bounds.
    const struct {
        double r;
        bool anyRow;
    } cases[] = { { 0.5, false }, { 3000.0, true }, { 100000.0, true }, { 1e9, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        const auto t = Built(c.r, 44100);
        EXPECT_GE(t->MinHalfPeriod, kShortestHalfPeriod);
        EXPECT_LE(t->MaxHalfPeriod, kLongestHalfPeriod);
        // At 0.5 Hz the minimum is held up to 2 while the maximum rounds to 0; at 1e9 Hz they stop
        // at 128 and 127. Both ranges are empty.
        EXPECT_EQ(t->MinHalfPeriod <= t->MaxHalfPeriod, c.anyRow);
    }
}

TEST(EstimatorTables, TablesNeverBuiltHaveNoRow)
{
    EstimatorTables t;
    // The defaults, minimum 128 and maximum 0, exclude every k. The counter is 32 bits wide
    // because a 16-bit one would wrap and never end the loop.
    for (uint32_t k = 0; k <= 65535; ++k)
        ASSERT_FALSE(HasPeriodRow(t, static_cast<uint16_t>(k)));
}

TEST(EstimatorTables, TurningCorrectionRoundsToNearestForEveryLevelDifference)
{
    // Covers the whole range of differences between two 16-bit levels; for example 3 gives 0.48
    // and rounds to 0, while 4 gives 0.64 and rounds to 1.
    for (uint32_t d = 0; d <= 65535; ++d) {
        const double exact = std::nearbyint(static_cast<double>(d) / (2.0 * std::numbers::pi));
        ASSERT_EQ(RoundDivTwoPi(d), static_cast<uint32_t>(exact)) << d;
    }
}

} // namespace
} // namespace sondra
