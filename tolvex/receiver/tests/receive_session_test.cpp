// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The receive session: the sound input, the receive loop (draining, drawing,
// displays), the end of a picture, the manual start, the stop and the replay.
#include "engine/avt_header.h"
#include "engine/engine_texts.h"
#include "engine/mode_table.h"
#include "korvane/messages.h"
#include "receiver/receiver_texts.h"
#include "receiver/tests/air_signal.h"
#include "receiver/tests/rx_fixture.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using testing::RxEngine;

// Plays header and picture tones into a receive session and checks what it leaves behind: the
// hand-offs, repaints and messages recorded by `Ui`, the rates, page reads and opens recorded by
// `Dsp`, and the fields of `State` and `Settings`. Every test builds its own `RxEngine`, so
// nothing carries over between them. The usual path is to select a mode, queue ticks with `Feed`,
// then either let `Run` work through them or call `SoundCallBack` for a single sound message. The
// transmit side is replaced by hooks, which tell the session that a transmission began by setting
// `Transmitting`.
constexpr uint16_t kSc1 = 0;
constexpr uint16_t kM1 = 7;
constexpr uint16_t kAvt24 = 13;
constexpr uint16_t kPd120 = 33;

/// A whole transmission of the colour test picture, heard at its own clock.
void Transmit(RxEngine& rx, uint16_t row, const std::string& call = {})
{
    const ModeInfo& mode = ModeTable[row];
    rx.Mode(row);
    testing::AirOptions options;
    options.CallSign = call;
    // The source picture has to fit the mode's screen: 640 by 496 for a large mode, 320 by 256
    // otherwise. The row counts expected at the end of a picture follow from these heights.
    rx.Feed(testing::Transmission(row,
        testing::ColourTestPicture(mode.IsLarge() ? 640 : 320, mode.IsLarge() ? 496 : 256),
        options));
}

TEST(EndOfPicture, Sc1EndsAfterItsLastRowAndHandsThePictureOver)
{
    RxEngine rx;
    Transmit(rx, kSc1, "DL0ABC");
    rx.Run();
    ASSERT_EQ(rx.Ui.HandOffs.size(), 1u);
    const PictureHandOff& h = rx.Ui.HandOffs[0];
    EXPECT_EQ(h.Mode, kSc1);
    EXPECT_EQ(h.VisCode, 60);
    EXPECT_EQ(h.RowsWritten, 256);
    // A call is kept as a tilde and nine characters padded with blanks: the six of DL0ABC take
    // three blanks, ten characters in all.
    EXPECT_EQ(h.CallText, "~DL0ABC   ");
    EXPECT_EQ(h.Picture, PictureId::RXBox);
    EXPECT_FALSE(rx.State.Receiving);
    EXPECT_EQ(rx.State.RxRow, 0);
    EXPECT_EQ(rx.State.VisRepeat, 0);
    // The hand-off above still holds the call, so it has to be filled before the panel and the
    // pending call are cleared.
    EXPECT_EQ(rx.State.Panel.CallBoxText, "") << "the call box is cleared";
    EXPECT_EQ(rx.State.PendingCall, "");
    // The whole picture is repainted at its end.
    ASSERT_FALSE(rx.Ui.Repaints.empty());
    EXPECT_EQ(rx.Ui.Repaints.back().FirstRow, 0);
    // Repaint ranges include their last row, so 256 rows are 0 to 255.
    EXPECT_EQ(rx.Ui.Repaints.back().LastRow, 255);
}

TEST(EndOfPicture, LargePictureIsHandedOverFromTheLargeScreen)
{
    RxEngine rx;
    Transmit(rx, kPd120);
    rx.Run();
    ASSERT_EQ(rx.Ui.HandOffs.size(), 1u);
    EXPECT_EQ(rx.Ui.HandOffs[0].Picture, PictureId::Limage);
    EXPECT_EQ(rx.Ui.HandOffs[0].RowsWritten, 496);
}

// Calls `EndOfPicture` directly, with the state a replay would leave set by hand, so no audio is
// needed. The restore mark must be cleared as well, or a later stop would switch the mode a second
// time.
TEST(EndOfPicture, RestoresTheModeOfAReplay)
{
    RxEngine rx;
    rx.Mode(kM1);
    rx.Session.StartRX();
    rx.State.RestoreMode = kSc1;
    rx.State.RxRow = 255;
    rx.Session.EndOfPicture();
    EXPECT_EQ(rx.State.CurrentMode, kSc1);
    EXPECT_EQ(rx.State.RestoreMode, kNoRestoreMode);
}

// No picture is started here: the tones are cut off after the call sign, so the call must be both
// shown and kept as pending without a mode code to go with it.
TEST(ReceiveLoop, CallSignHeardWhileIdleIsShownAndKeptForThePicture)
{
    RxEngine rx;
    rx.Mode(kM1);
    rx.Feed(testing::HeaderTones(kM1, "G4XYZ"));
    rx.Dsp.Ticks.resize(rx.Dsp.Ticks.size() - 2000); // before the VIS start bit
    rx.Run();
    EXPECT_EQ(rx.State.Panel.CallBoxText, "~G4XYZ    ");
    EXPECT_EQ(rx.State.PendingCall, "~G4XYZ    ");
}

TEST(ReceiveLoop, ShowsTheVisCodeAndTheModeItSelected)
{
    RxEngine rx;
    // The starting mode shares the clock of the one sent, so the header is readable, yet its row
    // differs (9 against 7), so the change of mode can be seen.
    rx.Mode(9); // M3-S, the clock of M1-S
    rx.Feed(testing::HeaderTones(kM1));
    rx.Run();
    // The leader is video tone and the data bits sync tone to the sync-pulse
    // start, which has begun a picture before the code is complete: the code
    // is the first of that picture.
    EXPECT_EQ(rx.State.Panel.VisDisplayText, "1- 44");
    EXPECT_EQ(rx.State.CurrentMode, kM1);
    // Items of the mode box count one above the table rows: row 7 is item 8.
    EXPECT_EQ(rx.State.Panel.ModesBoxItem, kM1 + 1);
    EXPECT_EQ(rx.State.Panel.ModeBoxText, "M1-S");
    // The change flag is a request that the loop itself has to carry out and clear before it
    // returns.
    EXPECT_FALSE(rx.State.ModeChanged);
}

TEST(ReceiveLoop, IgnoresCapturedDataWhileTransmittingOrBusy)
{
    RxEngine rx;
    rx.Feed(1900, 100);
    // With `Transmitting` set the handler must leave before it reads anything, so all 100 ticks
    // stay queued.
    rx.State.Transmitting = true;
    rx.Session.SoundCallBack();
    EXPECT_EQ(rx.Dsp.Left(), 100u);
    rx.State.Transmitting = false;
    // A handler entered again from inside returns without draining.
    std::size_t innerLeft = 0;
    // The session calls this from inside its own loop, so the call below is a nested one. The
    // difference in ticks left before and after it is what the nested call consumed, which has to
    // be 0.
    rx.Ui.OnProcessPendingMessages = [&] {
        const std::size_t before = rx.Dsp.Left();
        rx.Session.SoundCallBack();
        innerLeft = before - rx.Dsp.Left();
    };
    rx.Mode(9);
    rx.Feed(testing::HeaderTones(kM1)); // the mode change lets messages run
    rx.Run();
    EXPECT_EQ(innerLeft, 0u);
    EXPECT_EQ(rx.State.CurrentMode, kM1);
}

TEST(ReceiveLoop, DrainsEveryPageInTheRingAtOneMessage)
{
    RxEngine rx;
    Transmit(rx, kM1);
    // Splits the queued transmission into pages of 1000 ticks that are all ready at once. A
    // handler reading one page per message would leave most of the picture behind.
    rx.Dsp.PageTicks = 1000;
    rx.Dsp.RingFilled = true;
    rx.Session.SoundCallBack(); // messages for the other pages may be lost
    EXPECT_EQ(rx.Dsp.Left(), 0u);
    EXPECT_EQ(rx.Ui.HandOffs.size(), 1u);
}

TEST(ReceiveLoop, ReadsTheInputLevelForEveryPage)
{
    RxEngine rx;
    rx.Feed(1900, 10000);
    rx.Dsp.PageTicks = 1000;
    rx.Dsp.RingFilled = true;
    rx.Dsp.InputDrive = 42;
    // Starts from a level other than the 42 the device reports, so the value checked below must
    // come from a read during the call.
    rx.State.InputLevel = 0;
    rx.Session.SoundCallBack();
    EXPECT_EQ(rx.State.InputLevel, 42);
    // 10000 ticks in pages of 1000 make 10 pages, hence at least 10 level reads, while the end of
    // receiving is signalled once for the whole message.
    EXPECT_GE(rx.Dsp.DriveReads, 10u);
    EXPECT_EQ(rx.Dsp.ReceiveDone, 1u);
}

// A window procedure that handles nothing. The window is there for its message queue, which the
// session looks into for waiting captures.
int32_t Ignore(void*, const KvMessage*)
{
    return 0;
}

TEST(ReceiveLoop, DrawsOnlyWhenNoFurtherCaptureWaits)
{
    RxEngine rx;
    const KvWindow window = kv_window_create(Ignore, nullptr);
    ASSERT_NE(window, 0);
    rx.Session.SetWindow(window);
    rx.Mode(kM1);
    rx.Session.StartRX();
    const std::vector<uint16_t> lines
        = testing::PictureLines(kM1, testing::ColourTestPicture(320, 256));
    const std::size_t line = 975;
    // Ten lines of 975 ticks, 9750 in all. The check below asks for at least 9 rows, as the tenth
    // may still be open when the ticks run out.
    rx.Feed(std::vector<uint16_t>(
        lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(10 * line)));
    // Posted but not taken, this message stands for a further captured page, which must make the
    // loop put off its drawing.
    kv_post_message(window, KV_MM_WIM_DATA, 0, 0);
    // Counted after `StartRX`, so that repaints made by the start do not disturb the comparison.
    const std::size_t repaints = rx.Ui.Repaints.size();
    rx.Session.SoundCallBack();
    EXPECT_GE(rx.State.RxRow, 9);
    EXPECT_EQ(rx.Ui.Repaints.size(), repaints) << "another page waits: no drawing";
    KvMessage taken;
    // Takes the waiting message off the queue, so the next call finds no further page and may
    // draw.
    ASSERT_EQ(kv_get_message(window, &taken), 1);
    rx.Feed(std::vector<uint16_t>(lines.begin() + static_cast<std::ptrdiff_t>(10 * line),
        lines.begin() + static_cast<std::ptrdiff_t>(20 * line)));
    rx.Session.SoundCallBack();
    ASSERT_EQ(rx.Ui.Repaints.size(), repaints + 1);
    const auto& r = rx.Ui.Repaints.back();
    EXPECT_EQ(r.Picture, PictureId::RXBox);
    EXPECT_EQ(r.FirstRow, 0) << "the rows of the skipped drawing are drawn too";
    // The range ends at the last finished row, one below `RxRow`, which is the row still being
    // received.
    EXPECT_EQ(r.LastRow, rx.State.RxRow - 1);
    kv_window_destroy(window);
}

TEST(StartRX, StartsAtOnceInTheModeInForce)
{
    RxEngine rx;
    rx.Mode(kM1);
    // A call left from an earlier picture, which the start has to wipe.
    rx.State.Panel.CallBoxText = "~OLD      ";
    rx.Session.StartRX();
    EXPECT_TRUE(rx.State.Receiving);
    EXPECT_TRUE(rx.State.SyncSearch);
    EXPECT_EQ(rx.State.Panel.CallBoxText, "");
    EXPECT_EQ(rx.Ui.RxStarts, 1u);
    EXPECT_EQ(rx.State.Panel.VisDisplayText, texts::kVisDisplayBlank) << "after the stop";
}

TEST(StartRX, AvtModeStartsItsHeaderPhase)
{
    RxEngine rx;
    rx.Mode(kAvt24);
    rx.Session.StartRX();
    EXPECT_TRUE(rx.State.Receiving);
    EXPECT_TRUE(rx.State.AvtHeaderActive);
    // `PixelTimes` lists the times in the order they were set, so its last entry is the one in
    // force: the header's time now, the mode's own once the countdown has ended.
    EXPECT_EQ(rx.Dsp.PixelTimes.back(), kAvtHeaderPixelTime);
    EXPECT_EQ(rx.State.AvtPhase.Countdown, kAvtHeaderCountdown);
    // Without a header word the picture starts when the countdown runs out.
    rx.Feed(1900, kAvtHeaderCountdown);
    rx.Run();
    EXPECT_FALSE(rx.State.AvtHeaderActive);
    EXPECT_EQ(rx.Dsp.PixelTimes.back(), ModeTable[kAvt24].PixelTime);
}

TEST(StopReception, ReturnsTheReceiverToIdle)
{
    RxEngine rx;
    rx.Mode(kM1);
    rx.Session.StartRX();
    // These three fields are given values that differ from idle, so that their reset by the stop
    // is visible.
    rx.State.DeferredStart = true;
    rx.State.VisRepeat = 3;
    rx.State.PendingCall = "~X";
    rx.Session.StopReception();
    EXPECT_FALSE(rx.State.Receiving);
    EXPECT_FALSE(rx.State.DeferredStart);
    EXPECT_FALSE(rx.State.AvtHeaderActive);
    EXPECT_EQ(rx.State.VisRepeat, 0);
    EXPECT_EQ(rx.State.PendingCall, "");
    EXPECT_EQ(rx.State.Panel.VisDisplayText, "BLNK");
    EXPECT_EQ(rx.State.TxSource, PictureId::TXBox);
    ASSERT_FALSE(rx.Dsp.SampleRates.empty());
    EXPECT_DOUBLE_EQ(rx.Dsp.SampleRates.back(), 22050.0) << "the receive rate";
}

TEST(StartSound, OpensTheInputAndAppliesTheTiming)
{
    RxEngine rx;
    rx.Settings.SampleRateChoice = 22050;
    // A bar position of 15100 has to give 22060 samples a second, 10 above nominal. The correction
    // goes into the rate used for timing, while the device is still opened at the plain 22050.
    rx.State.Panel.TimingBarPosition = 15100;
    rx.Session.StartSound();
    EXPECT_EQ(rx.Dsp.OpenedAt, std::vector<uint16_t> { 22050 });
    EXPECT_EQ(rx.Dsp.AudioInOn, 1u);
    ASSERT_FALSE(rx.Dsp.SampleRates.empty());
    EXPECT_DOUBLE_EQ(rx.Dsp.SampleRates.back(), 22060.0);
    EXPECT_TRUE(rx.Ui.Messages.empty());
}

TEST(StartSound, CardRefusing44100FallsBackTo22050)
{
    RxEngine rx;
    rx.Settings.SampleRateChoice = 44100;
    // Makes the open at 44100 alone fail, so that the second attempt at 22050 can succeed.
    rx.Dsp.OpenResult44k = 32;
    rx.Session.StartSound();
    ASSERT_EQ(rx.Ui.Messages.size(), 1u);
    EXPECT_EQ(rx.Ui.Messages[0].Kind, MessageKind::Error);
    EXPECT_EQ(rx.Ui.Messages[0].Text,
        " Your Sound does not support MONO 16 Bit 44100 sample Rate for 16 Bit programs!");
    EXPECT_FALSE(rx.State.Panel.Sample44kEnabled);
    // The fallback is written to the settings too, so a later start asks for 22050 straight away.
    EXPECT_EQ(rx.Settings.SampleRateChoice, 22050);
    EXPECT_EQ(rx.Dsp.OpenedAt, (std::vector<uint16_t> { 44100, 22050 }));
    EXPECT_EQ(rx.Dsp.AudioInOn, 1u);
}

TEST(StartSound, AFailedOpenIsReportedWithTheDeviceText)
{
    RxEngine rx;
    rx.Dsp.OpenResult = 4;
    rx.Session.StartSound();
    // Once for the open's result and once for the kept open error.
    ASSERT_EQ(rx.Ui.Messages.size(), 2u);
    for (const auto& m : rx.Ui.Messages) {
        EXPECT_EQ(m.Kind, MessageKind::Error);
        EXPECT_EQ(m.Text, "Test error 4.  Er#4");
    }
    // Capture must not be switched on after a failed open.
    EXPECT_EQ(rx.Dsp.AudioInOn, 0u);
}

TEST(ReportWaveError, TextUpToItsFirstSentenceAndTheNumber)
{
    RxEngine rx;
    // Zero means success and shows nothing. Any result is handed back unchanged, so a caller can
    // report and test it in one expression.
    EXPECT_EQ(rx.Session.ReportWaveError(0), 0);
    EXPECT_TRUE(rx.Ui.Messages.empty());
    EXPECT_EQ(rx.Session.ReportWaveError(32), 32);
    ASSERT_EQ(rx.Ui.Messages.size(), 1u);
    EXPECT_EQ(rx.Ui.Messages[0].Text, "Test error 32.  Er#32");
}

TEST(Replay, SendsTheReceivedPictureInTheReplayModeAndRestoresTheMode)
{
    RxEngine rx;
    rx.Mode(kSc1);
    rx.Session.CheckBox2Click(true);
    // The replay box counts like the mode box, so item 8 selects row 7, and the setting stores the
    // row.
    rx.Session.ReplayDisplayChange(kM1 + 1);
    EXPECT_EQ(rx.Session.ReplayDisplayText(), " M1-S");
    EXPECT_EQ(rx.Settings.ReplayModeIndex, kM1);
    uint16_t modeSent = 0;
    PictureId source = PictureId::TXBox;
    // Mode and source are noted inside the hook because the session changes them for the
    // transmission and puts them back later. Setting `Transmitting` is what marks the transmission
    // as accepted.
    rx.Session.TransmitHook = [&] {
        modeSent = rx.State.CurrentMode;
        source = rx.State.TxSource;
        rx.State.Transmitting = true;
    };
    rx.Session.ReplyButtonClick();
    EXPECT_EQ(modeSent, kM1);
    EXPECT_EQ(source, PictureId::RXBox);
    EXPECT_EQ(rx.State.RestoreMode, kSc1);
    // The transmission ends with a stop, which re-selects the mode.
    rx.Session.StopReception();
    EXPECT_EQ(rx.State.CurrentMode, kSc1);
    EXPECT_EQ(rx.State.RestoreMode, kNoRestoreMode);
}

TEST(Replay, WithoutReplayModeSendsInTheModeInForce)
{
    RxEngine rx;
    rx.Mode(kSc1);
    rx.Session.CheckBox2Click(false);
    // Starts from a value that is no expected result. `kSc1` is 0, so a start at 0 would hide a
    // hook that was not called.
    uint16_t modeSent = 99;
    rx.Session.TransmitHook = [&] { modeSent = rx.State.CurrentMode; };
    rx.Session.ReplyButtonClick();
    EXPECT_EQ(modeSent, kSc1);
    EXPECT_EQ(rx.State.RestoreMode, kNoRestoreMode);
}

TEST(Replay, PressedDuringATransmissionOnlyStopsIt)
{
    RxEngine rx;
    int stops = 0;
    int transmissions = 0;
    rx.Session.StopRunHook = [&] {
        ++stops;
        // The hook ends the transmission at once, so the button handler sees an idle sender when
        // it returns. It must still not go on to start a replay.
        rx.State.Transmitting = false;
    };
    rx.Session.TransmitHook = [&] { ++transmissions; };
    rx.State.Transmitting = true;
    rx.Session.ReplyButtonClick();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(transmissions, 0);
}

TEST(ReceiveLoop, EndsWhenATransmissionStartsInsideIt)
{
    // The VIS header changes the mode; the message run of that step starts a
    // transmission, which closes capture. The pages still queued are playback
    // pages now: the loop must not read on.
    RxEngine rx;
    rx.Mode(kSc1);
    rx.Feed(testing::HeaderTones(kM1));
    // Another 20000 ticks, 40 pages of 500, wait behind the header, so a loop that missed the
    // closing would have plenty to read.
    rx.Feed(1500, 20000);
    rx.Dsp.PageTicks = 500;
    rx.Dsp.RingFilled = true;
    int started = 0;
    rx.Ui.OnProcessPendingMessages = [&] {
        // Acts on the first message step but counts them all, so the check for exactly 1 also
        // shows that no second step ran.
        if (started++ == 0) {
            rx.State.Transmitting = true;
            rx.Dsp.CLOSERX();
        }
    };
    rx.Session.SoundCallBack();
    EXPECT_EQ(started, 1) << "the mode change ran its message step";
    // One read is allowed, since the loop may learn of the closing from that read itself. The
    // counter runs on through the second call below.
    EXPECT_LE(rx.Dsp.ReadsWhileClosed, 1u) << "the loop read on after capture closed";
    // A later message while transmitting is ignored at once.
    rx.Session.SoundCallBack();
    EXPECT_LE(rx.Dsp.ReadsWhileClosed, 1u);
}

TEST(ReceiveLoop, EndsOnAClosedCaptureEvenWithoutATransmission)
{
    RxEngine rx;
    rx.Feed(1500, 2000);
    rx.Dsp.PageTicks = 500;
    rx.Dsp.RingFilled = true;
    rx.Dsp.CaptureClosed = true;
    rx.Session.SoundCallBack();
    // Four pages of 500 are queued and at most two reads are accepted, so the closed capture must
    // end the loop by itself; `Transmitting` stays false here.
    EXPECT_LE(rx.Dsp.ReadsWhileClosed, 2u);
}

TEST(Replay, ReceiveOnlyModesAreRefusedAsReplayModes)
{
    RxEngine rx;
    rx.Session.ReplayDisplayChange(kM1 + 1);
    // Taken after the valid choice, so the difference below counts the two refused ones: one beep
    // for each, with the earlier choice left in force.
    const uint32_t beeps = rx.Ui.Beeps;
    for (const char* name : { "FAX120-L", "FAX240-L" }) {
        uint16_t row = 0;
        while (ModeTable[row].Name != name) {
            ++row;
        }
        ASSERT_FALSE(ModeTable[row].Transmittable()) << name;
        rx.Session.ReplayDisplayChange(static_cast<uint16_t>(row + 1));
    }
    EXPECT_EQ(rx.Ui.Beeps, beeps + 2u);
    EXPECT_EQ(rx.Session.ReplayDisplayText(), " M1-S");
    EXPECT_EQ(rx.Settings.ReplayModeIndex, kM1);
}

TEST(Replay, ARefusedTransmissionLeavesNoModeToRestore)
{
    // A receive-only replay mode from a stored settings file: the transmit
    // start refuses it, and a later stop must return to the mode in force.
    RxEngine rx;
    rx.Mode(kSc1);
    rx.Session.CheckBox2Click(true);
    uint16_t fax = 0;
    while (ModeTable[fax].Name != "FAX120-L") {
        ++fax;
    }
    // Written straight into the settings, because `ReplayDisplayChange` would refuse this row.
    rx.Settings.ReplayModeIndex = fax;
    uint16_t modeOffered = 0;
    // Leaving `Transmitting` false is how the hook shows a refusal. The session must then undo the
    // mode, the restore mark and the source right after the hook returns.
    rx.Session.TransmitHook = [&] { modeOffered = rx.State.CurrentMode; }; // refused
    rx.Session.ReplyButtonClick();
    EXPECT_EQ(modeOffered, fax);
    EXPECT_EQ(rx.State.CurrentMode, kSc1);
    EXPECT_EQ(rx.State.RestoreMode, kNoRestoreMode);
    EXPECT_EQ(rx.State.TxSource, PictureId::TXBox);
    rx.Mode(kM1); // the operator picks another mode; a stop keeps it
    rx.Session.StopReception();
    // A restore mark left over from the refused replay would bring `kSc1` back here.
    EXPECT_EQ(rx.State.CurrentMode, kM1);
}

TEST(Replay, ModeBoxIgnoresTheHeaderItem)
{
    RxEngine rx;
    rx.Session.ReplayDisplayChange(kM1 + 1);
    // Items are one above rows, so item 0 has no row. It and the far too high 200 must leave the
    // earlier choice as it was.
    rx.Session.ReplayDisplayChange(0);
    rx.Session.ReplayDisplayChange(200);
    EXPECT_EQ(rx.Session.ReplayDisplayText(), " M1-S");
    EXPECT_EQ(rx.Settings.ReplayModeIndex, kM1);
}

} // namespace
} // namespace tolvex
