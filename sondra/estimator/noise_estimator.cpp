// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "estimator/noise_estimator.h"

#include "estimator/estimator.h"
#include "sondra_state.h"

#include <algorithm>
#include <cmath>
#include <liquid/liquid.h>
#include <numbers>

namespace sondra {

namespace {

// The lengths of the design are in seconds, so the filters keep their
// response in hertz at every rate.
constexpr uint32_t kShortestBandPass = 15; // [taps]
constexpr double kSyncEnd = 1350.0; // [Hz] the end of a sync pulse
// An edge is a sync end only when the signal before it lies this far below the
// sync end [Hz]: a steady tone near 1350 Hz (a VIS bit 50 Hz off), which the
// receiver takes for sync and arms on, must not restart the pixel again and
// again, which would stretch the ticks against the air.
constexpr double kEdgeMargin = 25.0;
constexpr double kLowest = 600.0; // [Hz] the clamp of every estimate
constexpr double kHighest = 2500.0; // [Hz]
constexpr uint32_t kStepMask = kStepRing - 1;
// The wide band's part in a value grows from none at this share of the signal
// [dB] to the whole at the next. Clean pictures read 25 to 30 dB, those through
// white noise over the whole band at an SNR of 10, 5 and 0 dB about 19..20,
// 14..15 and 10 dB. Measured on the reference pictures (bench_reference): with
// each value drawn back to the long band's within the noise (ValueFrequency),
// the wide band gains detail over its noise at 10 dB SNR and a little at 5 dB.
constexpr double kWideFrom = 14.0;
constexpr double kWideFull = 18.0;
// The noise's share that a clean picture reads from its own ringing at every
// change of tone (about 24 dB): no noise to draw a value back from.
constexpr double kRingingShare = 0.004;
// How much a step in the long band's values from the pixel before counts as
// detail beside the wide band's difference (the mean of this value's square
// and the last one's): an edge stays sharp where that difference alone would
// sink into the noise (bench_reference).
constexpr double kEdgeDetail = 2.0;
// The wide band's part in the values from which the edge detector sums its
// steps instead of the long band's.
constexpr float kWideEdgeWeight = 0.5f;

uint32_t OddTaps(double samples)
{
    auto taps = static_cast<uint32_t>(std::lround(samples));
    taps |= 1u;
    return std::clamp<uint32_t>(taps, kShortestBandPass, kMaxBandPassTaps - 1);
}

// The frequency [Hz] of a sum of phase steps, clamped; -1 when the sum is zero
// (digital silence), which has no frequency.
double StepFrequency(double re, double im, double rate)
{
    if (re == 0.0 && im == 0.0)
        return -1.0;
    const double hz = std::atan2(im, re) * rate / (2.0 * std::numbers::pi);
    return std::clamp(hz, kLowest, kHighest);
}

void ClearPixelSums(NoiseEstimator& noise)
{
    noise.SumRe = noise.SumIm = noise.WideRe = noise.WideIm = 0.0;
    noise.Power = noise.StepPower = noise.StepPower2 = 0.0;
    noise.Count = 0;
}

// One input sample through the DC blocker and the band-pass, its long and its
// wide band; their phase steps join the rings. Digital silence through filters that hold nothing
// but silence gives silence: the filters are not run for it (a muted input, or a silent capture
// read as fast as it comes, costs next to nothing).
inline ComplexSample StepBetween(const ComplexSample& z, const ComplexSample& p)
{
    return { z.re * p.re + z.im * p.im, z.im * p.re - z.re * p.im };
}

inline void FeedSample(NoiseEstimator& noise, int16_t sample)
{
    ComplexSample z;
    ComplexSample wide;
    if (sample != 0 || noise.Quiet < noise.Band.Span || noise.Dc.LastIn != 0.0f) {
        const float level = RunDcBlocker(noise.Dc, static_cast<float>(sample));
        noise.Quiet = level == 0.0f ? std::min(noise.Quiet + 1, kStepRing) : 0;
        z = FilterSample(noise.Band, level);
        if (noise.Wide.Taps > 0)
            wide = FilterWide(noise.Band, noise.Wide);
    }
    const uint32_t at = noise.StepHead & kStepMask;
    noise.Steps[at] = StepBetween(z, noise.Previous);
    noise.Powers[at] = z.re * z.re + z.im * z.im;
    noise.Samples[at] = z;
    noise.WideSteps[at] = StepBetween(wide, noise.WidePrevious);
    ++noise.StepHead;
    noise.Previous = z;
    noise.WidePrevious = wide;
}

// Adds the phase step of the sample the pixel clock is at (Ahead behind the
// newest) to the pixel in progress.
inline void CountIntoPixel(NoiseEstimator& noise)
{
    const uint32_t at = (noise.StepHead - 1 - noise.Ahead) & kStepMask;
    const ComplexSample& q = noise.Steps[at];
    noise.SumRe += double { q.re };
    noise.SumIm += double { q.im };
    noise.WideRe += double { noise.WideSteps[at].re };
    noise.WideIm += double { noise.WideSteps[at].im };
    const double power = double { noise.Powers[at] };
    noise.StepPower += power;
    noise.StepPower2 += power * power;
    MixIntoTones(noise.Tones, noise.Samples[at]);
    const ComplexSample& z = noise.Previous;
    noise.Power += double { z.re * z.re + z.im * z.im };
    ++noise.Count;
}

// The sums of the phase steps around the sample the pixel clock is at: the
// whole edge window, and its later half (the signal just after that sample).
struct EdgeSums {
    ComplexSample whole;
    ComplexSample after;
};

EdgeSums SumEdgeWindow(const NoiseEstimator& noise)
{
    double re = 0.0;
    double im = 0.0;
    EdgeSums sums;
    // The wide band's steps where its values are read (a strong signal): its
    // response is flat across the sync, the porch and the picture tones, and
    // short, so that neither the weaker sync tone nor the picture after a
    // short porch moves the edge. In noise the long band's hold better.
    const bool wide = noise.Wide.Taps > 0 && noise.WideWeight >= kWideEdgeWeight;
    const ComplexSample* steps = wide ? noise.WideSteps : noise.Steps;
    const uint32_t window = wide ? noise.WideEdgeWindow : noise.EdgeWindow;
    // The newest step of the window, half of it beyond the clock's.
    const uint32_t newest = noise.StepHead - 1 - (noise.Ahead - window / 2);
    for (uint32_t i = 0; i < window; ++i) {
        const ComplexSample& q = steps[(newest - i) & kStepMask];
        re += double { q.re };
        im += double { q.im };
        if (i + 1 == window / 2)
            sums.after = { static_cast<float>(re), static_cast<float>(im) };
    }
    sums.whole = { static_cast<float>(re), static_cast<float>(im) };
    return sums;
}

// True when the frequency of a sum of phase steps lies above that of the step
// (the angle of the sum beyond the step's, by less than half a turn).
inline bool Above(const ComplexSample& s, const ComplexSample& step)
{
    return s.im * step.re - s.re * step.im > 0.0f;
}

// The wide band's part in a value at the signal's share of the band's power.
float WideWeight(const NoiseEstimator& noise)
{
    if (noise.Wide.Taps == 0)
        return 0.0f;
    const double share = SignalShare(noise.Window);
    return static_cast<float>(std::clamp((share - kWideFrom) / (kWideFull - kWideFrom), 0.0, 1.0));
}

// The variance [Hz^2] that the noise alone gives the wide band's value less
// the long band's over the pixel in progress: the phase noise of the wide
// band grows with the noise's share, and a pixel of n steps turns it into a
// frequency through rate / (2 pi n).
double NoiseDifference(const NoiseEstimator& noise, double rate)
{
    const double excess = std::max(0.0, NoiseShare(noise.Window) - kRingingShare);
    if (excess == 0.0 || noise.WideSpread <= 0.0)
        return 0.0;
    const double perPixel = rate / (2.0 * std::numbers::pi * std::max<uint32_t>(noise.Count, 1));
    return noise.WideSpread * excess * perPixel * perPixel;
}

// The frequency [Hz] of a value: the long band's sum (widened by flanks), or
// the wide band's, or between them by the wide band's part, drawn back to the
// long band's as far as their difference lies within the noise's (a Wiener
// weight of the detail against the noise). Keeps the long band's frequency
// and the difference for the next value.
double ValueFrequency(NoiseEstimator& noise, const WindowSum& narrow, double rate)
{
    const double hz = StepFrequency(narrow.re, narrow.im, rate);
    if (hz < 0.0)
        return hz;
    const double wide
        = noise.Wide.Taps > 0 ? StepFrequency(noise.WideRe, noise.WideIm, rate) : -1.0;
    const double difference = wide < 0.0 ? 0.0 : (wide - hz) * (wide - hz);
    const double edge = hz - noise.LastLong;
    const double detail = 0.5 * (difference + noise.LastDifference) + kEdgeDetail * edge * edge;
    noise.LastLong = hz;
    noise.LastDifference = difference;
    if (noise.WideWeight <= 0.0f || wide < 0.0)
        return hz;
    const double spread = NoiseDifference(noise, rate);
    const double kept = spread > 0.0 ? detail / (detail + spread) : 1.0;
    return hz + double { noise.WideWeight } * kept * (wide - hz);
}

ComplexSample StepOf(double hz, double sampleRate)
{
    const double w = 2.0 * std::numbers::pi * hz / sampleRate;
    return { static_cast<float>(std::cos(w)), static_cast<float>(std::sin(w)) };
}

} // namespace

// The DC blocker of liquid-dsp's design, read from its impulse response
// (g, g (p - 1), g p (p - 1), ...).
bool DesignDcBlocker(DcBlocker& dc, double corner, double sampleRate)
{
    iirfilt_rrrf filter = iirfilt_rrrf_create_dc_blocker(
        static_cast<float>(2.0 * std::numbers::pi * corner / sampleRate));
    if (filter == nullptr)
        return false;
    float h[3] {};
    for (float& v : h)
        iirfilt_rrrf_execute(filter, &v == h ? 1.0f : 0.0f, &v);
    iirfilt_rrrf_destroy(filter);
    if (!(h[0] > 0.0f) || !(h[1] < 0.0f))
        return false;
    const float pole = 1.0f + h[1] / h[0];
    if (!(pole > 0.0f && pole < 1.0f) || std::fabs(h[2] - pole * h[1]) > 1e-4f * std::fabs(h[1]))
        return false;
    dc = DcBlocker {};
    dc.Gain = h[0];
    dc.Pole = pole;
    return true;
}

bool PrepareNoiseEstimator(NoiseEstimator& noise, double sampleRate, const NoiseDesign& design)
{
    noise.Rate = 0.0;
    noise.Running = false;
    if (!std::isfinite(sampleRate) || !(sampleRate > 0.0))
        return false;
    if (!DesignBandPass(noise.Band, sampleRate, design.Centre, design.HalfWidth, design.Attenuation,
            OddTaps(design.Length * sampleRate)))
        return false;
    noise.Wide = WideBand {};
    noise.WideSpread = std::max(0.0, design.WideSpread);
    if (design.WideLength > 0.0
        && !DesignWideBand(noise.Wide, noise.Band, sampleRate, design.WideCentre,
            design.WideHalfWidth, design.Attenuation,
            std::min(OddTaps(design.WideLength * sampleRate), noise.Band.Taps)))
        return false;
    if (!DesignDcBlocker(noise.Dc, design.DcCorner, sampleRate))
        return false;
    const auto window
        = static_cast<uint32_t>(std::lround(design.EdgeLength * sampleRate / 2.0)) * 2;
    noise.EdgeWindow = std::clamp<uint32_t>(window, 2, kStepRing / 2);
    const auto wideWindow
        = static_cast<uint32_t>(std::lround(design.WideEdgeLength * sampleRate / 2.0)) * 2;
    noise.WideEdgeWindow = std::clamp<uint32_t>(wideWindow, 2, noise.EdgeWindow);
    const uint32_t flank = std::min(
        static_cast<uint32_t>(std::lround(std::max(0.0, design.FlankLength) * sampleRate)),
        kStepRing - noise.EdgeWindow);
    noise.Ahead = std::max(noise.EdgeWindow / 2, flank);
    noise.Latency = BandPassDelay(noise.Band) + noise.Ahead;
    DesignNoiseWindow(noise.Window, noise.Band, sampleRate, flank);
    DesignToneBank(noise.Tones, sampleRate);
    noise.EdgeStep = StepOf(kSyncEnd, sampleRate);
    noise.BelowStep = StepOf(kSyncEnd - kEdgeMargin, sampleRate);
    noise.Rate = sampleRate;
    RestartNoiseEstimator(noise);
    return true;
}

void FollowSampleRate(SondraState& state)
{
    if ((state.estimator.DspFlags & kWidthNoise) != 0
        && !NoiseEstimatorReady(state.noise, state.clock.SampleRate))
        PrepareNoiseEstimator(state.noise, state.clock.SampleRate);
}

void RestartNoiseEstimator(NoiseEstimator& noise)
{
    noise.Dc.LastIn = noise.Dc.LastOut = 0.0f;
    ClearBandPass(noise.Band);
    noise.Previous = noise.WidePrevious = {};
    noise.Quiet = 0;
    std::fill(std::begin(noise.Steps), std::end(noise.Steps), ComplexSample {});
    std::fill(std::begin(noise.WideSteps), std::end(noise.WideSteps), ComplexSample {});
    std::fill(std::begin(noise.Powers), std::end(noise.Powers), 0.0f);
    std::fill(std::begin(noise.Samples), std::end(noise.Samples), ComplexSample {});
    ClearToneBank(noise.Tones);
    noise.StepHead = 0;
    ClearNoiseWindow(noise.Window);
    ClearPixelSums(noise);
    noise.WideWeight = 0.0f;
    noise.LastLong = noise.LastDifference = 0.0;
    noise.Priming = noise.Latency;
    noise.Running = true;
}

uint8_t ReadTones(const SondraState& state, float* values, uint8_t count)
{
    const NoiseEstimator& noise = state.noise;
    if ((state.estimator.DspFlags & kWidthNoise) == 0 || !noise.Running || values == nullptr)
        return 0;
    const uint32_t tones = std::min<uint32_t>(kHeaderTones, count / 2u);
    for (uint32_t k = 0; k < tones; ++k) {
        values[2 * k] = noise.Tones.Last[k].re;
        values[2 * k + 1] = noise.Tones.Last[k].im;
    }
    return static_cast<uint8_t>(tones);
}

uint16_t ReadFreqNoise(SondraState& state)
{
    CurrentPage& current = state.current;
    if (PageUsedUp(current) && !TakeFilledPage(state))
        return kNoFrequency;

    PixelClock& clock = state.clock;
    Estimator& est = state.estimator;
    NoiseEstimator& noise = state.noise;
    if (!noise.Running)
        RestartNoiseEstimator(noise);
    while (!PageUsedUp(current) && !PixelComplete(clock)) {
        FeedSample(noise, current.samples[current.position]);
        ++current.position;
        if (PageUsedUp(current))
            RequeueCapturePage(state, static_cast<uint8_t>(current.page - 1));
        if (noise.Priming > 0) {
            --noise.Priming;
            continue;
        }
        CountSample(clock);
        CountIntoPixel(noise);
        if (est.SyncRestartArmed) {
            // The rising edge itself: above the sync end around the sample,
            // clearly below it just before (not the fall into the pulse,
            // whose window still holds the picture before it). The later
            // half then lies as far above.
            const EdgeSums sums = SumEdgeWindow(noise);
            const ComplexSample before
                = { sums.whole.re - sums.after.re, sums.whole.im - sums.after.im };
            if (Above(sums.whole, noise.EdgeStep) && !Above(before, noise.BelowStep)) {
                // The pixel in progress restarts at the edge: the sample the
                // clock is at begins it, or the receiver's delay after it.
                // (The crossing estimator restarts it three quarters of a
                // pixel before its end, which makes up for its own lag behind
                // the edge; this one has none.) It gives the tone that follows
                // the edge: the receiver takes it as the first tick after the
                // pulse.
                const double after = StepFrequency(sums.after.re, sums.after.im, clock.SampleRate);
                est.ForcedOutput = static_cast<uint16_t>(std::lround(std::max(after, kSyncEnd)));
                clock.PixelAccumulator = kOneSample;
                ShiftPixelPhase(clock, est.RephaseDelay);
                est.SyncRestartArmed = false;
            }
        }
    }
    if (!PixelComplete(clock))
        return kNoFrequency;

    // At the trimmed rate in force: a trim changes the hertz of a phase step.
    const PixelSteps pixel { noise.Steps, kStepRing, noise.StepHead,
        noise.StepHead - 1 - noise.Ahead, noise.Count, WindowSum { noise.SumRe, noise.SumIm },
        noise.StepPower, noise.StepPower2 };
    const WindowSum sum = SumForPixel(noise.Window, pixel, clock.SampleRate);
    noise.WideWeight = WideWeight(noise);
    const double hz = ValueFrequency(noise, sum, clock.SampleRate);
    if (hz > 0.0)
        est.Output = static_cast<uint16_t>(std::lround(hz));
    else if (noise.Count > 0 && noise.Power == 0.0 && est.Output != 0)
        // Digital silence after a signal has no tone: it reads as the lowest
        // frequency, not as the last the filters rang out with (which may lie
        // on a VIS bit tone and, held, read as a header of code 0). Before
        // any signal it stays 0.
        est.Output = static_cast<uint16_t>(kLowest);
    if (noise.Count > 0) {
        // Twice the analytic amplitude is the tone's peak amplitude.
        const double amplitude = std::min(2.0 * std::sqrt(noise.Power / noise.Count), 65535.0);
        est.DriveLevel
            = static_cast<uint16_t>((est.DriveLevel + static_cast<uint32_t>(amplitude)) / 2);
    }
    ClearPixelSums(noise);
    EndTonePixel(noise.Tones);
    est.CrossingsThisPixel = 0;
    const uint16_t result = est.ForcedOutput != kNoForcedOutput ? est.ForcedOutput : est.Output;
    est.ForcedOutput = kNoForcedOutput;
    EndPixel(clock);
    return result;
}

} // namespace sondra
