// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The sync pulse finder for deep noise on its own: a clean edge timed as the
// run finder times it, one report per pulse however long the run of sync tone,
// pulses through ticks that noise has broken, and nothing in a noisy picture.
#include "receiver/soft_sync_finder.h"
#include "receiver/tests/tick_runs.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace tolvex {
namespace {

using testing::PulseEnds;
using testing::Tones;

/// Noise on the ticks as deep noise gives it: a spread about every tone, and
/// a share of clicks anywhere in the band.
void AddNoise(std::vector<uint16_t>& ticks, double spread, double clicks, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> jitter(0.0, spread);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> click(600, 2500);
    for (uint16_t& f : ticks) {
        const double v = chance(random) < clicks ? click(random) : f + jitter(random);
        f = static_cast<uint16_t>(std::clamp(v, 600.0, 2500.0));
    }
}

TEST(SoftSyncFinder, TimesACleanEdgeOnceHoweverLongTheRun)
{
    struct Case {
        const char* What;
        std::vector<uint16_t> Ticks;
        double Edge;
    };
    const Case cases[] {
        { "a line sync", Tones({ { 1900, 20 }, { 1200, 11 }, { 1500, 20 } }), 31.0 },
        { "a rise over a tick", Tones({ { 1900, 20 }, { 1200, 11 }, { 1300, 1 }, { 1500, 20 } }),
            31.75 },
        // A VIS stop bit runs into the first sync: its end is the edge.
        { "stop bit and sync", Tones({ { 1100, 66 }, { 1200, 77 }, { 1500, 30 } }), 143.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SoftSyncFinder finder;
        finder.Reset(11, 5);
        const std::vector<double> ends = PulseEnds(finder, c.Ticks);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_NEAR(ends[0], c.Edge, 1e-9);
    }
}

TEST(SoftSyncFinder, FindsThePulsesThatNoiseBroke)
{
    // Lines of 200 ticks: an 11-tick pulse, then porch and picture, in noise
    // that leaves hardly a pulse as a whole run of sync tone.
    constexpr int kLine = 200;
    std::vector<uint16_t> ticks;
    for (int line = 0; line < 60; ++line) {
        const auto more = Tones({ { 1200, 11 }, { 1500, 3 }, { line % 2 ? 1500 : 2300, 186 } });
        ticks.insert(ticks.end(), more.begin(), more.end());
    }
    AddNoise(ticks, 120.0, 0.25, 5);
    SoftSyncFinder finder;
    finder.Reset(11, 5);
    const std::vector<double> ends = PulseEnds(finder, ticks);
    std::vector<double> offs;
    for (const double end : ends) {
        const double off = end - 11.0 - kLine * std::round((end - 11.0) / kLine);
        EXPECT_LE(std::fabs(off), 8.0) << "a false pulse at " << end;
        offs.push_back(std::fabs(off));
    }
    // Nearly every pulse, most of them to a tick or two: the line fit, which
    // takes pulses within a few ticks of its line, does the rest.
    EXPECT_GE(ends.size(), 42u);
    EXPECT_LE(ends.size(), 60u);
    std::sort(offs.begin(), offs.end());
    ASSERT_FALSE(offs.empty());
    EXPECT_LE(offs[offs.size() / 2], 1.5);
}

TEST(SoftSyncFinder, ANoisyDarkPictureHoldsNoPulse)
{
    std::vector<uint16_t> ticks = Tones({ { 1500, 20000 } });
    AddNoise(ticks, 120.0, 0.25, 9);
    SoftSyncFinder finder;
    finder.Reset(11, 5);
    EXPECT_TRUE(PulseEnds(finder, ticks).empty());
    // Nor does anything come from pulses too short to tell from noise.
    finder.Reset(3, 4);
    EXPECT_TRUE(PulseEnds(finder, Tones({ { 1900, 20 }, { 1200, 3 }, { 1500, 20 } })).empty());
}

} // namespace
} // namespace tolvex
