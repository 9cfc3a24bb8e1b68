// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The line period of a picture, measured from its sync pulses while it
// arrives: the slant and the horizontal phase in one fit.
//
// `SyncPulseFinder` looks at every tick of the picture and reports the end of
// each run of sync tone (1000..1400 Hz) that is about as long as the mode's
// sync pulse; a tick or two of another tone inside the run (noise) does not
// break it. Its time is that of the pulse's trailing edge, to a fraction of a
// tick: the end of its latest tick less the area under the rise from the sync
// tone (as the run reads it) to the porch, over the last sync ticks (about a
// millisecond) and the ticks after them. A tick value is the mean over its
// tick, so the edge comes out the same wherever it falls in the tick grid, and
// a rise the filters smear symmetrically keeps its middle.
//
// `SlantFit` lays a straight line through those times: t = Origin + n x Period
// for line n. A vote over line periods within +-1200 ppm of the nominal and
// over the phase finds the pulses that lie on one such line among missing and
// false ones; a least-squares fit through the pulses on it gives the period
// and the phase, and every later pulse joins when it falls near the line.
// When the pulses stop fitting (the vote finds a better line among the recent
// ones) the fit starts again from that line.
//
// A tracked line re-phases the pixel clock on the end of its pulse, and a
// change of the clock correction restarts the pixel in progress: either moves
// the tick count against the air by a fraction of a tick. Such a pulse opens
// a new segment. The period is one slope through every segment, each with its
// own offset, so that it keeps what the pulses before told; the line's phase
// is taken from the latest segment. The vote and the lock look at every
// segment.
//
// Times are in ticks of the nominal pixel clock (a real number), whatever
// clock correction is in force. Nothing here allocates.
#ifndef TOLVEX_RECEIVER_SLANT_FIT_H
#define TOLVEX_RECEIVER_SLANT_FIT_H

#include <array>
#include <cstdint>

namespace tolvex {

class SyncPulseFinder {
public:
    /// Starts over for a sync pulse of `syncTicks` ticks (0: none is looked
    /// for); an edge is timed over the last `edgeTicks` ticks of sync tone
    /// before it (at least 2) and the ticks after it.
    void Reset(uint16_t syncTicks, uint16_t edgeTicks = 2);

    /// One tick of frequency f [Hz] that starts at time t; `step` is the
    /// tick's length; `armed`: the pixel clock's re-phasing is armed for this
    /// tick (a tracked line). True when a pulse has just ended (a tick or two
    /// after its edge): its edge is PulseEnd().
    bool Tick(uint16_t f, double t, double step, bool armed = false);

    double PulseEnd() const { return end_; }

    /// At the first tick after a run of sync tone (the tick a tracked line
    /// ends its pulse on): the run's edge, as far as this tick tells. False at
    /// any other tick.
    bool EdgeJustPassed(double& edge) const
    {
        edge = edge_;
        return inRun_ && misses_ == 1;
    }

private:
    /// Ticks kept for timing an edge.
    static constexpr uint32_t kRecent = 32;
    struct Recent {
        double Start = 0.0;
        double Length = 0.0;
        uint16_t F = 0;
    };
    void Remember(uint16_t f, double t, double step);
    /// The edge of the run's end from the ticks up to `end` (the end of the
    /// latest tick).
    double AreaEdge(double end) const;

    std::array<Recent, kRecent> recent_ {};
    uint32_t recentCount_ = 0;
    uint16_t syncTicks_ = 0;
    uint16_t edgeTicks_ = 2; ///< sync ticks before an edge that its timing takes in
    uint16_t hits_ = 0; ///< sync-tone ticks in the run
    double runSum_ = 0.0; ///< their frequencies after the first few, summed [Hz]
    uint16_t runCounted_ = 0; ///< ticks in runSum_
    uint16_t misses_ = 0; ///< other ticks since the run's last sync tick
    bool inRun_ = false;
    double start_ = 0.0; ///< time of the run's first sync tick
    double lastEnd_ = 0.0; ///< end of the run's last sync tick
    double edge_ = 0.0; ///< the edge after it, as far as the next tick tells
    bool fired_ = false; ///< the last sync tick re-phased the clock on the edge
    double firedEdge_ = 0.0; ///< the edge that re-phasing marks
    double end_ = 0.0;
};

class SlantFit {
public:
    /// Pulses kept per picture; later ones still move the fit but are not kept.
    static constexpr int kCapacity = 1024;
    /// Clock errors the vote considers [ppm].
    static constexpr double kMaxPpm = 1200.0;

    /// Starts over for lines of `nominalTicks` ticks.
    void Reset(double nominalTicks);

    /// A pulse ended at time t [ticks]; `newSegment`: the tick count may have
    /// moved since the pulse before.
    void AddPulse(double t, bool newSegment = false);

    /// A line has been found (enough pulses lie on it).
    bool Locked() const { return locked_; }
    /// Pulses that joined the line since it was found, in every segment.
    int Joined() const { return locked_ ? joined_ : 0; }
    /// Pulses on the line in the latest segment.
    int Inliers() const { return inliers_; }
    /// Pulses on the line that tell the period (every segment).
    int PeriodInliers() const { return locked_ ? periodInliers_ : 0; }
    /// Lines between the first and the last pulse on the line in the latest
    /// segment.
    int32_t Span() const { return locked_ ? lastLine_ - firstLine_ : 0; }
    /// Lines between the first and the last pulse that tell the period.
    int32_t PeriodSpan() const { return locked_ ? periodSpan_ : 0; }
    /// Period [ticks per line] and the time of line 0's pulse end.
    double Period() const { return period_; }
    double Origin() const { return origin_; }
    /// Root-mean-square distance of the pulses from the line [ticks].
    double Spread() const { return spread_; }
    /// The line period against the nominal [ppm] (positive: longer lines).
    double Ppm() const { return (period_ / nominal_ - 1.0) * 1e6; }
    double Nominal() const { return nominal_; }

    /// The standard error of Ppm() [ppm], from the spread of the pulses and
    /// the lines they span.
    double PpmError() const;

    /// The pulse end the line predicts nearest to time t.
    double NearestEnd(double t) const;
    /// The same for lines of `period` ticks, where too few pulses tell the
    /// period: through the median place of the latest pulses on the line in
    /// the latest segment (one noisy pulse does not move the lines).
    double NearestEndAt(double t, double period) const;
    /// Pulses the median of NearestEndAt looks at, the latest first.
    static constexpr int kAnchorPulses = 7;

private:
    struct Pulse {
        double Time;
        int32_t Line; ///< line number on the fitted line; kNoLine when off it
        int32_t Segment; ///< segments opened before it
    };
    static constexpr int32_t kNoLine = INT32_MIN;
    static constexpr int kVoteWindow = 48; ///< recent pulses the vote looks at

    bool Vote(int count);
    void Refit();
    /// The least-squares slope through every segment, each with its own
    /// offset; false when no segment has two pulses on the line.
    bool PooledPeriod(double& period);
    int32_t LineOf(double t) const;

    std::array<Pulse, kCapacity> pulses_ {};
    std::array<double, 2 * kVoteWindow> phases_ {};
    int count_ = 0;
    int tailStart_ = 0; ///< first pulse of the latest segment
    int32_t segment_ = 0; ///< segments opened so far
    bool tailRephased_ = false; ///< that pulse was timed across a re-phasing
    int joined_ = 0;
    int misses_ = 0; ///< pulses in a row that missed the line
    bool locked_ = false;
    int inliers_ = 0;
    int periodInliers_ = 0;
    int32_t periodSpan_ = 0;
    double sll_ = 0.0; ///< sum of the squared line deviations within the segments
    int32_t firstLine_ = 0;
    int32_t lastLine_ = 0;
    double nominal_ = 1.0;
    double period_ = 1.0;
    double origin_ = 0.0;
    double spread_ = 0.0;
};

} // namespace tolvex

#endif
