// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Automatic slant and alignment: while a picture arrives, its line period and
// phase are measured from the sync pulses (slant_fit.h), and
//  - the pixel clock is corrected through the trimmed sample rate
//    (SETSAMPLERATE: receive rate x (1 + error)), for clock errors up to
//    +-1000 ppm, from the first free-running lines on and again as the fit
//    sharpens, so the lines keep their nominal length in ticks;
//  - a free-running line (after the first four, "Sync Lock" off) begins at
//    the pulse end the fit predicts, to a fraction of a tick: its sync takes
//    the whole ticks, and SONDRA's pixel clock is shifted by the fraction
//    (SHIFTPIXELPHASE), so every line begins where the sender's line began,
//    and nothing wraps. Scottie lines from a sender like ours, which carries
//    the fraction by whole ticks of gap, move by whole ticks only, and keep
//    the small lag the tracked lines before them had behind the fit; once the
//    pulses lie on the fit as closely as a sender's that keeps the published
//    gaps, its lines are placed to the fraction too, and each scan where its
//    gap puts it (ScanBegins);
//  - until enough pulses tell the period (in deep noise ten, over as many
//    lines), the clock is not corrected and free-running lines keep the
//    nominal period through the median place of the latest pulses;
//  - where the published porch of a mode lasts a fraction of a period more
//    or less than the whole periods of ours (M1-S: 1.25 periods against 1),
//    every line begins that much later, as other stations send it: the
//    free-running lines by the shift, the tracked ones by SONDRA's re-phasing
//    (SETREPHASEDELAY);
//  - a tracked line ("Sync Lock", "ReSync", the first lines) whose pulse is
//    lost goes on at the predicted end, a little after it, instead of waiting
//    for the next pulse: a fade gives noisy rows, not a torn picture;
//  - in deep noise, where no pulse comes through as a clean run of sync tone,
//    the pulses are found by their share of sync tone (soft_sync_finder.h):
//    they feed the fit, and a tracked line whose run the noise broke begins
//    at the end of its pulse all the same (a picture in noise no longer
//    waits at its first rows for a clean pulse); where even those are lost,
//    the pulses folded over the last lines (sync_fold.h) tell a tracked line
//    when its pulse is overdue before the fit can.
// The measured clock error is kept in the engine state (`RxClockPpm`,
// `RxClockMeasured`) for the station and `korvane decode`.
//
// The receive session owns one, starts it with every picture and finishes it
// at the picture's end or a stop; the line decoder feeds it every tick and the
// sync gate asks it where the sync of a line ends.
#ifndef TOLVEX_RECEIVER_LINE_TIMING_H
#define TOLVEX_RECEIVER_LINE_TIMING_H

#include "engine/engine_context.h"
#include "receiver/slant_fit.h"
#include "receiver/soft_sync_finder.h"
#include "receiver/sync_fold.h"

#include <cstdint>

namespace tolvex {

/// Ticks of one line of the current mode as the line decoder counts them (sync,
/// porch, components, gaps and chroma gaps): one line pair for PD. Scottie
/// lines differ by a tick as their gaps carry the fraction: their mean.
double NominalLineTicks(const EngineState& state);

/// How much longer than ours the published porch of the mode lasts [ticks]:
/// where the mode's porch is a whole number of periods and the published one
/// a fraction more or less (M1-S 1.25 periods, SC180-S 0.68, PD180-L 7.27),
/// every line begins that much later, as other stations send it. 0 for the
/// modes without one.
double PublishedPorchLag(const EngineState& state);

/// How much longer than ours a published scan with the gap after it lasts
/// [ticks]: our periods are the published line's time over its periods, so
/// that each scan drifts from its place by a little (SC180-S -0.07, PD120-L
/// -0.05 periods). 0 for the modes without one (Scottie's gaps are its own,
/// and Martin's scans read best as counted).
double PublishedScanStep(const EngineState& state);

class LineTiming {
public:
    /// Pulses on the fitted line before it corrects the clock, and before a
    /// lost pulse of a tracked line is bridged.
    static constexpr int kSteerInliers = 5;
    /// Pulses that tell the period, and pulses in the latest segment, before
    /// the fit places lines.
    static constexpr int kPlaceInliers = 3;
    /// Pulses on the line, and lines spanned, before the error is reported.
    static constexpr int kMeasureInliers = 8;
    /// Where the pulses lie further than this about the line [ticks] (deep
    /// noise), the fit's period is trusted only from kNoisyInliers pulses over
    /// as many lines on: a few noisy or false pulses line up by chance at a
    /// slope far from the sender's, where clean ones lie within a few
    /// hundredths of a tick.
    static constexpr double kTightSpread = 0.25;
    static constexpr int kNoisyInliers = 10;
    /// The period is trusted only where at least this share of the lines it
    /// spans have their pulse on it: at -5 dB SNR a third or more do, where
    /// pulses of noise that line up by chance give a twentieth.
    static constexpr double kLeastLineShare = 0.2;
    /// A Scottie sender whose pulses lie within this about the fit [ticks]
    /// keeps the published times, and its lines and scans are placed at them
    /// to a fraction of a tick. Ours carries the fraction by whole periods of
    /// gap, its pulses up to half a tick about the line: its lines are held
    /// at the whole ticks where they come.
    static constexpr double kPublishedSpread = 0.12;
    /// Largest correction applied [ppm].
    static constexpr double kMaxCorrectionPpm = 1500.0;

    /// A picture starts in the mode in force: the fit starts over, a clock
    /// correction still applied is taken back, the measurement is cleared.
    void Start(EngineContext& ctx);
    /// The picture has ended or reception stops. With `restoreRate` the
    /// receive rate goes back to the calibrated one if it was corrected (a stop
    /// sets it itself). The measurement stays in the engine state.
    void Finish(EngineContext& ctx, bool restoreRate);
    bool Active() const { return active_; }

    /// Every tick given to the line decoder, frequency f [Hz], first of all.
    void Tick(EngineContext& ctx, uint16_t f);

    /// The correlation of the coming tick with the sync tone (re, im), where
    /// the estimator gives it: the next Tick folds it.
    void HearSyncTone(const float* syncTone);

    /// The fit places free-running lines: enough pulses lie on it since the
    /// last re-phasing of the pixel clock.
    bool Steering() const;
    /// The fit can tell when a tracked line's pulse is overdue.
    bool Flywheel() const;

    /// A tracked line asks SONDRA to re-phase the pixel clock on the pulse's
    /// end (SETCONTROLFLAGS 1): the tick count may move against the air.
    void Rephasing()
    {
        rephased_ = true;
        armed_ = true;
    }
    /// Scan `k` (1 and on) of a line begins after the gap that has just
    /// begun: where lines are placed exactly, the pixel clock moves by the
    /// fraction of a period the sender's published scan and gap are longer
    /// than the periods counted (PublishedScanStep; Scottie's gaps by
    /// ScottieScanLag).
    void ScanBegins(EngineContext& ctx, uint16_t k);

    /// The re-phasing is disarmed (SETCONTROLFLAGS 0).
    void Disarmed()
    {
        lineShift_ = 0.0; // the line begins where its pulse is, found or due
        armed_ = false;
        freeLines_ = 0; // a tracked line has ended
        firstExpected_ = false;
    }

    /// The picture was started by a VIS header whose stop bit ends `ahead`
    /// seconds after the tick just handled: the first line's sync pulse ends
    /// a pulse later. Until that line's sync is over, an end found well
    /// before (noise inside the stop bit and the pulse) is no end, and the
    /// line goes on a little after the expected end if none is found.
    void ExpectFirstPulse(const EngineState& state, double ahead);
    /// An end of the first line's pulse found now would be well before the
    /// one the header tells.
    bool EarlyEnd(const EngineState& state) const;

    /// What a tick of a free-running sync is.
    enum class SyncStep {
        Count, ///< not steered: the sync is counted off by time
        Sync, ///< steered: the tick belongs to the sync
        Over, ///< steered: the sync is over, this tick belongs to the porch
    };
    /// On every tick of a free-running sync. A line is steered when the fit
    /// places lines at its first sync tick: the sync then lasts as many ticks
    /// as bring the porch to the predicted pulse end. When that end has passed
    /// already, `porchDone` is the porch ticks that are over with it (a line
    /// more than a sync and porch late waits for the next pulse: one line
    /// slips, rather than the picture wrapping).
    SyncStep FreeRunStep(EngineContext& ctx, uint16_t& porchDone);

    /// On every tick of a tracked sync: true when its pulse is overdue (a little
    /// after the predicted end) and the line goes on; `porchDone` is then the
    /// porch ticks already past.
    bool TrackedSyncOverdue(EngineContext& ctx, uint16_t& porchDone);

    /// On every tick of a tracked sync: true when the pulse's end was found
    /// in the noise on this tick, not long ago; `porchDone` is then the porch
    /// ticks already past.
    bool NoisyPulseEnded(const EngineState& state, uint16_t& porchDone) const;

    /// The sync of the line is over (found, counted, overdue) or dropped.
    void SyncEnded()
    {
        freePlanned_ = false;
        trackPlanned_ = false;
    }

    const SlantFit& Fit() const { return fit_; }

    /// A frequency estimate [Hz] as the sender meant it: in noise the
    /// estimates of every tone lie nearer the middle of the band, by a share
    /// the sync pulses tell (their tone is known), and in a clean signal every
    /// tone lies off by as much as the sync tone (the sender's or the
    /// receiver's tuning, up to 100 Hz). Before the pulses are measured, and
    /// in noise so deep that no tone is left, it reads as it came.
    int32_t Unpulled(int32_t f) const;

private:
    void AddPulse(EngineContext& ctx, double end);
    /// How far from the header's word the first pulse's end may lie [ticks].
    double FirstEndSlack(const EngineState& s) const;
    void Correct(EngineContext& ctx);
    /// Enough pulses tell the period to correct the clock and to place lines
    /// by it.
    bool PeriodTrusted() const;
    /// Under kLeastLineShare of the lines the period spans have their pulse on it.
    bool SparseFit() const;
    /// No line of pulses has been found, or only one through a handful.
    bool NoLineOfPulses() const;
    /// A clock error [ppm] clearly above the wander of the pulses' timing.
    bool Clear(double ppm) const;
    /// The start of the porch tick the fit predicts nearest to time t.
    double PorchStart(double t) const;
    /// Lines are placed to a fraction of a tick at the fitted edges: with the
    /// noise-robust estimator (Scottie: once its sender shows the published
    /// times, PublishedScottie).
    bool ExactPlacement(EngineContext& ctx);
    /// The Scottie pulses lie on the fitted line as a sender's that keeps the
    /// published times.
    bool PublishedScottie() const;
    /// The pulse end nearest to time t where free-running lines are placed
    /// exactly.
    double ExactEnd(double t) const;
    /// The whole ticks a steered line's sync moves by to begin `d` after
    /// where counting puts it; the fraction shifts the pixel clock.
    int32_t ExactMove(EngineContext& ctx, double d);
    /// The same in whole ticks, held still within a tick or two (Scottie).
    int32_t HeldMove(double d) const;
    /// The ticks a steered line's sync lasts longer than nominal, for a sync
    /// that would end at `nominalEnd`: to where the fit puts its end.
    int32_t FitMove(EngineContext& ctx, double nominalEnd);

    /// A pulse ending at `end` lies well before the one the header tells.
    bool BeforeFirstPulse(const EngineState& state, double end) const;
    /// The pulse end nearest t on the header's lines (a nominal line apart
    /// from the anchor).
    double AnchoredEnd(double t) const;
    void MeasureSyncTone(uint16_t f, const EngineState& s);
    bool scottieExact_ = false; ///< Scottie lines are placed exactly

    // The estimates within the sync pulses (their first and last ticks,
    // which the filters smear, left out), with a memory of a few pulses.
    double syncWeight_ = 0.0;
    double syncSum_ = 0.0;
    double syncSquares_ = 0.0;
    double syncKeep_ = 1.0; ///< what the sums keep per tick
    int32_t syncMargin_ = 0; ///< [ticks] left out at either end
    int32_t syncMiddle_ = 1; ///< [ticks] measured of each pulse
    bool firstExpected_ = false; ///< the first line's pulse end is known from the header
    double firstEnd_ = 0.0; ///< that end [nominal ticks]
    /// The header told where the lines' pulses end: at this one, and a
    /// nominal line apart (moved to each pulse found on that grid), until the
    /// fit or the fold can tell.
    bool anchored_ = false;
    double anchor_ = 0.0; ///< [nominal ticks]
    SyncPulseFinder finder_;
    SoftSyncFinder soft_;
    SyncFold fold_;
    float syncTone_[2] {}; ///< the coming tick's correlation with the sync tone ...
    bool syncToneHeard_ = false; ///< ... when given
    double lastPulse_ = 0.0; ///< end of the last pulse the fit was given
    bool softEnded_ = false; ///< the soft finder told an edge on this tick
    double softEnd_ = 0.0; ///< that edge
    SlantFit fit_;
    bool active_ = false;
    uint16_t mode_ = 0;
    int lines_ = 1; ///< lines of the picture
    double clock_ = 0.0; ///< end of the tick being handled [nominal ticks]
    double now_ = 0.0; ///< start of the tick being handled [nominal ticks]
    double step_ = 1.0; ///< length of a tick [nominal ticks]
    double appliedPpm_ = 0.0; ///< clock correction in force
    bool rephased_ = false; ///< a re-phasing may have happened since the last pulse
    bool armed_ = false; ///< the re-phasing is armed for the tick to come
    int32_t freeLines_ = 0; ///< free-running lines since the last tracked one
    bool biasKnown_ = false;
    double bias_ = 0.0; ///< where the lines began when the fit took over [ticks after the fit]
    double stretch_ = 0.0; ///< the tick to come lasts this much longer (a phase shift) [ticks]
    double lineShift_ = 0.0; ///< the scans' steps since the line began [periods]
    double layoutTicks_ = 0.0; ///< the sender's porch lasts this much more than ours [ticks]
    bool freePlanned_ = false; ///< the free-running sync of this line is steered
    int32_t syncLeft_ = 0; ///< its ticks still to come
    bool trackPlanned_ = false; ///< the tracked sync of this line has a deadline
    double predicted_ = 0.0; ///< its predicted end
    bool plannedByAnchor_ = false; ///< ... from the header's lines
    double deadline_ = 0.0; ///< it is overdue from here
    bool exactOverdue_ = false; ///< the predicted end is the fit's, to a fraction of a tick
};

} // namespace tolvex

#endif
