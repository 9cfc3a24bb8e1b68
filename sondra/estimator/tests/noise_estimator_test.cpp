// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The noise-robust estimator behind READFREQ: the same contract as the
// crossing estimator, clean tones to a few hertz, the error in white noise,
// the wide band that strong signals are read through and drawn back from
// within the noise, the flanks that widen each value in noise, the noise's
// pull towards the band's centre taken back, edges where they are in the
// signal, DC offsets without effect.
#include "devices/devices.h"
#include "estimator/estimator.h"
#include "estimator/noise_estimator.h"
#include "estimator/tests/noise_measure.h"
#include "testing/sondra_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

namespace sondra {
namespace {

using testing::FakeStation;
using testing::MeasureRms;
using testing::Pattern;
using testing::SineSource;

constexpr double kM1SPixel = 0.0004578923745; // [s]
constexpr uint16_t kRobust = 1 | kWidthNoise;

double SamplesPerPixel(const FakeStation& station)
{
    return station.state->clock.PixelPeriod / 16777216.0;
}

struct RobustStation : FakeStation {
    explicit RobustStation(uint16_t base, double rate, double pixelTime = kM1SPixel)
    {
        SetRates(base, rate, pixelTime);
        state->estimator.DspFlags = kRobust;
        EXPECT_EQ(OpenRx(*state, 1), 0);
    }
};

TEST(NoiseEstimator, SilenceReadsZeroAndNoDrive)
{
    RobustStation station { 22050, 22050.0 };
    const std::vector<uint16_t> values
        = station.CaptureAndRead(std::vector<int16_t>(kPageSamples, 0));
    ASSERT_FALSE(values.empty());
    for (uint16_t v : values)
        ASSERT_EQ(v, 0);
    EXPECT_EQ(InputDrive(station->estimator), 0);
}

TEST(NoiseEstimator, SilenceAfterASignalReadsTheLowestFrequency)
{
    // The filters ring out at the end of the signal; what they last said is
    // no tone, and held through the silence it would read as one.
    RobustStation station { 22050, 22050.0 };
    std::vector<int16_t> page;
    SineSource tone { 22050.0, 12000.0 };
    tone.Append(page, 1300.0, kPageSamples / 2 / 22050.0);
    page.resize(kPageSamples, 0);
    const std::vector<uint16_t> values = station.CaptureAndRead(page);
    ASSERT_GT(values.size(), 40u);
    EXPECT_NEAR(values[values.size() / 4], 1300, 10);
    for (std::size_t i = values.size() - 10; i < values.size(); ++i)
        EXPECT_EQ(values[i], 600) << i;
}

TEST(NoiseEstimator, OneValuePerPixelAndAPageEndContinuesThePixel)
{
    const double pixelTime = 10.1 / 22050.0;
    RobustStation station { 22050, 22050.0, pixelTime };
    EXPECT_EQ(ReadFreq(*station), kNoFrequency) << "no page yet";
    ASSERT_TRUE(NoiseEstimatorReady(station->noise, 22050.0));
    const uint32_t latency = station->noise.Latency;
    ASSERT_GT(latency, 0u);
    const int32_t period = station->clock.PixelPeriod;
    // The first page: its first `latency` samples fill the filters, the rest are
    // counted on the pixel clock.
    int64_t n = 0;
    while ((((n + 1) * period) + kOneSample - 1) >> 24 <= kPageSamples - latency)
        ++n;

    SineSource sine { 22050.0, 10000.0 };
    std::vector<int16_t> samples;
    sine.Append(samples, 1900.0, 2.0 * kPageSamples / 22050.0);
    KvWaveHeader* header = station.fake.queue.front();
    std::copy_n(samples.begin(), kPageSamples, header->data);
    station.fake.CompleteOldest();
    int64_t values = 0;
    uint16_t v = 0;
    while ((v = ReadFreq(*station)) != kNoFrequency) {
        ++values;
        // The first pixels still see the filters fill.
        ASSERT_NEAR(v, 1900, values <= 5 ? 600 : 3) << "value " << values;
    }
    EXPECT_EQ(values, n);
    EXPECT_EQ(station.fake.added.back(), 0) << "the page went back to the input queue";
    const int32_t carried = station->clock.PixelAccumulator;
    EXPECT_GT(carried, 0);
    EXPECT_LT(carried, period);

    header = station.fake.queue.front();
    std::copy_n(samples.begin() + kPageSamples, kPageSamples, header->data);
    station.fake.CompleteOldest();
    ASSERT_NEAR(ReadFreq(*station), 1900, 3) << "the pixel across the page end";
    const auto rest = static_cast<uint32_t>((int64_t { period } - carried + kOneSample - 1) >> 24);
    EXPECT_EQ(station->current.position, rest);
}

struct ToneCase {
    uint16_t base; // [Hz]
    double rate; // [Hz] trimmed
    double pixelTime; // [s]
};

class NoiseEstimatorTone : public ::testing::TestWithParam<ToneCase> { };

// Sync, the VIS tones, black, grey and white, 50 Hz off on either side, each
// within a few hertz, pixel by pixel; beyond the clamp, the clamp. (The wide
// band damps the image of the lowest VIS tone least, and pixels of four
// samples do not average its ripple out.)
TEST_P(NoiseEstimatorTone, CleanTonesReadWithinAFewHertz)
{
    const ToneCase& c = GetParam();
    const struct {
        double tone;
        double expected;
        double within = 3.0; // [Hz]
    } tones[]
        = { { 1100, 1100, 5.0 }, { 1150, 1150 }, { 1200, 1200 }, { 1300, 1300 }, { 1500, 1500 },
              { 1900, 1900 }, { 2300, 2300 }, { 2350, 2350 }, { 3200, 2500 }, { 400, 600 } };
    for (const auto& t : tones) {
        SCOPED_TRACE(t.tone);
        RobustStation station { c.base, c.rate, c.pixelTime };
        SineSource sine { c.rate, 8000.0 };
        std::vector<int16_t> samples;
        sine.Append(samples, t.tone, 0.2);
        const std::vector<uint16_t> values = station.CaptureAndRead(samples);
        const size_t settled = static_cast<size_t>(0.02 / c.pixelTime);
        const size_t end = static_cast<size_t>(0.19 / c.pixelTime);
        ASSERT_GT(values.size(), end);
        for (size_t i = settled; i < end; ++i)
            ASSERT_NEAR(values[i], t.expected, t.within) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, NoiseEstimatorTone,
    ::testing::Values(ToneCase { 22050, 22050.0, kM1SPixel }, ToneCase { 22050, 22061.7, 0.00019 },
        ToneCase { 44100, 44100.0, kM1SPixel }, ToneCase { 44100, 44087.2, 0.001 }));

// RMS error per pixel of a steady 1900 Hz tone in white noise over the whole
// band, against bounds with some margin over what it measures
// (bench_estimator_accuracy); the crossing estimator is far off at every one.
// At 10 dB the values come through the wide band, for the detail.
TEST(NoiseEstimator, HoldsInWhiteNoise)
{
    const struct {
        uint16_t rate;
        double pixelTime;
        double snr;
        double bound; // [Hz]
    } cases[] = {
        { 22050, kM1SPixel, 10.0, 55.0 },
        { 22050, kM1SPixel, 0.0, 105.0 },
        { 22050, kM1SPixel, -5.0, 180.0 },
        { 22050, 0.00019, 0.0, 125.0 },
        { 22050, 0.001, -5.0, 130.0 },
        { 44100, kM1SPixel, 0.0, 75.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            ::testing::Message() << c.rate << " Hz, " << c.pixelTime << " s, " << c.snr << " dB");
        const size_t pixels = static_cast<size_t>(1.5 / c.pixelTime);
        const double robust
            = MeasureRms(kRobust, c.rate, c.rate, c.pixelTime, Pattern::Constant, c.snr, pixels);
        const double classic
            = MeasureRms(1, c.rate, c.rate, c.pixelTime, Pattern::Constant, c.snr, pixels, 3);
        RecordProperty("rms", static_cast<int>(robust));
        EXPECT_LT(robust, c.bound);
        EXPECT_GT(classic, 3.0 * c.bound) << robust;
    }
}

// Detail: levels held for 1 to 10 pixels, read at no lag, clean and at 0 dB.
TEST(NoiseEstimator, KeepsDetailInPlace)
{
    EXPECT_LT(MeasureRms(kRobust, 22050, 22050.0, kM1SPixel, Pattern::Runs, 300.0, 4000), 55.0);
    EXPECT_LT(MeasureRms(kRobust, 22050, 22050.0, kM1SPixel, Pattern::Runs, 0.0, 4000), 125.0);
}

// Reads a signal of a pattern through a fresh station with the filters of a
// design; the station's estimator is left as it ended.
struct DesignRead {
    std::vector<uint16_t> values;
    std::vector<double> sent;
    NoiseWindow window;
};

DesignRead ReadWithDesign(const NoiseDesign& design, uint16_t rate, double pixelTime,
    Pattern pattern, double snr, size_t pixels)
{
    RobustStation station { rate, static_cast<double>(rate), pixelTime };
    EXPECT_TRUE(PrepareNoiseEstimator(station->noise, rate, design));
    const testing::Measured m = testing::MakeSignal(station->clock, pattern, pixels, snr);
    DesignRead read;
    read.values = station.CaptureAndRead(m.samples);
    read.sent = m.sent;
    read.window = station->noise.Window;
    return read;
}

/// Reads one signal through two designs: within the signal `with` reads as
/// `without` does (most == 0), or with at most `most` times its error.
/// `sameGrid`: the two give as many values.
void ExpectReadAgainst(const NoiseDesign& without, const NoiseDesign& with, uint16_t rate,
    double pixelTime, Pattern pattern, double snr, double most, bool sameGrid)
{
    const size_t pixels = static_cast<size_t>(2.0 / pixelTime);
    const DesignRead a = ReadWithDesign(without, rate, pixelTime, pattern, snr, pixels);
    const DesignRead b = ReadWithDesign(with, rate, pixelTime, pattern, snr, pixels);
    if (sameGrid) {
        ASSERT_EQ(b.values.size(), a.values.size()) << "the same pixel grid";
    }
    ASSERT_GT(b.values.size(), pixels / 2);
    if (most == 0.0) {
        // Within the signal: the filters fill before it and ring out after it.
        const size_t common = std::min({ b.values.size(), a.values.size(), b.sent.size() - 10 });
        size_t differ = 0;
        int largest = 0;
        for (size_t i = 60; i < common; ++i) {
            const int d = std::abs(int { b.values[i] } - int { a.values[i] });
            differ += d != 0 ? 1 : 0;
            largest = std::max(largest, d);
        }
        EXPECT_EQ(differ, 0u) << largest << " of " << common;
        return;
    }
    const double e0 = testing::RmsError(a.values, a.sent, 60);
    const double e1 = testing::RmsError(b.values, b.sent, 60);
    EXPECT_LT(e1, most * e0) << e1 << " against " << e0;
}

/// One signal of a table read against a design: `most` as ExpectReadAgainst's.
struct AgainstCase {
    uint16_t rate;
    double pixelTime;
    Pattern pattern;
    double snr;
    double most;
};

/// Every case read through `without` and through the design as it is.
void ExpectAllAgainst(
    const NoiseDesign& without, std::initializer_list<AgainstCase> cases, bool sameGrid)
{
    for (const AgainstCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.pixelTime << " s, " << c.snr
                                          << " dB, pattern " << static_cast<int>(c.pattern));
        ExpectReadAgainst(
            without, NoiseDesign {}, c.rate, c.pixelTime, c.pattern, c.snr, c.most, sameGrid);
    }
}

// The wide band: strong signals' detail read far closer than through the long
// band alone, at every pixel length and rate; at 0 dB SNR and below the values
// within the signal are exactly the long band's.
TEST(NoiseEstimator, TheWideBandReadsOnlyStrongSignals)
{
    // most: error with the wide band over the error without; 0: the same values
    NoiseDesign longOnly;
    longOnly.WideLength = 0.0;
    ExpectAllAgainst(longOnly,
        {
            { 22050, kM1SPixel, Pattern::Runs, 300.0, 0.65 },
            { 22050, 0.00019, Pattern::Runs, 300.0, 0.8 },
            { 44100, 0.00019, Pattern::Runs, 300.0, 0.8 },
            { 22050, 0.001, Pattern::Runs, 300.0, 0.65 },
            { 22050, kM1SPixel, Pattern::Runs, 20.0, 0.75 },
            { 22050, kM1SPixel, Pattern::Runs, 0.0, 0.0 },
            { 22050, 0.00019, Pattern::Runs, 0.0, 0.0 },
            { 44100, kM1SPixel, Pattern::Runs, -5.0, 0.0 },
        },
        true);
}

// Values drawn back to the long band's within the noise: at 10 dB SNR a
// steady tone, a picture's detail and hard edges read closer than by the
// share's blend alone; a clean signal reads as without it (the ringing of the
// shortest pixels may show as a trace of noise).
TEST(NoiseEstimator, WithinTheNoiseValuesLeanOnTheLongBand)
{
    // most: error drawn back over the error of the blend alone; 0: the same values
    NoiseDesign blendOnly;
    blendOnly.WideSpread = 0.0;
    ExpectAllAgainst(blendOnly,
        {
            { 22050, kM1SPixel, Pattern::Runs, 300.0, 0.0 },
            { 44100, kM1SPixel, Pattern::Constant, 300.0, 0.0 },
            { 22050, 0.00019, Pattern::Runs, 300.0, 1.01 },
            { 22050, kM1SPixel, Pattern::Constant, 10.0, 0.9 },
            { 22050, 0.00019, Pattern::Constant, 10.0, 0.7 },
            { 44100, 0.00019, Pattern::Constant, 10.0, 0.9 },
            { 22050, kM1SPixel, Pattern::Runs, 10.0, 0.97 },
            { 22050, 0.00019, Pattern::Runs, 10.0, 0.95 },
            { 22050, kM1SPixel, Pattern::Bars, 10.0, 0.98 },
            { 22050, 0.00019, Pattern::Bars, 10.0, 0.95 },
        },
        true);
}

// The flanks: a clean signal, and one at 10 dB, read exactly as without them;
// in worse noise each value takes them in, as long as the design allows at the
// weakest, and the error per pixel falls, for detail as for a steady tone.
TEST(NoiseEstimator, FlanksWidenOnlyInNoise)
{
    // most: error with the flanks over the error without; 0: the same values
    NoiseDesign none;
    none.FlankLength = 0.0;
    ExpectAllAgainst(none,
        {
            { 22050, kM1SPixel, Pattern::Runs, 300.0, 0.0 },
            { 22050, kM1SPixel, Pattern::Runs, 10.0, 0.0 },
            { 22050, 0.00019, Pattern::Runs, 10.0, 0.0 },
            { 44100, kM1SPixel, Pattern::Constant, 10.0, 0.0 },
            { 22050, kM1SPixel, Pattern::Runs, 0.0, 0.95 },
            { 22050, 0.00019, Pattern::Runs, 0.0, 0.96 },
            { 22050, kM1SPixel, Pattern::Runs, -5.0, 0.88 },
            { 22050, kM1SPixel, Pattern::Constant, -5.0, 0.7 },
            { 44100, 0.00019, Pattern::Runs, -5.0, 0.88 },
        },
        false);
}

// Where values averaged over the edges of Pattern::Bars pass half way
// between the levels the bars settle at [pixels after the change of tone].
double EdgeAt(const DesignRead& read, bool rising)
{
    constexpr int kSpan = 12; // [pixels] either side of an edge
    double sum[2 * kSpan] {};
    int edges = 0;
    for (size_t e = 2 * testing::kBarPixels; e + kSpan + 10 < read.sent.size();
         e += testing::kBarPixels) {
        if ((read.sent[e] > read.sent[e - 1]) != rising)
            continue;
        for (int k = 0; k < 2 * kSpan; ++k)
            sum[k] += read.values[e - kSpan + static_cast<size_t>(k)];
        ++edges;
    }
    EXPECT_GT(edges, 100);
    double v[2 * kSpan];
    for (int k = 0; k < 2 * kSpan; ++k)
        v[k] = sum[k] / edges;
    const double mid = (v[0] + v[1] + v[2 * kSpan - 1] + v[2 * kSpan - 2]) / 4.0;
    int i = 1;
    while (i < 2 * kSpan - 1 && (v[i] - mid) * (rising ? 1.0 : -1.0) < 0.0)
        ++i;
    // Value i covers pixel i, centred at i + 0.5; the tone changes at kSpan.
    return (i - 0.5) + (mid - v[i - 1]) / (v[i] - v[i - 1]) - kSpan;
}

// Noise through the band turns about its centre and pulls every value
// towards it, the tones at the band's edges most (white at 2300 Hz read 70 Hz
// low at 0 dB SNR); with the noise's step taken off, steady black, grey and
// white read close to their tones down to 0 dB.
TEST(NoiseEstimator, NoiseBarelyPullsSteadyTonesTowardsTheMiddle)
{
    const double tones[] = { 1500.0, 1900.0, 2300.0 };
    for (const double pixel : { kM1SPixel, 0.00019 })
        for (const auto& [snr, within] : { std::pair { 5.0, 10.0 }, std::pair { 0.0, 25.0 } }) {
            SCOPED_TRACE(::testing::Message() << pixel * 1e3 << " ms, " << snr << " dB");
            const std::array<double, 3> mean = testing::SteadyMeans(pixel, snr);
            for (size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(mean[k], tones[k], within);
        }
}

// The flanks are symmetric, and each part of a value is taken back to the
// band's centre: bars of 1500 and 2300 Hz in noise, averaged over many edges,
// pass half way where the tone changes, rising and falling alike (white comes
// through the band a few decibels down and would otherwise pull the edges
// towards black, later rising and earlier falling).
TEST(NoiseEstimator, FlanksKeepEdgesInPlace)
{
    NoiseDesign none;
    none.FlankLength = 0.0;
    for (const double snr : { 0.0, -5.0 }) {
        SCOPED_TRACE(::testing::Message() << snr << " dB");
        const DesignRead with
            = ReadWithDesign(NoiseDesign {}, 22050, kM1SPixel, Pattern::Bars, snr, 12000);
        const DesignRead without
            = ReadWithDesign(none, 22050, kM1SPixel, Pattern::Bars, snr, 12000);
        size_t differ = 0;
        for (size_t i = 0; i < with.sent.size(); ++i)
            differ += with.values[i] != without.values[i] ? 1 : 0;
        EXPECT_GT(differ, with.sent.size() / 2) << "the flanks were taken in";
        const double rising = EdgeAt(with, true);
        const double falling = EdgeAt(with, false);
        // At -5 dB the noise's step taken off each value lifts white out of
        // the middle more than it lowers black, and the rising edge comes a
        // little later.
        const double within = snr < 0.0 ? 0.3 : 0.2;
        EXPECT_NEAR(rising, 0.0, within);
        EXPECT_NEAR(falling, 0.0, within);
        EXPECT_NEAR(rising, falling, within) << "white and black alike";
    }
}

// A step from 1500 to 2300 Hz: the values pass half way where the tone
// changes, within a fraction of a pixel.
TEST(NoiseEstimator, PutsAStepWhereItIs)
{
    for (const ToneCase& c :
        { ToneCase { 22050, 22050.0, kM1SPixel }, ToneCase { 22050, 22050.0, 0.00019 },
            ToneCase { 44100, 44100.0, 0.001 }, ToneCase { 22050, 22061.7, 0.0005 } }) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.pixelTime << " s");
        RobustStation station { c.base, c.rate, c.pixelTime };
        SineSource sine { c.rate, 6000.0 };
        std::vector<int16_t> samples;
        sine.Append(samples, 1500.0, 0.0503);
        // The first sample of the new tone's phase steps.
        const double step = static_cast<double>(samples.size()) + 0.5;
        sine.Append(samples, 2300.0, 0.05);
        const std::vector<uint16_t> v = station.CaptureAndRead(samples);
        size_t i = 1;
        while (i < v.size() && v[i] < 1900)
            ++i;
        ASSERT_LT(i, v.size());
        // Value i covers pixel i, centred at i + 0.5 pixels.
        const double at = (static_cast<double>(i) - 0.5)
            + (1900.0 - v[i - 1]) / static_cast<double>(v[i] - v[i - 1]);
        EXPECT_NEAR(at, step / SamplesPerPixel(station), 0.25);
        // The filters' span: the step is complete 1.5 ms either side of it.
        const auto settled = static_cast<size_t>(std::ceil(0.0015 / c.pixelTime));
        EXPECT_NEAR(v[i - 1 - settled], 1500, 5) << "before";
        EXPECT_NEAR(v[i + settled], 2300, 5) << "after";
    }
}

// Armed during a sync pulse, the end of the pulse (1200 to 1500 Hz) restarts
// the pixel at the edge itself, so that the next pixel begins one whole pixel
// after it; that pixel returns the tone after the edge, beyond the sync tones
// (1400 Hz). The fall into the pulse does not fire it.
TEST(NoiseEstimator, RephasesThePixelClockAtTheSyncEnd)
{
    RobustStation station { 22050, 22050.0 };
    SineSource sine { 22050.0, 10000.0 };
    std::vector<int16_t> samples;
    sine.Append(samples, 2300.0, 0.05);
    const uint32_t fall = static_cast<uint32_t>(samples.size());
    sine.Append(samples, 1200.0, 0.01);
    const uint32_t edge = static_cast<uint32_t>(samples.size());
    sine.Append(samples, 1500.0, 0.1);
    ASSERT_LT(samples.size(), kPageSamples);
    KvWaveHeader* header = station.fake.queue.front();
    std::fill_n(header->data, kPageSamples, int16_t { 0 });
    std::copy(samples.begin(), samples.end(), header->data);
    station.fake.CompleteOldest();

    const int32_t period = station->clock.PixelPeriod;
    ASSERT_NE(ReadFreq(*station), kNoFrequency);
    const uint32_t latency = station->noise.Latency;
    // Armed from just before the fall into the pulse, as a receiver that takes
    // its first sync tick arms while the window still holds the picture.
    while (station->current.position + latency + 10 < fall)
        ASSERT_NE(ReadFreq(*station), kNoFrequency);
    SetControlFlags(station->estimator, 1);
    uint16_t v = 0;
    while (station->estimator.SyncRestartArmed) {
        v = ReadFreq(*station);
        ASSERT_NE(v, kNoFrequency);
        ASSERT_LT(station->current.position, edge + latency + 40) << "never fired";
    }
    // The pixel restarted at the sample it fired at and ended a pixel later.
    const uint32_t rest = static_cast<uint32_t>((int64_t { period } - 1) >> 24);
    EXPECT_GT(v, 1400);
    EXPECT_LT(v, 1510);
    EXPECT_EQ(station->estimator.ForcedOutput, kNoForcedOutput);
    // The sample it fired at, in the signal's own time; the tone changes
    // between samples edge - 1 and edge.
    const int64_t fired = int64_t { station->current.position } - 1 - rest - latency;
    EXPECT_NEAR(static_cast<double>(fired), edge, 1.5);
    EXPECT_NEAR(ReadFreq(*station), 1500, 10) << "the porch after it";
}

// A steady tone just above the sync end (a VIS bit of a transmitter 50 Hz
// high), which the receiver takes for sync and arms on at every value, is no
// edge: the pixel clock runs on unrestarted.
TEST(NoiseEstimator, ASteadyToneNearTheSyncEndIsNoEdge)
{
    for (const double hz : { 1350.0, 1360.0 }) {
        SCOPED_TRACE(hz);
        SineSource sine { 22050.0, 10000.0 };
        std::vector<int16_t> samples;
        sine.Append(samples, hz, 0.3);
        RobustStation plain { 22050, 22050.0 };
        const size_t expected = plain.CaptureAndRead(samples).size();
        RobustStation armed { 22050, 22050.0 };
        KvWaveHeader* header = armed.fake.queue.front();
        std::fill_n(header->data, kPageSamples, int16_t { 0 });
        std::copy(samples.begin(), samples.end(), header->data);
        armed.fake.CompleteOldest();
        size_t values = 0;
        int restarts = 0;
        for (;;) {
            SetControlFlags(armed->estimator, 1);
            if (ReadFreq(*armed) == kNoFrequency)
                break;
            ++values;
            // While the filters hold the tone (its rise out of silence and
            // its end may count as edges).
            if (values > 10 && values < 640)
                restarts += armed->estimator.SyncRestartArmed ? 0 : 1;
        }
        EXPECT_EQ(restarts, 0);
        EXPECT_NEAR(static_cast<double>(values), static_cast<double>(expected), 1.0);
    }
}

// A DC level of three times the signal's RMS changes nothing once the DC
// blocker has settled, nor does a step of it.
TEST(NoiseEstimator, IgnoresADcOffset)
{
    const double amplitude = 3000.0;
    const double dc = 3.0 * amplitude / std::sqrt(2.0);
    for (double snr : { 300.0, 0.0 }) {
        SCOPED_TRACE(snr);
        RobustStation plain { 22050, 22050.0 };
        RobustStation offset { 22050, 22050.0 };
        const testing::Measured a
            = testing::MakeSignal(plain->clock, Pattern::Runs, 3000, snr, amplitude, 0.0);
        const testing::Measured b
            = testing::MakeSignal(plain->clock, Pattern::Runs, 3000, snr, amplitude, dc);
        const std::vector<uint16_t> va = plain.CaptureAndRead(a.samples);
        const std::vector<uint16_t> vb = offset.CaptureAndRead(b.samples);
        ASSERT_EQ(va.size(), vb.size());
        const double ea = testing::RmsError(va, a.sent, 60);
        const double eb = testing::RmsError(vb, b.sent, 60);
        EXPECT_NEAR(eb, ea, snr > 100.0 ? 0.5 : 0.05 * ea);
    }
}

TEST(NoiseEstimator, InputDriveFollowsTheAmplitude)
{
    const struct {
        double amplitude;
        int low;
        int high;
    } cases[] = { { 32767.0, 125, 127 }, { 3000.0, 11, 12 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amplitude);
        RobustStation station { 22050, 22050.0 };
        SineSource sine { 22050.0, c.amplitude };
        std::vector<int16_t> samples;
        // Whole pages: no silence pads the last one.
        sine.Append(samples, 1500.0, 3.0 * kPageSamples / 22050.0);
        station.CaptureAndRead(samples);
        EXPECT_GE(InputDrive(station->estimator), c.low);
        EXPECT_LE(InputDrive(station->estimator), c.high);
    }
}

// Switching the bit: the crossing estimator resumes on the next value, and the
// noise-robust one restarts its filters when it comes back.
TEST(NoiseEstimator, TheBitSwitchesBetweenTheEstimators)
{
    RobustStation station { 22050, 22050.0 };
    SineSource sine { 22050.0, 10000.0 };
    std::vector<int16_t> samples;
    sine.Append(samples, 1900.0, 0.5);
    station.CaptureAndRead(samples);
    EXPECT_TRUE(station->noise.Running);
    SetDspFilter(station->estimator, 1);
    std::vector<int16_t> more;
    sine.Append(more, 2300.0, 0.5);
    const std::vector<uint16_t> classic = station.CaptureAndRead(more);
    EXPECT_FALSE(station->noise.Running);
    EXPECT_NEAR(classic[classic.size() / 3], 2320, 10) << "the crossing estimator reads high";
    SetDspFilter(station->estimator, kRobust);
    std::vector<int16_t> again;
    sine.Append(again, 1500.0, 0.5);
    const std::vector<uint16_t> robust = station.CaptureAndRead(again);
    EXPECT_NEAR(robust[robust.size() / 3], 1500, 3);
}

// A new capture rate designs the filters anew; a trim of the rate (the clock
// calibration, the receiver's slant correction) keeps them.
TEST(NoiseEstimator, ANewCaptureRateRedesignsTheFiltersATrimKeepsThem)
{
    struct Case {
        double from, to; // [Hz]
        bool redesigned;
    };
    const Case cases[] = {
        { 22050.0, 44100.0, true }, { 44100.0, 48000.0, true },
        { 22050.0, 22050.0 * (1.0 + 1.5e-3), false },
        { 22050.0, 22050.0 - 300.0, false }, // the timing bar's calibration
    };
    for (const Case& c : cases) {
        RobustStation station { 22050, c.from };
        EXPECT_EQ(ReadFreq(*station), kNoFrequency);
        const uint32_t taps = station->noise.Band.Taps;
        station->noise.StepHead = 7; // as if it had been fed
        SetSampleRate(station->clock, c.to);
        FollowSampleRate(*station);
        EXPECT_TRUE(NoiseEstimatorReady(station->noise, c.to)) << c.to;
        EXPECT_EQ(station->noise.Rate, c.redesigned ? c.to : c.from) << c.to;
        EXPECT_EQ(station->noise.StepHead, c.redesigned ? 0u : 7u) << c.to;
        if (c.to > 1.5 * c.from) {
            EXPECT_GT(station->noise.Band.Taps, taps);
        }
    }
}

// Reads every value of `samples`, trimming the rate by +-1000 ppm in turn after
// every `every` values (0: never), as the receiver's slant correction does
// during a picture.
std::vector<uint16_t> ReadTrimmed(const std::vector<int16_t>& samples, size_t every)
{
    RobustStation station { 22050, 22050.0 };
    size_t read = 0;
    double sign = 1.0;
    return station.CaptureAndRead(samples, [&](uint16_t) {
        if (every > 0 && ++read % every == 0) {
            SetSampleRate(station->clock, 22050.0 * (1.0 + sign * 1e-3));
            FollowSampleRate(*station);
            sign = -sign;
        }
    });
}

size_t FirstAbove(const std::vector<uint16_t>& values, uint16_t hz)
{
    return static_cast<size_t>(std::find_if(values.begin(), values.end(), [hz](uint16_t v) {
        return v > hz;
    }) - values.begin());
}

TEST(NoiseEstimator, ATrimDuringASignalDisturbsNoValue)
{
    SineSource sine { 22050.0, 10000.0 };
    std::vector<int16_t> samples;
    sine.Append(samples, 1500.0, 0.3);
    sine.Append(samples, 2300.0, 0.3);
    const std::vector<uint16_t> steady = ReadTrimmed(samples, 0);
    const std::vector<uint16_t> trimmed = ReadTrimmed(samples, 97);
    const size_t step = FirstAbove(steady, 1900);
    ASSERT_GT(step, 600u);
    ASSERT_LT(step, 700u);
    // The filters went on through every trim: the edge lies where it lay, and
    // no value sees filters that fill again.
    EXPECT_NEAR(static_cast<double>(FirstAbove(trimmed, 1900)), static_cast<double>(step), 1.0);
    // Up to the end of the signal, two tones of equal length.
    ASSERT_GT(trimmed.size(), 2 * step - 10);
    for (size_t i = 6; i < 2 * step - 10; ++i) {
        if (i + 4 >= step && i <= step + 4)
            continue;
        ASSERT_NEAR(trimmed[i], i < step ? 1500 : 2300, 5) << "value " << i;
    }
}

} // namespace
} // namespace sondra
