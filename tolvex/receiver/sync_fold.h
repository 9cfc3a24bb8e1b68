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
// Where the estimator gives each tick's correlation with the sync tone
// (READTONES), the fold also holds the power of that correlation summed in
// phase over the last few milliseconds: the matched receiver's sync. It
// stands far out of the noise where the estimates of the pulses are lost in
// it (a pulse of PD120 at -10 dB SNR over the whole band some 8 dB), and the
// lines that no pulse places go where it says (line_timing.h). A sender
// whose clock is off moves the pulses along the line, and the fold behind
// them by its memory: the drift of its edge from line to line makes that up.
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

    /// The longest stretch the sync tone's correlation is summed over [ticks].
    static constexpr int kMaxWindow = 64;
    /// The share of the sync tone's power in phase over the window above
    /// which its pulses are clean (about 0.9 clean, 0.5 at -10 dB SNR).
    static constexpr double kCleanInPhase = 0.75;

    /// Starts over for lines of `lineTicks` (whole ticks), pulses of
    /// `syncTicks` and a stretch after them of `afterTicks` ticks; the sync
    /// tone's correlation is summed over `windowTicks` (0: not folded).
    void Reset(uint32_t lineTicks, uint16_t syncTicks, uint16_t afterTicks, int windowTicks = 0);

    /// One tick of frequency f [Hz] starting at time t, and where given, the
    /// tick's correlation with the sync tone (re, im).
    void Tick(uint16_t f, double t, const float* syncTone = nullptr);

    /// The fold has found the pulses' end clearly.
    bool Ready() const { return ready_; }
    /// ... and so has the sync tone's power (NearestPowerEnd).
    bool PowerReady() const { return powerReady_; }
    /// ... out of noise that scatters the sync tone's correlations: a sync
    /// tone that comes through clean has its pulses found one by one, and
    /// where none are, the fold holds the pulses of lines long gone.
    bool PowerInNoise() const { return powerReady_ && inPhase_ < kCleanInPhase; }
    /// The line it folds over [ticks].
    double Period() const { return line_; }
    /// The pulse end the fold predicts nearest to time t.
    double NearestEnd(double t) const;
    /// ... by the sync tone's power (PowerReady).
    double NearestPowerEnd(double t) const;

private:
    void Evaluate();
    void EvaluateTones(double weight);
    bool EvaluatePower();
    /// The highest (or lowest) of steps_ more than `apart` bins round the
    /// line from bin `at`: another place that stands out nearly as well
    /// leaves the pulses in doubt.
    double StepAwayFrom(int at, int apart, bool lowest) const;

    std::array<float, kMaxLine> bins_ {};
    std::array<float, kMaxLine> tones_ {}; ///< the estimates [Hz], folded the same way
    std::array<float, kMaxLine> steps_ {}; ///< the step at every boundary, last evaluated
    std::array<float, kMaxLine> power_ {}; ///< the sync tone's power over the window, folded
    std::array<float, kMaxLine> whole_ {}; ///< ... as it were with the window all in phase
    std::array<float, 2 * kMaxWindow> recent_ {}; ///< the window's correlations (re, im)
    int window_ = 0; ///< [ticks]; 0 = the power is not folded
    int recentAt_ = 0; ///< slot of the oldest in recent_
    double windowRe_ = 0.0; ///< their sum
    double windowIm_ = 0.0;
    double windowMagnitude_ = 0.0; ///< the sum of their magnitudes
    bool heardTone_ = false; ///< a tick came with its correlation
    double toneSum_ = 0.0; ///< of every estimate since the start
    double toneSquares_ = 0.0;
    uint64_t toneCount_ = 0;
    int line_ = 0; ///< [ticks]; 0 = nothing is folded
    int pulse_ = 0;
    int after_ = 0;
    int64_t lastLine_ = -1; ///< line of the last tick
    int lines_ = 0; ///< lines folded
    bool ready_ = false;
    bool powerReady_ = false;
    double inPhase_ = 0.0; ///< the share of the pulses' power in phase, last evaluated
    double powerEdge_ = 0.0; ///< [ticks into the line] by the power, the drift taken in
    int powerEdges_ = 0; ///< evaluations the power told an edge in
    double lastPowerEdge_ = 0.0; ///< the last of them [ticks into the line]
    double drift_ = 0.0; ///< of the edge from line to line [ticks]
    double edge_ = 0.0; ///< [ticks into the line]
};

} // namespace tolvex

#endif
