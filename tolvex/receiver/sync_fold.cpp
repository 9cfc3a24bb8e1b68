// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/sync_fold.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

/// The score falls from a sync tick's (1) to nothing over this band [Hz], as
/// the soft finder scores it.
constexpr double kSyncSure = 1275.0;
constexpr double kSyncNone = 1425.0;
/// What a bin keeps of its sum each time it comes round.
constexpr float kKeep = 0.9f;
/// Lines folded before the fold is asked.
constexpr int kFirstLines = 4;
/// How far the pulse's window must hold more sync than the stretch after it
/// (in shares of a tick's score), and by how many times the step anywhere
/// else in the line.
constexpr double kMinStep = 0.3;
constexpr double kStandOut = 1.5;

float ScoreOf(uint16_t f)
{
    if (f == 0) {
        return 0.0f;
    }
    return static_cast<float>(std::clamp((kSyncNone - f) / (kSyncNone - kSyncSure), 0.0, 1.0));
}

} // namespace

void SyncFold::Reset(uint32_t lineTicks, uint16_t syncTicks, uint16_t afterTicks)
{
    bins_.fill(0.0f);
    line_ = lineTicks <= kMaxLine && syncTicks >= 4 ? static_cast<int>(lineTicks) : 0;
    pulse_ = std::min<int>(syncTicks, line_ / 4);
    after_ = std::clamp<int>(afterTicks, 2, std::max(2, pulse_));
    lastLine_ = -1;
    lines_ = 0;
    ready_ = false;
    edge_ = 0.0;
}

void SyncFold::Tick(uint16_t f, double t)
{
    if (line_ == 0 || t < 0.0) {
        return;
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
    float& bin = bins_[static_cast<std::size_t>(tick % line_)];
    bin = bin * kKeep + ScoreOf(f);
}

void SyncFold::Evaluate()
{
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
    double runnerUp = 0.0;
    const int apart = pulse_ + after_;
    for (int b = 0; b < line_; ++b) {
        const int d = std::abs(b - bestAt);
        if (std::min(d, line_ - d) > apart) {
            runnerUp = std::max(runnerUp, double { steps_[static_cast<std::size_t>(b)] });
        }
    }
    ready_ = best >= kMinStep && best >= kStandOut * runnerUp;
    edge_ = bestAt;
}

double SyncFold::NearestEnd(double t) const
{
    const double n = std::round((t - edge_) / line_);
    return edge_ + n * line_;
}

} // namespace tolvex
