// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/slant_fit.h"

#include "receiver/sync_tracking.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

/// Halfway from the sync tone to the porch [Hz]: an armed sync tick above it
/// is the one SONDRA re-phased the pixel clock in.
constexpr double kEdgeFreq = 1350.0;
/// The sync tone and the porch [Hz], between which a pulse's edge rises.
constexpr double kSyncFreq = 1200.0;
constexpr double kPorchFreq = 1500.0;
/// Sync ticks before an edge's window that tell the sync tone's level, and
/// the levels it is held within [Hz] (50 Hz off tune, and the pull of noise).
constexpr uint32_t kLevelTicks = 2;
constexpr double kLowestSyncLevel = 1100.0;
constexpr double kHighestSyncLevel = 1400.0;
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

void SyncPulseFinder::Reset(uint16_t syncTicks, uint16_t edgeTicks)
{
    *this = SyncPulseFinder {};
    syncTicks_ = syncTicks;
    edgeTicks_ = static_cast<uint16_t>(std::clamp<uint32_t>(edgeTicks, 2, kRecent - 4));
}

bool SyncPulseFinder::Tick(uint16_t f, double t, double step, bool armed)
{
    if (syncTicks_ == 0) {
        return false;
    }
    // An armed tick whose estimate passed the level is the one the clock was
    // re-phased in: its end lies three quarters of a tick after the edge.
    const bool fires = armed && f > kEdgeFreq;
    Remember(f, t, step);
    if (f >= kSyncToneLow && f <= kSyncToneHigh) {
        fired_ = fires;
        firedEdge_ = t + kRephaseAt * step;
        if (!inRun_) {
            inRun_ = true;
            start_ = t;
            hits_ = 0;
            runSum_ = 0.0;
            runCounted_ = 0;
            fired_ = false;
        }
        if (hits_ < UINT16_MAX) {
            ++hits_;
            // The first ticks of the run hold the smeared fall into it.
            if (hits_ > edgeTicks_) {
                runSum_ += f;
                ++runCounted_;
            }
        }
        misses_ = 0;
        lastEnd_ = t + step;
        return false;
    }
    if (!inRun_) {
        return false;
    }
    // A noisy tick or two inside the pulse do not end it (two for long pulses).
    const uint16_t allowed = syncTicks_ >= 16 ? 2 : 1;
    if (++misses_ == 1) {
        edge_ = fired_ ? firedEdge_ : (fires ? t + kRephaseAt * step : AreaEdge(t + step));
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
        if (!fired_) {
            // Timed again by the area with every tick after the edge that has
            // come (also where the first of them was re-phased on).
            edge_ = AreaEdge(t + step);
        }
        end_ = edge_;
        return true;
    }
    return false;
}

void SyncPulseFinder::Remember(uint16_t f, double t, double step)
{
    recent_[recentCount_ % kRecent] = { t, step, f };
    ++recentCount_;
}

double SyncPulseFinder::AreaEdge(double end) const
{
    // The time after the edge is the area under the rise from sync to porch,
    // each tick weighed by its length: over the last sync ticks of the run
    // and every tick since. A tick value is the mean over its tick, so the
    // edge comes out the same wherever it falls in the tick grid (an
    // interpolation between tick middles leans towards them), and a rise
    // smoothed symmetrically keeps its middle. Tones above the porch (the
    // picture after a short porch) count as porch.
    const uint32_t back = std::min<uint32_t>({
        recentCount_,
        kRecent,
        static_cast<uint32_t>(std::min(hits_, edgeTicks_)) + misses_,
    });
    // The rise starts from the sync tone as the run before the window reads
    // it (a sender off tune, or noise, moves it) and ends 300 Hz above.
    double before = runSum_;
    uint32_t beforeCount = runCounted_;
    for (uint32_t k = 1; k <= back; ++k) {
        const uint16_t f = recent_[(recentCount_ - k) % kRecent].F;
        if (f >= kSyncToneLow && f <= kSyncToneHigh && beforeCount > 0) {
            before -= f;
            --beforeCount;
        }
    }
    const double sync = beforeCount >= kLevelTicks
        ? std::clamp(before / beforeCount, kLowestSyncLevel, kHighestSyncLevel)
        : kSyncFreq;
    double area = 0.0;
    double from = end;
    for (uint32_t k = 1; k <= back; ++k) {
        const Recent& r = recent_[(recentCount_ - k) % kRecent];
        const double rise
            = std::clamp((static_cast<double>(r.F) - sync) / (kPorchFreq - kSyncFreq), 0.0, 1.0);
        area += rise * r.Length;
        from = r.Start;
    }
    return std::max(from, end - area);
}

void SlantFit::Reset(double nominalTicks)
{
    count_ = 0;
    tailStart_ = 0;
    segment_ = 0;
    tailRephased_ = false;
    periodInliers_ = 0;
    periodSpan_ = 0;
    sll_ = 0.0;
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
    if (!locked_ || periodInliers_ < 3 || sll_ <= 0.0) {
        return 1e6;
    }
    // Slope error of the least-squares line: spread / sqrt(sum of squared line
    // deviations); at least a quarter tick of spread, the rounding of the
    // ticks themselves.
    const double spread = std::max(spread_, 0.25);
    return spread / std::sqrt(sll_) / nominal_ * 1e6;
}

double SlantFit::NearestEnd(double t) const
{
    return origin_ + period_ * static_cast<double>(LineOf(t));
}

double SlantFit::NearestEndAt(double t, double period) const
{
    // Each pulse's end less its line's at `period` from the latest line.
    std::array<double, kAnchorPulses> places {};
    int n = 0;
    for (int i = count_ - 1; i >= tailStart_ && n < kAnchorPulses; --i) {
        const Pulse& p = pulses_[static_cast<std::size_t>(i)];
        if (p.Line != kNoLine) {
            places[static_cast<std::size_t>(n++)]
                = p.Time + period * static_cast<double>(lastLine_ - p.Line);
        }
    }
    double anchor = origin_ + period_ * static_cast<double>(lastLine_);
    if (n > 0) {
        const auto middle = places.begin() + n / 2;
        std::nth_element(places.begin(), middle, places.begin() + n);
        anchor = *middle;
    }
    return anchor + period * std::round((t - anchor) / period);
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
        ++segment_;
    }
    pulses_[static_cast<std::size_t>(count_++)] = { t, kNoLine, segment_ };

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
        double period = 0.0;
        // A slope far outside the clock errors looked for is no line sync.
        if (PooledPeriod(period) && std::fabs(period / nominal_ - 1.0) <= 2.0 * kMaxPpm * 1e-6) {
            period_ = period;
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
        if (n > 2) {
            spread_ = std::sqrt(sumR2 / (n - 2));
        }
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

bool SlantFit::PooledPeriod(double& period)
{
    // Per segment: the pulses on the line but the one that opened it, which
    // was timed across the re-phasing (or the tracked line's own edge).
    double sll = 0.0;
    double slt = 0.0;
    int used = 0;
    int32_t first = 0;
    int32_t last = 0;
    int begin = 0;
    while (begin < count_) {
        const int32_t seg = pulses_[static_cast<std::size_t>(begin)].Segment;
        int end = begin;
        while (end < count_ && pulses_[static_cast<std::size_t>(end)].Segment == seg) {
            ++end;
        }
        const int from = seg != 0 ? begin + 1 : begin;
        int n = 0;
        double t0 = 0.0;
        double sumL = 0.0;
        double sumT = 0.0;
        double sumLL = 0.0;
        double sumLT = 0.0;
        int32_t segFirst = 0;
        int32_t segLast = 0;
        for (int i = from; i < end; ++i) {
            const Pulse& p = pulses_[static_cast<std::size_t>(i)];
            if (p.Line == kNoLine) {
                continue;
            }
            if (n == 0) {
                t0 = p.Time;
                segFirst = p.Line;
            }
            segLast = p.Line;
            ++n;
            const double l = p.Line - segFirst;
            const double dt = p.Time - t0;
            sumL += l;
            sumT += dt;
            sumLL += l * l;
            sumLT += l * dt;
        }
        if (n >= 2) {
            sll += sumLL - sumL * sumL / n;
            slt += sumLT - sumL * sumT / n;
            first = used == 0 ? segFirst : std::min(first, segFirst);
            last = used == 0 ? segLast : std::max(last, segLast);
            used += n;
        }
        begin = end;
    }
    periodInliers_ = used;
    periodSpan_ = used != 0 ? last - first : 0;
    sll_ = sll;
    if (sll <= 0.0) {
        return false;
    }
    period = slt / sll;
    return true;
}

} // namespace tolvex
