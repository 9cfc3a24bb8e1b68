// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The standard VIS header in recordings, through `korvane decode`: at the
// very start and after silence, with short and long first leaders, off tune,
// quiet, clipped, with a DC offset and in noise; and the data tones our own
// synthesizer really sends.
#include "engine/mode_table.h"
#include "receiver/tests/air_signal.h"
#include "receiver/tests/air_wav.h"
#include "receiver/tests/cli_support.h"
#include "receiver/tests/vis_signal.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace tolvex {
namespace {

using namespace testing;

constexpr int kRate = 22050; // [Hz]
constexpr uint16_t kBw8 = 21;

/// Samples of tone runs, phase-continuous, every run boundary on the sample
/// nearest its time; `peak` is the amplitude.
std::vector<double> Synthesize(const std::vector<ToneRun>& runs, double peak)
{
    std::vector<double> out;
    double t = 0.0;
    double phase = 0.0;
    for (const ToneRun& r : runs) {
        t += r.Seconds;
        const auto end = static_cast<std::size_t>(std::lround(t * kRate));
        while (out.size() < end) {
            out.push_back(r.Hz > 0.0 ? peak * std::sin(phase) : 0.0);
            phase = std::fmod(phase + 2.0 * M_PI * r.Hz / kRate, 2.0 * M_PI);
        }
    }
    return out;
}

struct AudioCase {
    const char* Name;
    double Silence; ///< [s] before the header
    double FirstLeader; ///< [s]
    double Shift; ///< [Hz]
    double PeakDbfs; ///< the signal's peak [dBFS]; above 0 it is clipped
    double DcTimesRms; ///< DC offset in RMS of the signal
    double SnrDb; ///< noise over the whole band; above 90: none
};

/// Records the header of BW8-S and its picture as the case says, decodes it,
/// and returns the lines `korvane decode` printed.
std::vector<std::string> DecodeCase(const TempFolder& dir, const AudioCase& c)
{
    std::vector<ToneRun> runs;
    if (c.Silence > 0.0) {
        runs.push_back({ 0.0, c.Silence });
    }
    const std::vector<ToneRun> header
        = StandardVisHeader(ModeTable[kBw8].VisCode, c.FirstLeader, c.Shift);
    runs.insert(runs.end(), header.begin(), header.end());
    AirOptions options;
    options.Headers = false;
    const std::vector<ToneRun> lines
        = RunsOf(TransmissionSegments(kBw8, ColourTestPicture(320, 256), options));
    runs.insert(runs.end(), lines.begin(), lines.end());
    runs.push_back({ 0.0, 0.5 });
    const double peak = 32767.0 * std::pow(10.0, c.PeakDbfs / 20.0);
    std::vector<double> signal = Synthesize(runs, peak);
    // White Gaussian noise over the whole band: signal power (while it
    // sounds) over noise power is the SNR.
    const double rms = peak / std::sqrt(2.0);
    std::mt19937 rng(17);
    std::normal_distribution<double> noise(
        0.0, c.SnrDb < 90.0 ? rms / std::pow(10.0, c.SnrDb / 20.0) : 0.0);
    std::vector<int16_t> samples;
    samples.reserve(signal.size());
    for (const double v : signal) {
        const double x = v + (c.SnrDb < 90.0 ? noise(rng) : 0.0) + c.DcTimesRms * rms;
        samples.push_back(static_cast<int16_t>(std::lround(std::clamp(x, -32768.0, 32767.0))));
    }
    const std::string wav = dir.File(std::string(c.Name) + ".wav");
    EXPECT_TRUE(WriteWav(wav, samples, kRate));
    const RunResult r = Korvane({ "decode", wav, dir.File("out.png") });
    return Lines(r.Out);
}

TEST(VisAudio, HeaderFoundWhereverItLiesAndHoweverItSounds)
{
    // Without the second VIS detector, all but three of these started an
    // "SC1-S" picture on the header's sync tones, or nothing.
    const AudioCase cases[] = {
        { "at-the-very-start", 0.0, 0.3, 0.0, -6.0, 0.0, 99.0 },
        { "after-0.05-s", 0.05, 0.3, 0.0, -6.0, 0.0, 99.0 },
        { "after-0.2-s", 0.2, 0.3, 0.0, -6.0, 0.0, 99.0 },
        { "after-1.5-s", 1.5, 0.3, 0.0, -6.0, 0.0, 99.0 },
        { "first-leader-100-ms", 0.0, 0.1, 0.0, -6.0, 0.0, 99.0 },
        { "first-leader-1-s", 0.05, 1.0, 0.0, -6.0, 0.0, 99.0 },
        { "50-Hz-high", 0.05, 0.3, 50.0, -6.0, 0.0, 99.0 },
        { "50-Hz-low", 0.05, 0.3, -50.0, -6.0, 0.0, 99.0 },
        { "at-minus-40-dBFS", 0.05, 0.3, 0.0, -40.0, 0.0, 99.0 },
        { "clipped", 0.05, 0.3, 0.0, 6.0, 0.0, 99.0 },
        { "10-dB-SNR", 0.2, 0.3, 0.0, -12.0, 0.0, 10.0 },
        { "5-dB-SNR", 0.2, 0.3, 0.0, -12.0, 0.0, 5.0 },
        { "0-dB-SNR", 0.2, 0.3, 0.0, -12.0, 0.0, 0.0 },
        { "DC-offset-3-RMS", 0.2, 0.3, 0.0, -20.0, 3.0, 99.0 },
        { "at-minus-40-dBFS-10-dB-SNR", 0.2, 0.3, 0.0, -40.0, 0.0, 10.0 },
        { "at-the-start-50-Hz-high-10-dB-SNR", 0.0, 0.1, 50.0, -12.0, 0.0, 10.0 },
    };
    // At -5 dB SNR the header is read, but this short BW8-S picture is then
    // not handed off: VisThrough in air_reference_test keeps that case.
    TempFolder dir;
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::string> lines = DecodeCase(dir, c);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find("BW8-S, VIS 2,"), std::string::npos) << lines[0];
    }
}

/// The frequency [Hz] of a steady stretch of samples, from its zero crossings.
double MeasuredFrequency(const std::vector<int16_t>& s, std::size_t from, std::size_t to)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double at = static_cast<double>(i - 1)
                + static_cast<double>(-s[i - 1]) / static_cast<double>(s[i] - s[i - 1]);
            if (first < 0.0) {
                first = at;
            } else {
                ++crossings;
            }
            last = at;
        }
    }
    return crossings * static_cast<double>(kRate) / (last - first);
}

// The data tones as our synthesizer sends them: its table of phase steps
// puts 1100 Hz at 1098.2 Hz and 1300 Hz at 1297.3 Hz (at 22050 Hz), well
// inside what receivers take for 1100 and 1300 Hz.
TEST(VisAudio, TheSynthesizerSendsTheDataTonesWithin3Hz)
{
    TempFolder dir;
    const double t = ModeTable[kBw8].PixelTime;
    const auto ticks = static_cast<std::size_t>(0.5 / t);
    AirSegment segment { t, {} };
    for (const uint16_t f : { 1500, 1100, 1300, 1500 }) {
        segment.Tones.insert(segment.Tones.end(), ticks, f);
    }
    const std::string wav = dir.File("tones.wav");
    ASSERT_TRUE(PlayIntoWav(wav, { segment }, kRate));
    const std::vector<int16_t> s = ReadWav(wav);
    ASSERT_GT(s.size(), static_cast<std::size_t>(1.9 * kRate));
    // Each tone's middle 0.4 s (the file starts with the open's own pixel).
    const auto at = [](double seconds) { return static_cast<std::size_t>(seconds * kRate); };
    const double one = MeasuredFrequency(s, at(0.55), at(0.95));
    const double zero = MeasuredFrequency(s, at(1.05), at(1.45));
    std::printf("data tones sent: one %.1f Hz, zero %.1f Hz\n", one, zero);
    EXPECT_NEAR(one, 1100.0, 3.0);
    EXPECT_NEAR(zero, 1300.0, 3.0);
}

} // namespace
} // namespace tolvex
