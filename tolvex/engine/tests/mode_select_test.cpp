// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/avt_header.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/tests/engine_fixture.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using testing::TestEngine;

// Checks what choosing a mode does to the engine: parameters copied from the mode table, tick
// counts, thresholds and line layout derived from them, and the pixel clock asked of the audio
// library. The engine tests build a TestEngine whose constructor has already run EngineStartUp,
// then call SelectMode and read the results from State and from the calls FakeDsp recorded.
// Settings and flags that influence a selection must be set before it.
TEST(EngineStartUp, StartsIdleInTheFirstModeWithSyncStartOff)
{
    TestEngine e;
    ASSERT_GE(e.Dsp.PixelTimes.size(), 2u);
    EXPECT_EQ(e.Dsp.PixelTimes[0], kStartPixelTime);
    EXPECT_EQ(e.Dsp.PixelTimes.back(), ModeTable[0].PixelTime);
    EXPECT_EQ(e.State.CurrentMode, 0);
    EXPECT_FALSE(e.State.Receiving);
    EXPECT_FALSE(e.State.Transmitting);
    EXPECT_FALSE(e.State.AvtHeaderActive);
    EXPECT_FALSE(e.State.ModeChanged);
    EXPECT_EQ(e.State.VideoNeeded, 65535);
    EXPECT_EQ(e.State.SyncTicksNeeded, 65535);
    EXPECT_EQ(e.State.RestoreMode, kNoRestoreMode);
    EXPECT_EQ(e.State.DigitalIdText, "~");
}

TEST(SelectMode, PlaceholdersAndRowsBeyondTheTableAreRefused)
{
    // The first five rows are placeholders inside the table; 39 is the first index past its 39
    // rows, and 255 and 65535 are the largest 8-bit and 16-bit values.
    for (const uint16_t row : { 11, 12, 18, 25, 26, 39, 255, 65535 }) {
        SCOPED_TRACE(row);
        TestEngine e;
        ASSERT_TRUE(SelectMode(e.Ctx, 7)); // M1-S
        // Start-up and this accepted selection have already set the pixel clock, so the refusal is
        // measured against the count taken after them.
        const auto pixelTimes = e.Dsp.PixelTimes.size();
        const auto before = e.State.ModePixelTime;
        EXPECT_FALSE(SelectMode(e.Ctx, row));
        EXPECT_EQ(e.State.CurrentMode, 7);
        EXPECT_EQ(e.State.ModePixelTime, before);
        EXPECT_EQ(e.Dsp.PixelTimes.size(), pixelTimes); // the pixel clock stays
        EXPECT_EQ(e.State.SyncLen, 11);
    }
}

TEST(SelectMode, CopiesTheRowsParameters)
{
    TestEngine e;
    ASSERT_TRUE(SelectMode(e.Ctx, 19)); // RC36-S
    const EngineState& s = e.State;
    EXPECT_EQ(s.CurrentMode, 19);
    EXPECT_EQ(s.ModeVisCode, 8);
    EXPECT_EQ(s.ModeVisCount, 1);
    EXPECT_EQ(s.ModeLineCount, 120);
    EXPECT_EQ(s.SyncLen, 33);
    EXPECT_EQ(s.PorchLen, 11);
    EXPECT_EQ(s.GapLen, 0);
    EXPECT_EQ(s.ChromaGapLen, 22);
    EXPECT_EQ(s.LastComponent, 1);
    EXPECT_TRUE(s.AltChroma);
    EXPECT_TRUE(s.ColourDifference);
    EXPECT_TRUE(s.Luminance);
    EXPECT_FALSE(s.HalfHeight);
    EXPECT_FALSE(s.GbrOrder);
    EXPECT_FALSE(s.SyncBeforeLast);
    EXPECT_EQ(e.Dsp.PixelTimes.back(), ModeTable[19].PixelTime);
}

TEST(SelectMode, PictureSizeAndTargetsFollowTheLineCount)
{
    TestEngine e;
    e.State.TxSource = PictureId::RXBox; // a replay sends the received picture
    // Exactly 256 lines still counts as small; the large picture starts above that.
    ASSERT_TRUE(SelectMode(e.Ctx, 34)); // PD90-S, 256 lines
    EXPECT_EQ(e.State.LineWidth, 320);
    EXPECT_EQ(e.State.ImageHeight, 256);
    EXPECT_EQ(e.State.RxTarget, PictureId::RXBox);
    EXPECT_EQ(e.State.TxSource, PictureId::RXBox); // not changed by a small mode

    ASSERT_TRUE(SelectMode(e.Ctx, 33)); // PD120-L
    EXPECT_EQ(e.State.LineWidth, 640);
    EXPECT_EQ(e.State.ImageHeight, 496);
    EXPECT_EQ(e.State.RxTarget, PictureId::Limage);
    EXPECT_EQ(e.State.TxSource, PictureId::Limage);
}

// Expected whole pixel periods per interval. A VIS bit lasts 30 ms, and the other two counts fit a
// half and a quarter of it: SC1-S at about 0.4273 ms gives 70.2, 35.1 and 17.55 periods, kept as
// 70, 35 and 17.
struct TickCase {
    uint16_t row;
    uint8_t idBit, visBit, quarter;
};

// Truncated from the row's pixel time; P5-L divides exactly, P7-L's stored
// pixel time lies just above 5/12 ms.
TEST(ApplyPixelTime, TickCountsOfTheModes)
{
    // For P7-L, 30 ms over exactly 5/12 ms would be 72 periods; the slightly longer stored pixel
    // gives just under that, hence 71.
    const TickCase cases[] = {
        { 0, 35, 70, 17 }, // SC1-S
        { 21, 80, 161, 40 }, // BW8-S, the shortest pixel
        { 4, 13, 27, 6 }, // SDX-S, the longest
        { 29, 48, 96, 24 }, // P5-L
        { 30, 35, 71, 17 }, // P7-L
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ModeTable[c.row].Name);
        TestEngine e;
        ASSERT_TRUE(SelectMode(e.Ctx, c.row));
        EXPECT_EQ(e.State.IdBitTicks, c.idBit);
        EXPECT_EQ(e.State.VisBitTicks, c.visBit);
        EXPECT_EQ(e.State.QuarterTicks, c.quarter);
    }
    TestEngine e;
    ApplyPixelTime(e.Ctx, kAvtHeaderPixelTime);
    EXPECT_EQ(e.State.IdBitTicks, 49);
    EXPECT_EQ(e.State.VisBitTicks, 98);
    EXPECT_EQ(e.State.QuarterTicks, 24);
    EXPECT_EQ(e.Dsp.PixelTimes.back(), kAvtHeaderPixelTime);
}

// The squelch acts as milliseconds: 200 over the 0.4273 ms pixel of SC1-S is 468.05, so 468 video
// ticks, and two thirds of that, 312, for sync. PD120-L at about 0.19 ms gives 1052 and 701.
struct SquelchCase {
    uint16_t squelch;
    uint16_t row;
    uint16_t videoNeeded, syncTicksNeeded;
};

TEST(UpdateAutoStartThresholds, SquelchInPixelPeriods)
{
    const SquelchCase cases[] = {
        { 200, 0, 468, 312 }, { 300, 0, 702, 468 }, { 0, 0, 0, 0 },
        { 200, 33, 1052, 701 }, // PD120-L
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.squelch);
        TestEngine e;
        // The selection works out the thresholds, so the squelch must be in place before it.
        e.Settings.Squelch = c.squelch;
        ASSERT_TRUE(SelectMode(e.Ctx, c.row));
        EXPECT_EQ(e.State.VideoNeeded, c.videoNeeded);
        EXPECT_EQ(e.State.SyncTicksNeeded, c.syncTicksNeeded);
    }
}

// A stretch period of 5 makes six rows out of five lines: 200 lines become 240 and 400 become 480.
// With the 16 rows of offset they end at row 256 or 496, the full picture height.
struct LayoutCase {
    uint16_t row;
    bool standard;
    uint16_t lineOffset, stretchPeriod;
};

TEST(ApplyLineLayout, StandardLineCount)
{
    const LayoutCase cases[] = {
        { 15, true, 16, 5 }, // AVT94-S, 200 lines: 240 rows from row 16
        { 16, true, 16, 5 }, // AVT125-L, 400 lines: 480 rows
        { 0, true, 0, kNoStretch }, // SC1-S has a header band
        { 19, true, 16, kNoStretch }, // RC36-S, 120 lines
        { 15, false, 0, kNoStretch },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ModeTable[c.row].Name);
        TestEngine e;
        e.Settings.StandardLineCount = c.standard ? 1 : 0;
        ASSERT_TRUE(SelectMode(e.Ctx, c.row));
        EXPECT_EQ(e.State.LineOffset, c.lineOffset);
        EXPECT_EQ(e.State.StretchPeriod, c.stretchPeriod);
        EXPECT_EQ(e.State.StretchCount, c.stretchPeriod);
    }
}

TEST(ResetLineState, FirstLinesAreTrackedThenSyncLockDecides)
{
    TestEngine e;
    ASSERT_TRUE(SelectMode(e.Ctx, 0)); // SC1-S: SyncBeforeLast
    EXPECT_EQ(e.State.ComponentIndex, 1); // after the initial sync, G first
    EXPECT_TRUE(e.State.SyncSearch);
    EXPECT_EQ(e.State.GapCount, e.State.GapLen);

    // Row 4 is past the first lines, so the search now follows SyncLock, tried here both off and
    // on.
    e.State.RxRow = 4;
    ResetLineState(e.State);
    EXPECT_EQ(e.State.ComponentIndex, 0);
    EXPECT_FALSE(e.State.SyncSearch);
    e.State.SyncLock = true;
    ResetLineState(e.State);
    EXPECT_TRUE(e.State.SyncSearch);

    ASSERT_TRUE(SelectMode(e.Ctx, 14)); // AVT90-S: no line sync
    // In row 0 a mode with a line sync would search, as SC1-S did, so the result here comes from
    // the missing sync.
    e.State.RxRow = 0;
    ResetLineState(e.State);
    EXPECT_FALSE(e.State.SyncSearch);
}

TEST(SelectMode, AvtModeWhileReceivingEntersTheHeaderPhase)
{
    TestEngine e;
    e.State.Receiving = true;
    ASSERT_TRUE(SelectMode(e.Ctx, 13)); // AVT24-S
    EXPECT_TRUE(e.State.AvtHeaderActive);
    EXPECT_EQ(e.Dsp.PixelTimes.back(), kAvtHeaderPixelTime);
    EXPECT_EQ(e.State.AvtPhase.Countdown, kAvtHeaderCountdown);
    EXPECT_FALSE(e.State.AvtPhase.Locked);
    EXPECT_EQ(e.State.VisBitTicks, 98);
    // ModePixelTime keeps the row's own value although the clock and the tick counts follow the
    // header's.
    EXPECT_EQ(e.State.ModePixelTime, ModeTable[13].PixelTime);

    ASSERT_TRUE(SelectMode(e.Ctx, 0)); // a non-AVT mode ends it
    EXPECT_FALSE(e.State.AvtHeaderActive);

    e.State.Receiving = false;
    ASSERT_TRUE(SelectMode(e.Ctx, 13));
    EXPECT_FALSE(e.State.AvtHeaderActive);
    EXPECT_EQ(e.Dsp.PixelTimes.back(), ModeTable[13].PixelTime);
}

TEST(SampleRates, CalibratedFromTheSliders)
{
    TestEngine e;
    e.Dsp.BaseRate = 22050;
    e.Settings.PcmTiming = 14000;
    e.Settings.TxOffset = 5200;
    // A slider step is 0.1 Hz, with 15000 and 5000 as neutral positions: 22050 + (14000 - 15000) /
    // 10 = 21950, and sending adds (5200 - 5000) / 10 = 20 to the receive rate.
    EXPECT_DOUBLE_EQ(RxSampleRate(e.Ctx), 21950.0);
    EXPECT_DOUBLE_EQ(TxSampleRate(e.Ctx), 21970.0);
    e.Settings.PcmTiming = 30000;
    e.Settings.TxOffset = 1;
    e.Dsp.BaseRate = 44100;
    EXPECT_DOUBLE_EQ(RxSampleRate(e.Ctx), 45600.0);
    EXPECT_DOUBLE_EQ(TxSampleRate(e.Ctx), 45600.0 - 499.9);
}

TEST(MakeDigitalIdText, TildeAndTheCallAtMostElevenCharacters)
{
    EXPECT_EQ(MakeDigitalIdText(""), "~");
    EXPECT_EQ(MakeDigitalIdText("DL0ABC"), "~DL0ABC");
    EXPECT_EQ(MakeDigitalIdText("ABCDEFGHIJ"), "~ABCDEFGHIJ");
    // The limit counts the tilde, so ten characters of the call remain and the last two of these
    // twelve are dropped.
    EXPECT_EQ(MakeDigitalIdText("ABCDEFGHIJKL"), "~ABCDEFGHIJ");
}

} // namespace
} // namespace tolvex
