// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The estimators' error per pixel in white noise over the whole band: the RMS
// of the values READFREQ gives against the tones sent, for pixel periods from
// 0.19 to 1 ms at 22050 and 44100 Hz, the crossing estimator (at its best lag
// of 0..3 pixels) beside the noise-robust one (at no lag), and where the
// noise-robust one puts a step from 1500 to 2300 Hz, the candidate designs of
// its filters side by side, the candidates of its wide band, and what its
// flanks take off the error in noise.
// Tables for the eye; the arguments of `make bench` are ignored.
#include "estimator/noise_estimator.h"
#include "estimator/tests/noise_measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <numbers>
#include <vector>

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

// The sync re-phasing in noise: pulses of 1200 Hz (5 ms) ending in a 1500 Hz
// porch (2 ms) before 30 ms of random video, armed from 1 ms into each pulse
// and on every value in the sync band, as the receiver arms it, until a value
// above 1400 Hz ends the pulse; where the pixel clock last restarted against
// the end of the pulse [samples at 22050 Hz], and the pulses ended without a
// restart.
void RephaseTable()
{
    std::printf("\nSync re-phasing at 22050 Hz, 0.458 ms pixels: restart minus the pulse's end\n");
    std::printf("%-10s %-10s %10s %12s %12s %10s\n", "window", "SNR [dB]", "median", "within 5",
        "within 11", "missed");
    for (double window : { 1.1e-3, 2e-3, 3e-3, 4e-3 })
        for (double snr : { 300.0, 10.0, 0.0, -5.0 }) {
            NoiseDesign design;
            design.EdgeLength = window;
            FakeStation station;
            station.SetRates(22050, 22050.0, 0.4578923745e-3);
            station->estimator.DspFlags = 1 | kWidthNoise;
            OpenRx(*station, 1);
            testing::Gaussian g;
            const double amplitude = 6000.0;
            const double sigma = amplitude / std::sqrt(2.0) / std::pow(10.0, snr / 20.0);
            std::vector<int16_t> samples;
            std::vector<size_t> ends;
            std::vector<size_t> arms;
            double phase = 0.0;
            auto tone = [&](double hz, size_t n) {
                for (size_t i = 0; i < n; ++i) {
                    const double v = amplitude * std::sin(2.0 * std::numbers::pi * phase)
                        + (snr < 200.0 ? sigma * g.Next() : 0.0);
                    samples.push_back(
                        static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))));
                    phase += hz / 22050.0;
                    phase -= std::floor(phase);
                }
            };
            for (int pulse = 0; pulse < 200; ++pulse) {
                arms.push_back(samples.size() + 22);
                tone(1200.0, 110);
                ends.push_back(samples.size());
                tone(1500.0, 44);
                for (int px = 0; px < 30; ++px)
                    tone(1500.0 + 800.0 * g.Uniform(), 22);
            }
            // Read it all, arming at each pulse, and note where each restart fell.
            const uint32_t latency = [&] {
                PrepareNoiseEstimator(station->noise, 22050.0, design);
                return station->noise.Latency;
            }();
            std::vector<long> errors;
            size_t next = 0;
            size_t pages = 0; // pages taken before the current one
            const int16_t* page = nullptr;
            size_t pulse = 0;
            int missed = 0;
            long lastFire = -1;
            const uint32_t rest
                = static_cast<uint32_t>((int64_t { station->clock.PixelPeriod } - 1) >> 24);
            for (;;) {
                while (next < samples.size() && !station.fake.queue.empty()) {
                    KvWaveHeader* header = station.fake.queue.front();
                    const size_t n = std::min<size_t>(kPageSamples, samples.size() - next);
                    std::fill(header->data, header->data + kPageSamples, int16_t { 0 });
                    std::copy_n(
                        samples.begin() + static_cast<std::ptrdiff_t>(next), n, header->data);
                    next += n;
                    station.fake.CompleteOldest();
                }
                const bool armed = station->estimator.SyncRestartArmed;
                const uint16_t v = ReadFreq(*station);
                if (station->current.samples != page) {
                    if (page != nullptr)
                        ++pages;
                    page = station->current.samples;
                }
                if (v == kNoFrequency) {
                    if (RingCount(station->ring) == 0 && next >= samples.size())
                        break;
                    continue;
                }
                const size_t at = pages * kPageSamples + station->current.position - latency;
                // As the receiver does: a value in the sync band (1000..1400 Hz)
                // re-arms; the first value above it ends the pulse.
                if (pulse < ends.size() && at >= arms[pulse]) {
                    if (armed && !station->estimator.SyncRestartArmed)
                        lastFire = static_cast<long>(at - 1 - rest);
                    if (v > 1400 && at > arms[pulse] + 11) {
                        SetControlFlags(station->estimator, 0);
                        if (lastFire >= 0)
                            errors.push_back(lastFire - static_cast<long>(ends[pulse]));
                        else
                            ++missed;
                        lastFire = -1;
                        ++pulse;
                    } else if (v >= 1000) {
                        SetControlFlags(station->estimator, 1);
                    }
                }
            }
            std::vector<long> magnitudes;
            for (long e : errors)
                magnitudes.push_back(std::labs(e));
            std::sort(magnitudes.begin(), magnitudes.end());
            auto within = [&](long n) {
                return 100.0
                    * static_cast<double>(std::count_if(
                        magnitudes.begin(), magnitudes.end(), [n](long m) { return m <= n; }))
                    / static_cast<double>(ends.size());
            };
            std::printf("%-10.1f %-10.0f %10ld %11.0f%% %11.0f%% %10d\n", window * 1e3, snr,
                magnitudes.empty() ? -1 : magnitudes[magnitudes.size() / 2], within(5), within(11),
                missed);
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
        design.WideLength = 0.0; // the long band alone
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

// The wide band's candidates, read alone (at every signal) and with the blend
// by the signal's share as designed: detail (runs) clean and at 10 dB, against
// the long band alone. Pixels of M1 and of Robot 36's luminance at 22050 Hz.
void WideTable()
{
    std::printf("\nWide band at 22050 Hz, RMS error of runs [Hz] M1 / R36 pixels\n");
    std::printf("%-24s %15s %15s %15s\n", "half width, length", "clean", "SNR 10 dB", "SNR 5 dB");
    const struct {
        double halfWidth; // [Hz]
        double length; // [s]; 0 = the long band alone
    } designs[] = { { 0, 0 }, { 900, 1.5e-3 }, { 1000, 1.5e-3 }, { 1100, 1.2e-3 }, { 1300, 1.2e-3 },
        { 1300, 1.6e-3 }, { 1500, 1.0e-3 }, { 1600, 1.4e-3 } };
    for (const auto& d : designs) {
        NoiseDesign design;
        design.WideHalfWidth = d.halfWidth;
        design.WideLength = d.length;
        if (d.length > 0.0)
            std::printf("%5.0f Hz, %4.2f ms         ", d.halfWidth, d.length * 1e3);
        else
            std::printf("%-24s ", "long band alone");
        for (double snr : { 300.0, 10.0, 5.0 }) {
            double v[2] {};
            int k = 0;
            for (double ms : { 0.4578923745, 0.275 })
                v[k++] = MeasureRms(1 | kWidthNoise, 22050, 22050.0, ms * 1e-3, Pattern::Runs, snr,
                    6000, 0, &design);
            std::printf(" %7.1f/%-7.1f", v[0], v[1]);
        }
        std::printf("\n");
    }
}

// The flanks in noise: the error per pixel of detail (runs) and of a steady
// tone with the flanks of the design and without, at the pixels of M1,
// Robot 36 (luminance) and PD120.
void FlankTable()
{
    std::printf("\nFlanks at 22050 Hz, RMS error [Hz] runs / constant, without -> with\n");
    std::printf("%-8s %23s %23s %23s %23s %23s\n", "pixel", "clean", "SNR 10 dB", "SNR 5 dB",
        "SNR 0 dB", "SNR -5 dB");
    NoiseDesign none;
    none.FlankLength = 0.0;
    const NoiseDesign flanks;
    for (double ms : { 0.4578923745, 0.275, 0.19 }) {
        std::printf("%-8.3f", ms);
        for (double snr : { 300.0, 10.0, 5.0, 0.0, -5.0 }) {
            double v[4] {};
            int k = 0;
            for (const NoiseDesign* d :
                std::initializer_list<const NoiseDesign*> { &none, &flanks })
                for (Pattern pattern : { Pattern::Runs, Pattern::Constant })
                    v[k++] = MeasureRms(
                        1 | kWidthNoise, 22050, 22050.0, ms * 1e-3, pattern, snr, 8000, 0, d);
            std::printf("  %5.0f/%-4.0f->%5.0f/%-4.0f", v[0], v[1], v[2], v[3]);
        }
        std::printf("\n");
    }
}

// The pull of noise: the mean value read within steady bars of 1500 and of
// 2300 Hz and within a steady 1900 Hz tone, at the pixels of M1 and PD120.
void PullTable()
{
    std::printf("\nMean value of steady tones [Hz] 1500 / 1900 / 2300 at 22050 Hz\n");
    std::printf(
        "%-8s %20s %20s %20s %20s\n", "pixel", "SNR 10 dB", "SNR 5 dB", "SNR 0 dB", "SNR -5 dB");
    for (double ms : { 0.4578923745, 0.19 }) {
        std::printf("%-8.3f", ms);
        for (double snr : { 10.0, 5.0, 0.0, -5.0 }) {
            const std::array<double, 3> mean = testing::SteadyMeans(ms * 1e-3, snr);
            std::printf("   %5.0f/%5.0f/%-5.0f", mean[0], mean[1], mean[2]);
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
    sondra::RephaseTable();
    sondra::DesignTable();
    sondra::WideTable();
    sondra::FlankTable();
    sondra::PullTable();
    return 0;
}
