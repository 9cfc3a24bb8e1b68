// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Measuring an estimator: signals of one tone per pixel period, cut on the same
// fixed-point pixel grid READFREQ meters, with white Gaussian noise over the
// whole band from a fixed generator, and the RMS error of the values read back
// against the tones sent. Shared by the estimator tests and the accuracy bench.
#ifndef SONDRA_ESTIMATOR_TESTS_NOISE_MEASURE_H
#define SONDRA_ESTIMATOR_TESTS_NOISE_MEASURE_H

#include "clock/pixel_clock.h"
#include "devices/devices.h"
#include "estimator/noise_estimator.h"
#include "testing/sondra_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace sondra::testing {

/** Gaussian numbers from a fixed linear congruential generator (Box-Muller). */
struct Gaussian {
    uint64_t state = 88172645463325252ull;
    double Uniform()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    }
    double Next()
    {
        return std::sqrt(-2.0 * std::log(Uniform())) * std::cos(2.0 * std::numbers::pi * Uniform());
    }
};

enum class Pattern {
    Constant, // one tone, 1900 Hz
    Runs, // a random level 1500..2300 Hz held for 1 to 10 pixels, as a picture's detail
    Bars, // 1500 and 2300 Hz in turn, kBarPixels each
};

/** Pixels of each bar of Pattern::Bars. */
inline constexpr size_t kBarPixels = 30;

struct Measured {
    std::vector<double> sent; // [Hz] per pixel
    std::vector<int16_t> samples;
};

/**
 * The tones of a pattern over `pixels` pixel periods of `clock` (sine of
 * amplitude `amplitude`, phase continuous), plus noise for an SNR [dB] of
 * signal power over noise power, and a DC level.
 */
inline Measured MakeSignal(const PixelClock& clock, Pattern pattern, size_t pixels, double snr,
    double amplitude = 6000.0, double dc = 0.0)
{
    Measured m;
    Gaussian g;
    double level = 1900.0;
    int left = 0;
    for (size_t p = 0; p < pixels; ++p) {
        if (pattern == Pattern::Runs && left-- <= 0) {
            level = 1500.0 + 800.0 * g.Uniform();
            left = static_cast<int>(g.Uniform() * 10.0);
        } else if (pattern == Pattern::Bars) {
            level = (p / kBarPixels) % 2 == 0 ? 1500.0 : 2300.0;
        }
        m.sent.push_back(level);
    }
    const double sigma = amplitude / std::sqrt(2.0) / std::pow(10.0, snr / 20.0);
    int32_t acc = 0;
    size_t pixel = 0;
    double phase = 0.0;
    while (pixel < pixels) {
        const double v = dc + amplitude * std::sin(2.0 * std::numbers::pi * phase)
            + (snr < 200.0 ? sigma * g.Next() : 0.0);
        m.samples.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))));
        phase += m.sent[pixel] / clock.SampleRate;
        phase -= std::floor(phase);
        acc += kOneSample;
        if (acc >= clock.PixelPeriod) {
            acc -= clock.PixelPeriod;
            ++pixel;
        }
    }
    return m;
}

/** RMS [Hz] of values[i + lag] - sent[i], leaving out the first `skip` pixels and the last ten. */
inline double RmsError(
    const std::vector<uint16_t>& values, const std::vector<double>& sent, size_t skip, int lag = 0)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = skip; i + 10 < sent.size(); ++i) {
        const auto at = static_cast<std::ptrdiff_t>(i) + lag;
        if (at < 0 || static_cast<size_t>(at) >= values.size())
            continue;
        const double e = values[static_cast<size_t>(at)] - sent[i];
        sum += e * e;
        ++n;
    }
    return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 1e9;
}

/**
 * Reads a signal through a fresh station at a base rate, trimmed rate and
 * pixel time [s] with the DSP flags given (and the noise-robust estimator's
 * filters of a design, if one is given); the RMS error [Hz] after 60 pixels, at
 * the best lag within 0..maxLag pixels (the crossing estimator's values come
 * late).
 */
inline double MeasureRms(uint16_t flags, uint16_t base, double rate, double pixelTime,
    Pattern pattern, double snr, size_t pixels, int maxLag = 0, const NoiseDesign* design = nullptr)
{
    FakeStation station;
    station.SetRates(base, rate, pixelTime);
    station->estimator.DspFlags = flags;
    if (OpenRx(*station, 1) != 0)
        return 1e9;
    if (design != nullptr && !PrepareNoiseEstimator(station->noise, rate, *design))
        return 1e9;
    const Measured m = MakeSignal(station->clock, pattern, pixels, snr);
    const std::vector<uint16_t> values = station.CaptureAndRead(m.samples);
    double best = 1e9;
    for (int lag = 0; lag <= maxLag; ++lag)
        best = std::min(best, RmsError(values, m.sent, 60, lag));
    return best;
}

/**
 * The mean value the noise-robust estimator reads [Hz] within steady bars of
 * 1500 and of 2300 Hz (Pattern::Bars, the 5 pixels next to each change left
 * out) and within a steady 1900 Hz tone, at 22050 Hz, a pixel time [s] and an
 * SNR [dB]: what noise pulls the tones towards the middle of the band.
 */
inline std::array<double, 3> SteadyMeans(double pixelTime, double snr)
{
    std::array<double, 3> mean {};
    for (Pattern pattern : { Pattern::Bars, Pattern::Constant }) {
        FakeStation station;
        station.SetRates(22050, 22050.0, pixelTime);
        station->estimator.DspFlags = 1 | kWidthNoise;
        if (OpenRx(*station, 1) != 0)
            return {};
        const Measured m = MakeSignal(station->clock, pattern, 12000, snr);
        const std::vector<uint16_t> v = station.CaptureAndRead(m.samples);
        std::array<double, 3> sum {};
        std::array<size_t, 3> n {};
        for (size_t i = 60; i < std::min(v.size(), m.sent.size()); ++i) {
            const size_t into = i % kBarPixels;
            if (pattern == Pattern::Bars && (into < 5 || into >= kBarPixels - 5))
                continue;
            const size_t k = m.sent[i] < 1700.0 ? 0 : m.sent[i] < 2100.0 ? 1 : 2;
            sum[k] += v[i];
            ++n[k];
        }
        for (size_t k = 0; k < 3; ++k)
            if (n[k] > 0)
                mean[k] = sum[k] / static_cast<double>(n[k]);
    }
    return mean;
}

} // namespace sondra::testing

#endif
