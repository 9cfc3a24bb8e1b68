// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock/pixel_clock.h"

#include <algorithm>
#include <cmath>

namespace sondra {

namespace {

// Steps 2 to 5 of setting the pixel timer, with the stored PixelTime.
void ApplyPixelTime(PixelClock& clock)
{
    // Extended precision, as the timing of the air depends on these digits.
    long double samples
        = static_cast<long double>(clock.PixelTime) / static_cast<long double>(clock.SamplePeriod);
    // A pixel shorter than one sample would let a consumer take pixels without
    // samples forever; a longer one than 127 overflows the accumulator.
    if (!(samples >= 1.0L))
        samples = 1.0L;
    if (samples > kMaxSamplesPerPixel)
        samples = kMaxSamplesPerPixel;
    clock.PixelPeriod = static_cast<int32_t>(samples * static_cast<long double>(kOneSample));
    clock.PixelAccumulator = 0;
    clock.WholeSamplesPerPixel = static_cast<uint16_t>(samples);
}

} // namespace

uint32_t SetPixelTimer(PixelClock& clock, double pixelTime)
{
    clock.PixelTime = pixelTime;
    ApplyPixelTime(clock);
    return uint32_t { clock.WholeSamplesPerPixel } << 16;
}

void SetSampleRate(PixelClock& clock, double rate)
{
    if (!std::isfinite(rate) || !(rate > 0.0))
        return;
    clock.SamplePeriod = static_cast<double>(1.0L / static_cast<long double>(rate));
    clock.SampleRate = rate;
    ApplyPixelTime(clock);
}

void ShiftPixelPhase(PixelClock& clock, double periods)
{
    if (!std::isfinite(periods))
        return;
    const double held = std::clamp(periods, -1.0, 1.0);
    const auto delta = static_cast<int64_t>(std::llround(held * clock.PixelPeriod));
    // At least one sample of the pixel is still to come, so that it has a
    // value; at most the pixel's elapsed part and one period more.
    const int64_t highest = int64_t { clock.PixelPeriod } - kOneSample;
    const int64_t shifted = std::min(int64_t { clock.PixelAccumulator } - delta, highest);
    clock.PixelAccumulator
        = static_cast<int32_t>(std::max(shifted, -int64_t { clock.PixelPeriod }));
}

void PrepareClockForOpen(PixelClock& clock)
{
    clock.SamplePeriod = static_cast<double>(1.0L / static_cast<long double>(clock.SampleRate));
    clock.AnalysisRate
        = clock.BaseSampleRate > kHalfRateAnalysisAbove ? clock.SampleRate / 2.0 : clock.SampleRate;
}

} // namespace sondra
