// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The line sync folded over the lines: pulses that no single line shows are
// found after a few lines, also when noise has pulled their tone out of the
// sync band; noise alone finds nothing, and pulses that stop are forgotten.
#include "receiver/sync_fold.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace tolvex {
namespace {

constexpr uint32_t kLine = 300; // [ticks]
constexpr uint16_t kPulse = 20;
constexpr double kEnd = 50.0; // where in the line the pulses end

/// Lines with a pulse ending at kEnd (or none), porch and a picture of light
/// and dark, through noise that leaves the pulses in no line as a run of sync
/// tone: a wide spread on every tick, and a third of them clicks anywhere.
std::vector<uint16_t> NoisyLines(int lines, bool pulses, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> jitter(0.0, 150.0);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> click(600, 2500);
    std::vector<uint16_t> ticks;
    for (int n = 0; n < lines; ++n) {
        for (uint32_t i = 0; i < kLine; ++i) {
            const bool sync = pulses && i >= kEnd - kPulse && i < kEnd;
            const double tone = sync ? 1200.0 : (i < kEnd + 5 || (i / 40) % 2 ? 1500.0 : 2300.0);
            const double v = chance(random) < 0.35 ? click(random) : tone + jitter(random);
            ticks.push_back(static_cast<uint16_t>(std::clamp(v, 600.0, 2500.0)));
        }
    }
    return ticks;
}

/// The same lines as deep noise pulls them: every tone at 60 % of its
/// distance from 1700 Hz, so that the pulses read about 1400 Hz, at the edge
/// of the sync band and out of it for half their ticks, and black 1580 Hz.
std::vector<uint16_t> PulledLines(int lines, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> jitter(0.0, 120.0);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> click(600, 2500);
    std::vector<uint16_t> ticks;
    for (int n = 0; n < lines; ++n) {
        for (uint32_t i = 0; i < kLine; ++i) {
            const bool sync = i >= kEnd - kPulse && i < kEnd;
            const double tone = sync ? 1200.0 : (i < kEnd + 5 || (i / 40) % 2 ? 1500.0 : 2300.0);
            const double pulled = 1700.0 + 0.6 * (tone - 1700.0);
            const double v = chance(random) < 0.15 ? click(random) : pulled + jitter(random);
            ticks.push_back(static_cast<uint16_t>(std::clamp(v, 600.0, 2500.0)));
        }
    }
    return ticks;
}

/// Feeds ticks from time `from` on.
void Feed(SyncFold& fold, const std::vector<uint16_t>& ticks, double from = 0.0)
{
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        fold.Tick(ticks[i], from + static_cast<double>(i));
    }
}

TEST(SyncFold, FindsPulsesNoLineShows)
{
    for (const uint32_t seed : { 1u, 2u, 3u }) {
        SCOPED_TRACE(seed);
        SyncFold fold;
        fold.Reset(kLine, kPulse, 9);
        Feed(fold, NoisyLines(12, true, seed));
        ASSERT_TRUE(fold.Ready());
        // To a tick or two: the step of a pulse in this much noise is flat.
        EXPECT_NEAR(fold.NearestEnd(10 * kLine + 40.0), 10 * kLine + kEnd, 2.0);
        EXPECT_DOUBLE_EQ(fold.Period(), kLine);
    }
}

TEST(SyncFold, FindsPulsesNoisePulledOutOfTheSyncBand)
{
    for (const uint32_t seed : { 1u, 2u, 3u }) {
        SCOPED_TRACE(seed);
        SyncFold fold;
        fold.Reset(kLine, kPulse, 9);
        Feed(fold, PulledLines(16, seed));
        ASSERT_TRUE(fold.Ready());
        EXPECT_NEAR(fold.NearestEnd(10 * kLine + 40.0), 10 * kLine + kEnd, 2.0);
    }
}

TEST(SyncFold, NoiseAloneAndPulsesLongGoneTellNothing)
{
    SyncFold fold;
    fold.Reset(kLine, kPulse, 9);
    const std::vector<uint16_t> noise = NoisyLines(100, false, 7);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        fold.Tick(noise[i], static_cast<double>(i));
        ASSERT_FALSE(fold.Ready()) << "at line " << i / kLine;
    }
    // Pulses that stop are forgotten within a dozen lines or so.
    fold.Reset(kLine, kPulse, 9);
    Feed(fold, NoisyLines(12, true, 4));
    ASSERT_TRUE(fold.Ready());
    Feed(fold, NoisyLines(15, false, 5), 12.0 * kLine);
    EXPECT_FALSE(fold.Ready());
}

} // namespace
} // namespace tolvex
