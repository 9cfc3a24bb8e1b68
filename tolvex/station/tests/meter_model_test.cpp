// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The tuning meter's and level bar's arithmetic: needle tips, the graph's
// bins and their fading, the level bar's colour cycle and height.
#include "station/meter_model.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(MeterModel, NeedleTipsFollowTheFace)
{
    const struct {
        uint16_t N;
        int X, Y;
    } cases[] = {
        { 1100, 3, 55 }, { 1151, 28, 29 }, { 1200, 53, 5 }, { 1250, 78, 30 }, { 1300, 103, 55 },
        { 1000, (65436 / 2) + 3, 105 }, // wraps far outside the face
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.N);
        const MeterPoint tip = MeterModel::NeedleTip(c.N);
        EXPECT_EQ(tip.X, c.X);
        EXPECT_EQ(tip.Y, c.Y);
    }
}

TEST(MeterModel, AnalogAveragesOnlyTheSyncBand)
{
    SettingsRecord settings {};
    MeterModel m(settings);
    m.MeterAddSample(1200);
    EXPECT_EQ(m.ToneAverage(), 600);
    m.MeterAddSample(1500); // outside 1100..1300: no effect
    m.MeterAddSample(1099);
    EXPECT_EQ(m.ToneAverage(), 600);
    m.MeterAddSample(1300);
    EXPECT_EQ(m.ToneAverage(), 950);
    m.MoveNeedle();
    EXPECT_EQ(m.NeedleValue(), (1200 + 950) / 2);
}

TEST(MeterModel, GraphBinsRiseAndTheOthersFadeFromTheTop)
{
    SettingsRecord settings {};
    settings.MeterStyle = 1;
    MeterModel m(settings);
    m.MeterAddSample(1200); // bin 15
    m.MeterAddSample(1200);
    m.MeterAddSample(2300); // bin 100: nothing fades
    EXPECT_EQ(m.SpectrumBins()[15], 2);
    EXPECT_EQ(m.SpectrumBins()[100], 1);
    m.MeterAddSample(1013); // bin 1: the walk meets bin 99 empty and stops
    EXPECT_EQ(m.SpectrumBins()[15], 2);

    // The walk from bin 99 down stops at the first bin that is (or becomes) 0.
    SettingsRecord graph {};
    graph.MeterStyle = 1;
    MeterModel g(graph);
    const uint16_t bin99 = 1000 + 13 * 99;
    const uint16_t bin98 = 1000 + 13 * 98;
    for (int k = 0; k < 3; ++k) {
        g.MeterAddSample(bin99); // 98 is empty: nothing fades
    }
    g.MeterAddSample(bin98); // 99 fades to 2, 97 is empty
    g.MeterAddSample(bin98); // 99 fades to 1
    EXPECT_EQ(g.SpectrumBins()[99], 1);
    EXPECT_EQ(g.SpectrumBins()[98], 2);
    g.MeterAddSample(1000); // bin 0: 99 becomes 0 and the walk stops there
    EXPECT_EQ(g.SpectrumBins()[0], 1);
    EXPECT_EQ(g.SpectrumBins()[99], 0);
    EXPECT_EQ(g.SpectrumBins()[98], 2);
    g.MeterAddSample(1000); // 99 was already 0: the walk stops at once
    EXPECT_EQ(g.SpectrumBins()[98], 2);

    const std::array<int, 100> y = g.TakeGraph();
    EXPECT_EQ(y[98], 32); // the peak of bins 26..99 fills the height
    EXPECT_EQ(y[20], 0);
    for (uint8_t b : g.SpectrumBins()) {
        EXPECT_EQ(b, 0); // cleared after the paint
    }
}

TEST(MeterModel, LevelBarCyclesFromRedThroughGreen)
{
    SettingsRecord settings {};
    MeterModel m(settings);
    LevelBar bar = m.UpdateLevel(0);
    EXPECT_EQ(bar.Red, 255);
    EXPECT_EQ(bar.Green, 0);
    EXPECT_EQ(bar.Top, 1);
    for (int i = 0; i < 20; ++i) {
        bar = m.UpdateLevel(64); // the average settles at 63
    }
    EXPECT_EQ(m.LevelAverage(), 63);
    EXPECT_EQ(bar.Red, 3);
    EXPECT_EQ(bar.Green, 252);
    EXPECT_EQ(bar.Top, 32);
    for (int i = 0; i < 20; ++i) {
        bar = m.UpdateLevel(127);
    }
    EXPECT_EQ(bar.Red, (4 * 126 - 255) % 256);
}

TEST(MeterModel, RefreshIsNotEnteredAgain)
{
    SettingsRecord settings {};
    MeterModel m(settings);
    int paints = 0;
    m.OnRefresh = [&] {
        ++paints;
        m.MeterRefresh();
    };
    m.MeterRefresh();
    EXPECT_EQ(paints, 1);
}

} // namespace
} // namespace tolvex
