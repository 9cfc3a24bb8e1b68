// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// When a picture starts, and in which mode: VIS headers, runs of sync pulses
// behind the squelch, the FAX480 start signal, and the options.
#include "engine/avt_header.h"
#include "engine/dsp_controls.h"
#include "engine/mode_table.h"
#include "receiver/start_detection.h"
#include "receiver/tests/air_signal.h"
#include "receiver/tests/rx_fixture.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace tolvex {
namespace {

using testing::RxEngine;

// These are rows of ModeTable, not VIS codes: the header built for row 0 is read back as VIS
// number 60 below, and the mode list shows row + 1.
constexpr uint16_t kSc1 = 0;
constexpr uint16_t kSc3 = 2; // the pixel clock of SC1-S
constexpr uint16_t kM1 = 7;
constexpr uint16_t kAvt90 = 14;
constexpr uint16_t kAvt188 = 17;
constexpr uint16_t kHq1 = 11; // a placeholder
constexpr uint16_t kFax480 = 38;

// Goes through the option handler rather than the flag itself. RxEngine starts with the option on,
// so only a call with false changes anything.
void SetAutoStart(RxEngine& rx, bool on)
{
    SyncStartClick(rx.Ctx, on);
}

TEST(VisStart, WithoutAutoStartAHeaderIsShownButStartsNothing)
{
    RxEngine rx;
    SetAutoStart(rx, false);
    rx.Mode(kSc1);
    rx.Feed(testing::HeaderTones(kSc1));
    // Keeps ticks coming after the header, so a start that came just behind its last bit would
    // still show in Receiving.
    rx.Feed(1900, 300);
    rx.Run();
    EXPECT_EQ(rx.State.VisNumber, 60);
    EXPECT_EQ(rx.State.Panel.VisDisplayText, "0- 60");
    EXPECT_FALSE(rx.State.Receiving);
}

TEST(VisStart, DuringAPictureAHeaderRestartsItInItsModeWhateverTheOptions)
{
    for (const bool autoStart : { false, true }) {
        SCOPED_TRACE(autoStart);
        RxEngine rx;
        SetAutoStart(rx, autoStart);
        rx.Mode(kSc3);
        // Starts the picture directly, so the case with "Auto Start" off is receiving too when the
        // header arrives.
        rx.Session.StartRX();
        rx.Feed(testing::PictureLines(kSc3, testing::ColourTestPicture(320, 256)));
        // Cuts the queue inside the picture. Run then returns with reception still going on, and
        // the header fed next follows straight on from the last picture tick.
        rx.Dsp.Ticks.resize(40000); // some rows into the picture
        rx.Run();
        ASSERT_TRUE(rx.State.Receiving);
        ASSERT_GT(rx.State.RxRow, 10);
        // TickDsp hands out one value per read whatever the pixel clock is, so the tones keep
        // their length only if the receiver's clock matches the one they were made for. SC3 has
        // the clock of SC1, so this header fits.
        rx.Feed(testing::HeaderTones(kSc1));
        rx.Run();
        EXPECT_TRUE(rx.State.Receiving);
        EXPECT_EQ(rx.State.CurrentMode, kSc1);
        // The row was above 10 before the header, so a value below 2 can only come from a restart.
        EXPECT_LT(rx.State.RxRow, 2) << "from its first row";
        EXPECT_EQ(rx.State.Panel.ModesBoxItem, kSc1 + 1);
        EXPECT_EQ(rx.State.Panel.ModeBoxText, "SC1-S");
        EXPECT_GE(rx.Ui.PendingMessageRuns, 1u) << "the mode list is updated at once";
    }
}

TEST(VisStart, PlaceholderRowStartsInTheModeInForce)
{
    RxEngine rx;
    rx.Mode(kM1);
    // Set by hand so that the last check proves that the start clears a pending deferred start.
    rx.State.DeferredStart = true;
    rx.Session.VisStartPicture(kHq1);
    EXPECT_TRUE(rx.State.Receiving);
    EXPECT_EQ(rx.State.CurrentMode, kM1);
    EXPECT_FALSE(rx.State.ModeChanged);
    EXPECT_FALSE(rx.State.DeferredStart);
}

/// 1900 Hz video, then 1200 Hz: what a run of sync pulses after a picture
/// looks like to the start detector.
void VideoThenSync(RxEngine& rx, int video, int sync)
{
    rx.Feed(1900, video);
    rx.Feed(1200, sync);
}

TEST(SyncStart, IncludeVisWaitsForTheHeaderThatFollows)
{
    RxEngine rx;
    rx.Settings.OptionFlags |= kOptionIncludeVis;
    rx.Mode(kM1);
    // Both runs are far above the 436 and 291 ticks that M1 needs at the default squelch, so only
    // the option holds the start back.
    VideoThenSync(rx, 2000, 2000);
    rx.Run();
    EXPECT_FALSE(rx.State.Receiving) << "sync pulses alone start nothing";
    EXPECT_TRUE(rx.State.DeferredStart);
    // The count is compared with this snapshot, so the check covers only the start that the header
    // causes.
    const uint32_t starts = rx.Ui.RxStarts;
    rx.Feed(testing::HeaderTones(kM1));
    rx.Run();
    EXPECT_TRUE(rx.State.Receiving);
    EXPECT_FALSE(rx.State.DeferredStart);
    EXPECT_EQ(rx.Ui.RxStarts, starts + 1) << "with the start notification";
    EXPECT_EQ(rx.State.VisRepeat, 1);
}

TEST(SyncStart, FiresAfterEnoughVideoAndSyncTone)
{
    RxEngine rx;
    rx.Mode(kM1);
    // Squelch 200 at M1-S: 436 periods of video, 291 of sync.
    ASSERT_EQ(rx.State.VideoNeeded, 436);
    ASSERT_EQ(rx.State.SyncTicksNeeded, 291);
    // Exactly enough video and one sync tick too few. The counts survive the end of Run, so the
    // single tick fed afterwards is the 291st and fires the start.
    VideoThenSync(rx, 436, 290);
    rx.Run();
    EXPECT_FALSE(rx.State.Receiving);
    rx.Feed(1200, 1);
    rx.Run();
    EXPECT_TRUE(rx.State.Receiving);
    EXPECT_EQ(rx.State.CurrentMode, kM1);
    EXPECT_EQ(rx.Ui.RxStarts, 1u);
}

// The sync tones must be a tone: values that jump about within the sync band
// (as an estimator gives them on near-silence, dither or noise) start nothing,
// a noisy but steady tone still starts.
TEST(SyncStart, NeedsASteadySyncTone)
{
    struct Case {
        const char* name;
        int spread; // [Hz] the sync values lie within 1200 +- spread
        bool hold; // each value held for 1..2 periods
        bool starts;
    };
    for (const Case c :
        { Case { "steady tone", 0, false, true }, Case { "tone with noise", 60, false, true },
            Case { "anywhere in the band", 200, false, false },
            Case { "anywhere in the band, held a period or two", 200, true, false } }) {
        SCOPED_TRACE(c.name);
        RxEngine rx;
        rx.Mode(kM1);
        rx.Feed(1900, 500);
        std::mt19937 rng(4);
        std::uniform_int_distribution<int> value(1200 - c.spread, 1200 + c.spread);
        std::uniform_int_distribution<int> hold(1, c.hold ? 2 : 1);
        for (int n = 0; n < 600;) {
            const auto f = static_cast<uint16_t>(value(rng));
            const int k = hold(rng);
            rx.Feed(f, k);
            n += k;
        }
        rx.Run();
        EXPECT_EQ(rx.State.Receiving, c.starts);
    }
}

// A steady sync run from an input without level (dither, near-silence: an
// estimator averaging over long pixels gives steady tones there) starts
// nothing; the faintest level the input shows does.
TEST(SyncStart, NeedsAnInputLevel)
{
    for (const uint8_t level : { uint8_t { 0 }, kSyncStartMinLevel }) {
        SCOPED_TRACE(static_cast<int>(level));
        RxEngine rx;
        rx.Dsp.InputDrive = level;
        rx.State.InputLevel = level;
        rx.Mode(kM1);
        VideoThenSync(rx, 600, 400);
        rx.Run();
        EXPECT_EQ(rx.State.Receiving, level >= kSyncStartMinLevel);
    }
}

// Ten minutes of what an estimator makes of near-silence, at the slowest and
// the fastest clocks: values anywhere, held a few periods. Nothing starts.
TEST(SyncStart, NoStartOnNearSilence)
{
    for (const uint16_t row : { kSc1, uint16_t { 21 } /* BW8-S */ }) {
        SCOPED_TRACE(std::string(ModeTable[row].Name));
        RxEngine rx;
        rx.Mode(row);
        std::mt19937 rng(8);
        std::uniform_int_distribution<int> value(600, 2500);
        std::uniform_int_distribution<int> hold(1, 8);
        const auto periods = static_cast<int>(600.0 / ModeTable[row].PixelTime);
        for (int n = 0; n < periods;) {
            const int k = hold(rng);
            rx.Feed(static_cast<uint16_t>(value(rng)), k);
            n += k;
        }
        rx.Run();
        EXPECT_EQ(rx.Ui.RxStarts, 0u);
        EXPECT_FALSE(rx.State.Receiving);
    }
}

TEST(SyncStart, NotEnoughVideoFirstStartsNothing)
{
    RxEngine rx;
    rx.Mode(kM1);
    // Six video ticks short of 436. The sync run is several times the 291 needed, which shows that
    // a long sync tone does not make up for missing video. DeferredStart stays clear as well,
    // unlike when the thresholds are met and a header is awaited.
    VideoThenSync(rx, 430, 2000);
    rx.Run();
    EXPECT_FALSE(rx.State.Receiving);
    EXPECT_FALSE(rx.State.DeferredStart);
}

TEST(SyncStart, AvtModeNeverStartsOnSyncPulses)
{
    RxEngine rx;
    rx.Mode(kAvt90);
    VideoThenSync(rx, 3000, 3000);
    rx.Run();
    EXPECT_FALSE(rx.State.Receiving);
    EXPECT_TRUE(rx.State.DeferredStart) << "it waits for the VIS header";
}

TEST(SyncStart, SquelchZeroFiresOnTheFirstSyncTone)
{
    RxEngine rx;
    rx.Mode(kSc1);
    // Squelch 0 makes both thresholds 0, so one tick is enough with no video before it.
    SencebarChange(rx.Ctx, 0);
    EXPECT_EQ(rx.State.VideoNeeded, 0);
    EXPECT_EQ(rx.State.SyncTicksNeeded, 0);
    rx.Feed(1000, 1);
    rx.Run();
    EXPECT_TRUE(rx.State.Receiving);
}

TEST(SyncStart, SquelchRaisesTheLowestVideoToneAndBothTimes)
{
    struct Case {
        uint16_t video; // [Hz]
        bool starts;
    };
    for (const Case c :
        { Case { 1799, false }, Case { 1800, true }, Case { 2049, true }, Case { 2050, false },
            Case { 2200, true }, Case { 2400, true }, Case { 2401, false } }) {
        SCOPED_TRACE(c.video);
        RxEngine rx;
        rx.Mode(kSc1);
        SencebarChange(rx.Ctx, 300);
        ASSERT_EQ(rx.State.VideoNeeded, 702);
        ASSERT_EQ(rx.State.SyncTicksNeeded, 468);
        rx.Feed(c.video, 702);
        rx.Feed(1200, 468);
        rx.Run();
        EXPECT_EQ(rx.State.Receiving, c.starts);
    }
}

TEST(SyncStart, VideoBetweenSyncTonesWearsTheSyncCountDown)
{
    RxEngine rx;
    rx.Mode(kM1);
    // More than the 436 ticks of video needed, so only the sync count can prevent the start.
    rx.Feed(1900, 500);
    // Line-like: sync pulses with video between them never add up.
    for (int line = 0; line < 100; ++line) {
        // The pulses total 100 * 11 = 1100 sync ticks, well over the 291 needed. The test passes
        // only because the 20 video ticks after each pulse take its count away again.
        rx.Feed(1200, 11);
        rx.Feed(1900, 20);
    }
    rx.Run();
    EXPECT_FALSE(rx.State.Receiving);
}

/// The FAX480 start signal: 2300 and 1500 Hz alternating, 5 periods each.
void FaxStartSignal(RxEngine& rx, int halves)
{
    // Even halves are white and odd ones black, so 400 halves give 2000 ticks, 1000 of each tone.
    for (int i = 0; i < halves; ++i) {
        rx.Feed(i % 2 == 0 ? 2300 : 1500, 5);
    }
}

TEST(FaxStart, NeedsNineSyncTicksAfterWhiteAndBlack)
{
    RxEngine rx;
    rx.Mode(kFax480);
    FaxStartSignal(rx, 400);
    // One tick short of the nine needed; the single tick fed after the check completes them.
    rx.Feed(1200, 8);
    rx.Run();
    EXPECT_FALSE(rx.State.Receiving);
    rx.Feed(1200, 1);
    rx.Run();
    EXPECT_TRUE(rx.State.Receiving);
    EXPECT_EQ(rx.Ui.RxStarts, 1u);
    // The pulse it fired in counts: the rest of it and its end start the line.
    rx.Feed(1200, 3);
    rx.Feed(1900, 1);
    rx.Run();
    EXPECT_TRUE(rx.State.SyncFound);
}

TEST(FaxStart, OnlyWithBothWhiteAndBlackAndOnlyInItsMode)
{
    struct Case {
        const char* name;
        uint16_t row;
        bool autoStart;
        bool black; // the signal has its 1500 Hz halves
        bool starts;
    };
    // Each case after the first changes one condition of the one that starts, so a failure points
    // at that condition.
    for (const Case c : { Case { "FAX480-L", kFax480, true, true, true },
             Case { "white only", kFax480, true, false, false },
             Case { "Auto Start off", kFax480, false, true, false },
             Case { "another mode", kM1, true, true, false } }) {
        SCOPED_TRACE(c.name);
        RxEngine rx;
        SetAutoStart(rx, c.autoStart);
        rx.Mode(c.row);
        if (c.black) {
            FaxStartSignal(rx, 400);
        } else {
            // As many ticks as the 400 halves of the full signal, so only the missing black
            // differs.
            rx.Feed(2300, 2000);
        }
        // Just enough for the FAX480 start, yet far below the 291 sync ticks of M1, so the
        // ordinary sync start cannot fire in the "another mode" case.
        rx.Feed(1200, 9);
        rx.Run();
        EXPECT_EQ(rx.State.Receiving, c.starts);
    }
}

TEST(FaxStart, StopResetsItsCounters)
{
    RxEngine rx;
    rx.Mode(kFax480);
    FaxStartSignal(rx, 400);
    rx.Run();
    // Makes sure that there is something to reset; otherwise the zeros below would prove nothing.
    EXPECT_GT(rx.Session.Fax.White, 100);
    rx.Session.StopReception();
    EXPECT_EQ(rx.Session.Fax.White, 0);
    EXPECT_EQ(rx.Session.Fax.Black, 0);
    // The reset value of this counter is 50, not 0.
    EXPECT_EQ(rx.Session.Fax.Other, 50);
    // These nine ticks would complete the start signal if the white and black counts had survived
    // the stop.
    rx.Feed(1200, 9);
    rx.Run();
    EXPECT_FALSE(rx.State.Receiving);
}

TEST(VisStart, ThreeHeadersOfAvt188EnterItsHeaderPhaseWhichLocks)
{
    RxEngine rx;
    rx.Mode(kAvt188);
    // The receiver hears the AVT mode's headers at the clock it is in.
    const std::vector<uint16_t> headers = testing::HeaderTones(kAvt188);
    rx.Feed(headers);
    rx.Run();
    EXPECT_EQ(rx.State.CurrentMode, kAvt188);
    EXPECT_EQ(rx.Ui.Beeps, 1u) << "a header word locked the countdown";
    // Still receiving although the header phase is over: reception has gone on from the countdown
    // to the picture itself.
    EXPECT_TRUE(rx.State.Receiving);
    EXPECT_FALSE(rx.State.AvtHeaderActive) << "the countdown ended with the header";
    // SETPIXELTIMER calls are recorded in order, so the last entry is the clock in force at the
    // end.
    EXPECT_EQ(rx.Dsp.PixelTimes.back(), ModeTable[kAvt188].PixelTime);
}

TEST(VisStart, HeadersOfCode76StartSdxThenMoveToTheAvtRow)
{
    // Three headers of code 76 from idle, heard at the clock of SDX-S.
    RxEngine rx;
    rx.Mode(4); // SDX-S
    std::vector<uint16_t> headers;
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint16_t> one = testing::HeaderTones(4);
        headers.insert(headers.end(), one.begin(), one.end());
    }
    rx.Feed(headers);
    // With one value per page, READFREQ returns kNoFreq after each tick, which lets the loop below
    // look at the state between ticks and not only after the last header.
    rx.Dsp.PageTicks = 1;
    std::vector<uint16_t> rows; // the mode after each header
    std::string shown;
    while (rx.Dsp.Left() > 0) {
        rx.Session.SoundCallBack();
        // A header is noticed by the change of its displayed text, so a repeated one is recorded
        // only because its text differs from the one before.
        if (rx.State.Panel.VisDisplayText != shown) {
            shown = rx.State.Panel.VisDisplayText;
            rows.push_back(rx.State.CurrentMode);
        }
    }
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], 4) << "the first header starts SDX-S";
    EXPECT_EQ(rows[1], kAvt188) << "a repeated header means the AVT row";
    EXPECT_TRUE(rx.State.Receiving);
    // Unlike in the AVT test above, the ticks run out while the header phase is still waiting for
    // its header words.
    EXPECT_TRUE(rx.State.AvtHeaderActive);
}

TEST(Options, HandlersSetTheirBits)
{
    RxEngine rx;
    // The option is on in a new RxEngine, so clearing it first makes both directions real changes.
    SyncStartClick(rx.Ctx, false);
    EXPECT_EQ(rx.Settings.OptionFlags & kOptionAutoStart, 0);
    SyncStartClick(rx.Ctx, true);
    EXPECT_NE(rx.Settings.OptionFlags & kOptionAutoStart, 0);
    VisStartClick(rx.Ctx, true);
    EXPECT_NE(rx.Settings.OptionFlags & kOptionIncludeVis, 0);
    VisParityClick(rx.Ctx, true);
    EXPECT_NE(rx.Settings.OptionFlags & kOptionVisParity, 0);
    VisStartClick(rx.Ctx, false);
    VisParityClick(rx.Ctx, false);
    // The mask covers both bits, so one comparison shows that each handler also clears its own.
    EXPECT_EQ(rx.Settings.OptionFlags & (kOptionIncludeVis | kOptionVisParity), 0);
    EXPECT_NE(rx.Settings.OptionFlags & kOptionAutoStart, 0) << "the other bits stay";
}

} // namespace
} // namespace tolvex
