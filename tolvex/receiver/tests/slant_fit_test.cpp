// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The sync pulse finder and the line fit on their own: pulse ends to a
// fraction of a tick, runs that are no line sync, and a line through pulses
// with missing, false and jittered ones.
#include "receiver/slant_fit.h"
#include "receiver/tests/tick_runs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace tolvex {
namespace {

using testing::PulseEnds;
using testing::Tones;

TEST(SyncPulseFinder, TimesTheTrailingEdgeBetweenTicks)
{
    SyncPulseFinder finder;
    finder.Reset(11);
    // An instant step: the edge lies at the boundary of the first porch tick.
    auto ends = PulseEnds(finder, Tones({ { 1900, 20 }, { 1200, 11 }, { 1500, 10 } }));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], 31.0, 1e-9);
    // A tick a third of the way from sync to porch: an edge two thirds into
    // it gives that mean, and the edge is timed there.
    finder.Reset(11);
    ends = PulseEnds(finder, Tones({ { 1900, 20 }, { 1200, 11 }, { 1300, 1 }, { 1500, 10 } }));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], 31.0 + 2.0 / 3.0, 1e-9);
    // The same edge with the tick grid half a tick later: the tick across it
    // holds a sixth of sync and five sixths of porch.
    finder.Reset(11);
    const std::vector<uint16_t> later
        = Tones({ { 1900, 20 }, { 1200, 11 }, { 1450, 1 }, { 1500, 10 } });
    ends = PulseEnds(finder, later, 0.5);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], 31.0 + 2.0 / 3.0, 1e-9);
}

TEST(SyncPulseFinder, TakesOnlyRunsAboutAsLongAsThePulse)
{
    struct Case {
        const char* What;
        std::vector<uint16_t> Ticks;
        std::size_t Found;
    };
    const std::vector<Case> cases {
        { "half a pulse", Tones({ { 1900, 10 }, { 1200, 6 }, { 1500, 10 } }), 1 },
        { "under half", Tones({ { 1900, 10 }, { 1200, 5 }, { 1500, 10 } }), 0 },
        { "a VIS stop bit run into the pulse", Tones({ { 1900, 10 }, { 1200, 80 }, { 1500, 10 } }),
            0 },
        { "one noisy tick inside",
            Tones({ { 1900, 10 }, { 1200, 5 }, { 2300, 1 }, { 1200, 5 }, { 1500, 10 } }), 1 },
        { "two noisy ticks split it",
            Tones({ { 1900, 10 }, { 1200, 5 }, { 2300, 2 }, { 1200, 5 }, { 1500, 10 } }), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SyncPulseFinder finder;
        finder.Reset(11);
        EXPECT_EQ(PulseEnds(finder, c.Ticks).size(), c.Found);
    }
}

TEST(SyncPulseFinder, ARePhasedTickMarksTheEdge)
{
    // On a tracked line the clock is re-phased in the tick whose estimate
    // passes 1350 Hz, three quarters of a tick before its end.
    SyncPulseFinder finder;
    finder.Reset(11);
    const std::vector<uint16_t> ticks
        = Tones({ { 1900, 20 }, { 1200, 11 }, { 1380, 1 }, { 1500, 5 } });
    double end = -1.0;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (finder.Tick(ticks[i], static_cast<double>(i), 1.0, i >= 20 && i <= 31)) {
            end = finder.PulseEnd();
        }
    }
    EXPECT_NEAR(end, 31.25, 1e-9);
}

/// Pulse ends of `lines` lines of `period` ticks from `origin`, every
/// `missing`-th lost, with jitter of +-`jitter` ticks and a false pulse at a
/// random place in every `falseEvery`-th line.
std::vector<double> Train(double origin, double period, int lines, int missing, double jitter,
    int falseEvery, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> shake(-jitter, jitter);
    std::uniform_real_distribution<double> anywhere(0.1, 0.9);
    std::vector<double> times;
    for (int n = 0; n < lines; ++n) {
        const double t = origin + n * period;
        if (missing == 0 || n % missing != missing - 1) {
            times.push_back(t + shake(random));
        }
        if (falseEvery != 0 && n % falseEvery == 1) {
            times.push_back(t + anywhere(random) * period);
        }
    }
    return times;
}

TEST(SlantFit, FindsTheLineAmongMissingAndFalsePulses)
{
    struct Case {
        double Ppm;
        int Missing;
        double Jitter;
        int FalseEvery;
    };
    const double nominal = 975.0;
    for (const Case c : { Case { 500.0, 0, 0.3, 0 }, Case { -1000.0, 4, 0.5, 3 },
             Case { 1000.0, 3, 1.0, 2 }, Case { 0.0, 2, 0.5, 1 } }) {
        SCOPED_TRACE(c.Ppm);
        const double period = nominal * (1.0 + c.Ppm * 1e-6);
        SlantFit fit;
        fit.Reset(nominal);
        for (const double t : Train(1234.5, period, 256, c.Missing, c.Jitter, c.FalseEvery, 3)) {
            fit.AddPulse(t);
        }
        ASSERT_TRUE(fit.Locked());
        EXPECT_NEAR(fit.Ppm(), c.Ppm, 5.0);
        // The line's phase: the pulse end it predicts for line 200.
        EXPECT_NEAR(fit.NearestEnd(1234.5 + 200 * period + 100.0), 1234.5 + 200 * period, 0.5);
        EXPECT_LT(fit.PpmError(), 5.0);
    }
}

TEST(SlantFit, FalsePulsesAloneLockNothingLasting)
{
    // Noise: pulses at random times. Whatever line four of them may suggest,
    // no line gathers the pulses that follow.
    std::mt19937 random(9);
    std::uniform_real_distribution<double> anywhere(0.0, 975.0 * 200);
    std::vector<double> times(200);
    for (double& t : times) {
        t = anywhere(random);
    }
    std::sort(times.begin(), times.end());
    SlantFit fit;
    fit.Reset(975.0);
    for (const double t : times) {
        fit.AddPulse(t);
    }
    EXPECT_LT(fit.Joined(), 12);
}

TEST(SlantFit, FollowsANewLineWhenThePulsesMove)
{
    // A first picture's pulses, then the same sender a third of a line later
    // (another transmission, or a slip): the fit takes the new line.
    SlantFit fit;
    fit.Reset(975.0);
    for (const double t : Train(100.0, 975.0, 40, 0, 0.2, 0, 1)) {
        fit.AddPulse(t);
    }
    const double later = 100.0 + 40 * 975.0 + 325.0;
    for (const double t : Train(later, 975.0, 40, 0, 0.2, 0, 2)) {
        fit.AddPulse(t);
    }
    EXPECT_NEAR(fit.NearestEnd(later + 30 * 975.0 + 10.0), later + 30 * 975.0, 0.5);
}

TEST(SlantFit, ARePhasedSegmentKeepsThePeriod)
{
    // A pulse after a re-phasing of the clock opens a new segment: the tick
    // count moved by 0.6 tick there, which must not bend the period.
    SlantFit fit;
    fit.Reset(975.0);
    const double period = 975.0 * (1.0 + 300e-6);
    const std::vector<double> first = Train(0.0, period, 30, 0, 0.2, 0, 4);
    for (const double t : first) {
        fit.AddPulse(t);
    }
    bool opened = false;
    for (const double t : Train(30 * period + 0.6, period, 60, 0, 0.2, 0, 5)) {
        fit.AddPulse(t, !opened);
        opened = true;
    }
    EXPECT_NEAR(fit.Ppm(), 300.0, 5.0);
    EXPECT_NEAR(fit.NearestEnd(80 * period + 0.6 + 5.0), 80 * period + 0.6, 0.3);
}

TEST(SlantFit, ThePeriodKeepsWhatEverySegmentTold)
{
    // Corrections of the clock at lines 8, 20 and 40, each moving the count
    // by a fraction of a tick: the period is fitted through all four
    // segments, and is sharper than the last segment alone could make it.
    SlantFit fit;
    fit.Reset(975.0);
    const double period = 975.0 * (1.0 - 500e-6);
    const std::vector<double> times = Train(0.0, period, 60, 0, 0.2, 0, 8);
    ASSERT_EQ(times.size(), 60u);
    const std::array<double, 4> hops { 0.0, 0.25, 0.1, 0.3 };
    int segment = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const bool opens = i == 8 || i == 20 || i == 40;
        segment += opens ? 1 : 0;
        double offset = 0.0;
        for (int k = 0; k <= segment; ++k) {
            offset += hops[static_cast<std::size_t>(k)];
        }
        fit.AddPulse(times[i] + offset, opens);
    }
    EXPECT_NEAR(fit.Ppm(), -500.0, 4.0);
    EXPECT_EQ(fit.PeriodInliers(), 57);
    EXPECT_EQ(fit.PeriodSpan(), 59);
    EXPECT_LT(fit.PpmError(), 8.0);
    const double shift = 0.65; // all hops
    EXPECT_NEAR(fit.NearestEnd(60 * period + shift + 5.0), 60 * period + shift, 0.2);
}

TEST(SlantFit, ThePeriodInForceRunsThroughTheMiddleOfTheLatestPulses)
{
    // Six pulses on the nominal period, the latest of them 4 ticks late
    // (noise on its edge): lines of the nominal period go on where most of
    // the pulses lie, not through the late one.
    SlantFit fit;
    fit.Reset(975.0);
    for (int n = 0; n < 6; ++n) {
        fit.AddPulse(500.0 + n * 975.0 + (n == 5 ? 4.0 : 0.0));
    }
    ASSERT_TRUE(fit.Locked());
    EXPECT_NEAR(fit.NearestEndAt(500.0 + 9 * 975.0 + 30.0, 975.0), 500.0 + 9 * 975.0, 0.01);
}

} // namespace
} // namespace tolvex
