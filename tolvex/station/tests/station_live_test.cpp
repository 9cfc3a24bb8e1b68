// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The station on the real sound path: PortAudio against a private PulseAudio
// server with a null sink. A picture sent through the sound card at the speed
// of the air is recorded off the sink's monitor and received again.
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/sondra_port.h"
#include "pulse_server.h"
#include "receiver/tests/air_wav.h"
#include "station/station.h"

#include <gtest/gtest.h>
#include <string>

namespace tolvex {
namespace {

using testing::TempFolder;

constexpr uint16_t kBw8 = 21; // "BW8-S": eight seconds of air

class QuietSound final : public TxSoundPort {
public:
    bool PlaySound(const std::string&) override { return false; }
    void SetVolume(uint32_t) override { }
    uint32_t GetVolume() override { return 0xFFFFFFFF; }
};

TEST(StationLive, SendsThroughTheSoundCardAndReadsItBack)
{
    korvane::testing::PulseServer pulse;
    if (!pulse.Start()) {
        GTEST_SKIP() << pulse.failure();
    }
    TempFolder folder;
    const std::string heard = folder.File("heard.wav");
    ASSERT_TRUE(pulse.StartRecording(heard));
    ASSERT_TRUE(pulse.WaitForStreams("source-outputs", 1));

    SondraPort dsp;
    HeadlessServices ui(nullptr);
    QuietSound sound;
    {
        ASSERT_EQ(dsp.SETAUDIODEVICES("silence", "portaudio:pulse", "realtime"), 0);
        Station station(dsp, ui, sound);
        station.StartUp(SettingsSource::FirstStart, folder.Path() + "/");
        ASSERT_TRUE(SelectMode(station.Context(), kBw8));
        PictureBuffer& tx = station.Pictures().TXBox;
        tx.Fill(kBlack);
        tx.FillRect(0, 0, tx.Width() / 2, tx.Height(), kWhite);
        station.Tx().Button3Click();
        while (station.State().Transmitting) {
            ASSERT_TRUE(station.WaitAndProcess(5000)) << "the sound card stopped taking pages";
        }
        for (const auto& m : ui.Messages) {
            ADD_FAILURE() << m.Text;
        }
    }
    ASSERT_TRUE(pulse.StopRecording());

    HeadlessServices rxUi(nullptr);
    ASSERT_EQ(dsp.SETAUDIODEVICES(("file:" + heard).c_str(), "null", "fast"), 0);
    Station station(dsp, rxUi, sound);
    station.StartUp(SettingsSource::FirstStart, folder.Path() + "/",
        [](SettingsRecord& settings) { settings.OptionFlags |= kOptionAutoStart; });
    while (!(dsp.INPUTENDED() != 0 && dsp.NUMOFBUFSINQUE() == 0)) {
        ASSERT_TRUE(station.WaitAndProcess(5000));
    }
    ASSERT_EQ(rxUi.HandOffs.size(), 1u);
    EXPECT_EQ(rxUi.HandOffs[0].Mode, kBw8);
    EXPECT_GE(rxUi.HandOffs[0].RowsWritten, ModeTable[kBw8].LineCount * 2); // whole
    const PictureBuffer& rx = station.Pictures().RXBox;
    EXPECT_GT(RedOf(rx.Pixel(20, 60)), 200);
    EXPECT_LT(RedOf(rx.Pixel(rx.Width() - 20, 60)), 60);
}

} // namespace
} // namespace tolvex
