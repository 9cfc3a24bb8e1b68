// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "estimator/noise_window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sondra {

namespace {

constexpr double kMeanTime = 20e-3; // [s] of the running means of the power
constexpr double kMostShare = 1000.0; // 30 dB

// The flanks grow from none at this share [dB] to the longest at the next.
// Clean pictures read above 20 dB, those through white noise over the whole
// band at an SNR of 10, 5, 0 and -5 dB about 19, 14, 10 and 5 dB. Measured on
// the reference pictures (bench_reference): at 10 dB SNR the flanks cost
// detail, from 5 dB down they pay.
constexpr double kFlanksFrom = 14.0;
constexpr double kFlanksFull = 3.0;
constexpr double kFlanksFromNoise = 0.0398107; // the noise's share at kFlanksFrom
// The share of the noise's step that is taken off a sum of phase steps
// (WithoutNoiseStep). The noise's power read from the envelope runs high as the
// signal sinks into it; half of it reads steady tones truest from 10 dB SNR
// down to 0 dB (bench_estimator_accuracy) and the reference pictures best.
constexpr double kNoiseStepShare = 0.5;
// Up to this noise's share (20 dB of signal, above what 10 dB SNR reads) no
// noise's step is taken off: a clean signal's share is its filters' ringing,
// and a tone outside the band would have its own weak sum turned round.
constexpr double kNoiseStepFromNoise = 0.01;
// The least gain a part of a value is taken back by: far off the band a
// part's tone is noise's, and it is not raised much above the rest.
constexpr float kLeastGain = 0.3f;

// The band-pass's power gain at the tone of a sum of phase steps.
double GainOf(const NoiseWindow& w, double re, double im, double sampleRate)
{
    const double hz = std::atan2(im, re) * sampleRate / (2.0 * std::numbers::pi);
    const double at = std::clamp((hz - kGainLowest) / kGainStep, 0.0, kGainPoints - 1.0);
    return std::max(w.Gain[static_cast<uint32_t>(std::lround(at))], kLeastGain);
}

// The flanks of h steps before the pixel's first step and after its last,
// weighted (h + 1 - d) / (h + 1) at a distance of d steps from it.
struct Flanks {
    WindowSum before;
    WindowSum after;
};

Flanks FlankSums(const PixelSteps& pixel, uint32_t h)
{
    const uint32_t mask = pixel.Size - 1;
    const uint32_t first = pixel.Last + 1 - pixel.Count;
    Flanks f;
    for (uint32_t d = 1; d <= h; ++d) {
        const double w = h + 1 - d;
        const ComplexSample& after = pixel.Ring[(pixel.Last + d) & mask];
        const ComplexSample& before = pixel.Ring[(first - d) & mask];
        f.after.re += w * double { after.re };
        f.after.im += w * double { after.im };
        f.before.re += w * double { before.re };
        f.before.im += w * double { before.im };
    }
    return f;
}

// A sum of phase steps less what the noise alone adds to it on average: the
// noise's power summed over the steps (`noise`) times the band's own step, of
// which kNoiseStepShare is taken. Noise through the band turns about the
// band's centre, so that without this every value leans towards the centre by
// the noise's part in the power; most of all the tones at the band's edges,
// which the band passes weaker. The sum only ever moves away from the centre:
// where taking the step off would turn it past the centre or across it (a sum
// that is mostly noise, or a tone outside the band beating with its image), it
// stays as it is.
WindowSum WithoutNoiseStep(const NoiseWindow& w, const WindowSum& sum, double noise)
{
    if (noise <= 0.0)
        return sum;
    const double taken = noise * kNoiseStepShare;
    const WindowSum less { sum.re - taken * w.NoiseStepRe, sum.im - taken * w.NoiseStepIm };
    // Against the centre: sum times conj(centre's step).
    const double along = sum.re * w.NoiseStepRe + sum.im * w.NoiseStepIm;
    const double across = sum.im * w.NoiseStepRe - sum.re * w.NoiseStepIm;
    const double lessAlong = less.re * w.NoiseStepRe + less.im * w.NoiseStepIm;
    const double lessAcross = less.im * w.NoiseStepRe - less.re * w.NoiseStepIm;
    if (along <= 0.0 || lessAlong <= 0.0 || (across > 0.0) != (lessAcross > 0.0))
        return sum;
    return less;
}

} // namespace

void DesignNoiseWindow(
    NoiseWindow& window, const BandPass& band, double sampleRate, uint32_t longestFlank)
{
    // H(f) = sum over k of h[k] e^(-j w k); tap k lies at window slot Span - 1 - k.
    for (uint32_t i = 0; i < kGainPoints; ++i) {
        const double w = 2.0 * std::numbers::pi * (kGainLowest + i * kGainStep) / sampleRate;
        double re = 0.0;
        double im = 0.0;
        for (uint32_t k = 0; k < band.Taps; ++k) {
            const double hr = band.TapRe[band.Span - 1 - k];
            const double hi = band.TapIm[band.Span - 1 - k];
            const double c = std::cos(w * k);
            const double s = -std::sin(w * k);
            re += hr * c - hi * s;
            im += hr * s + hi * c;
        }
        window.Gain[i] = static_cast<float>(re * re + im * im);
    }
    // R(1) = sum over k of h[k] conj(h[k-1]), R(0) = sum of |h[k]|^2.
    double r0 = 0.0;
    double r1re = 0.0;
    double r1im = 0.0;
    for (uint32_t k = 0; k < band.Taps; ++k) {
        const double hr = band.TapRe[band.Span - 1 - k];
        const double hi = band.TapIm[band.Span - 1 - k];
        r0 += hr * hr + hi * hi;
        if (k == 0)
            continue;
        const double pr = band.TapRe[band.Span - k];
        const double pi = band.TapIm[band.Span - k];
        r1re += hr * pr + hi * pi;
        r1im += hi * pr - hr * pi;
    }
    window.NoiseStepRe = r0 > 0.0 ? r1re / r0 : 0.0;
    window.NoiseStepIm = r0 > 0.0 ? r1im / r0 : 0.0;
    window.LongestFlank = longestFlank;
    ClearNoiseWindow(window);
}

void ClearNoiseWindow(NoiseWindow& window)
{
    window.Flank = 0;
    window.MeanPower = window.MeanPower2 = window.MeanSamples = window.MeanInverseGain = 0.0;
}

double NoiseShare(const NoiseWindow& window)
{
    const double m2 = window.MeanPower;
    if (!(m2 > 0.0))
        return 0.0;
    // The envelope's spread: 0 for a constant envelope, 1 for noise alone.
    const double root = std::sqrt(std::max(0.0, 2.0 - window.MeanPower2 / (m2 * m2)));
    if (root >= 1.0)
        return 0.0;
    return (1.0 - root) / std::max(root, 1e-6);
}

double SignalShare(const NoiseWindow& window)
{
    return -10.0 * std::log10(std::max(NoiseShare(window), 1.0 / kMostShare));
}

WindowSum SumForPixel(NoiseWindow& window, const PixelSteps& pixel, double sampleRate)
{
    WindowSum sum = pixel.Own;
    window.Flank = 0;
    if (pixel.Count == 0 || (sum.re == 0.0 && sum.im == 0.0))
        return sum;
    const double gain = GainOf(window, sum.re, sum.im, sampleRate);
    // A plain mean until the means span their time, a running one from then on.
    window.MeanSamples = std::min(window.MeanSamples + pixel.Count, kMeanTime * sampleRate);
    const double a = std::min(1.0, pixel.Count / window.MeanSamples);
    window.MeanPower += a * (pixel.Power / (pixel.Count * gain) - window.MeanPower);
    window.MeanPower2 += a * (pixel.Power2 / (pixel.Count * gain * gain) - window.MeanPower2);
    window.MeanInverseGain += a * (1.0 / gain - window.MeanInverseGain);
    const double share = NoiseShare(window);
    // The noise's power per sample through the band-pass, as it came (the
    // means hold it taken back by the gains).
    const double noise = share <= kNoiseStepFromNoise
        ? 0.0
        : window.MeanPower * share / (1.0 + share) / window.MeanInverseGain;
    // A clean signal needs no logarithm.
    if (share <= kFlanksFromNoise)
        return WithoutNoiseStep(window, sum, pixel.Count * noise);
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
    if (h == 0)
        return WithoutNoiseStep(window, sum, pixel.Count * noise);
    const Flanks f = FlankSums(pixel, h);
    const double own = 1.0 / gain;
    const double before = 1.0 / ((h + 1) * GainOf(window, f.before.re, f.before.im, sampleRate));
    const double after = 1.0 / ((h + 1) * GainOf(window, f.after.re, f.after.im, sampleRate));
    // The flanks' weights add up to h (h + 1) / 2 steps each.
    const double steps = pixel.Count * own + 0.5 * h * (h + 1) * (before + after);
    return WithoutNoiseStep(window,
        { sum.re * own + f.before.re * before + f.after.re * after,
            sum.im * own + f.before.im * before + f.after.im * after },
        steps * noise);
}

} // namespace sondra
