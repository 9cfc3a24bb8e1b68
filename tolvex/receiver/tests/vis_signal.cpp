// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/tests/vis_signal.h"

#include <algorithm>
#include <cmath>

namespace tolvex::testing {

// Builds test signals as runs of tones in seconds and turns them into the frequency estimates a
// receiver reads. EstimatesOf samples a whole list of runs at one fixed pixel time, while TimedDsp
// samples one period per READFREQ at the pixel time then set. Both take the tone at the middle of
// the period and pass it through NoisyEstimates, whose random state carries over between calls, so
// the order of calls decides the values.
std::vector<ToneRun> StandardVisHeader(
    uint8_t code, double firstLeader, double shift, VisTones tones, bool flipParity)
{
    std::vector<ToneRun> runs;
    const auto add = [&](double hz, double s) { runs.push_back({ hz + shift, s }); };
    add(1900, firstLeader);
    add(1200, 0.010);
    add(1900, 0.300);
    add(1200, 0.030);
    int ones = 0;
    for (int k = 0; k < 7; ++k) {
        const bool one = ((code >> k) & 1) != 0;
        ones += one ? 1 : 0;
        add(one ? tones.One : tones.Zero, 0.030);
    }
    // Code 6 has two ones, so even parity would send a zero; the odd rule makes it a one, and
    // flipParity inverts either result.
    const bool odd = (code & 0x7F) == 6;
    const bool parityOne = (((ones & 1) != 0) != odd) != flipParity;
    add(parityOne ? tones.One : tones.Zero, 0.030);
    add(1200, 0.030);
    return runs;
}

double ParityEnd(const std::vector<ToneRun>& runs)
{
    double t = 0.0;
    for (const ToneRun& r : runs) {
        t += r.Seconds;
    }
    return t - 0.030;
}

std::vector<ToneRun> RunsOf(const std::vector<AirSegment>& segments)
{
    std::vector<ToneRun> runs;
    for (const AirSegment& s : segments) {
        for (const uint16_t f : s.Tones) {
            if (!runs.empty() && runs.back().Hz == f) {
                runs.back().Seconds += s.PixelTime;
            } else {
                runs.push_back({ static_cast<double>(f), s.PixelTime });
            }
        }
    }
    return runs;
}

NoisyEstimates::NoisyEstimates(FreqNoise noise, uint32_t seed)
    : noise_(noise)
    , rng_(seed)
{ }

uint16_t NoisyEstimates::Of(double hz, double pixelTime)
{
    if (hz <= 0.0) {
        return 0;
    }
    // Averages whole noise periods, at least one: at the default Period, 1.085 ms gives 2, while
    // 0.186 ms rounds to 0 and is raised to 1.
    const long n = std::max(1L, std::lround(pixelTime / noise_.Period));
    double sum = 0.0;
    for (long i = 0; i < n; ++i) {
        sum += One(hz);
    }
    return static_cast<uint16_t>(
        std::clamp(std::lround(sum / static_cast<double>(n)), 600L, 2500L));
}

double NoisyEstimates::One(double hz)
{
    double f = hz;
    if (noise_.Sigma > 0.0) {
        std::normal_distribution<double> gauss(0.0, noise_.Sigma);
        const double a = noise_.Memory;
        // The root keeps the long-run deviation at Sigma for a below 1: with a = 0.5 the variance
        // shares are 0.25 + 0.75.
        memory_ = a * memory_ + std::sqrt(1.0 - a * a) * gauss(rng_);
        f += memory_;
    }
    if (noise_.Clicks > 0.0
        && std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < noise_.Clicks) {
        f = std::uniform_real_distribution<double>(600.0, 2500.0)(rng_);
    }
    return std::clamp(f, 600.0, 2500.0);
}

std::vector<uint16_t> EstimatesOf(
    const std::vector<ToneRun>& runs, double pixelTime, NoisyEstimates& noise)
{
    std::vector<uint16_t> out;
    double runEnd = 0.0;
    double t = pixelTime / 2;
    for (const ToneRun& r : runs) {
        runEnd += r.Seconds;
        // t carries on across runs, so a run too short to hold a period's middle gives no
        // estimate.
        for (; t < runEnd; t += pixelTime) {
            out.push_back(noise.Of(r.Hz, pixelTime));
        }
    }
    return out;
}

TimedDsp::TimedDsp(std::vector<ToneRun> runs, NoisyEstimates noise)
    : runs_(std::move(runs))
    , noise_(noise)
{
    runEnd_ = runs_.empty() ? 0.0 : runs_[0].Seconds;
}

uint16_t TimedDsp::READFREQ()
{
    if (Ended()) {
        return kNoFreq;
    }
    // A page's end costs one kNoFreq but no signal time: the clock stays, and the next call opens
    // a new page.
    if (inPage_ == PageTicks) {
        inPage_ = 0;
        return kNoFreq;
    }
    ++inPage_;
    const double middle = clock_ + pixelTime_ / 2;
    clock_ += pixelTime_;
    // One period can pass several short runs; stepping beyond the last makes Ended() true.
    while (run_ < runs_.size() && middle >= runEnd_) {
        ++run_;
        if (run_ < runs_.size()) {
            runEnd_ += runs_[run_].Seconds;
        }
    }
    if (Ended()) {
        return kNoFreq;
    }
    return noise_.Of(runs_[run_].Hz, pixelTime_);
}

} // namespace tolvex::testing
