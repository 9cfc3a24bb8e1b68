// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The station over the real audio library and its file devices: the start-up
// from TOLVEX.CFG and from the first-start record, a transmission that ends
// back in reception, the replay and stop wired between the sessions, and a
// recording received by a second station.
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/sondra_port.h"
#include "korvane/messages.h"
#include "receiver/tests/air_wav.h"
#include "settings/settings_file.h"
#include "station/station.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tolvex {
namespace {

using testing::TempFolder;

/// Start and end sounds never play here; the volume word is kept.
class QuietSound final : public TxSoundPort {
public:
    bool PlaySound(const std::string&) override { return false; }
    void SetVolume(uint32_t volume) override { Volume = volume; }
    uint32_t GetVolume() override { return Volume; }
    uint32_t Volume = 0x12345678;
};

constexpr uint16_t kBw8 = 21; // "BW8-S": a short picture
constexpr uint16_t kM1 = 7; // "M1-S": almost two minutes
constexpr int kWaitMs = 5000;

std::string Folder(const TempFolder& folder)
{
    return folder.Path() + "/";
}

/// Runs the station's messages until `done` holds; false after a stall.
template<typename Done> bool RunUntil(Station& station, Done done)
{
    while (!done()) {
        if (!station.WaitAndProcess(kWaitMs)) {
            return false;
        }
    }
    return true;
}

bool Transmit(Station& station)
{
    station.Tx().Button3Click();
    return RunUntil(station, [&] { return !station.State().Transmitting; });
}

TEST(Station, FirstStartFromFileCreatesTheSettingsAndSavesThemAtExit)
{
    TempFolder home;
    SondraPort dsp;
    ASSERT_EQ(dsp.SETAUDIODEVICES("silence", "null", "fast"), 0);
    HeadlessServices ui(nullptr);
    QuietSound sound;
    {
        Station station(dsp, ui, sound);
        ASSERT_TRUE(station.Ready());
        station.StartUp(SettingsSource::File, Folder(home));

        struct stat st { };
        ASSERT_EQ(::stat(SettingsFilePath(Folder(home)).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 1423);
        EXPECT_EQ(station.Settings().SampleRateChoice, 22050); // 11025 was replaced
        EXPECT_EQ(dsp.GETBASESAMPLERATE(), 22050);
        EXPECT_EQ(station.State().CurrentMode, 0);
        EXPECT_EQ(station.Settings().ModeIndex, 1);
        EXPECT_EQ(station.Rx().ReplayDisplayText(),
            " " + std::string(ModeTable[station.Settings().ReplayModeIndex].Name));
        EXPECT_EQ(dsp.GETOPENERROR(), 0); // the receiver is open

        const StationStatus lamps = station.Status();
        EXPECT_TRUE(lamps.Standby);
        EXPECT_FALSE(lamps.Rx || lamps.Tx || lamps.Sync || lamps.LargeScreen);

        station.Settings().Squelch = 123;
        EXPECT_TRUE(station.Exit());
        EXPECT_EQ(sound.Volume, 0x12345678u); // the volume read at start-up is back
    }
    SettingsRecord saved {};
    ASSERT_EQ(LoadSettings(saved, Folder(home)), SettingsLoad::Loaded);
    EXPECT_EQ(saved.Squelch, 123);
}

TEST(Station, FirstStartRecordTouchesNoFile)
{
    TempFolder home;
    SondraPort dsp;
    ASSERT_EQ(dsp.SETAUDIODEVICES("silence", "null", "fast"), 0);
    HeadlessServices ui(nullptr);
    QuietSound sound;
    Station station(dsp, ui, sound);
    station.StartUp(SettingsSource::FirstStart, Folder(home),
        [](SettingsRecord& settings) { settings.SampleRateChoice = 44100; });
    EXPECT_EQ(dsp.GETBASESAMPLERATE(), 44100);
    EXPECT_EQ(station.Tx().RepeaterCountdown, 2);
    EXPECT_TRUE(station.Exit());
    struct stat st { };
    EXPECT_NE(::stat(SettingsFilePath(Folder(home)).c_str(), &st), 0);
}

TEST(Station, TransmitsReceivesAndHandsOverBetweenTheSessions)
{
    TempFolder folder;
    const std::string recording = folder.File("bw8.wav");
    HeadlessServices txUi(nullptr);
    QuietSound sound;
    SondraPort dsp;
    {
        ASSERT_EQ(dsp.SETAUDIODEVICES("silence", ("file:" + recording).c_str(), "fast"), 0);
        Station station(dsp, txUi, sound);
        station.StartUp(SettingsSource::FirstStart, Folder(folder));
        ASSERT_TRUE(SelectMode(station.Context(), kBw8));
        PictureBuffer& tx = station.Pictures().TXBox;
        tx.Fill(kBlack);
        tx.FillRect(0, 0, tx.Width() / 2, tx.Height(), kWhite);

        ASSERT_TRUE(Transmit(station));
        EXPECT_TRUE(station.Status().Standby);
        EXPECT_EQ(dsp.GETOPENERROR(), 0); // back to receiving: capture reopened
        EXPECT_EQ(station.State().CurrentMode, kBw8);

        station.Exit();
    }

    HeadlessServices rxUi(nullptr);
    ASSERT_EQ(dsp.SETAUDIODEVICES(("file:" + recording).c_str(), "null", "fast"), 0);
    Station station(dsp, rxUi, sound);
    station.StartUp(SettingsSource::FirstStart, Folder(folder),
        [](SettingsRecord& settings) { settings.OptionFlags |= kOptionAutoStart; });
    ASSERT_TRUE(
        RunUntil(station, [&] { return dsp.INPUTENDED() != 0 && dsp.NUMOFBUFSINQUE() == 0; }));
    ASSERT_EQ(rxUi.HandOffs.size(), 1u);
    EXPECT_EQ(rxUi.HandOffs[0].Mode, kBw8);
    EXPECT_EQ(rxUi.HandOffs[0].VisCode, ModeTable[kBw8].VisCode);
    const PictureBuffer& rx = station.Pictures().RXBox;
    EXPECT_GT(RedOf(rx.Pixel(20, 60)), 200);
    EXPECT_LT(RedOf(rx.Pixel(rx.Width() - 20, 60)), 60);

    // "Replay RX" reaches the transmitter; pressed again, its stop runs the
    // receiver's share.
    // A long mode at the pace of the air: at fast pace a transmission can run
    // to its end inside the messages its start runs.
    ASSERT_EQ(dsp.SETAUDIODEVICES("silence", "null", "realtime"), 0);
    ASSERT_TRUE(SelectMode(station.Context(), kM1));
    station.Rx().ReplyButtonClick();
    EXPECT_TRUE(station.State().Transmitting);
    EXPECT_TRUE(station.Status().Tx);
    station.Rx().ReplyButtonClick();
    EXPECT_FALSE(station.State().Transmitting);
    EXPECT_EQ(station.State().Panel.VisDisplayText, "BLNK");
    EXPECT_TRUE(station.Status().Standby);
}

TEST(Station, AQueuedRunLeavesWhatItsHandlersAskForToTheNextRun)
{
    // A recording read as fast as it decodes: the receiver reads a few pages
    // per message and asks for the rest with a message of its own. A run of
    // the queued messages ends; an event loop gets its turn in between.
    TempFolder folder;
    const std::string recording = folder.File("tone.wav");
    std::vector<int16_t> tone(120 * 22050); // 163 pages
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 1500.0 * double(i) / 22050));
    }
    ASSERT_TRUE(testing::WriteWav(recording, tone, 22050));
    HeadlessServices ui(nullptr);
    QuietSound sound;
    SondraPort dsp;
    ASSERT_EQ(dsp.SETAUDIODEVICES(("file:" + recording).c_str(), "null", "fast"), 0);
    Station station(dsp, ui, sound);
    station.StartUp(SettingsSource::FirstStart, Folder(folder));
    // Nothing is read until the ring is full: a message waits for each of
    // its twelve pages, and the device can run at most twelve pages ahead.
    for (int waited = 0; dsp.NUMOFBUFSINQUE() < 12; ++waited) {
        ASSERT_LT(waited, kWaitMs);
        usleep(1000);
    }
    const uint32_t run = station.ProcessMessages();
    EXPECT_GE(run, 12u);
    EXPECT_LE(run, 14u) << "the messages posted during the run are left";
    EXPECT_EQ(dsp.INPUTENDED(), 0) << "one run read the whole recording";
    ASSERT_TRUE(
        RunUntil(station, [&] { return dsp.INPUTENDED() != 0 && dsp.NUMOFBUFSINQUE() == 0; }));
    station.Exit();
}

} // namespace
} // namespace tolvex
