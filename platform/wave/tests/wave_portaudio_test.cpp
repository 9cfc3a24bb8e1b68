// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// PortAudio where there is nothing to play to: no sound card and no sound
// server (CTest points PULSE_SERVER at a socket that does not exist). Opens fail
// with one of our codes, quickly, and leave PortAudio terminated.
#include "korvane/wave.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <portaudio.h>
#include <string>

namespace {

using namespace std::chrono_literals;

KvWaveFormat Format()
{
    return KvWaveFormat { 1, 1, 22050, 44100, 2, 16 };
}

// What PortAudio itself sees on this machine.
int DeviceCount()
{
    if (Pa_Initialize() != paNoError)
        return 0;
    const int count = Pa_GetDeviceCount();
    Pa_Terminate();
    return count < 0 ? 0 : count;
}

uint32_t Open(bool capture, KvWaveDevice** device)
{
    const KvWaveFormat format = Format();
    return capture ? kv_wave_in_open(device, &format, nullptr, nullptr)
                   : kv_wave_out_open(device, &format, nullptr, nullptr);
}

TEST(PortAudioWithoutSound, ANamedDeviceThatIsNotThereIsRefused)
{
    ASSERT_EQ(kv_wave_select("portaudio:korvane-no-such-device", "portaudio:korvane-no-such-device",
                  "realtime"),
        0u);
    for (bool capture : { true, false }) {
        SCOPED_TRACE(capture ? "capture" : "playback");
        KvWaveDevice* device = nullptr;
        const auto start = std::chrono::steady_clock::now();
        const uint32_t code = Open(capture, &device);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        // No device at all, or none of that name.
        EXPECT_TRUE(code == KV_MMSYSERR_NODRIVER || code == KV_MMSYSERR_BADDEVICEID) << code;
        EXPECT_EQ(device, nullptr);
        EXPECT_EQ(Pa_GetDeviceCount(), paNotInitialized)
            << "a failed open terminates PortAudio again";
    }
}

TEST(PortAudioWithoutSound, TheDefaultDeviceFailsWithNoDriverWhenThereIsNoCard)
{
    const int devices = DeviceCount();
    if (devices > 0)
        GTEST_SKIP() << "this machine has " << devices << " PortAudio devices";
    ASSERT_EQ(kv_wave_select("default", "default", "realtime"), 0u);
    for (int round = 0; round < 3; ++round) {
        for (bool capture : { true, false }) {
            SCOPED_TRACE(
                testing::Message() << (capture ? "capture" : "playback") << " round " << round);
            KvWaveDevice* device = nullptr;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(Open(capture, &device), static_cast<uint32_t>(KV_MMSYSERR_NODRIVER));
            EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
            EXPECT_EQ(device, nullptr);
            EXPECT_EQ(Pa_GetDeviceCount(), paNotInitialized);
        }
    }
    char text[256];
    kv_wave_error_text(KV_MMSYSERR_NODRIVER, text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("No sound card was found.", 0), 0u);
}

} // namespace
