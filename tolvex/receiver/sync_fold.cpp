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

void SyncFold::Reset(uint32_t lineTicks, uint16_t syncTicks, uint16_t afterTicks)
{
    bins_.fill(0.0f);
    tones_.fill(0.0f);
    toneSum_ = toneSquares_ = 0.0;
    toneCount_ = 0;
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
    const auto at = static_cast<std::size_t>(tick % line_);
    bins_[at] = bins_[at] * kKeep + ScoreOf(f);
    if (f != 0) {
        tones_[at] = tones_[at] * kKeep + static_cast<float>(f);
        toneSum_ += f;
        toneSquares_ += static_cast<double>(f) * f;
        ++toneCount_;
    }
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
    double next = 1e300;
    for (int b = 0; b < line_; ++b) {
        const int d = std::abs(b - lowestAt);
        if (std::min(d, line_ - d) > pulse_) {
            next = std::min(next, double { steps_[static_cast<std::size_t>(b)] });
        }
    }
    // The spread of a window's mean, from that of every estimate (picture and
    // all, so rather more than the noise alone).
    const double n = static_cast<double>(std::max<uint64_t>(1, toneCount_));
    const double mean = toneSum_ / n;
    const double spread = std::sqrt(std::max(0.0, toneSquares_ / n - mean * mean));
    const double error = spread / std::sqrt(pulse_ * weight);
    ready_ = lowest < kBelowBlack && next - lowest >= std::max(kMinToneGap, kToneGapErrors * error);
    edge_ = lowestAt;
}

double SyncFold::NearestEnd(double t) const
{
    const double n = std::round((t - edge_) / line_);
    return edge_ + n * line_;
}

} // namespace tolvex
