// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The transmit session: start, abort and stop in their order, the refusal of
// receive-only modes, PTT through the serial layer (a stand-in for the device
// calls only), the start and end sounds with their levels, the test tone and
// the repeater burst.
#include "engine/engine_texts.h"
#include "korvane/serial.h"
#include "transmitter/tests/tx_rig.h"
#include "transmitter/tx_texts.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace tolvex {
namespace {

using testing::TxRig;

// Drives a TxSession through its button handlers and StopRun, then checks the traces it leaves in
// the rig's fakes. Audio calls, PTT line changes, sounds and two of the session's hooks all write
// to one log, rig_.Dsp.Log, so the order of steps on different devices can be compared by index. A
// test selects a mode, clicks, then plays pages and pumps window messages by hand, since a
// page-done message is what makes the session go on. The last tests check the volume word and the
// choice of the mode's own start sound. Port base 1016 is the one reported as /dev/ttyS0.
constexpr uint16_t kCom1 = 1016;

/// The modem lines of one serial device, every change written to a log.
class LoggingSerial {
public:
    // Installs itself as the process-wide device calls, so PTT code under test reaches this object
    // instead of a real port. The log is held by reference and has to outlive the object.
    explicit LoggingSerial(std::vector<std::string>& log)
        : log_(log)
    {
        // The last entry is the context pointer that the serial layer hands back to each callback;
        // Self turns it into the object again.
        ops_ = { &Open, &Get, &Set, &Close, this };
        kv_serial_set_device_ops(&ops_);
    }
    ~LoggingSerial()
    {
        // Ports are closed while this object's callbacks are still installed, so closing does not
        // reach the refusing set or a real device.
        kv_serial_close_all();
        // Left refusing, never the system's: no test may open a real port.
        static const KvSerialDeviceOps refusing = {
            [](void*, const char*, int*) { return 19; }, // ENODEV
            [](void*, int, int*) { return 25; }, // ENOTTY
            [](void*, int, int) { return 25; },
            [](void*, int) {},
            nullptr,
        };
        // The refusing table is static because it stays installed after this object is gone.
        kv_serial_set_device_ops(&refusing);
    }
    int lines = 0; ///< TIOCM bits
    // Errno value that Open returns; 0 lets the open succeed, 2 stands for a missing device.
    int openError = 0;
    bool Keyed(int line) const { return (lines & line) != 0; }

private:
    static LoggingSerial& Self(void* c) { return *static_cast<LoggingSerial*>(c); }
    // Hands out a made-up descriptor, which is harmless because the other callbacks ignore it.
    static int Open(void* c, const char*, int* fd)
    {
        *fd = 7;
        return Self(c).openError;
    }
    // Reports what Set stored last, so code that reads the lines before changing them sees a
    // consistent state.
    static int Get(void* c, int, int* lines)
    {
        *lines = Self(c).lines;
        return 0;
    }
    // Stores the new lines and logs one entry per call. Only DTR decides between the two texts, so
    // keying through RTS is logged as "PTT off"; a test of RTS has to compare lines instead of the
    // log.
    static int Set(void* c, int, int lines)
    {
        Self(c).lines = lines;
        Self(c).log_.push_back((lines & KV_LINE_DTR) != 0 ? "PTT on" : "PTT off");
        return 0;
    }
    static void Close(void*, int) { }

    // Belongs to the rig, which lets line changes stand in sequence with the audio calls.
    std::vector<std::string>& log_;
    // A member and not a local, because its address is handed to the serial layer in the
    // constructor.
    KvSerialDeviceOps ops_ {};
};

class TxSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps a value from the caller's environment out of the tests.
        unsetenv("KORVANE_PTT_DEVICE");
        rig_.Settings.PttPortBase = kCom1;
        rig_.Settings.UsePtt = 1;
        rig_.Settings.PttLine = kPttLineDtr;
        // FakeSound sets no log entry itself; this puts each played path in the shared log between
        // the audio and PTT entries.
        rig_.Sound.OnPlay
            = [this](const std::string& path) { rig_.Dsp.Log.push_back("play " + path); };
        // Logs the moment and then still runs the engine's own share, so the stop has its normal
        // effect on the engine state.
        rig_.Session->ReceiverStopShare = [this] {
            rig_.Dsp.Log.push_back("receiver share");
            ReceiverStopShareOfEngine(rig_.Ctx);
        };
        // Only logs; nothing else happens at this step in these tests.
        rig_.Session->SyncStartReset = [this] { rig_.Dsp.Log.push_back("sync start reset"); };
    }

    /// Index of the first log entry equal to e at or after from; -1 if none.
    long Find(const std::string& e, long from = 0) const
    {
        // The search starts at from, but the result counts from the start of the log, so it can be
        // passed on as the next from. The value of from must lie between 0 and the log's size.
        // With the log A, B, A, looking for A from 1 gives 2.
        const auto& log = rig_.Dsp.Log;
        const auto it = std::find(log.begin() + from, log.end(), e);
        return it == log.end() ? -1 : static_cast<long>(it - log.begin());
    }

    TxRig rig_;
    // Declared after rig_ on purpose: it is built once the log exists and destroyed while the log
    // is still there.
    LoggingSerial serial_ { rig_.Dsp.Log };
};

TEST_F(TxSessionTest, ReceiveOnlyModeIsRefusedByEveryButton)
{
    // FAX120-L can be received but not sent, so all three ways of starting have to end in the same
    // error.
    ASSERT_TRUE(rig_.Select("FAX120-L"));
    TxSession& session = *rig_.Session;
    const std::function<void()> clicks[] = {
        [&] { session.Button3Click(); },
        [&] { session.Test1200HzClick(); },
        [&] { session.repeaterToneClick(); },
    };
    for (const auto& click : clicks) {
        rig_.Ui.Messages.clear();
        // Emptied before each click, so the later check proves that the refused click touched
        // neither the audio nor the PTT line.
        rig_.Dsp.Log.clear();
        click();
        ASSERT_EQ(rig_.Ui.Messages.size(), 1u);
        EXPECT_EQ(rig_.Ui.Messages[0].Kind, MessageKind::Error);
        EXPECT_EQ(rig_.Ui.Messages[0].Text, " No Transmission in FAX120-L");
        EXPECT_FALSE(rig_.State.Transmitting);
        EXPECT_TRUE(rig_.Dsp.Log.empty()) << rig_.Dsp.Log.front();
        // The refused special transmission is not left armed for "&TX ".
        EXPECT_FALSE(session.TestToneMode);
        EXPECT_FALSE(session.RepeaterMode);
    }
    // A mode that can be sent starts normally after the refusals, which shows that they left
    // nothing behind.
    ASSERT_TRUE(rig_.Select("M1-S"));
    session.Button3Click();
    EXPECT_TRUE(rig_.State.Transmitting);
    ASSERT_FALSE(rig_.Dsp.Tones.empty());
    EXPECT_EQ(rig_.Dsp.Tones.front(), 2100); // the call-sign ID leader
}

TEST_F(TxSessionTest, StartKeysPttPlaysTheStartSoundThenOpensPlayback)
{
    rig_.Settings.StartWavOn = 1;
    // The file need not exist: FakeSound records the path and opens nothing.
    rig_.Settings.StartWavPath.Assign("/nowhere/start.wav");
    // Two different levels, so that the volume word shows which one was in force. The level fills
    // both 16-bit halves: 0x1111 becomes 0x11111111.
    rig_.Settings.LevelStartWav = 0x1111;
    rig_.Settings.LevelTv = 0x2222;
    rig_.Settings.PcmTiming = 14000; // receive rate 21950 Hz
    rig_.Settings.TxOffset = 5200; // transmit rate 21970 Hz
    ASSERT_TRUE(rig_.Select("M1-S"));
    rig_.Session->Button3Click();
    ASSERT_TRUE(rig_.State.Transmitting);
    // The rate is logged in tenths of a hertz, so 21970 Hz reads 219700.
    const long rate = Find("SETSAMPLERATE 219700");
    const long key = Find("PTT on");
    const long closeRx = Find("CLOSERX");
    const long play = Find("play /nowhere/start.wav");
    const long open = Find("OPENTX");
    ASSERT_GE(rate, 0);
    // The required order is transmit rate, PTT, capture closed, start sound, playback opened. The
    // sound has to follow the keying to go out on the air, and has to finish its turn before the
    // picture's playback opens.
    EXPECT_GT(key, rate);
    EXPECT_GT(closeRx, key);
    EXPECT_GT(play, closeRx);
    EXPECT_GT(open, play);
    EXPECT_EQ(rig_.Sound.Plays.at(0).Volume, 0x11111111u);
    EXPECT_EQ(rig_.Sound.Volume, 0x22222222u); // the SSTV level for the picture
    // The session sent itself the first page-done message: the pages filled.
    EXPECT_EQ(rig_.PageDoneMessages, 1u);
    EXPECT_EQ(rig_.Dsp.Free, 0);
    EXPECT_EQ(rig_.Ui.StatusRefreshes > 0, true);
}

TEST_F(TxSessionTest, AbortReleasesPttBeforeClosingAndPlaysNoEndSound)
{
    rig_.Settings.EndWavOn = 1;
    rig_.Settings.EndWavPath.Assign("/nowhere/end.wav");
    ASSERT_TRUE(rig_.Select("SC1-S"));
    rig_.Session->Button3Click();
    // Five pages are played so that the abort hits a running transmission and not one that has
    // just started.
    for (int i = 0; i < 5; ++i) {
        rig_.Dsp.PlayOne();
        kv_process_messages(rig_.Window);
    }
    // From here on the log holds the stop alone, which is why the receive rate can be expected at
    // index 0.
    rig_.Dsp.Log.clear();
    // The same button that starts a transmission ends it while one is running.
    rig_.Session->Button3Click();
    EXPECT_FALSE(rig_.State.Transmitting);
    EXPECT_EQ(rig_.Session->Generator().Phase(), TxPhase::Idle);
    const long off = Find("PTT off");
    const long close = Find("CLOSETX");
    ASSERT_GE(off, 0);
    // An abort releases the transmitter before it closes playback. The normal end does it the
    // other way round, because its end sound still needs the keyed transmitter.
    EXPECT_GT(close, off);
    EXPECT_GT(Find("OPENRX", close), close);
    EXPECT_GT(Find("AUDIOINON", close), close);
    EXPECT_EQ(Find("SETSAMPLERATE 220500"), 0); // the receive rate first
    EXPECT_TRUE(rig_.Sound.Plays.empty());
    EXPECT_EQ(rig_.State.TxSource, PictureId::TXBox);
}

TEST_F(TxSessionTest, EndOfPictureStopsWithEndSoundUnderPtt)
{
    rig_.Settings.EndWavOn = 1;
    rig_.Settings.EndWavPath.Assign("/nowhere/end.wav");
    rig_.Settings.LevelEndWav = 0x3333;
    // Differs from FakeSound's initial volume, so finding it again after the stop proves that
    // ReadSavedVolume took it and the stop put it back. It must be read before the start, which
    // sets the picture's level.
    rig_.Sound.Volume = 0xABCD1234;
    rig_.Session->ReadSavedVolume();
    ASSERT_TRUE(rig_.Select("BW8-S"));
    std::vector<ProgressStrip> strips;
    rig_.Session->Hooks.DrawProgressStrip = [&](const ProgressStrip& s) { strips.push_back(s); };
    rig_.Session->Button3Click();
    // Drops the start's entries, so the indices below belong to the sending and the stop.
    rig_.Dsp.Log.clear();
    ASSERT_TRUE(rig_.RunToEnd());
    const long share = Find("receiver share");
    const long close = Find("CLOSETX");
    const long play = Find("play /nowhere/end.wav");
    const long off = Find("PTT off");
    const long reset = Find("sync start reset");
    ASSERT_GE(share, 0);
    // The order at the normal end is receiver share, playback closed, end sound, PTT released,
    // sync start reset.
    EXPECT_GT(close, share);
    EXPECT_GT(play, close);
    EXPECT_GT(off, play); // the end sound goes out on the air
    EXPECT_GT(reset, off);
    EXPECT_EQ(reset + 1, static_cast<long>(rig_.Dsp.Log.size())); // the last step
    EXPECT_EQ(rig_.Sound.Plays.back().Volume, 0x33333333u);
    EXPECT_EQ(rig_.Sound.Volume, 0xABCD1234u); // SavedVolume restored
    EXPECT_EQ(rig_.State.Panel.VisDisplayText, "BLNK");
    // Marked while sending, cleared by the stop.
    ASSERT_GE(strips.size(), 2u);
    EXPECT_TRUE(strips.front().Marked);
    EXPECT_FALSE(strips.back().Marked);
    EXPECT_EQ(strips.back().Bottom, kMainStripBottom);
}

TEST_F(TxSessionTest, ProgressStripFollowsTheRows)
{
    ASSERT_TRUE(rig_.Select("PD120-L"));
    // Each strip is stored with TxRow at the moment of drawing, since the row has moved on by the
    // time the checks run.
    std::vector<std::pair<uint16_t, ProgressStrip>> marks;
    rig_.Session->Hooks.DrawProgressStrip
        = [&](const ProgressStrip& s) { marks.emplace_back(rig_.State.TxRow, s); };
    rig_.Session->Button3Click();
    ASSERT_TRUE(rig_.RunToEnd());
    for (const auto& [row, s] : marks) {
        // Unmarked strips are the cleared ones and carry no position to compare.
        if (!s.Marked) {
            continue;
        }
        SCOPED_TRACE(row);
        EXPECT_TRUE(s.LargeScreen);
        EXPECT_EQ(s.Left, 640);
        EXPECT_EQ(s.Bottom, kLargeStripBottom);
        // The strip is shorter than the picture: row 100 gives 100 * 98 / 100 = 98 for the top and
        // 101 for the bottom. Both ends stop at 544, so the red band never leaves the strip.
        EXPECT_EQ(s.RedTop, std::min<uint32_t>(row * 98 / 100, 544));
        EXPECT_EQ(s.RedBottom, std::min<uint32_t>(s.RedTop + 3, 544));
    }
    // Guards against a loop that passes because hardly any strip was drawn.
    EXPECT_GT(marks.size(), 10u);
}

TEST_F(TxSessionTest, ReplayRestoresTheModeAfterwards)
{
    // The full run comes first, so the tones examined there are from that transmission alone.
    for (const bool abort : { false, true }) {
        SCOPED_TRACE(abort ? "aborted" : "to the end");
        ASSERT_TRUE(rig_.Select("SC1-S"));
        // What "Replay RX" does before it starts: the received picture, in the
        // replay mode.
        rig_.State.TxSource = PictureId::RXBox;
        // Has to be noted before the replay mode is selected, because the selection changes
        // CurrentMode.
        rig_.State.RestoreMode = rig_.State.CurrentMode;
        ASSERT_TRUE(rig_.Select("M1-S"));
        // Black in one picture and white in the other makes the tones tell which was sent: white
        // goes out as 2300 Hz, so not one such request may appear.
        rig_.Pictures->RXBox.Fill(MakeColour(0, 0, 0));
        rig_.Pictures->TXBox.Fill(kWhite);
        rig_.Session->Button3Click();
        ASSERT_TRUE(rig_.State.Transmitting);
        EXPECT_EQ(rig_.State.TxSource, PictureId::RXBox);
        if (abort) {
            rig_.Session->Button3Click();
        } else {
            ASSERT_TRUE(rig_.RunToEnd());
            // The black received picture went out, not the white one.
            EXPECT_EQ(std::count(rig_.Dsp.Tones.begin(), rig_.Dsp.Tones.end(), 2300), 0);
        }
        EXPECT_EQ(ModeTable[rig_.State.CurrentMode].Name, "SC1-S");
        // Cleared after use; a value left here would change the mode again after a later, ordinary
        // transmission.
        EXPECT_EQ(rig_.State.RestoreMode, kNoRestoreMode);
        EXPECT_EQ(rig_.State.TxSource, PictureId::TXBox);
    }
}

TEST_F(TxSessionTest, HeaderStampAndPictureShown)
{
    rig_.Settings.OptionFlags = kOptionHeaderOn;
    std::vector<PictureId> shown;
    rig_.Session->Hooks.ShowPicture = [&](PictureId p) { shown.push_back(p); };
    struct Case {
        const char* mode;
        PictureId source; // before the start
        uint16_t flags;
        std::vector<PictureId> stamps;
        PictureId shows;
    };
    // The header goes on the transmit picture when kOptionHeaderOn is set, and on a received
    // picture only with kOptionHeaderForReplay as well. For PD120-L the source given is TXBox, yet
    // the large picture is stamped and shown.
    const Case cases[] = {
        { "M1-S", PictureId::TXBox, kOptionHeaderOn, { PictureId::TXBox }, PictureId::TXBox },
        { "M1-S", PictureId::RXBox, kOptionHeaderOn, {}, PictureId::RXBox },
        { "M1-S", PictureId::RXBox, kOptionHeaderOn | kOptionHeaderForReplay, { PictureId::RXBox },
            PictureId::RXBox },
        { "PD120-L", PictureId::TXBox, kOptionHeaderOn, { PictureId::Limage }, PictureId::Limage },
        { "M1-S", PictureId::TXBox, 0, {}, PictureId::TXBox },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        rig_.Settings.OptionFlags = c.flags;
        ASSERT_TRUE(rig_.Select(c.mode));
        rig_.State.TxSource = c.source;
        rig_.Ui.Stamps.clear();
        shown.clear();
        rig_.Session->Button3Click();
        EXPECT_EQ(rig_.Ui.Stamps, c.stamps);
        EXPECT_EQ(shown, std::vector<PictureId> { c.shows });
        // Ends the transmission, or the next case's click would abort it instead of starting a new
        // one.
        rig_.Session->StopRun();
    }
    // The special transmissions neither stamp nor change the picture on show.
    rig_.Settings.OptionFlags = kOptionHeaderOn;
    ASSERT_TRUE(rig_.Select("M1-S"));
    rig_.Ui.Stamps.clear();
    shown.clear();
    rig_.Session->Test1200HzClick();
    EXPECT_TRUE(rig_.Ui.Stamps.empty());
    EXPECT_TRUE(shown.empty());
    // A second click switches the tone off again.
    rig_.Session->Test1200HzClick();
}

TEST_F(TxSessionTest, Fax480GoesOutWithAWhiteBandOnTheLargePicture)
{
    ASSERT_TRUE(rig_.Select("FAX480-L"));
    // Starts all black, so white pixels can come only from the start of the transmission.
    rig_.Pictures->Limage.Fill(kBlack);
    rig_.Session->Button3Click();
    for (int y = 0; y < 20; ++y) {
        // Rows 0 to 15 must be white and row 16 onwards untouched.
        EXPECT_EQ(rig_.Pictures->Limage.Pixel(639, y), y < 16 ? kWhite : kBlack) << y;
    }
    ASSERT_FALSE(rig_.Ui.Repaints.empty());
    EXPECT_EQ(rig_.Ui.Repaints.back().Picture, PictureId::Limage);
    EXPECT_EQ(rig_.Ui.Repaints.back().LastRow, 495);
}

TEST_F(TxSessionTest, TestToneFillsEveryPageUntilClickedAgain)
{
    // Both sounds are switched on, so their absence at the end is due to the test tone and not to
    // the settings.
    rig_.Settings.EndWavOn = 1;
    rig_.Settings.StartWavOn = 1;
    ASSERT_TRUE(rig_.Select("M1-S"));
    rig_.Session->Test1200HzClick();
    ASSERT_TRUE(rig_.State.Transmitting);
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(rig_.Dsp.PlayOne());
        kv_process_messages(rig_.Window);
        // After each page played, one message is enough to fill the free page again; otherwise the
        // tone would have gaps.
        ASSERT_EQ(rig_.Dsp.Free, 0) << "page " << i; // refilled at once
    }
    // A page takes 42 requests, so the count shows that no page was left partly filled.
    EXPECT_EQ(rig_.Dsp.Tones.size(), 42u * rig_.Dsp.PageRequests);
    EXPECT_TRUE(std::all_of(
        rig_.Dsp.Tones.begin(), rig_.Dsp.Tones.end(), [](uint16_t f) { return f == 1200; }));
    rig_.Session->Test1200HzClick();
    EXPECT_FALSE(rig_.State.Transmitting);
    EXPECT_FALSE(rig_.Session->TestToneMode);
    EXPECT_TRUE(rig_.Sound.Plays.empty()); // neither start nor end sound
    EXPECT_GE(Find("PTT off"), 0);
}

TEST_F(TxSessionTest, TestToneClickDuringAPictureAbortsIt)
{
    ASSERT_TRUE(rig_.Select("M1-S"));
    rig_.Session->Button3Click();
    // While a picture is going out, this button only stops; it neither starts the tone nor leaves
    // it armed.
    rig_.Session->Test1200HzClick();
    EXPECT_FALSE(rig_.State.Transmitting);
    EXPECT_FALSE(rig_.Session->TestToneMode);
}

TEST_F(TxSessionTest, RepeaterBurstLastsOnePageOrTwoAt44100)
{
    for (const uint16_t rate : { uint16_t { 22050 }, uint16_t { 11025 }, uint16_t { 44100 } }) {
        SCOPED_TRACE(rate);
        rig_.Dsp.SETBASESAMPLERATE(rate);
        // Must follow the change of rate, or the burst would still be counted for the previous
        // one.
        rig_.Session->StopRun(); // the countdown follows the base rate at every stop
        ASSERT_TRUE(rig_.Select("M1-S"));
        rig_.Session->repeaterToneClick();
        ASSERT_TRUE(rig_.State.Transmitting);
        uint32_t played = 0;
        // The limit of ten pages keeps a burst that does not end from hanging the test.
        while (rig_.State.Transmitting && played < 10) {
            rig_.Dsp.PlayOne();
            ++played;
            kv_process_messages(rig_.Window);
        }
        // At 44100 the burst takes two pages, at the two lower rates one.
        EXPECT_EQ(played, rate == 44100 ? 2u : 1u);
        EXPECT_FALSE(rig_.Session->RepeaterMode);
        EXPECT_TRUE(std::all_of(
            rig_.Dsp.Tones.begin(), rig_.Dsp.Tones.end(), [](uint16_t f) { return f == 1750; }));
        // Emptied so that the next rate's check sees only its own tones.
        rig_.Dsp.Tones.clear();
    }
}

TEST_F(TxSessionTest, OwnCallSignAppearsInCallBox)
{
    // The station decodes the ID it sends; a later page-done message shows it.
    rig_.State.DigitalIdText = MakeDigitalIdText("DL0ABC");
    ASSERT_TRUE(rig_.Select("M1-S"));
    rig_.Session->Button3Click();
    bool shown = false;
    // The number of pages until the ID is decoded is not fixed here, so up to 40 are tried.
    for (int i = 0; i < 40 && !shown; ++i) {
        rig_.Dsp.PlayOne();
        kv_process_messages(rig_.Window);
        // The box text is a tilde and the call sign filled with spaces to nine characters, ten in
        // all.
        shown = rig_.State.Panel.CallBoxText == "~DL0ABC   ";
    }
    EXPECT_TRUE(shown) << '"' << rig_.State.Panel.CallBoxText << '"';
    // The call is used up once shown, so later messages do not bring it back.
    EXPECT_TRUE(rig_.State.PendingCall.empty());
    rig_.Session->StopRun();
    EXPECT_TRUE(rig_.State.Panel.CallBoxText.empty());
}

TEST_F(TxSessionTest, PttFailureIsReportedAndTheTransmissionGoesOn)
{
    // Set after construction but before the first keying, which is when the port is opened.
    serial_.openError = 2; // ENOENT: no such device
    ASSERT_TRUE(rig_.Select("M1-S"));
    rig_.Session->Button3Click();
    EXPECT_TRUE(rig_.State.Transmitting);
    EXPECT_EQ(rig_.Session->LastPtt(), PttResult::CannotOpen);
    ASSERT_EQ(rig_.Ui.Messages.size(), 1u);
    // Searching backwards from position 0 makes this a test of the beginning only; the error text
    // after the device name is left unchecked.
    EXPECT_EQ(
        rig_.Ui.Messages[0].Text.rfind(std::string(texts::kPttFailed) + "/dev/ttyS0: ", 0), 0u)
        << rig_.Ui.Messages[0].Text;
    // Released without a message (the stop must not stack boxes).
    rig_.Session->StopRun();
    EXPECT_EQ(rig_.Ui.Messages.size(), 1u);
}

TEST_F(TxSessionTest, PttLinesFollowThePttLineSetting)
{
    struct Case {
        uint8_t pttLine;
        int keyed; // lines while keyed
    };
    // OUT1 and OUT2 are raised together with the chosen line and stay up after the release; only
    // DTR or RTS drops.
    for (const Case c : { Case { kPttLineDtr, KV_LINE_DTR | KV_LINE_OUT1 | KV_LINE_OUT2 },
             Case { kPttLineRts, KV_LINE_RTS | KV_LINE_OUT1 | KV_LINE_OUT2 } }) {
        SCOPED_TRACE(int(c.pttLine));
        serial_.lines = 0;
        rig_.Settings.PttLine = c.pttLine;
        ASSERT_TRUE(rig_.Select("M1-S"));
        rig_.Session->Button3Click();
        EXPECT_EQ(serial_.lines, c.keyed);
        rig_.Session->Button3Click();
        EXPECT_EQ(serial_.lines, KV_LINE_OUT1 | KV_LINE_OUT2);
    }
    rig_.Settings.UsePtt = 0;
    // The loop left OUT1 and OUT2 set, so the lines are zeroed to show that a start without PTT
    // does not write them.
    serial_.lines = 0;
    rig_.Session->Button3Click();
    EXPECT_EQ(serial_.lines, 0);
    EXPECT_EQ(rig_.Session->LastPtt(), PttResult::NotInUse);
}

TEST_F(TxSessionTest, StopDuringReceptionLeavesCaptureOpen)
{
    ASSERT_TRUE(rig_.Select("M1-S"));
    // Reception is simulated by setting the state directly; no audio is opened for it.
    rig_.State.Receiving = true;
    rig_.State.PendingCall = "~DL0ABC   ";
    rig_.State.VisRepeat = 2;
    rig_.Session->StopRun();
    EXPECT_FALSE(rig_.State.Receiving);
    EXPECT_TRUE(rig_.State.PendingCall.empty());
    EXPECT_EQ(rig_.State.VisRepeat, 0);
    // With no transmission to end, the stop has no playback to close and no capture to reopen; -1
    // means that the entry is absent.
    EXPECT_EQ(Find("CLOSETX"), -1);
    EXPECT_EQ(Find("OPENRX"), -1);
}

TEST_F(TxSessionTest, PlaybackThatDoesNotOpenEndsTheAttemptWithoutAKeyedTransmitter)
{
    rig_.Settings.StartWavPath.Assign("/nowhere/start.wav");
    for (const bool startSound : { false, true }) {
        SCOPED_TRACE(startSound ? "with a start sound" : "without a start sound");
        rig_.Settings.StartWavOn = startSound ? 1 : 0;
        // The fake refuses the open with this number, which must turn up both in the message and
        // in StartFailure.
        rig_.Dsp.OpenTxResult = 6; // no driver
        rig_.Dsp.Log.clear();
        rig_.Ui.Messages.clear();
        ASSERT_TRUE(rig_.Select("M1-S"));
        rig_.Session->Button3Click();
        EXPECT_FALSE(rig_.State.Transmitting);
        EXPECT_EQ(rig_.Session->Generator().Phase(), TxPhase::Idle);
        EXPECT_FALSE(serial_.Keyed(KV_LINE_DTR));
        // Keyed only for the start sound that went out, and released at once.
        EXPECT_EQ(Find("PTT on") >= 0, startSound);
        const long open = Find("OPENTX");
        ASSERT_GE(open, 0);
        // The release is written in both cases, even when nothing was keyed.
        EXPECT_GT(Find("PTT off", open), open);
        EXPECT_GT(Find("OPENRX", open), open);
        EXPECT_GT(Find("AUDIOINON", open), open);
        ASSERT_EQ(rig_.Ui.Messages.size(), 1u);
        EXPECT_EQ(rig_.Ui.Messages[0].Kind, MessageKind::Error);
        EXPECT_EQ(rig_.Ui.Messages[0].Text,
            std::string(texts::kPlaybackDidNotOpen) + "Device text 6. Error number 6");
        EXPECT_TRUE(rig_.Dsp.Tones.empty());
        EXPECT_EQ(rig_.Session->StartFailure(), 6);
    }
    // The next attempt, with a device that opens, transmits.
    rig_.Dsp.OpenTxResult = 0;
    rig_.Settings.StartWavOn = 0;
    rig_.Session->Button3Click();
    EXPECT_TRUE(rig_.State.Transmitting);
    EXPECT_TRUE(serial_.Keyed(KV_LINE_DTR));
    // The log still holds the failed attempt, so the search first passes its AUDIOINON, then finds
    // this attempt's OPENTX and looks for the keying after it.
    EXPECT_GT(Find("PTT on", Find("OPENTX", Find("AUDIOINON"))), 0) << "keyed after the open";
    EXPECT_EQ(rig_.Session->StartFailure(), 0);
}

TEST_F(TxSessionTest, LostPlaybackReleasesPttFirstAndEndsTheTransmission)
{
    rig_.Settings.EndWavOn = 1;
    rig_.Settings.EndWavPath.Assign("/nowhere/end.wav");
    ASSERT_TRUE(rig_.Select("M1-S"));
    rig_.Session->Button3Click();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(rig_.Dsp.PlayOne());
        kv_process_messages(rig_.Window);
    }
    rig_.Dsp.Log.clear();
    // The loss takes effect through the window's messages, so the pump that follows is needed
    // before anything can be checked.
    rig_.Dsp.LoseDevice();
    kv_process_messages(rig_.Window);
    EXPECT_FALSE(rig_.State.Transmitting);
    EXPECT_FALSE(serial_.Keyed(KV_LINE_DTR));
    const long off = Find("PTT off");
    ASSERT_GE(off, 0);
    // A dead audio device must not keep the transmitter keyed, so PTT comes first as in an abort.
    EXPECT_GT(Find("CLOSETX"), off) << "released before the audio is touched";
    EXPECT_GT(Find("OPENRX", off), off);
    EXPECT_TRUE(rig_.Sound.Plays.empty()) << "no end sound through a lost device";
    ASSERT_EQ(rig_.Ui.Messages.size(), 1u);
    EXPECT_EQ(rig_.Ui.Messages[0].Text,
        std::string(texts::kPlaybackLost) + "Device text 40. Error number 40");
}

// The generator waits inside the tail for a free page, letting messages run;
// a stop processed there (the operator's, or the device's loss) ends the wait.
TEST_F(TxSessionTest, TheTailsWaitEndsOnAStop)
{
    for (const bool lost : { false, true }) {
        SCOPED_TRACE(lost ? "the device lost" : "ST&OP");
        rig_.Ui.Messages.clear();
        rig_.PlayWhileWaiting = false;
        ASSERT_TRUE(rig_.Select("BW8-S"));
        rig_.Session->Button3Click();
        uint32_t waits = 0;
        size_t offersAtStop = 0;
        // Replaces the rig's own handler, so no page plays during the wait and only a stop can end
        // it.
        rig_.Ui.OnProcessPendingMessages = [&] {
            const auto& tones = rig_.Dsp.Tones;
            // Counts only waits in which a page was refused, the last tone requested was the
            // tail's and the transmission still runs. The stop comes at the third, when the
            // generator is surely inside the loop.
            if (rig_.Dsp.LastRefused && !tones.empty() && tones.back() == kTailFreq
                && rig_.State.Transmitting && ++waits == 3) {
                // Taken before the stop, to measure how many pages are offered after it.
                offersAtStop = rig_.Dsp.Offers;
                if (lost) {
                    rig_.Dsp.LoseDevice();
                } else {
                    rig_.Session->StopRun();
                }
            }
            // A wait that ignores the stop would hang the test, so it is reported and broken by
            // force.
            if (waits > 100000) {
                ADD_FAILURE() << "the wait does not end";
                rig_.State.Transmitting = false;
            }
            kv_process_messages(rig_.Window);
        };
        for (int n = 0; n < 10000 && rig_.State.Transmitting; ++n) {
            rig_.Dsp.PlayOne();
            kv_process_messages(rig_.Window);
        }
        EXPECT_FALSE(rig_.State.Transmitting);
        EXPECT_GE(waits, 3u) << "the tail's wait was never reached";
        // One more offer is allowed, for the attempt under way when the stop was processed.
        EXPECT_LE(rig_.Dsp.Offers, offersAtStop + 1) << "the tail went on after the stop";
        EXPECT_EQ(rig_.Session->Generator().Phase(), TxPhase::Idle);
        EXPECT_FALSE(serial_.Keyed(KV_LINE_DTR));
        // The lost device is reported once; the operator's own stop brings no message.
        EXPECT_EQ(rig_.Ui.Messages.size(), lost ? 1u : 0u);
        // The handler refers to waits and offersAtStop, which end with this pass of the loop, so
        // it must not stay installed.
        rig_.Ui.OnProcessPendingMessages = nullptr;
        rig_.Dsp.Tones.clear();
    }
}

TEST(OutputVolume, LevelsLaidOutByChannels)
{
    SettingsRecord s {};
    // 65280 is 0xFF00; the three levels differ so that the word shows which one k picked.
    s.LevelTv = 65280;
    s.LevelStartWav = 0x1234;
    s.LevelEndWav = 0x00FF;
    struct Case {
        uint8_t channels;
        int k;
        uint32_t word;
    };
    // Channels 0 puts the level in both halves, 1 in the low half and 2 in the high half: 0x1234
    // with channels 2 gives 0x12340000. The index k picks picture, start or end sound as 0, 1 or
    // 2, and the values outside that range give 0.
    const Case cases[] = {
        { 0, 0, 0xFF00FF00 },
        { 1, 0, 0x0000FF00 },
        { 2, 0, 0xFF000000 },
        { 0, 1, 0x12341234 },
        { 2, 1, 0x12340000 },
        { 1, 2, 0x000000FF },
        { 0, 3, 0 },
        { 0, -1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "channels " << int(c.channels) << " k " << c.k);
        s.OutputChannels = c.channels;
        EXPECT_EQ(OutputVolume(s, c.k), c.word);
    }
}

TEST(ModeStartSound, FolderOfTheStartSoundAndTheModeName)
{
    // Everything up to the last backslash, slash or colon is kept, and the rest is replaced by the
    // mode name and .WAV. Without a separator, or with an empty path, the bare file name remains.
    EXPECT_EQ(ModeStartSoundName("C:\\SSTV\\START.WAV", "M1-S"), "C:\\SSTV\\M1-S.WAV");
    EXPECT_EQ(
        ModeStartSoundName("/home/op/sounds/start.wav", "PD120-L"), "/home/op/sounds/PD120-L.WAV");
    EXPECT_EQ(ModeStartSoundName("A:START.WAV", "SC1-S"), "A:SC1-S.WAV");
    EXPECT_EQ(ModeStartSoundName("start.wav", "BW8-S"), "BW8-S.WAV");
    EXPECT_EQ(ModeStartSoundName("", "M2-S"), "M2-S.WAV");
}

// Adds a temporary folder to the session fixture, since choosing the mode's own sound depends on
// which files exist.
class ModeStartSoundTest : public TxSessionTest {
protected:
    void SetUp() override
    {
        // The override hides the base version, so it is called here to keep the PTT settings and
        // the log hooks.
        TxSessionTest::SetUp();
        // A writable array, because mkdtemp replaces the six X characters in place with the
        // folder's real name.
        char pattern[] = "/tmp/korvane-tx-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        rig_.Settings.StartWavOn = 1;
        rig_.Settings.ModeIdWav = 1;
        rig_.Settings.StartWavPath.Assign(dir_ + "/start.wav");
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
    // The stream is a temporary, so the file is written and closed by the end of the statement.
    // Four bytes suffice, as FakeSound does not read the file.
    void Touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "RIFF"; }
    std::string dir_;
};

TEST_F(ModeStartSoundTest, PlaysTheModesOwnSoundWhateverItsCase)
{
    Touch("start.wav");
    // Lower case on disk against M1-S.WAV as built from the mode name; the path played must be the
    // one on disk. With start.wav present too, a wrong fallback would show.
    Touch("m1-s.wav");
    ASSERT_TRUE(rig_.Select("M1-S"));
    rig_.Session->Button3Click();
    EXPECT_TRUE(rig_.Ui.Messages.empty());
    ASSERT_EQ(rig_.Sound.Plays.size(), 1u);
    EXPECT_EQ(rig_.Sound.Plays[0].Path, dir_ + "/m1-s.wav");
}

TEST_F(ModeStartSoundTest, MissingModeSoundFallsBackToTheStartSound)
{
    Touch("start.wav");
    ASSERT_TRUE(rig_.Select("SC2-S"));
    rig_.Session->Button3Click();
    ASSERT_EQ(rig_.Ui.Messages.size(), 1u);
    // The message names the path that was looked for, in the mode name's own case, and the
    // transmission still starts.
    EXPECT_EQ(rig_.Ui.Messages[0].Text,
        "\"" + dir_ + "/SC2-S.WAV\" Could not be Found!, Now Using \"Start WAV\"");
    ASSERT_EQ(rig_.Sound.Plays.size(), 1u);
    EXPECT_EQ(rig_.Sound.Plays[0].Path, dir_ + "/start.wav");
    EXPECT_TRUE(rig_.State.Transmitting);
}

} // namespace
} // namespace tolvex
