// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Capture from audio files: formats, rates and channel counts, mixing to mono
// and rate conversion, the padded last page and the end of the file, pacing,
// and files that are missing, not audio, or cut short.
#include "korvane/wave.h"
#include "wave_rig.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace korvane::wave::testing;
using namespace std::chrono_literals;

struct FormatCase {
    const char* name;
    int format;
    uint32_t fileRate;
    int channels;
    uint32_t deviceRate;
    double frequencyTolerance; // [Hz]
    size_t lengthTolerance; // [samples at the device rate]
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c)
{
    return os << c.name;
}

class FileCaptureFormats : public ::testing::TestWithParam<FormatCase> { };

// One second of a 1234.5 Hz tone. A stereo file carries it at 0.6 on the left
// and 0.2 on the right, so mixing to mono must give 0.4 (the mean), not either
// channel alone.
TEST_P(FileCaptureFormats, ToneKeepsItsFrequencyLengthAndLevel)
{
    const FormatCase& c = GetParam();
    constexpr double kTone = 1234.5;
    TempDir dir;
    const std::string path = dir.File("tone");
    const std::vector<float> left = ToneFrames(kTone, c.fileRate, c.fileRate, 0.6);
    std::vector<float> data;
    double expectedLevel = 0.6;
    if (c.channels == 1) {
        data = left;
    } else {
        const std::vector<float> right = ToneFrames(kTone, c.fileRate, c.fileRate, 0.2);
        for (size_t i = 0; i < left.size(); ++i) {
            data.push_back(left[i]);
            data.push_back(right[i]);
        }
        expectedLevel = 0.4;
    }
    if (!WriteAudio(path, c.format, c.fileRate, c.channels, data))
        GTEST_SKIP() << "this libsndfile cannot write " << c.name << ": " << sf_strerror(nullptr);

    ASSERT_EQ(kv_wave_select(("file:" + path).c_str(), nullptr, "fast"), 0u);
    WaveRig rig(4096, 4);
    ASSERT_EQ(rig.OpenCapture(c.deviceRate), 0u);
    ASSERT_EQ(rig.QueueAllAndStart(), 0u);
    rig.CaptureFor(SIZE_MAX, 10000ms);
    ASSERT_TRUE(rig.lastSeen()) << "the file must come to its end";
    EXPECT_EQ(kv_wave_in_ended(), 1);
    EXPECT_EQ(rig.captured.size() % 4096, 0u) << "whole pages";

    // Where the sound ends: the last sample louder than a hundredth of full scale.
    size_t end = rig.captured.size();
    while (end > 0 && std::abs(rig.captured[end - 1]) < 328)
        --end;
    const size_t expectedLength = c.deviceRate; // one second
    EXPECT_NEAR(static_cast<double>(end), static_cast<double>(expectedLength),
        static_cast<double>(c.lengthTolerance));

    // Measure well inside the tone, clear of the converter's edges.
    const size_t from = c.deviceRate / 10;
    const size_t count = c.deviceRate * 8 / 10;
    ASSERT_GE(rig.captured.size(), from + count);
    EXPECT_NEAR(ToneFrequency(rig.captured.data() + from, count, c.deviceRate), kTone,
        c.frequencyTolerance);
    EXPECT_NEAR(Rms(rig.captured.data() + from, count), expectedLevel / std::sqrt(2.0), 0.02);
}

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

INSTANTIATE_TEST_SUITE_P(Files, FileCaptureFormats,
    ::testing::Values(FormatCase { "wav_11025_mono_to_22050", kWav16, 11025, 1, 22050, 0.05, 4 },
        FormatCase { "wav_11025_stereo_to_22050", kWav16, 11025, 2, 22050, 0.05, 4 },
        FormatCase { "wav_44100_mono_to_11025", kWav16, 44100, 1, 11025, 0.05, 4 },
        FormatCase { "wav_44100_stereo_to_22050", kWav16, 44100, 2, 22050, 0.05, 4 },
        FormatCase { "wav_48000_mono_to_22050", kWav16, 48000, 1, 22050, 0.05, 4 },
        FormatCase { "wav_48000_stereo_to_44100", kWav16, 48000, 2, 44100, 0.05, 4 },
        FormatCase { "wav_22050_stereo_same_rate", kWav16, 22050, 2, 22050, 0.05, 2 },
        FormatCase { "flac_44100_stereo_to_22050", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2,
            22050, 0.05, 4 },
        FormatCase { "flac_22050_mono_same_rate", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1,
            22050, 0.05, 2 },
        FormatCase { "ogg_44100_stereo_to_22050", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 22050,
            0.2, 64 },
        FormatCase {
            "ogg_22050_mono_to_11025", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 1, 11025, 0.2, 64 },
        FormatCase { "mp3_44100_mono_to_22050", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1,
            22050, 0.2, 600 },
        FormatCase { "mp3_48000_stereo_to_11025", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 48000,
            2, 11025, 0.2, 600 }),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A 16-bit mono file at the device rate passes through untouched. Its last page,
// cut short by the end of the file, comes padded with silence, and only that page
// reports the end; nothing follows it.
TEST(FileCapture, SameRateMonoIsExactAndTheLastPageIsPadded)
{
    constexpr uint32_t kPage = 1000;
    struct Case {
        const char* name;
        size_t samples;
        size_t pages;
    };
    const Case cases[] = {
        { "ends inside a page", 2 * kPage + 337, 3 },
        { "ends on a page boundary", 2 * kPage, 2 },
        { "shorter than a page", 10, 1 },
        { "empty", 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("exact.wav");
        std::vector<int16_t> samples(c.samples);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(
                static_cast<int32_t>((i * 7919) % 65536) - 32768); // unlike its neighbours
        ASSERT_TRUE(WriteWav16(path, 8000, samples));
        ASSERT_EQ(kv_wave_select(("file:" + path).c_str(), nullptr, "fast"), 0u);

        WaveRig rig(kPage, 4);
        ASSERT_EQ(rig.OpenCapture(8000), 0u);
        EXPECT_EQ(kv_wave_in_ended(), 0) << "an open clears the end";
        for (size_t i = 0; i < rig.bufferCount(); ++i)
            std::fill(rig.header(i).data, rig.header(i).data + kPage, int16_t { 77 });
        ASSERT_EQ(rig.QueueAllAndStart(), 0u);
        rig.CaptureFor(SIZE_MAX, 5000ms);
        rig.Drain(100ms); // anything after the last page would show up here

        ASSERT_EQ(rig.captured.size(), c.pages * kPage);
        for (size_t i = 0; i < c.samples; ++i)
            ASSERT_EQ(rig.captured[i], samples[i]) << "sample " << i;
        for (size_t i = c.samples; i < rig.captured.size(); ++i)
            ASSERT_EQ(rig.captured[i], 0) << "padding at " << i;
        size_t pagesSeen = 0;
        for (const auto& e : rig.events) {
            if (e.event != KV_WIM_DATA)
                continue;
            ++pagesSeen;
            EXPECT_EQ(e.bytes, kPage * 2) << "the padded page counts as full";
            EXPECT_EQ(e.endedAtCallback, pagesSeen == c.pages ? 1 : 0) << "page " << pagesSeen;
        }
        EXPECT_EQ(pagesSeen, c.pages);
        EXPECT_EQ(kv_wave_in_ended(), 1);
    }
}

TEST(FileCapture, RealtimeDeliversAtTheSpeedOfTheAirAndFastAsBuffersAllow)
{
    TempDir dir;
    const std::string path = dir.File("paced.wav");
    ASSERT_TRUE(WriteWav16(path, 8000, ToneSamples(500, 4800, 8000, 0.3))); // 0.6 s
    struct Case {
        const char* pace;
        milliseconds atLeast;
        milliseconds below;
    };
    const Case cases[] = { { "realtime", 550ms, 1600ms }, { "fast", 0ms, 300ms } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pace);
        ASSERT_EQ(kv_wave_select(("file:" + path).c_str(), nullptr, c.pace), 0u);
        WaveRig rig(800, 3); // 0.1 s pages
        ASSERT_EQ(rig.OpenCapture(8000), 0u);
        const auto start = steady_clock::now();
        ASSERT_EQ(rig.QueueAllAndStart(), 0u);
        rig.CaptureFor(SIZE_MAX, 5000ms);
        const auto took = steady_clock::now() - start;
        ASSERT_TRUE(rig.lastSeen());
        EXPECT_EQ(rig.captured.size(), 4800u);
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.below);
        if (std::string(c.pace) == "realtime") {
            // Pages arrive spread out, one per 0.1 s, not in a burst at the end.
            ASSERT_GE(rig.doneTimes.size(), 6u);
            EXPECT_GE(rig.doneTimes[5] - rig.doneTimes[0], 400ms);
        }
    }
}

TEST(FileCapture, BadFilesFailAtOpenWithAClearCode)
{
    TempDir dir;
    const std::string text = dir.File("notes.wav");
    std::ofstream(text) << "This is not a recording, only a few words of text.\n";
    const std::string empty = dir.File("empty.wav");
    std::ofstream { empty };
    // A WAV header cut off in its format chunk.
    const std::string stub = dir.File("stub.wav");
    ASSERT_TRUE(WriteWav16(stub, 8000, ToneSamples(500, 8000, 8000, 0.3)));
    ASSERT_EQ(truncate(stub.c_str(), 20), 0);

    struct Case {
        const char* name;
        std::string path;
        uint32_t expected;
    };
    const Case cases[] = {
        { "missing file", dir.File("absent.wav"), KV_MMSYSERR_BADDEVICEID },
        { "missing folder", dir.File("no/such/folder.wav"), KV_MMSYSERR_BADDEVICEID },
        { "text", text, KV_WAVERR_BADFORMAT },
        { "zero bytes", empty, KV_WAVERR_BADFORMAT },
        { "header cut short", stub, KV_WAVERR_BADFORMAT },
        { "a folder", dir.File(""), KV_WAVERR_BADFORMAT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kv_wave_select(("file:" + c.path).c_str(), nullptr, "fast"), 0u);
        KvWaveDevice* device = nullptr;
        const KvWaveFormat format = PcmFormat(11025);
        EXPECT_EQ(kv_wave_in_open(&device, &format, nullptr, nullptr), c.expected);
        EXPECT_EQ(device, nullptr);
        EXPECT_EQ(kv_wave_in_ended(), 0);
    }
}

// A header's rate outside 8000..384000 Hz is a damaged file: refused with its
// own code (a rate of 1 Hz would make the converter's buffers enormous).
TEST(FileCapture, NonsenseSampleRatesAreRefused)
{
    TempDir dir;
    struct Case {
        uint32_t rate; // [Hz] as the header claims it
        uint32_t expected;
    };
    const Case cases[] = {
        { 1, KV_WAVERR_BADRATE },
        { 7999, KV_WAVERR_BADRATE },
        { 8000, KV_MMSYSERR_NOERROR },
        { 384000, KV_MMSYSERR_NOERROR },
        { 384001, KV_WAVERR_BADRATE },
        { 0x7FFFFFFF, KV_WAVERR_BADRATE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // A canonical WAV at 8000 Hz whose rate fields say otherwise.
        const std::string path = dir.File("rate.wav");
        ASSERT_TRUE(WriteWav16(path, 8000, ToneSamples(500, 800, 8000, 0.3)));
        {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            const uint32_t fields[2] = { c.rate, c.rate * 2 }; // rate, bytes per second
            f.seekp(24);
            f.write(reinterpret_cast<const char*>(fields), sizeof fields);
        }
        ASSERT_EQ(kv_wave_select(("file:" + path).c_str(), nullptr, "fast"), 0u);
        KvWaveDevice* device = nullptr;
        const KvWaveFormat format = PcmFormat(22050);
        EXPECT_EQ(kv_wave_in_open(&device, &format, nullptr, nullptr), c.expected);
        if (device != nullptr) {
            EXPECT_EQ(kv_wave_in_close(device), 0u);
        }
    }
    char text[256];
    kv_wave_error_text(KV_WAVERR_BADRATE, text, sizeof text);
    EXPECT_EQ(
        std::string(text).rfind("The audio file's sample rate is outside 8000 to 384000 Hz.", 0),
        0u)
        << text;
}

// A recording whose data chunk was cut off (the header still claims it all):
// what is there is delivered, then the capture ends.
TEST(FileCapture, TruncatedDataIsReadAsFarAsItGoesThenEnds)
{
    TempDir dir;
    const std::string path = dir.File("cut.wav");
    const std::vector<int16_t> samples = ToneSamples(700, 8000, 8000, 0.5);
    ASSERT_TRUE(WriteWav16(path, 8000, samples));
    constexpr size_t kKept = 3000;
    ASSERT_EQ(truncate(path.c_str(), 44 + 2 * kKept), 0);

    ASSERT_EQ(kv_wave_select(("file:" + path).c_str(), nullptr, "fast"), 0u);
    WaveRig rig(1024, 4);
    ASSERT_EQ(rig.OpenCapture(8000), 0u);
    ASSERT_EQ(rig.QueueAllAndStart(), 0u);
    rig.CaptureFor(SIZE_MAX, 5000ms);
    ASSERT_TRUE(rig.lastSeen());
    ASSERT_EQ(rig.captured.size(), 3 * 1024u);
    for (size_t i = 0; i < kKept; ++i)
        ASSERT_EQ(rig.captured[i], samples[i]) << i;
    for (size_t i = kKept; i < rig.captured.size(); ++i)
        ASSERT_EQ(rig.captured[i], 0) << i;
}

// Reset in the middle of a file returns the buffers at once; a fresh open reads
// the file again from its start.
TEST(FileCapture, ResetMidFileAndReopenStartsAgain)
{
    TempDir dir;
    const std::string path = dir.File("long.wav");
    std::vector<int16_t> samples(80000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i % 30000);
    ASSERT_TRUE(WriteWav16(path, 8000, samples));
    ASSERT_EQ(kv_wave_select(("file:" + path).c_str(), nullptr, "realtime"), 0u);
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        WaveRig rig(400, 4);
        ASSERT_EQ(rig.OpenCapture(8000), 0u);
        ASSERT_EQ(rig.QueueAllAndStart(), 0u);
        rig.CaptureFor(800, 3000ms);
        ASSERT_GE(rig.captured.size(), 800u);
        for (size_t i = 0; i < 800; ++i)
            ASSERT_EQ(rig.captured[i], samples[i]);
        rig.requeue = false;
        const auto start = steady_clock::now();
        ASSERT_EQ(kv_wave_in_reset(rig.device()), 0u);
        EXPECT_LT(steady_clock::now() - start, 300ms);
        EXPECT_EQ(rig.Close(), 0u);
        EXPECT_EQ(kv_wave_in_ended(), 0);
    }
}

} // namespace
