// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The sync, gap and porch gates: where a line starts, the frequency measured
// on its sync pulse, free running after the first four lines, "ReSync".
#include "engine/mode_select.h"
#include "engine/signal_tables.h"
#include "receiver/line_decoder.h"
#include "receiver/line_timing.h"
#include "receiver/receiver_texts.h"
#include "receiver/sync_tracking.h"
#include "receiver/tests/air_signal.h"
#include "receiver/tests/rx_fixture.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using testing::RxEngine;

// Rows of ModeTable. The lengths noted here are in ticks, and the pulse lengths fed in the tests
// are chosen around them.
constexpr uint16_t kSc1 = 0; // SyncLen 21
constexpr uint16_t kM1 = 7; // SyncLen 11, porch 1, gaps 1
constexpr uint16_t kAvt90 = 14; // no sync
constexpr uint16_t kFax120 = 35; // no sync
constexpr uint16_t kPd120 = 33;

/// A receiver in a mode, receiving, about to look for a sync pulse.
struct Tracking : RxEngine {
    // Sets the receiving state by hand instead of calling StartRX. The tests then pass frequencies
    // straight to SyncGate, and the tick queue of the audio fake is not used.
    explicit Tracking(uint16_t row)
    {
        Mode(row);
        State.Receiving = true;
        State.RxRow = 0;
        ResetLineState(State);
    }
    /// Runs n ticks of f through the sync gate; the result of the last one.
    bool Gate(uint16_t f, int n = 1)
    {
        // Stays false for n = 0. A pass on an earlier tick is overwritten by the ticks after it,
        // so a tick whose result matters is fed on its own.
        bool passed = false;
        for (int i = 0; i < n; ++i) {
            passed = SyncGate(Ctx, Histogram, f);
        }
        return passed;
    }
    SyncHistogram Histogram;
};

TEST(SyncGate, EndOfAPulseNeedsHalfItsNominalLength)
{
    struct Case {
        int pulse; // periods of 1200 Hz before the 1500 Hz tone
        bool found;
    };
    // SC1-S: SyncLen 21, so at least 21 div 2 = 10 periods.
    for (const Case c :
        { Case { 11, true }, Case { 10, true }, Case { 9, false }, Case { 40, true } }) {
        SCOPED_TRACE(c.pulse);
        Tracking rx(kSc1);
        // Not even 40 ticks let the gate pass while the tone lasts; the line starts at the end of
        // the pulse.
        EXPECT_FALSE(rx.Gate(1200, c.pulse));
        EXPECT_EQ(rx.Gate(1500), c.found);
        EXPECT_EQ(rx.State.SyncFound, c.found);
        EXPECT_EQ(rx.State.SyncSearch, !c.found);
        // A found pulse leaves the count at SyncLen whatever its real length, so 10 and 40 ticks
        // both end at 21. One that is too short drops back to 0.
        EXPECT_EQ(rx.State.SyncCount, c.found ? 21 : 0);
        ASSERT_FALSE(rx.Dsp.ControlFlags.empty());
        EXPECT_EQ(rx.Dsp.ControlFlags.back(), c.found ? 0 : 1) << "armed during the pulse";
        if (!c.found) {
            // The count starts again: the next full pulse is taken.
            EXPECT_FALSE(rx.Gate(1200, 21));
            EXPECT_TRUE(rx.Gate(1600));
        }
    }
}

TEST(SyncGate, ToneBelow1000HzRestartsThePulse)
{
    Tracking rx(kSc1);
    // 15 ticks would already be enough for a pulse. If the 950 Hz tick did not clear them, the
    // nine that follow would make 24 and the last check would fail.
    rx.Gate(1200, 15);
    EXPECT_EQ(rx.State.SyncCount, 15);
    rx.Gate(950);
    EXPECT_EQ(rx.State.SyncCount, 0);
    rx.Gate(1200, 9);
    EXPECT_FALSE(rx.Gate(1500)) << "9 periods since the restart are too short";
}

TEST(SyncGate, CountNeverReachesSyncLenWhileTheToneLasts)
{
    Tracking rx(kSc1);
    EXPECT_FALSE(rx.Gate(1200, 500));
    // The count stops at SyncLen - 1, here 21 - 1 = 20. The full value is kept for a pulse whose
    // end has been found.
    EXPECT_EQ(rx.State.SyncCount, 20);
}

TEST(SyncGate, MeasuresTheSyncFrequencyForColourCorrection)
{
    Tracking rx(kM1);
    rx.Settings.AfcVideo = 1;
    rx.Gate(1190, 11);
    // Checked before the pulse ends: the measurement is already there after SyncLen ticks, while
    // the tone still lasts.
    EXPECT_NEAR(rx.State.AfcCentre, 1190, 1);
    EXPECT_EQ(rx.State.AfcOffset, 1200 - rx.State.AfcCentre);
    EXPECT_EQ(rx.State.AfcOffset, 10);
    ASSERT_TRUE(rx.Gate(1600)); // the end of the pulse, first porch period
    // Uses up the single porch period of M1, so that the next tick is a pixel.
    ASSERT_FALSE(PorchGate(rx.State));
    // "AFC VIDEO": a picture tone of 1890 Hz is read as 1900 Hz.
    rx.State.ComponentPos = 0;
    rx.State.ComponentIndex = 0;
    EXPECT_FALSE(PixelTick(rx.Ctx, rx.Histogram, 1890));
    // The offset of 10 turns 1890 Hz into 1900 Hz, and LevelOfFreq starts at 1500 Hz, which gives
    // index 400.
    EXPECT_EQ(rx.State.LineBuffer[0].Red, LevelOfFreq[400]);
    rx.Settings.AfcVideo = 0;
    EXPECT_FALSE(PixelTick(rx.Ctx, rx.Histogram, 1890));
    // The measured offset is still stored but no longer applied, so the index is 1890 - 1500 =
    // 390. PixelTick has moved on by one, hence the second pixel.
    EXPECT_EQ(rx.State.LineBuffer[1].Red, LevelOfFreq[390]);
}

TEST(SyncGate, YcLockCorrectsOnlyTheFourComponentModes)
{
    for (const uint16_t row : { kPd120, kM1 }) {
        SCOPED_TRACE(row);
        Tracking rx(row);
        rx.Settings.YcLock = 1;
        ASSERT_GT(rx.State.SyncLen, 0);
        rx.Gate(1180, rx.State.SyncLen);
        ASSERT_TRUE(rx.Gate(1600));
        EXPECT_GT(rx.State.AfcOffset, 0);
        // Marks the porch as done, because PixelTick is called here without going through
        // PorchGate.
        rx.State.PorchCount = rx.State.PorchLen;
        PixelTick(rx.Ctx, rx.Histogram, 1890);
        // The exact offset is taken from the state, since only its sign is checked above. An
        // offset of 20, for example, would give index 410 in PD120, while M1 stays at 390.
        const uint8_t expected = row == kPd120
            ? LevelOfFreq[static_cast<std::size_t>(1890 + rx.State.AfcOffset - 1500)]
            : LevelOfFreq[390];
        EXPECT_EQ(rx.State.LineBuffer[0].Red, expected);
    }
}

TEST(SyncHistogram, PeakIsTheLowestFrequencyWithTheHighestCount)
{
    SyncHistogram h;
    h.Clear();
    // With no counts at all the peak is the bottom of the range, the frequency of Counts[0].
    EXPECT_EQ(h.Peak(), 1000);
    h.Add(1210);
    h.Add(1190);
    EXPECT_EQ(h.Peak(), 1190) << "a tie goes to the lower frequency";
    h.Add(1210);
    EXPECT_EQ(h.Peak(), 1210);
    // More additions than a count can hold. One that wrapped at 256 would end at 144 and could
    // lose to a weaker frequency.
    for (int i = 0; i < 400; ++i) {
        h.Add(1250);
    }
    EXPECT_EQ(h.Counts[250], 255) << "counts saturate";
    for (int i = 0; i < 400; ++i) {
        h.Add(1205);
    }
    EXPECT_EQ(h.Peak(), 1205) << "two saturated counts: the lower frequency";
}

/// Picture lines of M1-S without their sync pulses from line `from` on.
std::vector<uint16_t> LinesWithoutSync(const std::vector<uint16_t>& lines, int from)
{
    std::vector<uint16_t> out = lines;
    const std::size_t line = 975; // periods of one M1-S line
    // Takes whole lines only, so the writes below stay inside the buffer even if the list ends in
    // part of a line.
    for (std::size_t start = line * static_cast<std::size_t>(from); start + line <= out.size();
         start += line) {
        for (std::size_t i = 0; i < 11; ++i) {
            // Overwrites the 11 ticks of the pulse instead of removing them. Each line keeps its
            // 975 ticks, so a receiver that only counts stays in step.
            out[start + i] = 1500;
        }
    }
    return out;
}

TEST(SyncGate, LostPulsesNeitherStopNorHoldThePicture)
{
    // From line 6 on no pulse comes: free running the lines are counted off;
    // with "Sync Lock" each tracked line goes on where the picture's fitted
    // pulses say its pulse should have ended, instead of waiting for ever.
    const PictureBuffer picture = testing::ColourTestPicture(320, 256);
    const std::vector<uint16_t> lines = LinesWithoutSync(testing::PictureLines(kM1, picture), 6);
    for (const bool lock : { false, true }) {
        SCOPED_TRACE(lock ? "Sync Lock" : "free running");
        RxEngine rx;
        rx.Mode(kM1);
        rx.State.SyncLock = lock;
        rx.Session.StartRX();
        rx.Feed(lines);
        rx.Run();
        ASSERT_EQ(rx.Ui.HandOffs.size(), 1u) << "a lost pulse does not stop the picture";
        // A tracked line gives its pulse a few ticks before it goes on: the
        // first columns of those lines keep what they held.
        EXPECT_GT(
            testing::PsnrReadLate(picture, rx.Ui.Pictures[0], 0, 255, PublishedPorchLag(rx.State)),
            lock ? 30.0 : 40.0);
        EXPECT_EQ(testing::BestShift(picture, rx.Ui.Pictures[0], 1, 0, 255), 0);
    }
}

TEST(SyncGate, WithSyncLockATrackedLineWaitsWhileThePictureHasNoFit)
{
    // Pulses lost from the second line on: too few for a fit. The lines go on
    // for a few lines where the pulses of the last lines were, and then, with
    // nothing left to tell where they should be, wait for a pulse.
    const PictureBuffer picture = testing::ColourTestPicture(320, 256);
    RxEngine rx;
    rx.Mode(kM1);
    rx.State.SyncLock = true;
    rx.Session.StartRX();
    rx.Feed(LinesWithoutSync(testing::PictureLines(kM1, picture), 2));
    rx.Run();
    EXPECT_TRUE(rx.State.Receiving);
    EXPECT_GE(rx.State.RxRow, 2);
    EXPECT_LE(rx.State.RxRow, 12);
}

TEST(SyncGate, ModesWithoutSyncPassEveryTickAfterTheGap)
{
    for (const uint16_t row : { kAvt90, kFax120 }) {
        SCOPED_TRACE(row);
        Tracking rx(row);
        // Even a pending search does not hold a mode without sync back: the first tick passes and
        // clears it.
        rx.State.SyncSearch = true;
        // The list includes 1200 Hz to show that a sync tone is treated like any other here and is
        // not counted.
        for (uint16_t f : { 1200, 1000, 1500, 2300 }) {
            EXPECT_TRUE(rx.Gate(f));
        }
        EXPECT_FALSE(rx.State.SyncSearch);
        EXPECT_EQ(rx.State.SyncCount, 0);
    }
}

TEST(SyncGate, SkipsTheGapAfterAComponent)
{
    Tracking rx(kM1); // one period of gap
    // A count equal to SyncLen means that the pulse has been found, so only the gap is left to
    // wait for. Its one period swallows the first tick and the second passes.
    rx.State.SyncCount = rx.State.SyncLen;
    rx.State.GapCount = 0;
    EXPECT_FALSE(rx.Gate(2000));
    EXPECT_TRUE(rx.Gate(2000));
}

TEST(SyncGate, LampFollowsTrackingWithOneRefreshPerChange)
{
    Tracking rx(kSc1);
    const uint32_t before = rx.Ui.StatusRefreshes;
    rx.Gate(1200, 30);
    EXPECT_EQ(rx.Ui.StatusRefreshes, before + 1);
    EXPECT_TRUE(rx.State.SyncLampLit);
    rx.Gate(1500); // found
    // Puts the gate in the state of a free-running line whose pulse has not come, which is what
    // turns the lamp off.
    rx.State.SyncCount = 0;
    rx.State.SyncSearch = false;
    rx.Gate(1500, 30);
    // Two refreshes over more than 60 ticks: one when the lamp went on and one when it went off.
    EXPECT_EQ(rx.Ui.StatusRefreshes, before + 2);
    EXPECT_FALSE(rx.State.SyncLampLit);
}

TEST(ResyncClick, TracksTheNextPulseOnlyWhileReceivingWithSync)
{
    struct Case {
        const char* name;
        uint16_t row;
        bool receiving;
        bool acts;
    };
    for (const Case c : { Case { "idle", kSc1, false, false },
             Case { "no sync", kAvt90, true, false }, Case { "receiving", kSc1, true, true } }) {
        SCOPED_TRACE(c.name);
        RxEngine rx;
        rx.Mode(c.row);
        rx.State.Receiving = c.receiving;
        rx.State.RxRow = 40;
        // The search flag and the position start at values that a resync changes, so the cases
        // that must not act can be told from the one that does.
        rx.State.SyncSearch = false;
        rx.State.ComponentPos = 77;
        const uint32_t refreshes = rx.Ui.StatusRefreshes;
        rx.Session.ResyncClick();
        EXPECT_EQ(rx.State.SyncSearch, c.acts);
        EXPECT_EQ(rx.State.ComponentPos, c.acts ? 0 : 77) << "the line restarts";
        EXPECT_EQ(rx.Ui.StatusRefreshes, refreshes + (c.acts ? 1u : 0u));
    }
}

TEST(YcLockClick, ClearsTheCorrectionAndSaysWhatItDoes)
{
    for (const bool on : { true, false }) {
        RxEngine rx;
        // Not zero, so that the clearing is visible. It happens when the option is switched on as
        // well as when it is switched off.
        rx.State.AfcOffset = 12;
        YcLockClick(rx.Ctx, on);
        EXPECT_EQ(rx.Settings.YcLock, on ? 1 : 0);
        EXPECT_EQ(rx.State.AfcOffset, 0);
        ASSERT_EQ(rx.Ui.Messages.size(), 1u);
        EXPECT_EQ(rx.Ui.Messages[0].Kind, MessageKind::Information);
        EXPECT_EQ(rx.Ui.Messages[0].Text, on ? texts::kYcLockOn : texts::kYcLockOff);
    }
}

TEST(PorchGate, SkipsThePorchPeriods)
{
    RxEngine rx;
    rx.Mode(19); // RC36-S: porch 11
    rx.State.PorchCount = 0;
    int skipped = 0;
    // Counts the refusals only: the call that passes ends the loop, so a porch of 11 takes 12
    // calls.
    while (!PorchGate(rx.State)) {
        ++skipped;
    }
    EXPECT_EQ(skipped, 11);
}

} // namespace
} // namespace tolvex
