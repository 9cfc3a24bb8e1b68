// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The real sound path: PortAudio through a private PulseAudio server with a
// null sink. A tone sequence played with OPENTX and WRITEFREQ is recorded from
// the sink's monitor by parecord and must arrive intact; the same recording,
// played with paplay, is captured from the monitor with OPENRX and READFREQ.
// One direction is open at a time.
#include "pulse_server.h"
#include "sondra.h"
#include "testing/station_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>

namespace sondra {
namespace {

using testing::MessageWindow;

constexpr uint16_t kRate = 22050; // [Hz]
constexpr double kPixelTime = 0.005; // [s] 110.25 samples

struct Tone {
    int16_t hz;
    double seconds;
};
// A lead-in before the sequence proper: the start of a stream reaches a
// recording of the monitor only after the server's start-up latency (about
// 0.1 s here), so the lead-in may arrive shortened; the sequence must not.
constexpr Tone kLeadIn = { 2100, 0.3 };
const std::vector<Tone> kSequence = {
    { 1200, 0.3 },
    { 1500, 0.4 },
    { 1900, 0.4 },
    { 2300, 0.4 },
    { 1700, 0.3 },
    { 1500, 0.3 },
};

// The lead-in's pixels: at least kLeadIn long, and as many more as put the end
// of the sequence within the last 300 samples of a page, so that the silence
// that pads the last page cannot hide a loss at the end of the playback.
size_t LeadInPixels()
{
    size_t sequence = 1; // the request after the last tone
    for (const Tone& t : kSequence)
        sequence += static_cast<size_t>(std::lround(t.seconds / kPixelTime));
    const double perPixel = kRate * kPixelTime; // [samples]
    auto lead = static_cast<size_t>(std::lround(kLeadIn.seconds / kPixelTime));
    for (;; ++lead) {
        const double end = static_cast<double>(lead + sequence) * perPixel;
        const double inPage = std::fmod(end, SONDRA_PAGE_BYTES / 2.0);
        if (inPage > SONDRA_PAGE_BYTES / 2.0 - 300.0)
            return lead;
    }
}

std::vector<int16_t> Requests()
{
    std::vector<int16_t> tones(LeadInPixels(), kLeadIn.hz);
    for (const Tone& t : kSequence)
        tones.insert(tones.end(), static_cast<size_t>(std::lround(t.seconds / kPixelTime)), t.hz);
    return tones;
}

struct Run {
    uint32_t sum = 0;
    uint32_t pixels = 0;
    int Mean() const { return static_cast<int>(sum / pixels); }
};

// Steady stretches of READFREQ values: a value more than 40 Hz from the
// stretch's mean starts a new one; stretches shorter than 50 ms are dropped.
std::vector<Run> SteadyTones(const std::vector<uint16_t>& values)
{
    std::vector<Run> runs;
    for (uint16_t v : values) {
        if (runs.empty() || std::abs(v - runs.back().Mean()) > 40)
            runs.push_back({});
        runs.back().sum += v;
        ++runs.back().pixels;
    }
    std::vector<Run> steady;
    for (const Run& r : runs) {
        if (r.pixels * kPixelTime >= 0.05)
            steady.push_back(r);
    }
    return steady;
}

// The sequence must appear in order right after the lead-in, each tone within
// 1.5 % and its length within 15 %. The last one reads on through the silence
// after it (no crossings, the estimate holds), so only its least length counts.
void ExpectSequence(const std::vector<uint16_t>& values)
{
    std::vector<Run> runs = SteadyTones(values);
    size_t at = 0;
    while (at < runs.size() && std::abs(runs[at].Mean() - kLeadIn.hz) > kLeadIn.hz * 0.015)
        ++at;
    ASSERT_LT(at, runs.size()) << "the lead-in never came";
    ++at;
    for (const Tone& tone : kSequence) {
        SCOPED_TRACE(tone.hz);
        ASSERT_LT(at, runs.size()) << "the sequence stops early";
        EXPECT_NEAR(runs[at].Mean(), tone.hz, tone.hz * 0.015);
        const double seconds = runs[at].pixels * kPixelTime;
        EXPECT_GE(seconds, tone.seconds * 0.85);
        if (&tone != &kSequence.back()) {
            EXPECT_LE(seconds, tone.seconds * 1.15);
        }
        ++at;
    }
}

// How long the last tone of a recording lasts [s], from the last zero
// crossing of the tone before it (`before` Hz, the periods around `hz` Hz told
// apart at their midpoint) to the sample `last`.
double LastToneSeconds(
    const std::vector<int16_t>& samples, size_t first, size_t last, int hz, int before)
{
    std::vector<double> crossings;
    for (size_t n = first + 1; n < last; ++n) {
        if (samples[n - 1] < 0 && samples[n] >= 0) {
            const double a = samples[n - 1];
            const double b = samples[n];
            crossings.push_back(static_cast<double>(n - 1) + -a / (b - a));
        }
    }
    const double split = kRate / ((hz + before) / 2.0); // [samples per period]
    const bool beforeIsHigher = before > hz;
    for (size_t i = crossings.size(); i-- > 1;) {
        const double period = crossings[i] - crossings[i - 1];
        if ((period < split) == beforeIsHigher)
            return (static_cast<double>(last) - crossings[i - 1]) / kRate;
    }
    return 0.0;
}

std::vector<int16_t> ReadMono(const std::string& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels != 1) {
        if (file != nullptr)
            sf_close(file);
        return {};
    }
    std::vector<int16_t> samples(static_cast<size_t>(info.frames));
    sf_read_short(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

TEST(PulseAudio, PlaybackIsRecordedIntactAndTheRecordingIsCapturedBack)
{
    korvane::testing::PulseServer::Options options;
    options.rate = kRate;
    options.channels = 1;
    korvane::testing::PulseServer pulse(options);
    if (!pulse.Start())
        GTEST_SKIP() << "no PulseAudio server could be started: " << pulse.failure();
    const std::string dir = pulse.folder();
    const std::string heard = dir + "/heard.wav";
    const std::string device
        = std::string("portaudio:") + korvane::testing::PulseServer::kPortAudioDevice;

    SETBASESAMPLERATE(kRate);
    SETSAMPLERATE(kRate);
    SETPIXELTIMER(kPixelTime);
    MessageWindow window;

    // Playback through PortAudio while parecord records the monitor.
    ASSERT_EQ(SETAUDIODEVICES(device.c_str(), device.c_str(), "realtime"), 0);
    ASSERT_TRUE(pulse.StartRecording(heard));
    ASSERT_TRUE(pulse.WaitForStreams("source-outputs", 1));
    ASSERT_EQ(testing::TransmitTones(window, Requests(), 10000), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the server's latency
    ASSERT_TRUE(pulse.StopRecording());

    const std::vector<int16_t> recording = ReadMono(heard);
    ASSERT_GT(recording.size(), static_cast<size_t>(kRate)) << "the recording is too short";
    // Intact: from the first to the last loud sample no dropout, that is no run
    // of 2 ms near silence (the tones cross zero in single samples).
    size_t first = 0;
    while (first < recording.size() && std::abs(recording[first]) < 8000)
        ++first;
    size_t last = recording.size();
    while (last > first && std::abs(recording[last - 1]) < 8000)
        --last;
    size_t quiet = 0;
    size_t longestQuiet = 0;
    for (size_t n = first; n < last; ++n) {
        quiet = std::abs(recording[n]) < 2000 ? quiet + 1 : 0;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    EXPECT_LT(longestQuiet, kRate / 500u) << "a gap in the recorded tones";
    double total = static_cast<double>(LeadInPixels()) * kPixelTime;
    for (const Tone& t : kSequence)
        total += t.seconds;
    const double heardSeconds = static_cast<double>(last - first) / kRate;
    EXPECT_LE(heardSeconds, total + 0.02) << "the tones' total length";
    EXPECT_GE(heardSeconds, total - 0.15) << "more than the start-up latency is missing";
    // Every sample of the end reaches the air: the last tone lasts its full
    // length from the change out of the tone before it to the last loud
    // sample, to within a period or two.
    const Tone& end = kSequence.back();
    const double endSeconds = LastToneSeconds(recording, first, last, end.hz, 1700);
    EXPECT_NEAR(endSeconds, end.seconds, 0.003) << "the end of the transmission";

    // The recording read back through file capture.
    ASSERT_EQ(SETAUDIODEVICES(("file:" + heard).c_str(), nullptr, "fast"), 0);
    std::string error;
    const std::vector<uint16_t> fromFile = testing::ReceiveUntilEnded(window, &error);
    ASSERT_EQ(error, "");
    {
        SCOPED_TRACE("recording read from its file");
        ExpectSequence(fromFile);
    }

    // The same recording played by paplay, captured from the monitor by PortAudio.
    ASSERT_EQ(SETAUDIODEVICES(device.c_str(), nullptr, "realtime"), 0);
    std::vector<uint16_t> captured;
    window.onMessage = [&](const KvMessage& m) {
        if (m.message != SONDRA_MSG_CAPTURE_FULL)
            return;
        for (uint16_t v = READFREQ(); v != 65535; v = READFREQ())
            captured.push_back(v);
        APPRECEIVEDIT();
    };
    const uint16_t rc = OPENRX(window.id());
    ASSERT_EQ(rc, 0) << "capture from the monitor: " << rc;
    ASSERT_EQ(AUDIOINON(), 0);
    ASSERT_TRUE(pulse.StartPlaying(heard));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pulse.playing() && std::chrono::steady_clock::now() < deadline)
        window.Pump(50);
    // A page and a half more, so the end of the playback is in a filled page.
    const auto tail = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < tail)
        window.Pump(50);
    CLOSERX();
    window.onMessage = nullptr;
    EXPECT_TRUE(pulse.FinishPlaying());
    SCOPED_TRACE("recording captured from the sound server");
    ExpectSequence(captured);
}

// A capture whose sound server is killed: the window is woken without a page,
// DEVICELOST says so once, and once a server is back the capture delivers
// frequencies again without being reopened by the caller.
TEST(PulseAudio, ALostCaptureIsToldOnceAndComesBackByItself)
{
    auto pulse = std::make_unique<korvane::testing::PulseServer>();
    if (!pulse->Start())
        GTEST_SKIP() << "no PulseAudio server could be started: " << pulse->failure();
    SETBASESAMPLERATE(kRate);
    SETSAMPLERATE(kRate);
    SETPIXELTIMER(kPixelTime);
    MessageWindow window;
    ASSERT_EQ(SETAUDIODEVICES("portaudio:pulse", nullptr, "realtime"), 0);
    size_t values = 0;
    int losses = 0;
    window.onMessage = [&](const KvMessage& m) {
        if (m.message != SONDRA_MSG_CAPTURE_FULL)
            return;
        losses += DEVICELOST() == SONDRA_ERR_LOST ? 1 : 0;
        for (uint16_t v = READFREQ(); v != 65535; v = READFREQ())
            ++values;
        APPRECEIVEDIT();
    };
    const auto pumpUntil = [&](auto done, std::chrono::seconds most) {
        const auto deadline = std::chrono::steady_clock::now() + most;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            window.Pump(50);
        return done();
    };
    ASSERT_EQ(OPENRX(window.id()), 0);
    ASSERT_EQ(AUDIOINON(), 0);
    // The monitor delivers silence: a page of it (0.74 s) arrives.
    ASSERT_TRUE(pumpUntil([&] { return values > 0; }, std::chrono::seconds(5)));

    ASSERT_TRUE(pulse->Kill(SIGKILL));
    ASSERT_TRUE(pumpUntil([&] { return losses > 0; }, std::chrono::seconds(5)))
        << "the loss did not reach the window";
    const size_t atLoss = values;
    pulse.reset();
    pulse = std::make_unique<korvane::testing::PulseServer>();
    ASSERT_TRUE(pulse->Start()) << pulse->failure();
    EXPECT_TRUE(pumpUntil([&] { return values > atLoss + 100; }, std::chrono::seconds(10)))
        << "the capture did not come back";
    EXPECT_EQ(losses, 1);
    window.onMessage = nullptr;
    CLOSERX();
}

} // namespace
} // namespace sondra
