// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/slant_fit.h"

#include "receiver/sync_tracking.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

/// The level at which a pulse's trailing edge is timed, halfway from the sync
/// tone to the porch [Hz], and the highest tick value that is taken as the
/// edge's rise (above it the tick is noise or picture).
constexpr double kEdgeFreq = 1350.0;
constexpr uint16_t kEdgeTop = 1700;
/// Where in its tick a re-phasing of the pixel clock lies [ticks from its start
/// as counted]: SONDRA restarts the pixel three quarters before its end.
constexpr double kRephaseAt = 0.25;
/// Half the width of the phase window of the vote [ticks].
constexpr double kVoteTolerance = 2.0;
/// Step of the vote's line periods [ppm].
constexpr double kVoteStepPpm = 10.0;
/// How far a pulse may lie from the line and still join it [ticks], as a
/// multiple of the spread, and its bounds.
constexpr double kGateSpreads = 3.0;
constexpr double kGateMin = 1.5;
constexpr double kGateMax = 5.0;
/// Pulses in a row off the line after which the vote looks for a better one.
constexpr int kMissesBeforeRevote = 6;

} // namespace

void SyncPulseFinder::Reset(uint16_t syncTicks)
{
    *this = SyncPulseFinder {};
    syncTicks_ = syncTicks;
}

bool SyncPulseFinder::Tick(uint16_t f, double t, double step, bool armed)
{
    if (syncTicks_ == 0) {
        return false;
    }
    // An armed tick whose estimate passed the level is the one the clock was
    // re-phased in: its end lies three quarters of a tick after the edge.
    const bool fires = armed && f > kEdgeFreq;
    if (f >= kSyncToneLow && f <= kSyncToneHigh) {
        fired_ = fires;
        firedEdge_ = t + kRephaseAt * step;
        if (!inRun_) {
            inRun_ = true;
            start_ = t;
            hits_ = 0;
            priorSyncFreq_ = 0;
            fired_ = false;
        }
        if (hits_ < UINT16_MAX) {
            ++hits_;
        }
        if (misses_ != 0) {
            priorSyncFreq_ = 0; // the noise between is no part of an edge
        } else if (hits_ > 1) {
            priorSyncFreq_ = lastSyncFreq_;
        }
        misses_ = 0;
        lastEnd_ = t + step;
        lastSyncFreq_ = f;
        return false;
    }
    if (!inRun_) {
        return false;
    }
    // A noisy tick or two inside the pulse do not end it (two for long pulses).
    const uint16_t allowed = syncTicks_ >= 16 ? 2 : 1;
    if (++misses_ == 1) {
        // Tick values stand for the middle of their ticks; between the two
        // middles the frequency is taken to rise in a straight line.
        edge_ = t;
        if (fired_ || fires) {
            edge_ = fired_ ? firedEdge_ : t + kRephaseAt * step;
        } else if (f > kSyncToneHigh && f <= kEdgeTop) {
            if (lastSyncFreq_ >= kEdgeFreq && priorSyncFreq_ != 0 && priorSyncFreq_ < kEdgeFreq) {
                // The rise crossed the level between the last two sync ticks.
                const double x = (kEdgeFreq - priorSyncFreq_)
                    / static_cast<double>(lastSyncFreq_ - priorSyncFreq_);
                edge_ = t - 1.5 * step + x * step;
            } else if (lastSyncFreq_ < kEdgeFreq) {
                const double x
                    = (kEdgeFreq - lastSyncFreq_) / static_cast<double>(f - lastSyncFreq_);
                edge_ = t - 0.5 * step + x * step;
            } else {
                edge_ = t - 0.5 * step; // already up at the last sync tick
            }
        }
    }
    if (misses_ <= allowed) {
        return false;
    }
    inRun_ = false;
    const double length = (lastEnd_ - start_) / step; // [ticks]
    // At least half the nominal pulse of sync tone, as a tracked line asks, and
    // not much more than the pulse (a VIS stop bit and the first sync run
    // together; a long run of low tone is no line sync).
    const bool longEnough = 2 * hits_ >= syncTicks_;
    const bool notTooLong = length <= 1.5 * syncTicks_ + 2.0;
    const bool dense = 4.0 * hits_ >= 3.0 * length;
    if (longEnough && notTooLong && dense) {
        end_ = edge_;
        return true;
    }
    return false;
}

void SlantFit::Reset(double nominalTicks)
{
    count_ = 0;
    tailStart_ = 0;
    tailRephased_ = false;
    joined_ = 0;
    misses_ = 0;
    locked_ = false;
    inliers_ = 0;
    firstLine_ = lastLine_ = 0;
    nominal_ = nominalTicks > 1.0 ? nominalTicks : 1.0;
    period_ = nominal_;
    origin_ = 0.0;
    spread_ = 0.0;
}

int32_t SlantFit::LineOf(double t) const
{
    return static_cast<int32_t>(std::lround((t - origin_) / period_));
}

double SlantFit::PpmError() const
{
    if (!locked_ || inliers_ < 3 || Span() < 2) {
        return 1e6;
    }
    // Slope error of a least-squares line through n points spread evenly over
    // the span: spread x sqrt(12 / n) / span; at least a quarter tick of spread,
    // the rounding of the ticks themselves.
    const double spread = std::max(spread_, 0.25);
    return spread * std::sqrt(12.0 / inliers_) / Span() / nominal_ * 1e6;
}

double SlantFit::NearestEnd(double t) const
{
    return origin_ + period_ * static_cast<double>(LineOf(t));
}

void SlantFit::AddPulse(double t, bool newSegment)
{
    if (count_ == kCapacity) {
        // Keep the later three quarters; the line stays where it is.
        const int drop = kCapacity / 4;
        std::copy(pulses_.begin() + drop, pulses_.end(), pulses_.begin());
        count_ -= drop;
        tailStart_ = std::max(0, tailStart_ - drop);
    }
    if (newSegment) {
        tailStart_ = count_;
        tailRephased_ = true;
    }
    pulses_[static_cast<std::size_t>(count_++)] = { t, kNoLine };

    if (!locked_) {
        const int window = std::min(count_, kVoteWindow);
        // A line needs four pulses, and a quarter of those the vote looks at:
        // noise alone lines up four of many now and then.
        if (Vote(std::max(4, window / 4))) {
            Refit();
        }
        return;
    }
    const int32_t n = LineOf(t);
    const double r = t - (origin_ + period_ * static_cast<double>(n));
    // Across a re-phasing the count may have moved by up to a tick.
    const double gate = std::clamp(kGateSpreads * spread_, kGateMin, kGateMax)
        + (count_ - tailStart_ <= 1 ? 1.0 : 0.0);
    if (std::fabs(r) <= gate) {
        pulses_[static_cast<std::size_t>(count_ - 1)].Line = n;
        ++joined_;
        misses_ = 0;
        Refit();
        return;
    }
    if (++misses_ < kMissesBeforeRevote) {
        return;
    }
    misses_ = 0;
    // Many pulses off the line: is there a clearly better one among the recent
    // pulses (the first line was a chance alignment, or the sender changed)?
    const int window = std::min(count_, kVoteWindow);
    int onLine = 0;
    for (int i = count_ - window; i < count_; ++i) {
        onLine += pulses_[static_cast<std::size_t>(i)].Line != kNoLine ? 1 : 0;
    }
    if (Vote(std::max(6, onLine + 4))) {
        Refit();
    }
}

bool SlantFit::Vote(int needed)
{
    const int window = std::min(count_, kVoteWindow);
    if (window < needed) {
        return false;
    }
    const int first = count_ - window;
    const double ref = pulses_[static_cast<std::size_t>(count_ - 1)].Time;
    int best = 0;
    double bestPeriod = nominal_;
    double bestPhase = 0.0;
    const int steps = static_cast<int>(kMaxPpm / kVoteStepPpm);
    // Periods nearest the nominal first: of equal votes the smaller error wins.
    for (int k = 0; k <= 2 * steps; ++k) {
        const int signedStep = (k % 2 == 1) ? (k + 1) / 2 : -(k / 2);
        const double period = nominal_ * (1.0 + signedStep * kVoteStepPpm * 1e-6);
        for (int i = 0; i < window; ++i) {
            const double d = pulses_[static_cast<std::size_t>(first + i)].Time - ref;
            phases_[static_cast<std::size_t>(i)] = d - std::floor(d / period) * period;
        }
        std::sort(phases_.begin(), phases_.begin() + window);
        for (int i = 0; i < window; ++i) {
            phases_[static_cast<std::size_t>(window + i)]
                = phases_[static_cast<std::size_t>(i)] + period;
        }
        int j = 0;
        for (int i = 0; i < window; ++i) {
            j = std::max(j, i);
            while (j < 2 * window
                && phases_[static_cast<std::size_t>(j)] - phases_[static_cast<std::size_t>(i)]
                    <= 2.0 * kVoteTolerance) {
                ++j;
            }
            if (j - i > best) {
                best = j - i;
                bestPeriod = period;
                bestPhase = 0.5
                    * (phases_[static_cast<std::size_t>(i)]
                        + phases_[static_cast<std::size_t>(j - 1)]);
            }
        }
    }
    if (best < needed) {
        return false;
    }
    locked_ = true;
    period_ = bestPeriod;
    origin_ = ref + bestPhase;
    spread_ = kVoteTolerance;
    for (int i = 0; i < count_; ++i) {
        pulses_[static_cast<std::size_t>(i)].Line = kNoLine;
    }
    joined_ = 0;
    for (int i = first; i < count_; ++i) {
        Pulse& p = pulses_[static_cast<std::size_t>(i)];
        const int32_t n = LineOf(p.Time);
        if (std::fabs(p.Time - NearestEnd(p.Time)) <= kVoteTolerance) {
            p.Line = n;
            ++joined_;
        }
    }
    return true;
}

void SlantFit::Refit()
{
    // Within the latest segment, two rounds: the least-squares line through
    // the pulses on it, then every pulse taken on or off by its distance from
    // that line. A segment of one pulse gives the phase; the period stays.
    for (int round = 0; round < 2; ++round) {
        // The pulse that opened the segment was timed across the re-phasing:
        // once others follow it, they alone give the line.
        int from = tailStart_;
        if (tailRephased_ && inliers_ >= 3) {
            ++from;
        }
        int n = 0;
        double t0 = 0.0;
        double sumL = 0.0;
        double sumT = 0.0;
        for (int i = from; i < count_; ++i) {
            const Pulse& p = pulses_[static_cast<std::size_t>(i)];
            if (p.Line == kNoLine) {
                continue;
            }
            if (n == 0) {
                t0 = p.Time;
            }
            ++n;
            sumL += p.Line;
            sumT += p.Time - t0;
        }
        if (n == 0) {
            inliers_ = 0;
            return; // the line stands as it was
        }
        const double meanL = sumL / n;
        const double meanT = sumT / n;
        double sll = 0.0;
        double slt = 0.0;
        for (int i = from; i < count_; ++i) {
            const Pulse& p = pulses_[static_cast<std::size_t>(i)];
            if (p.Line != kNoLine) {
                const double dl = p.Line - meanL;
                sll += dl * dl;
                slt += dl * (p.Time - t0 - meanT);
            }
        }
        if (sll > 0.0) {
            const double period = slt / sll;
            // A slope far outside the clock errors looked for is no line sync.
            if (std::fabs(period / nominal_ - 1.0) <= 2.0 * kMaxPpm * 1e-6) {
                period_ = period;
            }
        }
        origin_ = t0 + meanT - period_ * meanL;

        double sumR2 = 0.0;
        for (int i = from; i < count_; ++i) {
            const Pulse& p = pulses_[static_cast<std::size_t>(i)];
            if (p.Line != kNoLine) {
                const double r = p.Time - (origin_ + period_ * p.Line);
                sumR2 += r * r;
            }
        }
        spread_ = n > 2 ? std::sqrt(sumR2 / (n - 2)) : spread_;
        const double gate = std::clamp(kGateSpreads * spread_, kGateMin, kGateMax);
        inliers_ = 0;
        for (int i = tailStart_; i < count_; ++i) {
            Pulse& p = pulses_[static_cast<std::size_t>(i)];
            const int32_t line = LineOf(p.Time);
            const bool on = std::fabs(p.Time - (origin_ + period_ * line)) <= gate;
            p.Line = on ? line : kNoLine;
            if (on) {
                if (inliers_ == 0) {
                    firstLine_ = line;
                }
                lastLine_ = line;
                ++inliers_;
            }
        }
    }
}

} // namespace tolvex
