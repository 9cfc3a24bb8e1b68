// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The whole signal path over the platform's file devices: tones written with
// WRITEFREQ into a WAV file, driven by the 957 notifications, then read back
// through file capture with READFREQ, driven by the 960 notifications.
#include "sondra.h"
#include "testing/station_driver.h"
#include "testing/temp_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>

namespace sondra {
namespace {

using testing::MessageWindow;

constexpr double kM1SPixel = 0.0004578923745; // [s]

std::vector<int16_t> ReadWav(const std::string& path, int* rate)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    std::vector<int16_t> samples(
        static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    sf_read_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    *rate = info.samplerate;
    return info.channels == 1 ? samples : std::vector<int16_t> {};
}

void WriteWav(const std::string& path, int rate, const std::vector<int16_t>& samples)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path;
    sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

void Configure(uint16_t rate, double pixelTime)
{
    SETBASESAMPLERATE(rate);
    SETSAMPLERATE(rate);
    SETPIXELTIMER(pixelTime);
}

// The tone sequence: segments of one tone each, with a change at every segment.
struct Segment {
    int16_t hz;
    int pixels;
};
const std::vector<Segment> kSequence = {
    { 1200, 400 },
    { 1500, 1500 },
    { 2300, 1500 },
    { 1900, 700 },
    { 1500, 900 },
    { 2300, 900 },
    { 1200, 300 },
    { 1700, 600 },
};

std::vector<int16_t> Tones()
{
    std::vector<int16_t> tones;
    for (const Segment& s : kSequence)
        tones.insert(tones.end(), static_cast<size_t>(s.pixels), s.hz);
    return tones;
}

// What the synthesizer must have written, from the rules alone: pixel j of the
// sequence lasts from sample ceil(j P / 2^24) to ceil((j + 1) P / 2^24) of the
// stream (pixel 0 being the oscillator's leftover tone, the sequence starting at
// pixel 1), each tone advancing a phase that never resets by
// round(4096 f / rate) per sample, each sample (round(127 sin) + 128 - 128) * 256.
struct Model {
    int32_t period;
    double rate;

    static int16_t SampleAt(uint32_t phase)
    {
        const double s
            = std::nearbyint(std::sin(2.0 * std::numbers::pi * phase / 4096.0) * 127.0 + 128.0);
        return static_cast<int16_t>((static_cast<int>(s) - 128) * 256);
    }
    uint32_t Increment(int hz) const
    {
        return static_cast<uint32_t>(std::nearbyint(4096.0 * hz / rate));
    }
    size_t PixelStart(size_t j) const
    {
        return static_cast<size_t>(
            (static_cast<int64_t>(j) * period + (int64_t { 1 } << 24) - 1) >> 24);
    }
};

class RoundTrip : public ::testing::TestWithParam<uint16_t> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SETAUDIODEVICES(nullptr, ("file:" + path_).c_str(), "fast"), 0);
    }
    const testing::TempFile file_ { "round-trip-" + std::to_string(GetParam()) + ".wav" };
    const std::string& path_ = file_.path();
    MessageWindow window_;
};

TEST_P(RoundTrip, TonesComeBackAsWrittenAndAsRead)
{
    const uint16_t rate = GetParam();
    Configure(rate, kM1SPixel);
    const std::vector<int16_t> tones = Tones();
    ASSERT_EQ(testing::TransmitTones(window_, tones), "");

    int fileRate = 0;
    const std::vector<int16_t> written = ReadWav(path_, &fileRate);
    ASSERT_EQ(fileRate, rate);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.size() % (SONDRA_PAGE_BYTES / 2), 0u) << "whole pages, the last padded";

    // The samples: exact pixel lengths, continuous phase across every change.
    // The leftover tone of pixel 0 depends on what sounded before; the phase at
    // the start of pixel 1 is found from the samples, everything after follows.
    const uint32_t wholeSamples = SETPIXELTIMER(kM1SPixel) >> 16;
    Configure(rate, kM1SPixel);
    const Model model { static_cast<int32_t>(
                            std::trunc(static_cast<long double>(kM1SPixel) * rate * 16777216.0L)),
        static_cast<double>(rate) };
    EXPECT_EQ(wholeSamples, static_cast<uint32_t>(kM1SPixel * rate));
    const size_t start = model.PixelStart(1);
    const uint32_t firstIncrement = model.Increment(tones[0]);
    int phase0 = -1;
    for (uint32_t p = 0; p < 4096 && phase0 < 0; ++p) {
        bool match = true;
        for (uint32_t n = 0; n < 64 && match; ++n)
            match = written[start + n] == Model::SampleAt((p + n * firstIncrement) % 4096);
        if (match)
            phase0 = static_cast<int>(p);
    }
    ASSERT_GE(phase0, 0) << "no phase reproduces the first pixel";
    uint32_t phase = static_cast<uint32_t>(phase0);
    size_t n = start;
    for (size_t j = 0; j < tones.size(); ++j) {
        const size_t end = model.PixelStart(j + 2);
        const uint32_t increment = model.Increment(tones[j]);
        for (; n < end; ++n) {
            ASSERT_EQ(written[n], Model::SampleAt(phase)) << "sample " << n << ", pixel " << j + 1;
            phase = (phase + increment) % 4096;
        }
    }
    // After the last tone: the closing 1600 Hz pixel, then silence to the page end.
    n = model.PixelStart(tones.size() + 2);
    for (; n < written.size(); ++n)
        ASSERT_EQ(written[n], 0) << "sample " << n;

    // Read back through file capture.
    ASSERT_EQ(SETAUDIODEVICES(("file:" + path_).c_str(), nullptr, "fast"), 0);
    std::string error;
    const std::vector<uint16_t> values = testing::ReceiveUntilEnded(window_, &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(INPUTENDED(), 1);
    // One value per pixel of the file, not one more, not one less.
    const auto pixelsInFile
        = static_cast<size_t>((static_cast<int64_t>(written.size()) << 24) / model.period);
    EXPECT_NEAR(static_cast<double>(values.size()), static_cast<double>(pixelsInFile), 1.0);

    // Each tone reads within about 1 % of its frequency, slightly high. (The
    // synthesised tones are the table's: 1500 Hz is 279 / 4096 of 22050 Hz,
    // 1501.9 Hz, in 8-bit steps; a clean tone reads 1507 in the estimator test.)
    size_t first = 1;
    for (const Segment& s : kSequence) {
        SCOPED_TRACE(::testing::Message() << s.hz << " Hz segment at pixel " << first);
        std::vector<uint16_t> middle(values.begin() + static_cast<std::ptrdiff_t>(first + 40),
            values.begin()
                + static_cast<std::ptrdiff_t>(first + static_cast<size_t>(s.pixels) - 10));
        std::sort(middle.begin(), middle.end());
        const uint16_t median = middle[middle.size() / 2];
        EXPECT_GE(median, s.hz);
        EXPECT_LE(median, s.hz * 1.012);
        if (rate == 22050 && s.hz == 1500) {
            EXPECT_NEAR(median, 1507, 5);
        }
        if (rate == 22050 && s.hz == 2300) {
            EXPECT_NEAR(median, 2320, 5);
        }
        first += static_cast<size_t>(s.pixels);
    }
    // A full-scale sine: the upper byte of the amplitude.
    EXPECT_GE(GETINPUTDRIVE(), 125);
    EXPECT_LE(GETINPUTDRIVE(), 127);
}

INSTANTIATE_TEST_SUITE_P(BaseRates, RoundTrip, ::testing::Values(22050, 44100),
    [](const auto& info) { return std::to_string(info.param); });

TEST(FileCapture, InputDriveOfASineOfAmplitude3000IsAbout11)
{
    const testing::TempFile file("drive-3000.wav");
    const std::string& path = file.path();
    std::vector<int16_t> samples;
    for (int n = 0; n < 22050; ++n)
        samples.push_back(static_cast<int16_t>(
            std::lround(3000.0 * std::sin(2.0 * std::numbers::pi * 1500.0 * n / 22050.0))));
    WriteWav(path, 22050, samples);
    Configure(22050, kM1SPixel);
    ASSERT_EQ(SETAUDIODEVICES(("file:" + path).c_str(), nullptr, "fast"), 0);
    MessageWindow window;
    std::string error;
    const std::vector<uint16_t> values = testing::ReceiveUntilEnded(window, &error);
    ASSERT_EQ(error, "");
    ASSERT_GT(values.size(), 2000u);
    EXPECT_GE(GETINPUTDRIVE(), 10);
    EXPECT_LE(GETINPUTDRIVE(), 12);
}

TEST(FileCapture, ReadFreqRightAfterTheOpenHasNothing)
{
    Configure(22050, kM1SPixel);
    ASSERT_EQ(SETAUDIODEVICES("silence", nullptr, "realtime"), 0);
    MessageWindow window;
    ASSERT_EQ(OPENRX(window.id()), 0);
    EXPECT_EQ(OPENRX(window.id()), 0) << "already open";
    ASSERT_EQ(AUDIOINON(), 0);
    // Realtime silence fills its first page after 0.74 s.
    EXPECT_EQ(READFREQ(), 65535);
    EXPECT_EQ(NUMOFBUFSINQUE(), 0);
    CLOSERX();
}

TEST(NullPlayback, RingCountsFollowThePagesInTheDevice)
{
    // Realtime pace at 44100 Hz: a page plays for 0.37 s, so three pages written
    // quickly are all still in the device.
    Configure(44100, kM1SPixel);
    ASSERT_EQ(SETAUDIODEVICES(nullptr, "null", "realtime"), 0);
    MessageWindow window;
    int done = 0;
    window.onMessage = [&](const KvMessage& m) {
        if (m.message == SONDRA_MSG_PLAYBACK_DONE)
            ++done;
    };
    ASSERT_EQ(OPENTX(window.id()), 0);
    EXPECT_EQ(NUMOFBUFSINQUE(), 12);
    EXPECT_EQ(AUDIOINON(), 65535) << "playback is open";
    // Two full pages, then the flush sends the third.
    uint32_t requests = 0;
    const uint32_t twoPagesAndABit = 2 * (SONDRA_PAGE_BYTES / 2) / 20 + 50;
    while (requests < twoPagesAndABit && WRITEFREQ(1500) == 1)
        ++requests;
    ASSERT_EQ(requests, twoPagesAndABit);
    ASSERT_EQ(WRITEFREQ(-1), 1);
    EXPECT_EQ(NUMOFBUFSINQUE(), 9);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (done < 3 && std::chrono::steady_clock::now() < deadline)
        window.Pump(500);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(NUMOFBUFSINQUE(), 12);
    CLOSETX();
    EXPECT_EQ(NUMOFBUFSINQUE(), 0);
}

} // namespace
} // namespace sondra
