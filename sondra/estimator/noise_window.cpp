// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "estimator/noise_window.h"

#include <algorithm>
#include <cmath>

namespace sondra {

namespace {

constexpr double kMeanTime = 20e-3; // [s] of the running means of the power
constexpr double kMostShare = 1000.0; // 30 dB
// The share a clean picture's envelope reads as (about 15 dB): the noise's
// share is what the measured one holds beyond it.
constexpr double kCleanShare = 15.0;
// The flanks grow from none at this share [dB] to the longest at the next.
// Measured on the reference pictures through white noise (bench_reference):
// clean and at 10 dB SNR the flanks cost detail, at 0 and -5 dB they pay.
constexpr double kFlanksFrom = 14.0;
constexpr double kFlanksFull = 3.0;
constexpr double kFlanksFromNoise = 0.0398107; // the noise's share at kFlanksFrom

// The noise's power over the signal's (the inverse of the share).
double NoiseShare(const NoiseWindow& window)
{
    const double m2 = window.MeanPower;
    if (!(m2 > 0.0))
        return 0.0;
    // The envelope's spread: 0 for a constant envelope, 1 for noise alone.
    const double root = std::sqrt(std::max(0.0, 2.0 - window.MeanPower2 / (m2 * m2)));
    if (root >= 1.0)
        return 0.0;
    const double share = root / (1.0 - root);
    return 1.0 / std::max(share, 1e-6) - 1.0 / kCleanShare;
}

// The flanks of h steps after the pixel's last step and before its first,
// weighted (h + 1 - d) / (h + 1) at a distance of d steps from it.
WindowSum FlankSum(const PixelSteps& pixel, uint32_t h)
{
    const uint32_t mask = pixel.Size - 1;
    const uint32_t first = pixel.Last + 1 - pixel.Count;
    double re = 0.0;
    double im = 0.0;
    for (uint32_t d = 1; d <= h; ++d) {
        const double w = h + 1 - d;
        const ComplexSample& after = pixel.Ring[(pixel.Last + d) & mask];
        const ComplexSample& before = pixel.Ring[(first - d) & mask];
        re += w * (double { after.re } + double { before.re });
        im += w * (double { after.im } + double { before.im });
    }
    const double scale = 1.0 / (h + 1);
    return { re * scale, im * scale };
}

} // namespace

void ClearNoiseWindow(NoiseWindow& window)
{
    window.Flank = 0;
    window.MeanPower = window.MeanPower2 = 0.0;
}

double SignalShare(const NoiseWindow& window)
{
    return -10.0 * std::log10(std::max(NoiseShare(window), 1.0 / kMostShare));
}

WindowSum SumForPixel(NoiseWindow& window, const PixelSteps& pixel, double sampleRate)
{
    WindowSum sum = pixel.Own;
    window.Flank = 0;
    if (pixel.Count == 0)
        return sum;
    const double a = std::min(1.0, pixel.Count / (kMeanTime * sampleRate));
    window.MeanPower += a * (pixel.Power / pixel.Count - window.MeanPower);
    window.MeanPower2 += a * (pixel.Power2 / pixel.Count - window.MeanPower2);
    // A clean signal needs no logarithm.
    if (NoiseShare(window) <= kFlanksFromNoise)
        return sum;
    const double reach
        = std::clamp((kFlanksFrom - SignalShare(window)) / (kFlanksFrom - kFlanksFull), 0.0, 1.0);
    // The flank after the pixel must have come in, the one before it still be
    // held in the ring.
    const uint32_t ahead = pixel.Head - 1 - pixel.Last;
    const uint32_t held = pixel.Size - 1 - ahead;
    const uint32_t room = held > pixel.Count ? held - pixel.Count : 0;
    const uint32_t h = std::min(
        { static_cast<uint32_t>(std::lround(reach * window.LongestFlank)), ahead, room });
    window.Flank = h;
    if (h > 0) {
        const WindowSum flanks = FlankSum(pixel, h);
        sum.re += flanks.re;
        sum.im += flanks.im;
    }
    return sum;
}

} // namespace sondra
