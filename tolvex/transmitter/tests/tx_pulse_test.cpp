// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The transmit session on the real sound path: SONDRA and PortAudio through a
// private PulseAudio server with a null sink, PTT through a stand-in serial
// device. A server lost in the middle of a transmission (killed, its sink
// unloaded, or hung) must not leave the
// station keyed and waiting; a playback device that does not open must not key
// it at all. Skipped, with the reason, where no server can be started.
#include "engine/engine_context.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/settings_normalise.h"
#include "engine/sondra_port.h"
#include "fake_serial_device.h"
#include "image/picture_buffer.h"
#include "korvane/messages.h"
#include "korvane/serial.h"
#include "pulse_server.h"
#include "settings/settings_file.h"
#include "sondra.h"
#include "transmitter/tx_session.h"
#include "transmitter/tx_sound.h"
#include "transmitter/tx_texts.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>

namespace tolvex {
namespace {

using korvane::test::FakeSerialDevice;
using std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint16_t kCom1 = 1016;

class NoSound : public TxSoundPort {
public:
    bool PlaySound(const std::string&) override { return true; }
    void SetVolume(uint32_t) override { }
    uint32_t GetVolume() override { return 0xFFFFFFFF; }
};

// A station with the real library: settings, engine, pictures, one window
// whose handler runs TxCallBack for every 957, as the main window's does.
struct Station {
    EngineState State;
    SettingsRecord Settings {};
    SondraPort Dsp;
    HeadlessServices Ui { nullptr };
    EngineContext Ctx { State, Settings, Dsp, Ui };
    std::unique_ptr<PictureBuffers> Pictures = std::make_unique<PictureBuffers>();
    NoSound Sound;
    KvWindow Window = 0;
    std::unique_ptr<TxSession> Session;

    Station()
    {
        ApplyFirstStartDefaults(Settings);
        NormaliseSettings(Settings, "/opt/korvane/");
        Settings.PttPortBase = kCom1;
        Settings.UsePtt = 1;
        Settings.PttLine = kPttLineDtr;
        EngineStartUp(Ctx);
        Window = kv_window_create(&Station::Handle, this);
        Session = std::make_unique<TxSession>(Ctx, *Pictures, Sound, Window);
        Ui.OnProcessPendingMessages = [this] { kv_process_messages(Window); };
    }
    ~Station()
    {
        Dsp.CLOSETX();
        Dsp.CLOSERX();
        kv_window_destroy(Window);
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    bool Select(std::string_view name)
    {
        for (uint16_t row = 0; row < kModeCount; ++row)
            if (ModeTable[row].Name == name)
                return SelectMode(Ctx, row);
        return false;
    }
    /// Handles messages for `time`, or until the transmission has ended.
    void Run(steady_clock::duration time)
    {
        const auto deadline = steady_clock::now() + time;
        while (State.Transmitting && steady_clock::now() < deadline)
            if (kv_wait_message(Window, 20) == 1)
                kv_process_messages(Window);
    }

private:
    static int32_t Handle(void* context, const KvMessage* message)
    {
        if (message->message == KV_MM_WOM_DONE)
            static_cast<Station*>(context)->Session->TxCallBack();
        return 0;
    }
};

bool Keyed(const FakeSerialDevice& serial)
{
    const auto it = serial.lines.find("/dev/ttyS0");
    return it != serial.lines.end() && (it->second & KV_LINE_DTR) != 0;
}

enum class Loss { Kill, Unload, Hang };

class TxPulseLoss : public ::testing::TestWithParam<Loss> { };

TEST_P(TxPulseLoss, ASoundServerLostMidTransmissionEndsItWithPttReleased)
{
    FakeSerialDevice serial;
    korvane::testing::PulseServer pulse;
    if (!pulse.Start())
        GTEST_SKIP() << pulse.failure();
    ASSERT_EQ(SETAUDIODEVICES("silence", "portaudio:pulse", "realtime"), 0);
    Station station;
    ASSERT_TRUE(station.Select("M1-S"));
    station.Session->Button3Click();
    ASSERT_TRUE(station.State.Transmitting);
    ASSERT_EQ(station.Dsp.GETOPENERROR(), 0);
    station.Run(1s);
    ASSERT_TRUE(station.State.Transmitting);
    EXPECT_TRUE(Keyed(serial));

    switch (GetParam()) {
    case Loss::Kill:
        ASSERT_TRUE(pulse.Kill(SIGKILL));
        break;
    case Loss::Unload:
        ASSERT_TRUE(pulse.UnloadSink());
        break;
    case Loss::Hang:
        ASSERT_TRUE(pulse.Pause());
        break;
    }
    const auto killed = steady_clock::now();
    station.Run(6s);
    EXPECT_FALSE(station.State.Transmitting) << "the station still transmits into nothing";
    EXPECT_LT(steady_clock::now() - killed, 5s);
    EXPECT_FALSE(Keyed(serial));
    ASSERT_EQ(station.Ui.Messages.size(), 1u);
    EXPECT_EQ(station.Ui.Messages[0].Text.rfind(texts::kPlaybackLost, 0), 0u)
        << station.Ui.Messages[0].Text;
    // Back to receiving (capture is "silence" here).
    EXPECT_EQ(station.Dsp.AUDIOINON(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, TxPulseLoss, ::testing::Values(Loss::Kill, Loss::Unload, Loss::Hang),
    [](const ::testing::TestParamInfo<Loss>& info) {
        return std::string(info.param == Loss::Kill ? "Killed"
                : info.param == Loss::Unload        ? "SinkUnloaded"
                                                    : "Hung");
    });

TEST(TxPulse, APlaybackDeviceThatDoesNotOpenKeysNothing)
{
    FakeSerialDevice serial;
    korvane::testing::PulseServer pulse;
    if (!pulse.Start())
        GTEST_SKIP() << pulse.failure();
    ASSERT_EQ(SETAUDIODEVICES("silence", "portaudio:no-such-card", "realtime"), 0);
    Station station;
    ASSERT_TRUE(station.Select("M1-S"));
    station.Session->Button3Click();
    EXPECT_FALSE(station.State.Transmitting);
    EXPECT_FALSE(Keyed(serial));
    EXPECT_EQ(serial.setCalls > 0 ? serial.lines["/dev/ttyS0"] & KV_LINE_DTR : 0, 0);
    ASSERT_EQ(station.Ui.Messages.size(), 1u);
    char text[256];
    GETERRORTEXT(SONDRA_ERR_BADDEVICE, text, sizeof text);
    EXPECT_EQ(station.Ui.Messages[0].Text,
        std::string(texts::kPlaybackDidNotOpen) + text + std::string(texts::kDeviceErrorNumber)
            + "2");
}

} // namespace
} // namespace tolvex
