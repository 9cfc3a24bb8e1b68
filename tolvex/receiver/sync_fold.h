// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The line sync folded over the lines, for signals so weak that no single
// pulse can be told from the noise. Every tick's score of sync tone (as the
// soft finder scores it) is added into a bin by its place within the nominal
// line; a bin forgets a little of what it held each time it comes round, so
// that the fold follows the last dozen lines or so. Once a few lines are in,
// the place where the bins change from mostly sync to little (the pulses'
// trailing edge) stands out far above the noise of any one line, and tells
// where the pulses end: in the nominal line, to a tick, for a sender whose
// clock is off by no more than the fold's memory smears. In noise so deep
// that it pulls the sync tone itself out of the sync band, the estimates
// themselves are folded too: the pulses are where they are lowest.
//
// Times are ticks of the nominal pixel clock since the picture began. Nothing
// here allocates.
#ifndef TOLVEX_RECEIVER_SYNC_FOLD_H
#define TOLVEX_RECEIVER_SYNC_FOLD_H

#include <array>
#include <cstdint>

namespace tolvex {

class SyncFold {
public:
    /// The longest line folded [ticks]; longer ones are not folded.
    static constexpr int kMaxLine = 8192;

    /// Starts over for lines of `lineTicks` (whole ticks), pulses of
    /// `syncTicks` and a stretch after them of `afterTicks` ticks.
    void Reset(uint32_t lineTicks, uint16_t syncTicks, uint16_t afterTicks);

    /// One tick of frequency f [Hz] starting at time t.
    void Tick(uint16_t f, double t);

    /// The fold has found the pulses' end clearly.
    bool Ready() const { return ready_; }
    /// The line it folds over [ticks].
    double Period() const { return line_; }
    /// The pulse end the fold predicts nearest to time t.
    double NearestEnd(double t) const;

private:
    void Evaluate();
    void EvaluateTones(double weight);

    std::array<float, kMaxLine> bins_ {};
    std::array<float, kMaxLine> tones_ {}; ///< the estimates [Hz], folded the same way
    std::array<float, kMaxLine> steps_ {}; ///< the step at every boundary, last evaluated
    double toneSum_ = 0.0; ///< of every estimate since the start
    double toneSquares_ = 0.0;
    uint64_t toneCount_ = 0;
    int line_ = 0; ///< [ticks]; 0 = nothing is folded
    int pulse_ = 0;
    int after_ = 0;
    int64_t lastLine_ = -1; ///< line of the last tick
    int lines_ = 0; ///< lines folded
    bool ready_ = false;
    double edge_ = 0.0; ///< [ticks into the line]
};

} // namespace tolvex

#endif
