// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock/pixel_clock.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace sondra {
namespace {

// Checks the pixel clock by metering samples the way a consumer does and comparing the counts with
// exact arithmetic. Most tests set a rate and a pixel time on a fresh clock, then run the cycle of
// counting samples until the pixel is complete and ending it, which carries the fractional
// remainder into the next pixel. The expected values follow from the period's 24 fractional bits.
// Other tests cover phase shifts, the rates derived at an open, and settings outside the usable
// range, which must still leave pixels of 1 to 127 samples.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The metering rule as a consumer applies it, one sample at a time: the number
// of samples each of n consecutive pixels takes.
std::vector<int> PixelLengths(PixelClock& clock, int pixels)
{
    std::vector<int> lengths;
    for (int p = 0; p < pixels; ++p) {
        int samples = 0;
        // Completion is tested before a sample is counted, so a pixel stops at the first sample
        // that reaches the period. The clock is the caller's own, so a later call continues from
        // the remainder left here.
        while (!PixelComplete(clock)) {
            CountSample(clock);
            ++samples;
        }
        EndPixel(clock);
        lengths.push_back(samples);
    }
    return lengths;
}

constexpr double kM1SPixel = 0.0004578923745; // [s]

TEST(PixelClock, StartsAtElevenKilohertzWithFiftySecondPixels)
{
    PixelClock clock;
    EXPECT_EQ(clock.BaseSampleRate, 11025);
    EXPECT_EQ(clock.SampleRate, 11025.0);
    EXPECT_EQ(clock.PixelTime, 50.0);
    EXPECT_EQ(clock.WholeSamplesPerPixel, 0);
}

TEST(PixelClock, M1PixelAt22050GivesPeriod169391611)
{
    PixelClock clock;
    SetSampleRate(clock, 22050.0);
    const uint32_t result = SetPixelTimer(clock, kM1SPixel);
    EXPECT_EQ(clock.PixelPeriod, 169391611);
    EXPECT_EQ(result >> 16, 10u);
    EXPECT_EQ(clock.WholeSamplesPerPixel, 10);
    EXPECT_EQ(clock.PixelAccumulator, 0);
}

TEST(PixelClock, M1PixelsTakeElevenThenTensAndTwoHundredTwoForTwenty)
{
    PixelClock clock;
    SetSampleRate(clock, 22050.0);
    SetPixelTimer(clock, kM1SPixel);
    const std::vector<int> lengths = PixelLengths(clock, 20);
    // At 10.0965 samples per pixel the first pixel needs 11 samples and leaves 0.9035 over. Each
    // pixel of 10 uses up 0.0965 of that, which lasts for nine pixels; the eleventh boundary, at
    // 111.06, needs an 11 again. Twenty pixels end at 201.93, hence 202 samples.
    const std::vector<int> expected
        = { 11, 10, 10, 10, 10, 10, 10, 10, 10, 10, 11, 10, 10, 10, 10, 10, 10, 10, 10, 10 };
    EXPECT_EQ(lengths, expected);
    int total = 0;
    for (int n : lengths)
        total += n;
    EXPECT_EQ(total, 202);
}

struct DriftCase {
    const char* name;
    double rate; // [Hz]
    double pixelTime; // [s]
};

class PixelClockDrift : public ::testing::TestWithParam<DriftCase> { };

// N pixels take ceil(N * PixelPeriod / 2^24) samples: never more than one
// sample away from N times the exact samples per pixel, however many pixels.
TEST_P(PixelClockDrift, TotalStaysWithinOneSampleOfTheIdeal)
{
    const DriftCase& c = GetParam();
    PixelClock clock;
    SetSampleRate(clock, c.rate);
    SetPixelTimer(clock, c.pixelTime);
    const double exact = c.pixelTime * c.rate;
    long long total = 0;
    // Metering runs on a copy that is never reset, so any error would add up over all 20000
    // pixels.
    PixelClock metered = clock;
    for (int n = 1; n <= 20000; ++n) {
        while (!PixelComplete(metered)) {
            CountSample(metered);
            ++total;
        }
        EndPixel(metered);
        // Adding one unit less than a whole sample before the shift rounds up: for one M1 pixel at
        // 22050 Hz, 169391611 + 16777215 shifted by 24 gives 11. The product needs 64 bits, as it
        // outgrows 32 within a few dozen pixels at most.
        const long long fixedPoint
            = (static_cast<long long>(n) * clock.PixelPeriod + kOneSample - 1) >> 24;
        ASSERT_EQ(total, fixedPoint) << "after " << n << " pixels";
        // One sample is allowed for rounding up. The relative term covers the truncation of the
        // period to 24 fractional bits, which loses up to about 6e-8 samples per pixel and grows
        // with n.
        ASSERT_LE(std::fabs(static_cast<double>(total) - n * exact), 1.0 + n * exact * 1e-7)
            << "after " << n << " pixels";
        // The remainder stays below one sample because metering stops at the first sample that
        // reaches the period.
        ASSERT_GE(metered.PixelAccumulator, 0);
        ASSERT_LT(metered.PixelAccumulator, kOneSample);
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, PixelClockDrift,
    ::testing::Values(DriftCase { "M1_22050", 22050.0, kM1SPixel },
        DriftCase { "M1_44100", 44100.0, kM1SPixel },
        DriftCase { "Trimmed_22051_37", 22051.37, 0.000432 },
        DriftCase { "Long_44100", 44100.0, 0.001085 },
        DriftCase { "Short_11025", 11025.0, 0.0001 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelClock, SamplesLeftInPixelAgreesWithSampleBySampleMetering)
{
    PixelClock clock;
    SetSampleRate(clock, 22050.0);
    SetPixelTimer(clock, kM1SPixel);
    for (int p = 0; p < 500; ++p) {
        // The copy is stepped to get the reference count while the original keeps its phase for
        // the closed formula.
        PixelClock stepped = clock;
        uint32_t samples = 0;
        while (!PixelComplete(stepped)) {
            CountSample(stepped);
            ++samples;
        }
        ASSERT_EQ(SamplesLeftInPixel(clock), samples);
        // Advancing by the whole count at once must land in the same state as single steps, so the
        // remainder carried into the next pixel also agrees.
        clock.PixelAccumulator += static_cast<int32_t>(samples) * kOneSample;
        EXPECT_EQ(SamplesLeftInPixel(clock), 0u);
        EndPixel(clock);
    }
}

TEST(PixelClock, ChangingTheTrimRestartsThePixelInProgress)
{
    PixelClock clock;
    SetSampleRate(clock, 22050.0);
    SetPixelTimer(clock, kM1SPixel);
    // Seven samples are fewer than the 10.0965 of a pixel, so the rate changes in mid-pixel.
    for (int i = 0; i < 7; ++i)
        CountSample(clock);
    ASSERT_EQ(clock.PixelAccumulator, 7 * kOneSample);
    SetSampleRate(clock, 22060.0);
    EXPECT_EQ(clock.PixelAccumulator, 0);
    EXPECT_EQ(clock.PixelTime, kM1SPixel) << "the stored pixel time is re-applied";
    EXPECT_EQ(clock.PixelPeriod,
        static_cast<int32_t>(static_cast<long double>(kM1SPixel) * 22060.0L * kOneSample));
}

// A shift of the phase moves every later pixel boundary by as much, to a
// fraction of a sample on average; the pixel in progress keeps at least one
// sample still to come, and nonsense changes nothing.
TEST(PixelClock, APhaseShiftMovesEveryLaterBoundary)
{
    // -1.0 is left out because it would hit the cap that keeps one sample to come, and the
    // boundaries would then move by less than asked.
    for (const double periods : { 0.25, -0.25, 0.5, -0.5, 1.0, -0.8 }) {
        SCOPED_TRACE(periods);
        PixelClock shifted;
        PixelClock plain;
        for (PixelClock* clock : { &shifted, &plain }) {
            SetSampleRate(*clock, 22050.0);
            SetPixelTimer(*clock, kM1SPixel);
            // Three pixels leave a remainder of about 0.71 samples, so the shift starts from a
            // fractional phase.
            PixelLengths(*clock, 3);
        }
        ShiftPixelPhase(shifted, periods);
        const std::vector<int> a = PixelLengths(shifted, 200);
        const std::vector<int> b = PixelLengths(plain, 200);
        double moved = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            moved += a[i] - b[i];
            // Pixel 0 absorbs the whole shift; later ones may differ by one sample only because
            // the remainder has changed.
            if (i > 0) {
                EXPECT_NEAR(a[i], b[i], 1) << "pixel " << i << " keeps its period";
            }
        }
        const double samplesPerPixel = kM1SPixel * 22050.0;
        EXPECT_NEAR(moved, periods * samplesPerPixel, 1.0);
    }
    PixelClock clock;
    SetSampleRate(clock, 22050.0);
    SetPixelTimer(clock, kM1SPixel);
    for (int i = 0; i < 9; ++i)
        CountSample(clock);
    // Nine samples plus a full period would pass the end of the pixel, so the accumulator is
    // capped at the period less one sample, 9.0965.
    ShiftPixelPhase(clock, -1.0);
    EXPECT_EQ(SamplesLeftInPixel(clock), 1u) << "one sample still to come";
    const int32_t before = clock.PixelAccumulator;
    ShiftPixelPhase(clock, kNaN);
    // Infinity has to be rejected before the clamp, which would otherwise turn it into a shift of
    // one full period.
    ShiftPixelPhase(clock, kInf);
    EXPECT_EQ(clock.PixelAccumulator, before);
}

TEST(PixelClock, BaseRateTakesEffectOnlyAtTheNextOpen)
{
    PixelClock clock;
    SetSampleRate(clock, 22050.0);
    SetPixelTimer(clock, kM1SPixel);
    const PixelClock before = clock;
    clock.BaseSampleRate = 44100;
    EXPECT_EQ(clock.SampleRate, before.SampleRate);
    EXPECT_EQ(clock.PixelPeriod, before.PixelPeriod);
    EXPECT_EQ(clock.AnalysisRate, before.AnalysisRate);
}

TEST(PixelClock, AnalysisRateIsHalfTheTrimmedRateAboveFifteenKilohertz)
{
    struct Case {
        uint16_t base;
        double trimmed;
        double analysis;
    };
    // The base rate decides whether to halve, strictly above 15000, but the trimmed rate is what
    // gets halved: 22047.3 gives 11023.65.
    const Case cases[] = {
        { 11025, 11025.0, 11025.0 },
        { 11025, 11030.5, 11030.5 },
        { 15000, 15000.0, 15000.0 },
        { 15001, 15001.0, 7500.5 },
        { 22050, 22050.0, 11025.0 },
        { 22050, 22047.3, 11023.65 },
        { 44100, 44100.0, 22050.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        PixelClock clock;
        clock.BaseSampleRate = c.base;
        SetSampleRate(clock, c.trimmed);
        clock.SamplePeriod = 0.0; // the open recomputes it
        PrepareClockForOpen(clock);
        EXPECT_DOUBLE_EQ(clock.AnalysisRate, c.analysis);
        EXPECT_DOUBLE_EQ(clock.SamplePeriod, 1.0 / c.trimmed);
    }
}

TEST(PixelClock, NonsenseSettingsKeepTheClockUsable)
{
    // A rate that is not positive and finite is ignored.
    for (double rate : { 0.0, -22050.0, kNaN, kInf }) {
        SCOPED_TRACE(rate);
        PixelClock clock;
        SetSampleRate(clock, 22050.0);
        SetPixelTimer(clock, kM1SPixel);
        SetSampleRate(clock, rate);
        EXPECT_EQ(clock.SampleRate, 22050.0);
        EXPECT_EQ(clock.PixelPeriod, 169391611);
    }
    // A pixel time beyond 127 samples, below one sample, or not a number is held
    // at the nearer limit, so every pixel takes 1..127 samples.
    struct Case {
        double pixelTime;
        int32_t period;
    };
    // NaN lands on the lower limit because the clock tests for "not at least 1", which is true for
    // NaN as well.
    const Case cases[] = {
        { 50.0, kMaxPixelPeriod },
        { 127.5 / 22050.0, kMaxPixelPeriod },
        { 1e-9, kOneSample },
        { 0.0, kOneSample },
        { -1.0, kOneSample },
        { kNaN, kOneSample },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelTime);
        PixelClock clock;
        SetSampleRate(clock, 22050.0);
        const uint32_t result = SetPixelTimer(clock, c.pixelTime);
        EXPECT_EQ(clock.PixelPeriod, c.period);
        EXPECT_EQ(result >> 16, static_cast<uint32_t>(c.period >> 24));
        const std::vector<int> lengths = PixelLengths(clock, 3);
        for (int n : lengths) {
            EXPECT_GE(n, 1);
            EXPECT_LE(n, kMaxSamplesPerPixel);
        }
    }
}

TEST(PixelClock, BeforeAnyPixelTimeTheLongestPeriodApplies)
{
    // The library starts with a 50 s pixel time, beyond the limit: a consumer
    // that runs before the first SETPIXELTIMER still meters finite pixels.
    PixelClock clock;
    EXPECT_EQ(clock.PixelPeriod, kMaxPixelPeriod);
    SetSampleRate(clock, 22050.0);
    // 50 s at 22050 Hz would be 1102500 samples, so re-applying the stored time gives the
    // 127-sample limit again.
    EXPECT_EQ(clock.PixelPeriod, kMaxPixelPeriod);
    // The limit is a whole number of samples, so no remainder carries over and both pixels are
    // equally long.
    EXPECT_EQ(PixelLengths(clock, 2), (std::vector<int> { 127, 127 }));
}

} // namespace
} // namespace sondra
