// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Playback into a WAV file: a valid file from the open on and after every
// buffer, the left gain of the volume word, completion at the pace selected,
// a reset that drops what has not played, and files that cannot be created.
#include "korvane/wave.h"
#include "wave_rig.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace korvane::wave::testing;
using namespace std::chrono_literals;

// Plays generated samples through the wave API into a WAV file and reads the file back to compare
// them. Each test selects a path and a pace, opens a rig, queues buffers, and checks both the
// events that return and the samples on disk. The volume call takes no device, so the setting
// outlives a rig; full gain is restored before and after each test to keep one test's level out of
// the next. Every file lives in the fixture's own temporary directory.
class FilePlayback : public ::testing::Test {
protected:
    void SetUp() override { kv_wave_out_set_volume(0xFFFFFFFFu); }
    void TearDown() override { kv_wave_out_set_volume(0xFFFFFFFFu); }
    TempDir dir_;
};

TEST_F(FilePlayback, TheFileIsValidAfterEveryBufferAndHoldsExactlyWhatPlayed)
{
    const std::string path = dir_.File("out.wav");
    // The open takes no path, so the selection has to come first. The first argument is the
    // capture choice, left null because only playback is used.
    ASSERT_EQ(kv_wave_select(nullptr, ("file:" + path).c_str(), "realtime"), 0u);
    WaveRig rig(1600, 3); // 0.2 s buffers at 8000 Hz
    ASSERT_EQ(rig.OpenPlayback(8000), 0u);

    // Before anything plays: a valid, empty 16-bit mono file at the device rate.
    WavContent early = ReadAudio(path);
    ASSERT_TRUE(early.opened);
    EXPECT_EQ(early.rate, 8000);
    EXPECT_EQ(early.channels, 1);
    EXPECT_EQ(early.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_TRUE(early.samples.empty());

    // Buffer i carries samples i * 1600 up to (i + 1) * 1600, so the file at any moment must equal
    // a prefix of this vector.
    const std::vector<int16_t> sound = ToneSamples(440, 3 * 1600, 8000, 0.7); // one per buffer
    for (size_t i = 0; i < rig.bufferCount(); ++i) {
        ASSERT_EQ(kv_wave_out_prepare(rig.device(), &rig.header(i)), 0u);
        std::copy_n(
            sound.begin() + static_cast<std::ptrdiff_t>(i * 1600), 1600, rig.header(i).data);
        ASSERT_EQ(kv_wave_out_write(rig.device(), &rig.header(i)), 0u);
    }
    // While it plays, every look at the file finds whole buffers that played.
    size_t lastSeen = 0;
    // Sizes seen at each look. With 200 ms buffers and a look about every 30 ms, several should
    // find exactly 1600 samples; a file written only at the close would never show that size.
    std::vector<size_t> sizes;
    // The sound lasts 0.6 s, so 3 s leaves slack for a slow machine yet still ends the loop if
    // playback stalls.
    const auto deadline = steady_clock::now() + 3s;
    while (lastSeen < 3 * 1600 && steady_clock::now() < deadline) {
        rig.Drain(30ms);
        const WavContent now = ReadAudio(path);
        ASSERT_TRUE(now.opened) << "the file must open at every moment";
        ASSERT_EQ(now.samples.size() % 1600, 0u) << now.samples.size() << " samples";
        ASSERT_GE(now.samples.size(), lastSeen);
        for (size_t i = 0; i < now.samples.size(); ++i)
            ASSERT_EQ(now.samples[i], sound[i]) << i;
        lastSeen = now.samples.size();
        sizes.push_back(lastSeen);
    }
    EXPECT_EQ(lastSeen, 3 * 1600u);
    EXPECT_GT(std::count(sizes.begin(), sizes.end(), 1600u), 0)
        << "seen part-way, after the first buffer";
    EXPECT_EQ(rig.Close(), 0u);
    const WavContent final = ReadAudio(path);
    ASSERT_EQ(final.samples.size(), 3 * 1600u);
}

TEST_F(FilePlayback, TheLeftGainOfTheVolumeWordIsApplied)
{
    struct Case {
        uint32_t volume;
        // Low 16 bits of the word divided by 65535: 0xFFFF8000 has 0x8000 there, so a sample of
        // 20000 comes out near 10000.
        double factor;
    };
    const Case cases[] = {
        { 0xFFFFFFFFu, 1.0 },
        { 0x0000FFFFu, 1.0 }, // right silent, left full: a file is the left channel
        { 0xFFFF8000u, 32768.0 / 65535.0 },
        { 0xFFFF0000u, 0.0 },
        { 0x00004000u, 16384.0 / 65535.0 },
    };
    const std::vector<int16_t> sound = ToneSamples(1000, 2000, 8000, 0.9);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.volume);
        const std::string path = dir_.File("gain.wav");
        ASSERT_EQ(kv_wave_select(nullptr, ("file:" + path).c_str(), "fast"), 0u);
        kv_wave_out_set_volume(c.volume);
        // 2000 samples through two 500-sample buffers take four fills, so headers are reused
        // within one case.
        WaveRig rig(500, 2);
        ASSERT_EQ(rig.OpenPlayback(8000), 0u);
        ASSERT_TRUE(rig.Play(sound, 3000ms));
        ASSERT_EQ(rig.Close(), 0u);
        const WavContent out = ReadAudio(path);
        // The path is the same for each case, so this also shows that an open starts the file
        // afresh: appending would give 4000 samples in the second case.
        ASSERT_EQ(out.samples.size(), sound.size());
        for (size_t i = 0; i < sound.size(); ++i)
            ASSERT_NEAR(out.samples[i], sound[i] * c.factor, 1.0) << i;
    }
}

TEST_F(FilePlayback, ResetDropsTheBuffersThatHaveNotPlayed)
{
    const std::string path = dir_.File("reset.wav");
    ASSERT_EQ(kv_wave_select(nullptr, ("file:" + path).c_str(), "realtime"), 0u);
    WaveRig rig(2000, 4); // 0.25 s buffers
    ASSERT_EQ(rig.OpenPlayback(8000), 0u);
    for (size_t i = 0; i < rig.bufferCount(); ++i) {
        ASSERT_EQ(kv_wave_out_prepare(rig.device(), &rig.header(i)), 0u);
        // Buffers hold the constants 100, 200, 300 and 400, so a sample's value tells which buffer
        // it came from.
        std::fill(
            rig.header(i).data, rig.header(i).data + 2000, static_cast<int16_t>(100 * (i + 1)));
        ASSERT_EQ(kv_wave_out_write(rig.device(), &rig.header(i)), 0u);
    }
    // Let the first buffer play, then reset part-way through the second.
    const auto deadline = steady_clock::now() + 2s;
    // Polling every 5 ms notices the first completion early in the second buffer's 250 ms, leaving
    // time to reset before that one finishes.
    while (rig.events.size() < 2 && steady_clock::now() < deadline)
        rig.Drain(5ms);
    ASSERT_EQ(rig.events.size(), 2u) << "open and the first buffer";
    ASSERT_EQ(kv_wave_out_reset(rig.device()), 0u);
    rig.Drain(20ms);
    // One open, one played buffer and three returned by the reset. The 20 ms drain is far shorter
    // than a buffer, so they cannot have come back by playing out.
    EXPECT_EQ(rig.events.size(), 5u) << "the other three came back at once";
    EXPECT_EQ(rig.Close(), 0u);
    const WavContent out = ReadAudio(path);
    ASSERT_EQ(out.samples.size(), 2000u) << "only the buffer that played";
    EXPECT_EQ(out.samples.front(), 100);
}

TEST_F(FilePlayback, FastPaceCompletesAtOnce)
{
    const std::string path = dir_.File("fast.wav");
    ASSERT_EQ(kv_wave_select(nullptr, ("file:" + path).c_str(), "fast"), 0u);
    WaveRig rig(22050, 3);
    ASSERT_EQ(rig.OpenPlayback(22050), 0u);
    const auto start = steady_clock::now();
    // Ten one-second buffers' worth through three headers; at real-time pace this would outlast
    // the 5 s limit.
    ASSERT_TRUE(rig.Play(ToneSamples(1200, 22050 * 10, 22050, 0.5), 5000ms)); // 10 s of sound
    EXPECT_LT(steady_clock::now() - start, 2s);
    ASSERT_EQ(rig.Close(), 0u);
    EXPECT_EQ(ReadAudio(path).samples.size(), 22050u * 10);
}

TEST_F(FilePlayback, AFileThatCannotBeCreatedFailsTheOpen)
{
    const std::string folder = dir_.File("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // Two different failures: a parent directory that does not exist, and a path that is already a
    // directory.
    const std::string paths[] = { dir_.File("no/such/folder/out.wav"), folder };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // Selecting succeeds even for these paths; the error appears only at the open.
        ASSERT_EQ(kv_wave_select(nullptr, ("file:" + path).c_str(), "fast"), 0u);
        KvWaveDevice* device = nullptr;
        const KvWaveFormat format = PcmFormat(11025);
        EXPECT_NE(kv_wave_out_open(&device, &format, nullptr, nullptr), 0u);
        // The handle stays null after a failed open, so there is nothing to close.
        EXPECT_EQ(device, nullptr);
    }
}

} // namespace
