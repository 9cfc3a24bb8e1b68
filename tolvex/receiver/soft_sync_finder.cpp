// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/soft_sync_finder.h"

#include <algorithm>

namespace tolvex {

namespace {

/// The share of sync a pulse's window holds at least, and the stretch after it
/// at most.
constexpr double kPulseShare = 0.7;
constexpr double kAfterShare = 0.3;
/// Where the edge is timed, as the run finder times it [Hz].
constexpr double kEdgeFreq = 1350.0;
/// Boundaries past the clearest step, none of them clearer, after which the
/// edge is reported.
constexpr uint32_t kConfirm = 2;

uint8_t ScoreOf(uint16_t f)
{
    if (f == 0) {
        return 0; // nothing measured
    }
    const int v = (kSyncScoreNone - static_cast<int>(f)) * 16 / (kSyncScoreNone - kSyncScoreSure);
    return static_cast<uint8_t>(std::clamp(v, 0, 16));
}

} // namespace

void SoftSyncFinder::Reset(uint16_t syncTicks, uint16_t delayTicks)
{
    *this = SoftSyncFinder {};
    pulse_ = std::min<int>(syncTicks, kMaxPulse);
    after_ = std::clamp<int>(delayTicks - static_cast<int>(kConfirm), 2, std::max(2, pulse_ / 2));
    if (syncTicks < 4) {
        pulse_ = 0; // too short a pulse to tell from noise
    }
}

double SoftSyncFinder::EdgeAt(uint32_t boundary) const
{
    // Between the middles of the last tick of the pulse and the first after,
    // the frequency is taken to rise in a straight line through 1350 Hz.
    const Entry& last = At(boundary - 1);
    const Entry& first = At(boundary);
    if (last.Freq < kEdgeFreq && first.Freq > kEdgeFreq) {
        const double x = (kEdgeFreq - last.Freq) / static_cast<double>(first.Freq - last.Freq);
        return last.Time + 0.5 * last.Step + x * last.Step;
    }
    return first.Time;
}

bool SoftSyncFinder::Tick(uint16_t f, double t, double step)
{
    if (pulse_ == 0) {
        return false;
    }
    // Tick n joins the second window; the tick leaving it joins the first, and
    // the first loses its oldest.
    const uint32_t n = count_++;
    ring_[n & (kRing - 1)] = { t, step, f, ScoreOf(f) };
    later_ += At(n).Score;
    if (n >= static_cast<uint32_t>(after_)) {
        const uint8_t moved = At(n - after_).Score;
        later_ -= moved;
        before_ += moved;
    }
    if (n >= static_cast<uint32_t>(after_ + pulse_)) {
        before_ -= At(n - after_ - pulse_).Score;
    }
    if (count_ < static_cast<uint32_t>(after_ + pulse_)) {
        return false;
    }
    // The boundary between the windows: the first tick of the second.
    const uint32_t boundary = count_ - after_;
    const double inPulse = static_cast<double>(before_) / (kFull * pulse_);
    const double afterPulse = static_cast<double>(later_) / (kFull * after_);
    const bool passes = inPulse >= kPulseShare && afterPulse <= kAfterShare;
    if (told_) {
        // The edge of this step is told: the next step is another pulse.
        told_ = passes;
        return false;
    }
    if (passes) {
        const double clearness = inPulse - afterPulse;
        if (!inStep_ || clearness > bestStep_) {
            bestStep_ = clearness;
            bestBoundary_ = boundary;
        }
        inStep_ = true;
        if (boundary < bestBoundary_ + kConfirm) {
            return false;
        }
    } else if (!inStep_) {
        return false;
    }
    inStep_ = false;
    told_ = passes;
    end_ = EdgeAt(bestBoundary_);
    return true;
}

} // namespace tolvex
