// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The estimators' error per pixel in white noise over the whole band: the RMS
// of the values READFREQ gives against the tones sent, for pixel periods from
// 0.19 to 1 ms at 22050 and 44100 Hz, the crossing estimator (at its best lag
// of 0..3 pixels) beside the noise-robust one (at no lag), and where the
// noise-robust one puts a step from 1500 to 2300 Hz, and the candidate
// designs of its filters side by side. Tables for the eye; the arguments of
// `make bench` are ignored.
#include "estimator/noise_estimator.h"
#include "estimator/tests/noise_measure.h"

#include <cstdio>

namespace sondra {
namespace {

using testing::FakeStation;
using testing::MeasureRms;
using testing::Pattern;

void ErrorTable()
{
    std::printf("RMS error per pixel [Hz]; crossing estimator / noise-robust\n");
    std::printf("%-6s %-8s %-9s %-7s %15s %15s %15s %15s\n", "rate", "pixel", "pattern", "",
        "clean", "SNR 10 dB", "SNR 0 dB", "SNR -5 dB");
    for (uint16_t rate : { uint16_t { 22050 }, uint16_t { 44100 } }) {
        for (double ms : { 0.19, 0.4578923745, 1.0 }) {
            for (Pattern pattern : { Pattern::Constant, Pattern::Runs }) {
                std::printf("%-6u %-8.3f %-9s %-7s", rate, ms,
                    pattern == Pattern::Constant ? "constant" : "runs", "");
                for (double snr : { 300.0, 10.0, 0.0, -5.0 }) {
                    const size_t pixels = static_cast<size_t>(3.0 / (ms * 1e-3));
                    const double classic
                        = MeasureRms(1, rate, rate, ms * 1e-3, pattern, snr, pixels, 3);
                    const double robust = MeasureRms(
                        1 | kWidthNoise, rate, rate, ms * 1e-3, pattern, snr, pixels, 0);
                    std::printf(" %7.1f/%-7.1f", classic, robust);
                }
                std::printf("\n");
            }
        }
    }
}

// The step's position: where the values pass 1900 Hz (interpolated between the
// pixel centres) against the sample the tone changes at, in pixels.
void EdgeTable()
{
    std::printf("\nStep 1500 -> 2300 Hz: half-way point minus the step [pixels]\n");
    for (uint16_t rate : { uint16_t { 22050 }, uint16_t { 44100 } }) {
        for (double ms : { 0.19, 0.4578923745, 1.0 }) {
            FakeStation station;
            station.SetRates(rate, rate, ms * 1e-3);
            station->estimator.DspFlags = 1 | kWidthNoise;
            OpenRx(*station, 1);
            const double spp = station->clock.PixelPeriod / 16777216.0;
            testing::SineSource sine { static_cast<double>(rate), 6000.0 };
            std::vector<int16_t> samples;
            sine.Append(samples, 1500.0, 0.05);
            const double step = static_cast<double>(samples.size());
            sine.Append(samples, 2300.0, 0.05);
            const std::vector<uint16_t> v = station.CaptureAndRead(samples);
            size_t i = 1;
            while (i < v.size() && v[i] < 1900)
                ++i;
            const double at = (static_cast<double>(i) - 0.5)
                + (1900.0 - v[i - 1]) / static_cast<double>(v[i] - v[i - 1]);
            std::printf("%-6u %.3f ms: %+.3f\n", rate, ms, at - step / spp);
        }
    }
}

// The candidates: a narrower band holds better in noise, a wider one keeps
// more detail ("runs" at high SNR); a longer filter has steeper edges of its
// band at a higher cost per sample. Pixels of 0.458 ms (M1) at 22050 Hz.
void DesignTable()
{
    std::printf("\nDesigns at 22050 Hz, 0.458 ms pixels, RMS error [Hz] constant / runs\n");
    std::printf("%-22s %15s %15s %15s %15s\n", "half width, length", "clean", "SNR 10 dB",
        "SNR 0 dB", "SNR -5 dB");
    const struct {
        double halfWidth; // [Hz]
        double length; // [s]
    } designs[] = { { 500, 2.85e-3 }, { 600, 2.85e-3 }, { 700, 2.85e-3 }, { 800, 2.85e-3 },
        { 1000, 2.85e-3 }, { 700, 1.9e-3 }, { 700, 4.3e-3 }, { 900, 1.4e-3 } };
    for (const auto& d : designs) {
        NoiseDesign design;
        design.HalfWidth = d.halfWidth;
        design.Length = d.length;
        std::printf("%5.0f Hz, %4.2f ms       ", d.halfWidth, d.length * 1e3);
        for (double snr : { 300.0, 10.0, 0.0, -5.0 }) {
            const double constant = MeasureRms(1 | kWidthNoise, 22050, 22050.0, 0.4578923745e-3,
                Pattern::Constant, snr, 6000, 0, &design);
            const double runs = MeasureRms(1 | kWidthNoise, 22050, 22050.0, 0.4578923745e-3,
                Pattern::Runs, snr, 6000, 0, &design);
            std::printf(" %7.1f/%-7.1f", constant, runs);
        }
        std::printf("\n");
    }
}

} // namespace
} // namespace sondra

int main()
{
    sondra::ErrorTable();
    sondra::EdgeTable();
    sondra::DesignTable();
    return 0;
}
