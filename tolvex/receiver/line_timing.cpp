// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/line_timing.h"

#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/scottie_layout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tolvex {

namespace {

/// A steered line's fraction of a tick below this is not worth a shift of
/// the pixel clock [ticks].
constexpr double kLeastShift = 0.02;
/// A steered Scottie line moves only when the predicted end lies this far
/// from where counting would put it [ticks]: a little over half a tick, so
/// that the lines keep to the fit without jittering about a half tick.
constexpr double kHoldTicks = 0.55;
/// The same for a sender without a clear clock error, whose pulses' timing
/// wanders by a tick or so with the picture before them [ticks].
constexpr double kSettledHoldTicks = 2.0;
/// A clock error the fit tells from the pulses' own wander moves the lines
/// fitted so far by this much (the wander stays below it), and the lines of
/// the whole picture by this much [ticks].
constexpr double kClearSpanTicks = 2.0;
constexpr double kClearPictureTicks = 1.0;
/// A change of the correction is made when it moves the lines still to come
/// by this much [ticks].
constexpr double kWorthTicks = 0.25;
/// Ticks past the porch that a late line start reports at most (the sync gate
/// gives up as many first columns).
constexpr int32_t kMaxLate = 4;
/// The largest lag of the tracked lines behind the fitted edges that is kept
/// when the fit takes over [ticks]; beyond it a line had begun on a false pulse.
constexpr double kMaxBias = 3.0;
/// The header tells the first pulse's end to about this [s]: an end found
/// more than this (or a quarter pulse) before it is noise, and the line is
/// overdue as long after it.
constexpr double kFirstEndSlack = 4.0e-3;
/// The estimate that noise alone gives: the middle of the band the estimator
/// passes [Hz], and the sync tone [Hz].
constexpr double kNoiseCentre = 1700.0;
constexpr double kSyncTone = 1200.0;
/// The sync tone's estimates spread less than this in a clean signal, and
/// more than the other in noise alone, where no tone is left to pull [Hz].
constexpr double kNoisySyncSpread = 60.0;
constexpr double kLostSyncSpread = 300.0;
/// The most a clean signal's tones are moved back to their place [Hz].
constexpr double kMostTuning = 100.0;
/// The most the pull is taken back by (the share of the tone at least 1 / this).
constexpr double kMostUnpull = 2.0;
/// Pulses whose ticks the sums remember (a fade passes in as many), and need
/// before they are used.
constexpr double kSyncMemory = 6.0;
constexpr double kSyncNeeded = 4.0;
/// Time at either end of a pulse that the filters smear [s].
constexpr double kSyncSmear = 1.5e-3;

/// The porch after the sync as the published modes have it, where ours is a
/// whole number of periods that differs from it by a fraction of one, and
/// the published scan with the gap after it, which our periods (the line's
/// time over its periods) make a little longer or shorter [s]; 0 leaves the
/// scans as counted. Robot's chroma scans follow gaps of their own. Martin's
/// scans would move by +0.045 periods each (M1-S), but the reference sender's
/// and the other encoder's pictures read best as counted (0.5 to 0.7 dB
/// better than moved either way, bench_reference): counted they stay.
struct PublishedPorch {
    std::string_view Mode;
    double Porch;
    double ScanStep;
};
constexpr PublishedPorch kPublishedPorches[] = {
    { "M1-S", 0.572e-3, 0.0 },
    { "M2-S", 0.572e-3, 0.0 },
    { "M3-S", 0.572e-3, 0.0 },
    { "M4-S", 0.572e-3, 0.0 },
    { "SC180-S", 0.5e-3, 235.0e-3 },
    { "RC36-S", 3.0e-3, 0.0 },
    { "RC72-S", 3.0e-3, 0.0 },
    { "PD90-S", 2.08e-3, 170.24e-3 },
    { "PD120-L", 2.08e-3, 121.6e-3 },
    { "PD180-L", 2.08e-3, 183.04e-3 },
    { "PD240-L", 2.08e-3, 244.48e-3 },
};

const PublishedPorch* PublishedOf(const EngineState& s)
{
    const ModeInfo* mode = ModeByRow(s.CurrentMode);
    if (mode == nullptr || s.ModePixelTime <= 0.0) {
        return nullptr;
    }
    for (const PublishedPorch& p : kPublishedPorches) {
        if (p.Mode == mode->Name) {
            return &p;
        }
    }
    return nullptr;
}

/// The sync tone before a pulse's edge that its timing takes in [s]: about
/// what the estimator's filters smear the rise over.
constexpr double kEdgeSpan = 1.0e-3;
// The sync tone's correlation is summed in phase over this long a stretch for
// the fold [s]: long enough to tell 1200 Hz from the porch's 1500, short
// enough that a sender 50 Hz off loses little of it.
constexpr double kSyncToneWindow = 5.0e-3;
// Lines that run on by the count before the fold places them, where no line
// of pulses has been found: a signal the pulses can be told in has its line
// by then.
constexpr int kFoldLines = 8;

uint16_t EdgeTicks(const EngineState& s)
{
    if (s.ModePixelTime <= 0.0) {
        return 2;
    }
    return static_cast<uint16_t>(std::clamp(std::ceil(kEdgeSpan / s.ModePixelTime), 2.0, 16.0));
}

} // namespace

double PublishedPorchLag(const EngineState& s)
{
    const PublishedPorch* p = PublishedOf(s);
    return p != nullptr ? std::clamp(p->Porch / s.ModePixelTime - s.PorchLen, -1.0, 1.0) : 0.0;
}

double PublishedScanStep(const EngineState& s)
{
    const PublishedPorch* p = PublishedOf(s);
    if (p == nullptr || p->ScanStep <= 0.0) {
        return 0.0;
    }
    return std::clamp(
        p->ScanStep / s.ModePixelTime - (s.LineWidth + static_cast<double>(s.GapLen)), -1.0, 1.0);
}

double NominalLineTicks(const EngineState& s)
{
    if (s.SyncBeforeLast) {
        // Scottie: gaps carried line by line, so that the lines average the
        // published line (engine/scottie_layout.h).
        return ScottieLinePeriods(s);
    }
    // As the gates and StoreLevel take them: the sync and the porch, then every
    // component with the gap after it; Robot chroma has one tick for every two
    // columns and the chroma gaps before its components.
    uint32_t ticks = static_cast<uint32_t>(s.SyncLen) + s.PorchLen;
    for (uint16_t k = 0; k <= s.LastComponent; ++k) {
        const bool chroma = s.ColourDifference && k >= 1;
        ticks += chroma ? (s.LineWidth + 1u) / 2u : s.LineWidth;
        ticks += s.GapLen;
    }
    if (s.ColourDifference) {
        // One chroma gap before each chroma part (Robot 36 has one per line).
        ticks += s.ChromaGapLen;
        if (!s.AltChroma && s.LastComponent >= 2) {
            ticks += s.ChromaGapLen;
        }
    }
    return ticks;
}

void LineTiming::Start(EngineContext& ctx)
{
    EngineState& s = ctx.State;
    if (appliedPpm_ != 0.0) {
        ctx.Dsp.SETSAMPLERATE(RxSampleRate(ctx));
        appliedPpm_ = 0.0;
    }
    step_ = 1.0;
    clock_ = now_ = 0.0;
    rephased_ = false;
    armed_ = false;
    mode_ = s.CurrentMode;
    finder_.Reset(s.SyncLen, EdgeTicks(s));
    soft_.Reset(s.SyncLen, static_cast<uint16_t>(s.PorchLen + kMaxLate));
    fold_.Reset(NominalLineTicks(s), s.SyncLen, static_cast<uint16_t>(s.PorchLen + kMaxLate),
        s.ModePixelTime > 0.0 ? static_cast<int>(std::lround(kSyncToneWindow / s.ModePixelTime))
                              : 0);
    syncWeight_ = syncSum_ = syncSquares_ = 0.0;
    syncMargin_ = s.ModePixelTime > 0.0
        ? static_cast<int32_t>(std::ceil(kSyncSmear / s.ModePixelTime))
        : s.SyncLen;
    syncMiddle_ = std::max<int32_t>(1, s.SyncLen - 2 * syncMargin_);
    syncKeep_ = 1.0 - 1.0 / (kSyncMemory * syncMiddle_);
    lastPulse_ = -1e300;
    softEnded_ = false;
    firstExpected_ = false;
    anchored_ = false;
    fit_.Reset(static_cast<double>(NominalLineTicks(s)));
    // Lines of the picture: PD lines and half-height lines fill two rows.
    const int rowsPerLine = (s.LastComponent == 3 ? 2 : 1) * (s.HalfHeight ? 2 : 1);
    lines_ = std::max(1, s.ImageHeight / rowsPerLine);
    SyncEnded();
    biasKnown_ = false;
    bias_ = 0.0;
    stretch_ = 0.0;
    lineShift_ = 0.0;
    scottieExact_ = false;
    // Scottie: the red scan after the published gap, where its sender keeps
    // the published times.
    layoutTicks_ = (ctx.Settings.DspFlags & kDspWidthNoise) == 0 ? 0.0
        : s.SyncBeforeLast                                       ? ScottieScanLag(s, 0)
                                                                 : PublishedPorchLag(s);
    // A tracked line begins where SONDRA re-phases the pixel clock on its
    // pulse's end: as much later.
    ctx.Dsp.SETREPHASEDELAY(ExactPlacement(ctx) ? layoutTicks_ : 0.0);
    freeLines_ = 0;
    s.RxClockPpm = 0.0;
    s.RxClockMeasured = false;
    s.ChromaVote = 0;
    s.LinesReceived = 0;
    active_ = true;
}

void LineTiming::Finish(EngineContext& ctx, bool restoreRate)
{

    if (appliedPpm_ != 0.0 && restoreRate) {
        ctx.Dsp.SETSAMPLERATE(RxSampleRate(ctx));
    }
    appliedPpm_ = 0.0;
    step_ = 1.0;
    active_ = false;
    SyncEnded();
}

void LineTiming::Tick(EngineContext& ctx, uint16_t f)
{
    if (!active_) {
        return;
    }
    if (ctx.State.CurrentMode != mode_) {
        Start(ctx); // another mode was chosen during the picture
    }
    now_ = clock_;
    // A tick whose pixel the phase shift stretched lasts as much longer.
    const double length = step_ + stretch_;
    stretch_ = 0.0;
    clock_ += length;
    if (finder_.Tick(f, now_, length, armed_) && !BeforeFirstPulse(ctx.State, finder_.PulseEnd())) {
        AddPulse(ctx, finder_.PulseEnd());
    }
    fold_.Tick(f, now_, syncToneHeard_ ? syncTone_ : nullptr);
    syncToneHeard_ = false;
    MeasureSyncTone(f, ctx.State);
    softEnded_ = soft_.Tick(f, now_, length);
    if (softEnded_) {
        softEnd_ = soft_.PulseEnd();
        // The run finder times a pulse it found better, and told it first.
        if (std::fabs(softEnd_ - lastPulse_) > 0.5 * ctx.State.SyncLen * step_
            && !BeforeFirstPulse(ctx.State, softEnd_)) {
            AddPulse(ctx, softEnd_);
        }
    }
}

void LineTiming::HearSyncTone(const float* syncTone)
{
    syncToneHeard_ = syncTone != nullptr;
    if (syncToneHeard_) {
        syncTone_[0] = syncTone[0];
        syncTone_[1] = syncTone[1];
    }
}

void LineTiming::MeasureSyncTone(uint16_t f, const EngineState& s)
{
    const bool folded = NoLineOfPulses() && fold_.PowerInNoise();
    if ((!Steering() && !folded) || s.SyncLen <= 2 * syncMargin_) {
        return;
    }
    // The pulse that ends next: is this tick within its middle?
    const double ahead = now_ + 0.5 * s.SyncLen * step_;
    const double end = folded ? fold_.NearestPowerEnd(ahead) : fit_.NearestEnd(ahead);
    const double from = end - (s.SyncLen - syncMargin_) * step_;
    const double to = end - syncMargin_ * step_;
    if (now_ < from || now_ + step_ > to) {
        return;
    }
    syncWeight_ = syncWeight_ * syncKeep_ + 1.0;
    syncSum_ = syncSum_ * syncKeep_ + f;
    syncSquares_ = syncSquares_ * syncKeep_ + static_cast<double>(f) * f;
}

int32_t LineTiming::Unpulled(int32_t f) const
{
    if (syncWeight_ < kSyncNeeded * syncMiddle_) {
        return f;
    }
    const double mean = syncSum_ / syncWeight_;
    const double spread = std::sqrt(std::max(0.0, syncSquares_ / syncWeight_ - mean * mean));
    if (spread > kLostSyncSpread) {
        return f;
    }
    if (spread < kNoisySyncSpread) {
        // A clean signal: the sync tone reads where the sender's tuning put
        // it, and every tone with it.
        const double off = mean - kSyncTone;
        if (std::fabs(off) <= kMostTuning) {
            return static_cast<int32_t>(std::lround(f - off));
        }
        return f;
    }
    // Noise pulls every estimate towards the middle of the band by the same
    // share: the sync tone's tells it.
    const double share
        = std::clamp((kNoiseCentre - mean) / (kNoiseCentre - kSyncTone), 1.0 / kMostUnpull, 1.0);
    return static_cast<int32_t>(std::lround(kNoiseCentre + (f - kNoiseCentre) / share));
}

void LineTiming::AddPulse(EngineContext& ctx, double end)
{
    fit_.AddPulse(end, rephased_);
    lastPulse_ = end;
    rephased_ = false;
    if (anchored_) {
        if (std::fabs(end - AnchoredEnd(end)) <= FirstEndSlack(ctx.State)) {
            anchor_ = end;
        }
        if (trackPlanned_ && plannedByAnchor_
            && std::fabs(end - predicted_) <= FirstEndSlack(ctx.State)) {
            // The line awaiting this pulse goes by it.
            deadline_ += end - predicted_;
            predicted_ = end;
        }
    }
    Correct(ctx);
}

void LineTiming::ExpectFirstPulse(const EngineState& s, double ahead)
{
    if (!active_ || s.SyncLen == 0 || s.ModePixelTime <= 0.0 || s.RxRow != 0) {
        return;
    }
    // In ticks from the end of the tick just handled. A Scottie picture has
    // no pulse of its own before its first line: the stop bit is its sync.
    const double ticks = ahead / s.ModePixelTime + (s.SyncBeforeLast ? 0 : s.SyncLen);
    if (ticks <= 0.0) {
        return; // already passed: the gate has its own way
    }
    firstExpected_ = true;
    firstEnd_ = clock_ + ticks * step_;
    anchored_ = true;
    anchor_ = firstEnd_;
    trackPlanned_ = false;
}

double LineTiming::FirstEndSlack(const EngineState& s) const
{
    const double ticks = s.ModePixelTime > 0.0 ? kFirstEndSlack / s.ModePixelTime : 3.0;
    return std::max({ 3.0, s.SyncLen / 4.0, ticks }) * step_;
}

bool LineTiming::EarlyEnd(const EngineState& s) const
{
    return active_ && BeforeFirstPulse(s, now_);
}

double LineTiming::AnchoredEnd(double t) const
{
    const double period = fit_.Period();
    return anchor_ + period * std::round((t - anchor_) / period);
}

bool LineTiming::BeforeFirstPulse(const EngineState& s, double end) const
{
    return firstExpected_ && end < firstEnd_ - FirstEndSlack(s);
}

bool LineTiming::NoisyPulseEnded(const EngineState& s, uint16_t& porchDone) const
{
    if (!active_ || !softEnded_ || EarlyEnd(s)) {
        return false;
    }
    const double late = (now_ - softEnd_) / step_;
    if (late < 0.0 || late > s.PorchLen + kMaxLate + 1.0) {
        return false;
    }
    porchDone = static_cast<uint16_t>(
        std::clamp<long>(std::lround(late), 0, static_cast<long>(s.PorchLen) + kMaxLate));
    return true;
}

bool LineTiming::SparseFit() const
{
    return fit_.PeriodInliers() < kLeastLineShare * fit_.PeriodSpan();
}

bool LineTiming::NoLineOfPulses() const
{
    // A line through a handful of pulses over many lines is none.
    return !fit_.Locked() || (fit_.PeriodSpan() >= 2 * kFoldLines && SparseFit());
}

bool LineTiming::PeriodTrusted() const
{
    if (fit_.PeriodInliers() < kSteerInliers || fit_.PeriodSpan() < kSteerInliers - 1) {
        return false;
    }
    // A handful of pulses over many lines is no line: in deep noise a few
    // that happen to line up tell a period hundreds of ppm off.
    if (SparseFit()) {
        return false;
    }
    return fit_.Spread() <= kTightSpread
        || (fit_.PeriodInliers() >= kNoisyInliers && fit_.PeriodSpan() >= kNoisyInliers);
}

void LineTiming::Correct(EngineContext& ctx)
{
    if (!PeriodTrusted()) {
        return;
    }
    EngineState& s = ctx.State;
    if (fit_.PeriodInliers() >= kMeasureInliers && fit_.PeriodSpan() >= kMeasureInliers) {
        s.RxClockPpm = fit_.Ppm();
        s.RxClockMeasured = true;
    }
    // A tick or so the pulses' timing shows on any signal (the picture before
    // each pulse moves its edge a little): only a clear error moves the clock.
    double target = std::clamp(fit_.Ppm(), -kMaxCorrectionPpm, kMaxCorrectionPpm);
    if (!Clear(target)) {
        target = 0.0;
    }
    // The clock follows the fit from the first lines on, and again whenever
    // the fit has clearly moved from the correction in force and the change
    // still matters over the lines to come. The fit keeps its period across
    // the changes (one slope through its segments), so it only grows sharper.
    const double change = target - appliedPpm_;
    const int left = std::max(0, lines_ - static_cast<int>(s.LinesReceived));
    if (std::fabs(change) < 3.0 * fit_.PpmError()
        || std::fabs(change) * 1e-6 * fit_.Nominal() * left < kWorthTicks) {
        return;
    }
    // Longer lines than nominal: the card samples faster than the trimmed rate
    // says; with that rate every tick takes the sender's pixel time again.
    appliedPpm_ = target;
    step_ = 1.0 + appliedPpm_ * 1e-6;
    ctx.Dsp.SETSAMPLERATE(RxSampleRate(ctx) * step_);
    // The restarted pixel (and estimator) may move the tick count against the
    // air: the next pulse opens a segment of the fit.
    rephased_ = true;
}

bool LineTiming::Clear(double ppm) const
{
    // Well above the fit's own error, and a drift that matters: over the
    // lines fitted so far and over the whole picture.
    const double perLine = std::fabs(ppm) * 1e-6 * fit_.Nominal();
    return std::fabs(ppm) >= 3.0 * fit_.PpmError() && perLine * fit_.PeriodSpan() >= kClearSpanTicks
        && perLine * lines_ >= kClearPictureTicks;
}

bool LineTiming::Steering() const
{
    // From the first free-running lines on: a period from a few pulses is
    // off by a few hundred ppm, which over the line to the next pulse is less
    // than a tick, where counting lines off by time drifts by the whole error.
    return active_ && fit_.Locked() && fit_.Inliers() >= kPlaceInliers
        && fit_.PeriodInliers() >= kPlaceInliers && fit_.PeriodSpan() >= kPlaceInliers - 1;
}

bool LineTiming::Flywheel() const
{
    return active_ && fit_.Joined() >= kSteerInliers;
}

double LineTiming::PorchStart(double t) const
{
    // The fitted times are the pulses' edges: the first tick whose middle lies
    // after the edge is the first of the porch.
    return fit_.NearestEnd(t + 0.5 * step_) - 0.5 * step_;
}

bool LineTiming::ExactPlacement(EngineContext& ctx)
{
    // The noise-robust estimator's values and edges lie where the signal's
    // do; the crossing estimator's lag behind them by its smoothing, which
    // its re-phasing makes up for on the tracked lines, and the lines after
    // keep that.
    if ((ctx.Settings.DspFlags & kDspWidthNoise) == 0) {
        return false;
    }
    if (!ctx.State.SyncBeforeLast) {
        return true;
    }
    if (!scottieExact_ && PublishedScottie()) {
        // From now on a tracked line begins where the red scan does.
        scottieExact_ = true;
        ctx.Dsp.SETREPHASEDELAY(layoutTicks_);
    }
    return scottieExact_;
}

bool LineTiming::PublishedScottie() const
{
    return fit_.Locked() && fit_.PeriodInliers() >= kNoisyInliers
        && fit_.PeriodSpan() >= kNoisyInliers && fit_.Spread() <= kPublishedSpread;
}

void LineTiming::ScanBegins(EngineContext& ctx, uint16_t k)
{
    // A sender that keeps the published gaps begins each scan up to half a
    // period from the whole periods the gaps are counted in (Scottie's
    // layout), the red one after the sync by the porch lag. In the other
    // published modes each scan and the gap after it last a little longer
    // or shorter than our periods of them.
    const EngineState& s = ctx.State;
    if (!active_ || k == 0 || k > s.LastComponent || !ExactPlacement(ctx)) {
        return;
    }
    const double fraction = s.SyncBeforeLast
        ? ScottieScanLag(s, k) - ScottieScanLag(s, static_cast<uint16_t>(k - 1))
        : PublishedScanStep(s);
    if (std::fabs(fraction) > kLeastShift) {
        ctx.Dsp.SHIFTPIXELPHASE(fraction);
        stretch_ += fraction * step_;
        lineShift_ += fraction;
    }
}

double LineTiming::ExactEnd(double t) const
{
    // A few pulses that lie on a line may do so by chance in noise, at a
    // slope far from the sender's: until the fit has as many as correct the
    // clock, free-running lines keep the period in force, through its latest
    // pulse. (A tracked line's deadline keeps to the fit: its lines re-phase
    // on their own pulses, each a segment of the fit of its own.)
    if (PeriodTrusted()) {
        return fit_.NearestEnd(t);
    }
    return fit_.NearestEndAt(t, fit_.Nominal() * step_);
}

int32_t LineTiming::ExactMove(EngineContext& ctx, double d)
{
    // The whole ticks by the length of the sync, the fraction by the phase of
    // the pixel clock, shifted while the sync lasts (the tick after this one,
    // still a sync tick, takes it). Where the sender's porch lasts a fraction
    // of a tick more than ours, the line begins that much later.
    const double ticks = d / step_ + layoutTicks_;
    const auto move = static_cast<int32_t>(std::lround(ticks));
    const double fraction = ticks - move;
    if (ctx.State.SyncLen + move >= 2 && std::fabs(fraction) > kLeastShift) {
        ctx.Dsp.SHIFTPIXELPHASE(fraction);
        stretch_ = fraction * step_;
    }
    return move;
}

int32_t LineTiming::HeldMove(double d) const
{
    // Within three quarters of a tick the line stays where the last one
    // was: a fit that hovers about a half tick must not make the lines jitter.
    // With a clock error the lines follow the fit closely; without one
    // only a clear drift moves them, by whole ticks toward the fit, never past it.
    const double ticks = d / step_;
    const bool drifting = appliedPpm_ != 0.0 || Clear(fit_.Ppm() - appliedPpm_);
    if (drifting && std::fabs(ticks) >= kHoldTicks) {
        return static_cast<int32_t>(std::lround(ticks));
    }
    if (std::fabs(ticks) >= kSettledHoldTicks) {
        return static_cast<int32_t>(std::trunc(ticks));
    }
    return 0;
}

int32_t LineTiming::FitMove(EngineContext& ctx, double nominalEnd)
{
    const EngineState& s = ctx.State;
    if (!biasKnown_) {
        // The first steered line: how far after the fit the tracked lines
        // began is kept for a tracked line to come (a "ReSync"). The lines
        // counted since the last of them have drifted from it by the clock
        // error.
        biasKnown_ = true;
        const double lag = PorchStart(nominalEnd) - nominalEnd
            - freeLines_ * (fit_.Period() - fit_.Nominal() * step_);
        bias_ = std::fabs(lag) <= kMaxBias ? lag : 0.0;
    }
    // The porch begins at the edge the fit predicts, to a fraction of a
    // tick (ExactPlacement). Otherwise by whole ticks where the tracked
    // lines began: a Scottie sender like ours carries the fraction of its
    // published length by whole ticks of gap, as the line decoder does,
    // so that its pulses lie about the fit by up to half a tick.
    const bool exact = ExactPlacement(ctx);
    double d
        = exact ? ExactEnd(nominalEnd) - nominalEnd : PorchStart(nominalEnd) - nominalEnd - bias_;
    d -= fit_.Period() * std::round(d / fit_.Period());
    if (d < -(s.SyncLen + s.PorchLen) * step_) {
        d += fit_.Period();
    }
    return exact ? ExactMove(ctx, d) : HeldMove(d);
}

LineTiming::SyncStep LineTiming::FreeRunStep(EngineContext& ctx, uint16_t& porchDone)
{
    const EngineState& s = ctx.State;
    if (!freePlanned_) {
        if (s.SyncCount != 0) {
            return SyncStep::Count;
        }
        ++freeLines_;
        // Too deep in the noise for the pulses to be told one by one, or to
        // lie on a line: the sync tone's power folded over the lines tells
        // where they end. A line that has moved two ticks or more from it
        // (the fold's edge wanders by a tick or so from line to line) goes
        // there, by whole ticks; the others run on by the count.
        double foldTicks = 0.0;
        const double nominalEnd = now_ + s.SyncLen * step_;
        const bool byFold = NoLineOfPulses() && freeLines_ > kFoldLines && fold_.PowerInNoise()
            && ExactPlacement(ctx);
        if (byFold) {
            double d = fold_.NearestPowerEnd(nominalEnd) - nominalEnd;
            if (d < -(s.SyncLen + s.PorchLen) * step_) {
                d += fold_.Period();
            }
            foldTicks = d / step_;
        }
        if (std::fabs(foldTicks) >= kSettledHoldTicks) {
            lineShift_ = 0.0;
            freePlanned_ = true;
            syncLeft_ = s.SyncLen + static_cast<int32_t>(std::trunc(foldTicks));
        } else if (byFold || !Steering()) {
            // A line that runs on by the count alone (no pulses to place it,
            // in deep noise): the scans' steps of the line before are taken
            // back. Its scans together last what our periods of them do (the
            // published sync and porch make up the difference), and the
            // lines would otherwise drift by the steps, line after line.
            if (std::fabs(lineShift_) > kLeastShift) {
                ctx.Dsp.SHIFTPIXELPHASE(-lineShift_);
                stretch_ -= lineShift_ * step_;
            }
            lineShift_ = 0.0;
            return SyncStep::Count;
        } else {
            lineShift_ = 0.0; // the fit places the line
            freePlanned_ = true;
            syncLeft_ = s.SyncLen + FitMove(ctx, nominalEnd);
        }
    }
    if (syncLeft_ > 0) {
        --syncLeft_;
        return SyncStep::Sync;
    }
    porchDone = static_cast<uint16_t>(std::min<int32_t>(-syncLeft_, s.PorchLen + kMaxLate));
    freePlanned_ = false;
    return SyncStep::Over;
}

bool LineTiming::TrackedSyncOverdue(EngineContext& ctx, uint16_t& porchDone)
{
    const EngineState& s = ctx.State;
    if (!trackPlanned_) {
        // The header tells the first line's end; after it the fit knows best,
        // and before it has enough pulses, the fold may, or else the lines
        // from the header's on.
        const bool fitted = Flywheel();
        const bool anchored = anchored_ && !fitted && !fold_.Ready();
        if (!firstExpected_ && !fitted && !fold_.Ready() && !anchored_) {
            return false;
        }
        trackPlanned_ = true;
        plannedByAnchor_ = !firstExpected_ && anchored;
        // The pulse nearest to where this line's would end, a pulse of tone
        // ahead: where the line before came late, it may have passed, and the
        // line is overdue at once rather than a line lost. Where the fit
        // tells it, the line goes on to a fraction of a tick where a line
        // re-phased on its pulse would have begun (Scottie's by whole ticks,
        // as its free-running lines).
        exactOverdue_ = false;
        const double ahead = now_ + s.SyncLen * step_;
        if (firstExpected_) {
            predicted_ = firstEnd_;
        } else if (anchored) {
            predicted_ = AnchoredEnd(ahead);
        } else {
            exactOverdue_ = fitted && ExactPlacement(ctx);
            if (exactOverdue_) {
                predicted_ = fit_.NearestEnd(ahead) + layoutTicks_ * step_;
            } else {
                predicted_ = fitted ? PorchStart(ahead - bias_) + bias_ : fold_.NearestEnd(ahead);
            }
        }
        deadline_ = predicted_
            + (firstExpected_ || anchored ? FirstEndSlack(s)
                                          : std::max(3.0, s.SyncLen / 8.0) * step_);
    }
    if (now_ < deadline_) {
        return false;
    }
    const auto late = static_cast<int32_t>(std::lround((now_ - predicted_) / step_));
    porchDone = static_cast<uint16_t>(std::clamp<int32_t>(late, 0, s.PorchLen + kMaxLate));
    trackPlanned_ = false;
    if (exactOverdue_) {
        // This tick began `early` before it would have: the next one takes it.
        const double early = (predicted_ + late * step_ - now_) / step_;
        if (std::fabs(early) > kLeastShift) {
            ctx.Dsp.SHIFTPIXELPHASE(early);
            stretch_ = early * step_;
        }
    }
    return true;
}

} // namespace tolvex
