// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The PortAudio backend for real, against a private PulseAudio server with a
// null sink: what the wave API plays arrives at the sink (recorded from its
// monitor with parecord), and what paplay plays into the sink arrives through
// the wave API's capture. Skipped, with the reason, where the server cannot start.
#include "korvane/wave.h"
#include "pulse_server.h"
#include "wave_rig.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace korvane::wave::testing;
using namespace std::chrono_literals;
using korvane::testing::PulseServer;

// The sink's rate; the devices run at the station's base rates.
constexpr uint32_t kRate = 22050;
const std::vector<double> kTones = { 600, 1200, 1800, 2400 };
constexpr double kToneSeconds = 0.3;

// The tones one after the other, each kToneSeconds long.
std::vector<int16_t> Sequence(double amplitude, uint32_t rate = kRate)
{
    std::vector<int16_t> out;
    const auto each = static_cast<size_t>(kToneSeconds * rate);
    for (double f : kTones) {
        const std::vector<int16_t> tone = ToneSamples(f, each, rate, amplitude);
        out.insert(out.end(), tone.begin(), tone.end());
    }
    return out;
}

// The sequence must be there in order, each tone about as long as it was sent
// (a path that drops audio cuts the first tones short or loses them).
void ExpectSequence(const std::vector<int16_t>& heard, uint32_t rate = kRate)
{
    const std::vector<ToneRun> runs = ToneSequence(heard, rate, kTones, rate / 50, 4, 0.01);
    std::vector<double> found;
    for (const ToneRun& r : runs)
        found.push_back(r.frequency);
    ASSERT_EQ(found, kTones) << "heard " << heard.size() << " samples";
    for (const ToneRun& r : runs) {
        SCOPED_TRACE(r.frequency);
        EXPECT_NEAR(static_cast<double>(r.samples) / rate, kToneSeconds, 0.05);
    }
}

std::vector<int16_t> Channel(const WavContent& wav, int channel)
{
    std::vector<int16_t> out;
    for (size_t i = static_cast<size_t>(channel); i < wav.samples.size();
         i += static_cast<size_t>(wav.channels))
        out.push_back(wav.samples[i]);
    return out;
}

class PulseWave : public ::testing::Test {
protected:
    void TearDown() override { kv_wave_out_set_volume(0xFFFFFFFFu); }
    TempDir dir_;
};

TEST_F(PulseWave, AServerStartedAfterTheProgramShowsUpAtTheNextOpen)
{
    ASSERT_EQ(kv_wave_select("portaudio:pulse", "portaudio:pulse", "realtime"), 0u);
    const KvWaveFormat format = PcmFormat(kRate);
    KvWaveDevice* device = nullptr;
    // CTest points PULSE_SERVER at nothing, so there is no such device yet.
    const uint32_t before = kv_wave_out_open(&device, &format, nullptr, nullptr);
    EXPECT_TRUE(before == KV_MMSYSERR_BADDEVICEID || before == KV_MMSYSERR_NODRIVER) << before;
    ASSERT_EQ(device, nullptr);

    const auto listed = [](int capture) {
        std::string names(kv_wave_device_names(capture, nullptr, 0) + 1, '\0');
        names.resize(kv_wave_device_names(capture, names.data(), uint32_t(names.size())));
        return names;
    };
    EXPECT_EQ(listed(1).find("pulse"), std::string::npos);

    PulseServer pulse;
    if (!pulse.Start())
        GTEST_SKIP() << pulse.failure();
    // Listed for the operator to choose, by the name "portaudio:NAME" takes.
    for (int capture : { 0, 1 }) {
        const std::string names = listed(capture);
        EXPECT_NE(names.find("pulse\n"), std::string::npos) << names;
        char small[4];
        EXPECT_EQ(kv_wave_device_names(capture, small, sizeof small), names.size());
        EXPECT_EQ(std::string(small), names.substr(0, 3));
    }
    ASSERT_EQ(kv_wave_out_open(&device, &format, nullptr, nullptr), 0u);
    EXPECT_EQ(kv_wave_out_close(device), 0u);
    ASSERT_EQ(kv_wave_in_open(&device, &format, nullptr, nullptr), 0u);
    EXPECT_EQ(kv_wave_in_close(device), 0u);
}

class PulseWaveRates : public PulseWave, public ::testing::WithParamInterface<uint32_t> { };

// At every base rate, from its first sample to its last: a sound server may
// drop what a stream writes while it starts, or what it still holds at a stop.
TEST_P(PulseWaveRates, WhatThePlaybackPlaysArrivesAtTheSink)
{
    const uint32_t rate = GetParam();
    PulseServer pulse;
    if (!pulse.Start())
        GTEST_SKIP() << pulse.failure();
    const std::string heard = dir_.File("heard.wav");
    ASSERT_TRUE(pulse.StartRecording(heard));
    ASSERT_TRUE(pulse.WaitForStreams("source-outputs", 1)) << "parecord did not connect";

    ASSERT_EQ(kv_wave_select(nullptr, "portaudio:pulse", "realtime"), 0u);
    WaveRig rig(rate / 10, 6); // 0.1 s buffers
    ASSERT_EQ(rig.OpenPlayback(rate), 0u);
    const auto start = steady_clock::now();
    ASSERT_TRUE(rig.Play(Sequence(0.5, rate), 10s));
    EXPECT_EQ(rig.Close(), 0u);
    // A device may take buffers ahead of time, but closing waits until the
    // last sample can have been heard: not before the sequence's length.
    EXPECT_GE(steady_clock::now() - start, 1150ms);
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(pulse.StopRecording());

    const WavContent wav = ReadAudio(heard);
    ASSERT_TRUE(wav.opened);
    ASSERT_EQ(wav.rate, static_cast<int>(kRate));
    ExpectSequence(wav.samples);
}

// With a stereo sink, the two halves of the volume word reach the two channels.
TEST_F(PulseWave, TheVolumeWordSelectsTheChannelOfAStereoDevice)
{
    PulseServer::Options options;
    options.channels = 2;
    PulseServer pulse(options);
    if (!pulse.Start())
        GTEST_SKIP() << pulse.failure();
    const std::string heard = dir_.File("stereo.wav");
    ASSERT_TRUE(pulse.StartRecording(heard));
    ASSERT_TRUE(pulse.WaitForStreams("source-outputs", 1));

    ASSERT_EQ(kv_wave_select(nullptr, "portaudio:pulse", "realtime"), 0u);
    kv_wave_out_set_volume(0x0000FFFFu); // "Left": left full, right silent
    WaveRig rig(kRate / 10, 6);
    ASSERT_EQ(rig.OpenPlayback(kRate), 0u);
    ASSERT_TRUE(rig.Play(Sequence(0.5), 10s));
    EXPECT_EQ(rig.Close(), 0u);
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(pulse.StopRecording());

    const WavContent wav = ReadAudio(heard);
    ASSERT_TRUE(wav.opened);
    ASSERT_EQ(wav.channels, 2);
    const std::vector<int16_t> left = Channel(wav, 0);
    const std::vector<int16_t> right = Channel(wav, 1);
    ExpectSequence(left);
    EXPECT_GT(Rms(left.data(), left.size()), 0.1);
    EXPECT_LT(Rms(right.data(), right.size()), 0.002) << "the right channel is silent";
}

TEST_P(PulseWaveRates, WhatIsPlayedIntoTheSinkArrivesThroughTheCapture)
{
    const uint32_t rate = GetParam();
    PulseServer pulse;
    if (!pulse.Start())
        GTEST_SKIP() << pulse.failure();
    const std::string tones = dir_.File("tones.wav");
    ASSERT_TRUE(WriteWav16(tones, kRate, Sequence(0.5)));

    ASSERT_EQ(kv_wave_select("portaudio:pulse", nullptr, "realtime"), 0u);
    WaveRig rig(rate / 20, 16); // 50 ms buffers
    ASSERT_EQ(rig.OpenCapture(rate), 0u);
    ASSERT_EQ(rig.QueueAllAndStart(), 0u);
    ASSERT_TRUE(pulse.WaitForStreams("source-outputs", 1)) << "the capture did not connect";

    ASSERT_TRUE(pulse.StartPlaying(tones));
    const auto deadline = steady_clock::now() + 10s;
    while (pulse.playing() && steady_clock::now() < deadline)
        rig.Drain(20ms);
    EXPECT_TRUE(pulse.FinishPlaying());
    rig.Drain(300ms);
    rig.requeue = false;
    ASSERT_EQ(kv_wave_in_reset(rig.device()), 0u);
    EXPECT_EQ(rig.Close(), 0u);

    ExpectSequence(rig.captured, rate);
}

INSTANTIATE_TEST_SUITE_P(BaseRates, PulseWaveRates, ::testing::Values(11025u, 22050u, 44100u),
    [](const ::testing::TestParamInfo<uint32_t>& info) {
        return std::to_string(info.param) + "Hz";
    });

} // namespace
