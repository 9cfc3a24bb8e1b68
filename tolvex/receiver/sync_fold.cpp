// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/sync_fold.h"

#include "receiver/soft_sync_finder.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

/// What a bin keeps of its sum each time it comes round.
constexpr float kKeep = 0.9f;
/// Lines folded before the fold is asked.
constexpr int kFirstLines = 2;
/// How far the pulse's window must hold more sync than the stretch after it
/// (in shares of a tick's score), and by how many times the step anywhere
/// else in the line.
constexpr double kMinStep = 0.3;
constexpr double kStandOut = 1.5;
/// How far the lowest window of folded estimates must lie below any other
/// [Hz], and in standard errors of a window's mean.
constexpr double kMinToneGap = 40.0;
constexpr double kToneGapErrors = 4.0;
/// The sync tone's power over a pulse's length at the pulses stands this many
/// times above that anywhere else in the line away from them, and above its
/// mean round the line.
constexpr double kPowerStandOut = 1.5;
constexpr double kPowerOverMean = 2.0;
/// The share of the window's power that its correlations, all in phase,
/// would give, at the least: a pulse of PD120 at -10 dB SNR over the whole
/// band gives about 0.25, clean about 1; black read at the sync tone about
/// 0.05, noise alone about one over the ticks in the window.
constexpr double kLeastInPhase = 0.12;
/// What the drift of the sync tone's power keeps from line to line, and the
/// lines it is measured over before it counts.
constexpr double kDriftKeep = 0.9;
constexpr int kDriftEdges = 8;
/// The pulses' window must lie below black (1500 Hz), which noise pulls up
/// as it pulls the sync tone: a black stretch of picture is no pulse [Hz].
constexpr double kBelowBlack = 1490.0;

float ScoreOf(uint16_t f)
{
    if (f == 0) {
        return 0.0f;
    }
    // As the soft finder scores a tick, from 1 to nothing.
    return static_cast<float>(std::clamp(
        (kSyncScoreNone - f) / static_cast<double>(kSyncScoreNone - kSyncScoreSure), 0.0, 1.0));
}

} // namespace

void SyncFold::Reset(uint32_t lineTicks, uint16_t syncTicks, uint16_t afterTicks, int windowTicks)
{
    bins_.fill(0.0f);
    power_.fill(0.0f);
    whole_.fill(0.0f);
    recent_.fill(0.0f);
    windowMagnitude_ = 0.0;
    recentAt_ = 0;
    windowRe_ = windowIm_ = 0.0;
    heardTone_ = false;
    tones_.fill(0.0f);
    toneSum_ = toneSquares_ = 0.0;
    toneCount_ = 0;
    line_ = lineTicks <= kMaxLine && syncTicks >= 4 ? static_cast<int>(lineTicks) : 0;
    pulse_ = std::min<int>(syncTicks, line_ / 4);
    after_ = std::clamp<int>(afterTicks, 2, std::max(2, pulse_));
    lastLine_ = -1;
    lines_ = 0;
    ready_ = false;
    powerReady_ = false;
    powerEdge_ = 0.0;
    powerEdges_ = 0;
    lastPowerEdge_ = 0.0;
    drift_ = 0.0;
    edge_ = 0.0;
    window_ = line_ > 0 ? std::clamp(windowTicks, 0, std::min<int>(kMaxWindow, pulse_)) : 0;
}

void SyncFold::Tick(uint16_t f, double t, const float* syncTone)
{
    if (line_ == 0 || t < 0.0) {
        return;
    }
    float power = 0.0f;
    float whole = 0.0f; // the power were the window's correlations all in phase
    if (window_ > 0) {
        // The correlations of the last window's ticks, summed in phase.
        const auto oldest = static_cast<std::size_t>(2 * recentAt_);
        windowRe_ -= double { recent_[oldest] };
        windowIm_ -= double { recent_[oldest + 1] };
        windowMagnitude_ -= std::hypot(double { recent_[oldest] }, double { recent_[oldest + 1] });
        recent_[oldest] = syncTone != nullptr ? syncTone[0] : 0.0f;
        recent_[oldest + 1] = syncTone != nullptr ? syncTone[1] : 0.0f;
        windowRe_ += double { recent_[oldest] };
        windowIm_ += double { recent_[oldest + 1] };
        windowMagnitude_ += std::hypot(double { recent_[oldest] }, double { recent_[oldest + 1] });
        recentAt_ = (recentAt_ + 1) % window_;
        heardTone_ = heardTone_ || syncTone != nullptr;
        power = static_cast<float>(windowRe_ * windowRe_ + windowIm_ * windowIm_);
        whole = static_cast<float>(windowMagnitude_ * windowMagnitude_);
    }
    const auto tick = static_cast<int64_t>(std::floor(t));
    const int64_t line = tick / line_;
    if (line != lastLine_) {
        if (lastLine_ >= 0) {
            ++lines_;
            if (lines_ >= kFirstLines) {
                Evaluate();
            }
        }
        lastLine_ = line;
    }
    const auto at = static_cast<std::size_t>(tick % line_);
    bins_[at] = bins_[at] * kKeep + ScoreOf(f);
    power_[at] = power_[at] * kKeep + power;
    whole_[at] = whole_[at] * kKeep + whole;
    if (f != 0) {
        tones_[at] = tones_[at] * kKeep + static_cast<float>(f);
        toneSum_ += f;
        toneSquares_ += static_cast<double>(f) * f;
        ++toneCount_;
    }
}

void SyncFold::Evaluate()
{
    powerReady_ = heardTone_ && EvaluatePower();
    // The step at every boundary b: the mean of the pulse's window before it
    // less the mean of the stretch after it, by sliding sums round the line.
    const auto at = [this](int i) {
        return double { bins_[static_cast<std::size_t>((i % line_ + line_) % line_)] };
    };
    double before = 0.0;
    double later = 0.0;
    for (int i = -pulse_; i < 0; ++i) {
        before += at(i);
    }
    for (int i = 0; i < after_; ++i) {
        later += at(i);
    }
    // The sums are in units of one line's score times the fold's weight.
    double weight = 0.0;
    for (int k = 0; k < lines_; ++k) {
        weight = weight * double { kKeep } + 1.0;
    }
    // The steps round the line, kept to find the best and the runner-up away
    // from it.
    double best = -1e300;
    int bestAt = 0;
    for (int b = 0; b < line_; ++b) {
        const double step = (before / pulse_ - later / after_) / weight;
        steps_[static_cast<std::size_t>(b)] = static_cast<float>(step);
        if (step > best) {
            best = step;
            bestAt = b;
        }
        before += at(b) - at(b - pulse_);
        later += at(b + after_) - at(b);
    }
    // Another place that steps nearly as well (a dark stretch of picture after
    // a bright one, noise) leaves the pulses' end in doubt.
    const double runnerUp = std::max(0.0, StepAwayFrom(bestAt, pulse_ + after_, false));
    ready_ = best >= kMinStep && best >= kStandOut * runnerUp;
    edge_ = bestAt;
    if (!ready_) {
        EvaluateTones(weight);
    }
}

void SyncFold::EvaluateTones(double weight)
{
    // Deep noise pulls every tone towards the middle of the band, the sync
    // tone too, until it scores as nothing; but it stays the lowest tone of
    // the line, and below black. The pulse's window is where the folded
    // estimates are lowest, clearly below any other place in the line.
    const auto at = [this](int i) {
        return double { tones_[static_cast<std::size_t>((i % line_ + line_) % line_)] };
    };
    double window = 0.0;
    for (int i = -pulse_; i < 0; ++i) {
        window += at(i);
    }
    double lowest = 1e300;
    int lowestAt = 0;
    for (int b = 0; b < line_; ++b) {
        const double mean = window / (pulse_ * weight);
        steps_[static_cast<std::size_t>(b)] = static_cast<float>(mean);
        if (mean < lowest) {
            lowest = mean;
            lowestAt = b;
        }
        window += at(b) - at(b - pulse_);
    }
    const double next = StepAwayFrom(lowestAt, pulse_, true);
    // The spread of a window's mean, from that of every estimate (picture and
    // all, so rather more than the noise alone).
    const double n = static_cast<double>(std::max<uint64_t>(1, toneCount_));
    const double mean = toneSum_ / n;
    const double spread = std::sqrt(std::max(0.0, toneSquares_ / n - mean * mean));
    const double error = spread / std::sqrt(pulse_ * weight);
    ready_ = lowest < kBelowBlack && next - lowest >= std::max(kMinToneGap, kToneGapErrors * error);
    edge_ = lowestAt;
}

bool SyncFold::EvaluatePower()
{
    // The power summed over a pulse's length of ticks, round the line: it
    // peaks where the windows lie within the pulse, (window - 1) / 2 ticks
    // past the pulse's end (the window at a tick sums it and the ticks
    // before it; its power grows and falls symmetrically about the pulse).
    const auto at = [this](int i) {
        return double { power_[static_cast<std::size_t>((i % line_ + line_) % line_)] };
    };
    double sum = 0.0;
    for (int i = -pulse_; i < 0; ++i) {
        sum += at(i);
    }
    double best = -1.0;
    int bestAt = 0;
    double total = 0.0;
    for (int b = 0; b < line_; ++b) {
        steps_[static_cast<std::size_t>(b)] = static_cast<float>(sum);
        total += sum;
        if (sum > best) {
            best = sum;
            bestAt = b;
        }
        sum += at(b) - at(b - pulse_);
    }
    if (!(best > 0.0)) {
        return false;
    }
    const double runnerUp = std::max(0.0, StepAwayFrom(bestAt, pulse_ + window_, false));
    const double mean = total / line_;
    if (!(best >= kPowerStandOut * runnerUp && best >= kPowerOverMean * mean)) {
        return false;
    }
    // ... and it is the sync tone's: the window's correlations add up in
    // phase there. Another tone (black where the pulses were lost) shows
    // at the sync tone's correlation too, by the little that leaks through a
    // window this short, but its correlations turn from tick to tick, and
    // so do those of noise alone.
    double whole = 0.0;
    for (int i = bestAt - pulse_; i < bestAt; ++i) {
        whole += double { whole_[static_cast<std::size_t>((i % line_ + line_) % line_)] };
    }
    if (!(best >= kLeastInPhase * whole)) {
        return false;
    }
    inPhase_ = best / whole;
    // The peak to a fraction of a tick, from the sums on either side.
    const double left = steps_[static_cast<std::size_t>((bestAt + line_ - 1) % line_)];
    const double right = steps_[static_cast<std::size_t>((bestAt + 1) % line_)];
    const double curve = left - 2.0 * best + right;
    const double part = curve < 0.0 ? std::clamp(0.5 * (left - right) / curve, -0.5, 0.5) : 0.0;
    const double edge = bestAt + part - 0.5 * (window_ - 1);
    // A sender whose clock is off moves the pulses along the line from one
    // line to the next, and the fold, which remembers the last lines, lags
    // behind them: by its memory times that drift, which the edges' own
    // steps from one line to the next tell.
    if (powerEdges_ > 0) {
        double step = edge - lastPowerEdge_;
        step -= line_ * std::round(step / line_);
        drift_ = powerEdges_ == 1 ? step : kDriftKeep * drift_ + (1.0 - kDriftKeep) * step;
    }
    lastPowerEdge_ = edge;
    ++powerEdges_;
    const double memory = double { kKeep } / (1.0 - double { kKeep }); // [lines]
    powerEdge_ = edge + (powerEdges_ > kDriftEdges ? drift_ * memory : 0.0);
    return true;
}

double SyncFold::StepAwayFrom(int at, int apart, bool lowest) const
{
    double found = lowest ? 1e300 : -1e300;
    for (int b = 0; b < line_; ++b) {
        const int d = std::abs(b - at);
        if (std::min(d, line_ - d) > apart) {
            const double v = steps_[static_cast<std::size_t>(b)];
            found = lowest ? std::min(found, v) : std::max(found, v);
        }
    }
    return found;
}

double SyncFold::NearestPowerEnd(double t) const
{
    const double n = std::round((t - powerEdge_) / line_);
    return powerEdge_ + n * line_;
}

double SyncFold::NearestEnd(double t) const
{
    const double n = std::round((t - edge_) / line_);
    return edge_ + n * line_;
}

} // namespace tolvex
