// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/devices.h"
#include "estimator/estimator.h"
#include "testing/sondra_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace sondra {
namespace {

using testing::FakeStation;
using testing::SineSource;

constexpr double kM1SPixel = 0.0004578923745; // [s]

uint16_t Median(std::vector<uint16_t> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The values of a stretch [first, last) of pixels.
std::vector<uint16_t> Slice(const std::vector<uint16_t>& v, size_t first, size_t last)
{
    return { v.begin() + static_cast<std::ptrdiff_t>(first),
        v.begin() + static_cast<std::ptrdiff_t>(last) };
}

class Estimation : public ::testing::Test {
protected:
    void Open(uint16_t base, double rate, double pixelTime)
    {
        station.SetRates(base, rate, pixelTime);
        ASSERT_EQ(OpenRx(*station, 1), 0);
        ASSERT_EQ(AudioInOn(*station), 0);
    }
    FakeStation station;
};

TEST_F(Estimation, NoFilledPageGivesMinusOne)
{
    Open(22050, 22050.0, kM1SPixel);
    EXPECT_EQ(ReadFreq(*station), kNoFrequency);
    EXPECT_EQ(ReadFreq(*station), kNoFrequency);
    EXPECT_EQ(station.fake.queue.size(), kPageCount);
}

TEST_F(Estimation, SilenceBeforeAnyCrossingReadsZero)
{
    Open(22050, 22050.0, kM1SPixel);
    const std::vector<uint16_t> values
        = station.CaptureAndRead(std::vector<int16_t>(kPageSamples, 0));
    ASSERT_FALSE(values.empty());
    for (uint16_t v : values)
        ASSERT_EQ(v, 0);
    EXPECT_EQ(InputDrive(station->estimator), 0);
}

TEST_F(Estimation, APageOfTenPointOneSamplePixelsCarriesItsRemainderOver)
{
    const double pixelTime = 10.1 / 22050.0;
    Open(22050, 22050.0, pixelTime);
    const int32_t period = station->clock.PixelPeriod;
    // Complete pixels in one page: the largest n with ceil(n P / 2^24) <= 16384.
    int64_t n = 0;
    while ((((n + 1) * period) + kOneSample - 1) >> 24 <= kPageSamples)
        ++n;
    EXPECT_EQ(n, 1622);

    SineSource sine { 22050.0 };
    std::vector<int16_t> samples;
    sine.Append(samples, 1500.0, 2.0 * kPageSamples / 22050.0);
    ASSERT_EQ(samples.size(), 2 * kPageSamples);
    // First page only.
    KvWaveHeader* header = station.fake.queue.front();
    std::copy_n(samples.begin(), kPageSamples, header->data);
    station.fake.CompleteOldest();
    int values = 0;
    while (ReadFreq(*station) != kNoFrequency)
        ++values;
    EXPECT_EQ(values, n);
    EXPECT_EQ(station.fake.added.back(), 0) << "the page went back to the input queue";
    const int32_t carried = station->clock.PixelAccumulator;
    EXPECT_GT(carried, 0);
    EXPECT_LT(carried, period);

    // The pixel continues on the next page: it ends after the rest of its samples.
    header = station.fake.queue.front();
    std::copy_n(samples.begin() + kPageSamples, kPageSamples, header->data);
    station.fake.CompleteOldest();
    ASSERT_NE(ReadFreq(*station), kNoFrequency);
    const auto rest = static_cast<uint32_t>((int64_t { period } - carried + kOneSample - 1) >> 24);
    EXPECT_EQ(station->current.position, rest);
}

struct ToneCase {
    const char* name;
    uint16_t base; // [Hz]
    double tone; // [Hz]
    int low; // expected median [Hz], inclusive range
    int high;
};

class CleanTone : public ::testing::TestWithParam<ToneCase> { };

// A clean tone reads within about 1 % of its frequency, slightly high.
TEST_P(CleanTone, ReadsSlightlyHighWithinOnePercent)
{
    const ToneCase& c = GetParam();
    FakeStation station;
    station.SetRates(c.base, c.base, kM1SPixel);
    ASSERT_EQ(OpenRx(*station, 1), 0);
    SineSource sine { static_cast<double>(c.base), 20000.0 };
    std::vector<int16_t> samples;
    sine.Append(samples, c.tone, 0.5);
    const std::vector<uint16_t> values = station.CaptureAndRead(samples);
    ASSERT_GT(values.size(), 1000u);
    const std::vector<uint16_t> steady = Slice(values, 100, values.size() - 100);
    const uint16_t median = Median(steady);
    RecordProperty("median", median);
    EXPECT_GE(median, c.low);
    EXPECT_LE(median, c.high);
    for (uint16_t v : steady)
        ASSERT_NEAR(v, median, c.tone * 0.02) << "a clean tone reads steadily";
}

INSTANTIATE_TEST_SUITE_P(Rates, CleanTone,
    ::testing::Values(ToneCase { "Black22050", 22050, 1500.0, 1504, 1510 },
        ToneCase { "White22050", 22050, 2300.0, 2314, 2324 },
        ToneCase { "Sync22050", 22050, 1200.0, 1201, 1210 },
        ToneCase { "Black44100", 44100, 1500.0, 1501, 1513 },
        ToneCase { "White44100", 44100, 2300.0, 2301, 2323 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Estimation, InputDriveFollowsTheAmplitude)
{
    const struct {
        double amplitude;
        int low;
        int high;
    } cases[] = { { 32767.0, 125, 127 }, { 3000.0, 11, 12 }, { 0.0, 0, 0 } };
    Open(22050, 22050.0, kM1SPixel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amplitude);
        SineSource sine { 22050.0, c.amplitude };
        std::vector<int16_t> samples;
        sine.Append(samples, 1500.0, 0.3);
        station.CaptureAndRead(samples);
        if (c.amplitude == 0.0) {
            // Without crossings the level stays where the last signal left it.
            station->estimator.DriveLevel = 0;
            station.CaptureAndRead(samples);
        }
        EXPECT_GE(InputDrive(station->estimator), c.low);
        EXPECT_LE(InputDrive(station->estimator), c.high);
    }
}

TEST_F(Estimation, SamplesAtTheExtremesSaturatePeakAndTrough)
{
    // A clipped full-scale tone: the turning correction would carry the peak past
    // 65535 and the trough below 0; they stop there instead of wrapping.
    Open(22050, 22050.0, kM1SPixel);
    SineSource sine { 22050.0, 60000.0 };
    std::vector<int16_t> raw;
    sine.Append(raw, 1500.0, 0.3);
    std::vector<int16_t> clipped;
    // SineSource wraps in int16; clip in the wider type instead.
    for (size_t i = 0; i < raw.size(); ++i) {
        const double v = 60000.0
            * std::sin(2.0 * std::numbers::pi * 1500.0 * static_cast<double>(i) / 22050.0);
        clipped.push_back(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)));
    }
    const std::vector<uint16_t> values = station.CaptureAndRead(clipped);
    EXPECT_EQ(station->estimator.Peak, 65535);
    EXPECT_EQ(station->estimator.Trough, 0);
    EXPECT_EQ(station->estimator.Amplitude, 32767);
    // Clipping flattens the peaks; the tone still reads within 5 %.
    EXPECT_NEAR(Median(Slice(values, 100, values.size() - 100)), 1500, 75);
}

TEST_F(Estimation, HalfPeriodsOutOfRangeRepeatThePreviousEstimate)
{
    // At 22050 Hz (rows 4..18), 3500 Hz has half periods of about 3 samples and
    // 400 Hz of about 27: both keep the last in-range estimate.
    for (double outside : { 3500.0, 400.0 }) {
        SCOPED_TRACE(outside);
        FakeStation station;
        station.SetRates(22050, 22050.0, kM1SPixel);
        ASSERT_EQ(OpenRx(*station, 1), 0);
        SineSource sine { 22050.0, 20000.0 };
        std::vector<int16_t> samples;
        sine.Append(samples, 1500.0, 0.2);
        sine.Append(samples, outside, 0.2);
        const std::vector<uint16_t> values = station.CaptureAndRead(samples);
        const size_t half = values.size() / 2;
        const uint16_t before = Median(Slice(values, 100, half - 5));
        const uint16_t after = Median(Slice(values, half + 50, values.size()));
        EXPECT_NEAR(after, before, 10);
    }
}

TEST_F(Estimation, SyncRestartReturnsTheEdgeValueAndRephasesThePixelClock)
{
    Open(22050, 22050.0, kM1SPixel);
    SineSource sine { 22050.0, 20000.0 };
    std::vector<int16_t> samples;
    sine.Append(samples, 1200.0, 0.1);
    const size_t edge = samples.size();
    sine.Append(samples, 1500.0, 0.1);

    // Where the output first exceeds 1350 Hz, from the sample rule alone. Armed
    // from the start: arming only stops the averaging of outputs, and from the
    // moment the real run arms, both outputs are F2 of the same raw estimates.
    Estimator probe = station->estimator;
    EstimatorTables& tables = station->estimatorTables;
    probe.SyncRestartArmed = true;
    size_t fire = 0;
    for (size_t n = 0; n < samples.size(); ++n) {
        ProcessSample(
            probe, tables, static_cast<uint16_t>(static_cast<uint16_t>(samples[n]) ^ 0x8000u));
        if (n > edge / 2 && probe.Output > 1350) {
            fire = n;
            break;
        }
    }
    ASSERT_GT(fire, edge);

    // Read up to just before the edge, then arm.
    ASSERT_LT(samples.size(), kPageSamples);
    KvWaveHeader* header = station.fake.queue.front();
    std::fill_n(header->data, kPageSamples, int16_t { 0 });
    std::copy(samples.begin(), samples.end(), header->data);
    station.fake.CompleteOldest();
    const int32_t period = station->clock.PixelPeriod;
    uint32_t position = 0;
    std::vector<std::pair<uint32_t, uint16_t>> ends; // (samples read, value)
    while (position + 40 < edge / 2) {
        const uint16_t v = ReadFreq(*station);
        ASSERT_NE(v, kNoFrequency);
        position = station->current.position;
    }
    SetControlFlags(station->estimator, 1);
    for (;;) {
        const uint16_t v = ReadFreq(*station);
        ASSERT_NE(v, kNoFrequency);
        ends.emplace_back(station->current.position, v);
        if (!station->estimator.SyncRestartArmed && ends.size() > 1
            && ends.back().first > fire + 40)
            break;
    }
    // The pixel holding the firing sample ends three quarters of a pixel after it
    // and returns the output of that sample.
    const auto holding
        = std::find_if(ends.begin(), ends.end(), [&](const auto& e) { return e.first > fire; });
    ASSERT_NE(holding, ends.end());
    const uint32_t threeQuarters
        = static_cast<uint32_t>((int64_t { period } - period / 4 + kOneSample - 1) >> 24);
    EXPECT_EQ(holding->first, fire + 1 + threeQuarters);
    EXPECT_EQ(holding->second, probe.Output);
    EXPECT_GT(holding->second, 1350);
    EXPECT_FALSE(station->estimator.SyncRestartArmed) << "one shot";
    EXPECT_EQ(station->estimator.ForcedOutput, kNoForcedOutput);
}

TEST_F(Estimation, OpenRxClearsAForcedOutput)
{
    Open(22050, 22050.0, kM1SPixel);
    CloseRx(*station);
    station->estimator.ForcedOutput = 1400;
    ASSERT_EQ(OpenRx(*station, 1), 0);
    EXPECT_EQ(station->estimator.ForcedOutput, kNoForcedOutput);
}

// Feeds a chirp through the sample rule with pixels of 10 samples, checking at
// every crossing which smoothing applied.
void CheckSmoothing(uint16_t threshold)
{
    FakeStation station;
    station.SetRates(22050, 22050.0, kM1SPixel);
    ASSERT_EQ(OpenRx(*station, 1), 0);
    Estimator& est = station->estimator;
    est.SharpnessThreshold = threshold;
    std::vector<int16_t> samples;
    SineSource sine { 22050.0, 20000.0 };
    for (int step = 0; step < 40; ++step)
        sine.Append(samples, 1300.0 + 25.0 * step, 0.005);
    int averagedFirst = 0;
    for (size_t n = 0; n < samples.size(); ++n) {
        if (n % 10 == 0)
            est.CrossingsThisPixel = 0;
        const uint16_t before = est.CrossingsThisPixel;
        const Estimator previous = est;
        ProcessSample(est, station->estimatorTables,
            static_cast<uint16_t>(static_cast<uint16_t>(samples[n]) ^ 0x8000u));
        if (est.CrossingsThisPixel == before || n < 200)
            continue;
        // The three raw estimates shift, and three that agree within 30 Hz
        // average the oldest two.
        ASSERT_EQ(est.F1, previous.F0) << "sample " << n;
        ASSERT_GE(est.F0, 600);
        ASSERT_LE(est.F0, 2500);
        const bool agree = std::abs(int { previous.F0 } - int { previous.F1 }) <= 30
            && std::abs(int { previous.F0 } - int { est.F0 }) <= 30;
        ASSERT_EQ(est.F2, agree ? (previous.F1 + previous.F0) / 2 : previous.F1) << "sample " << n;
        ASSERT_EQ(est.PrevOutput, previous.Output);
        const uint16_t d = static_cast<uint16_t>(std::abs(int { est.F2 } - int { est.PrevOutput }));
        const bool sharp = est.F2 > 1500 && d < threshold;
        if (before > 0 || sharp) {
            ASSERT_EQ(est.Output, (est.F2 + est.PrevOutput) / 2) << "sample " << n;
            averagedFirst += before == 0 ? 1 : 0;
        } else {
            ASSERT_EQ(est.Output, est.F2) << "sample " << n;
        }
    }
    if (threshold == 0)
        EXPECT_EQ(averagedFirst, 0);
    else
        EXPECT_GT(averagedFirst, 0);
}

TEST(Smoothing, ThresholdZeroAveragesOnlyFromTheSecondCrossingOfAPixel)
{
    CheckSmoothing(0);
}

TEST(Smoothing, AThresholdAlsoAveragesTheFirstCrossingAboveFifteenHundred)
{
    CheckSmoothing(200);
}

TEST(AutoSoften, AMidLevelJumpAveragesTheNextRawEstimates)
{
    // Two estimators see the same tone with a step of the DC level; they agree
    // until the jump, where only the one with "Auto Soften" averages the raw
    // estimate with the one before.
    FakeStation station;
    station.SetRates(22050, 22050.0, kM1SPixel);
    ASSERT_EQ(OpenRx(*station, 1), 0);
    const EstimatorTables& tables = station->estimatorTables;
    std::vector<int> samples;
    for (int n = 0; n < 4000; ++n) {
        const double hz = n < 2000 ? 1500.0 : 2000.0;
        const int offset = n < 2000 ? 0 : 6000;
        samples.push_back(offset
            + static_cast<int>(15000.0 * std::sin(2.0 * std::numbers::pi * hz * n / 22050.0)));
    }
    Estimator plain;
    Estimator soft;
    plain.DspFlags = 1;
    soft.DspFlags = 1 | kAutoSoften;
    // Settle both on the steady first tone without softening, then compare.
    bool softened = false;
    for (size_t n = 0; n < samples.size(); ++n) {
        const auto u = static_cast<uint16_t>(samples[n] + 32768);
        if (n < 1000)
            soft.SoftenCount = 0;
        const uint16_t previousF0 = soft.F0;
        const uint16_t softenBefore = soft.SoftenCount;
        const uint16_t crossingsBefore = soft.CrossingsThisPixel;
        ProcessSample(plain, tables, u);
        ProcessSample(soft, tables, u);
        if (!softened && soft.CrossingsThisPixel != crossingsBefore && softenBefore > 0
            && n >= 1000) {
            ASSERT_EQ(plain.SoftenCount, softenBefore) << "the plain one counts nothing down";
            EXPECT_EQ(soft.F0, (plain.F0 + previousF0) / 2);
            EXPECT_EQ(soft.SoftenCount, softenBefore - 1);
            softened = true;
        }
        if (!softened) {
            ASSERT_EQ(soft.F0, plain.F0) << "sample " << n;
        }
    }
    EXPECT_TRUE(softened);
}

TEST(DspFilter, SetsUnlessBitFifteenAndReturnsWithoutIt)
{
    Estimator est;
    EXPECT_EQ(SetDspFilter(est, 32768), 1) << "right after load";
    EXPECT_EQ(SetDspFilter(est, 5), 5);
    EXPECT_EQ(SetDspFilter(est, 0x8000 | 2), 5) << "bit 15 only reads";
    EXPECT_EQ(SetDspFilter(est, 0x7FFF), 0x7FFF);
    EXPECT_EQ(SetDspFilter(est, 0xFFFF), 0x7FFF);
}

TEST(ControlFlags, OnlyBitZeroArms)
{
    Estimator est;
    SetControlFlags(est, 0xFE);
    EXPECT_FALSE(est.SyncRestartArmed);
    SetControlFlags(est, 1);
    EXPECT_TRUE(est.SyncRestartArmed);
    SetControlFlags(est, 0);
    EXPECT_FALSE(est.SyncRestartArmed);
}

TEST(EstimationClosed, TakesNoPageWhileCaptureIsClosed)
{
    // Playback's free pages are not the estimator's to read.
    FakeStation station;
    station.SetRates(22050, 22050.0, kM1SPixel);
    ASSERT_EQ(OpenTx(*station, 1), 0);
    EXPECT_EQ(ReadFreq(*station), kNoFrequency);
    EXPECT_EQ(RingCount(station->ring), kPageCount);
}

} // namespace
} // namespace sondra
