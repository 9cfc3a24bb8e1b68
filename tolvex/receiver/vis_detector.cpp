// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/vis_detector.h"

#include "engine/dsp_port.h"
#include "engine/mode_table.h"
#include "engine/vis_header.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

// The header, in ms before the end of the parity bit.
constexpr uint32_t kBitMs = 30;
constexpr uint32_t kStartBitEnd = 8 * kBitMs; // 240
constexpr uint32_t kLeaderEnd = 9 * kBitMs; // 270: the start bit begins
constexpr uint32_t kBreakEnd = kLeaderEnd + 300; // 570: the second leader begins
constexpr uint32_t kBreakStart = kBreakEnd + 10; // 580
constexpr uint32_t kFirstLeaderStart = kBreakStart + 100; // 680: the shortest first leader
/// Span of the pattern [ms].
constexpr uint32_t kSpan = kFirstLeaderStart;

/// Estimates are clamped to this band [Hz], so that a stray value (a click in
/// the noise) moves a mean only so far.
constexpr uint16_t kLowest = 900;
constexpr uint16_t kHighest = 2100;
/// The bits are read from the estimates clamped to a narrow band about the
/// start bit (its tone may be 50 Hz off): a click then moves a bit's mean by
/// at most 200 Hz / the estimates in the bit, not by 900.
constexpr uint16_t kBitLowest = 1000;
constexpr uint16_t kBitHighest = 1400;

/// Leader above start bit, at least [Hz]; the header has 700.
constexpr int64_t kMinContrast = 200;
/// ... and at least this many times its own uncertainty (standard errors).
constexpr int64_t kContrastSigmas = 6;
/// A bit's mean lies within this share of the contrast from the start bit
/// (the bits are 100 or 125 Hz from it).
constexpr int64_t kBitShareNum = 3;
constexpr int64_t kBitShareDen = 5;
/// Alignments are compared over this many ms after the first that passes.
constexpr uint32_t kSettleMs = 4;
/// After a header, the next cannot end sooner [ms].
constexpr uint32_t kHoldOffMs = 400;
/// An engine decode this close to our parity end [ms] is of the same header.
constexpr uint32_t kSameHeaderMs = 80;

struct Stretch {
    int64_t Count = 0;
    int64_t Sum = 0;
    int64_t NarrowSum = 0;
    int64_t Squares = 0;

    int64_t Mean() const { return Sum / Count; }
    int64_t NarrowMean() const { return NarrowSum / Count; }
    /// Squared deviations from the stretch's own mean.
    int64_t Residual() const { return Squares - Sum * Sum / Count; }
};

} // namespace

void VisDetector::Reset()
{
    const uint32_t seen = decodesSeen_;
    *this = VisDetector {};
    decodesSeen_ = seen;
}

void VisDetector::Tick(EngineContext& ctx, uint16_t f, double pixelTime, VisStartSink& start)
{
    if (f == kNoFreq || pixelTime <= 0.0) {
        return;
    }
    const VisDecoderState& vis = ctx.State.Vis;
    if (vis.CodesDecoded != decodesSeen_) {
        // The engine's decoder completed a code on this estimate.
        decodesSeen_ = vis.CodesDecoded;
        decoderSpoke_ = true;
        decoderBin_ = bin_;
        decoderCode_ = ctx.State.VisNumber;
        decoderRepeatBefore_ = vis.RepeatBefore;
    }
    if (pixelTime != pixelTime_) {
        pixelTime_ = pixelTime;
        tickNs_ = std::max<int64_t>(1, std::llround(pixelTime * 1e9));
    }
    // The estimate stands for the pixel period that ends now; it goes into
    // the bin that holds the middle of that period.
    const int64_t middle = clockNs_ + tickNs_ / 2;
    clockNs_ += tickNs_;
    while (middle >= static_cast<int64_t>(bin_ + 1) * kBinNs) {
        CloseBin(ctx, start);
    }
    if (f == 0) {
        return; // nothing measured: time passes, the sums do not grow
    }
    const uint32_t v = std::clamp(f, kLowest, kHighest);
    ++now_.Count;
    now_.Sum += v;
    now_.NarrowSum += std::clamp(f, kBitLowest, kBitHighest);
    now_.Squares += static_cast<uint64_t>(v) * v;
}

void VisDetector::CloseBin(EngineContext& ctx, VisStartSink& start)
{
    ring_[bin_ % kRingBins] = now_;
    ++bin_;
    const uint32_t end = bin_; // the boundary just reached [ms]
    Candidate c;
    if (end >= kSpan && end >= quietUntil_ && Evaluate(end, c)) {
        if (!pending_ || c.Spread < best_.Spread) {
            best_ = c;
        }
        pending_ = true;
    }
    if (pending_ && end >= best_.EndBin + kSettleMs) {
        Fire(ctx, start);
    }
}

bool VisDetector::Evaluate(uint32_t end, Candidate& out) const
{
    // Sums over [end - from, end - to) ms: the boundaries are bin ends.
    const auto stretch = [&](uint32_t from, uint32_t to) {
        const Totals& a = ring_[(end - from - 1) % kRingBins];
        const Totals& b = ring_[(end - to - 1) % kRingBins];
        Stretch s;
        s.Count = static_cast<int64_t>(b.Count - a.Count);
        s.Sum = static_cast<int64_t>(static_cast<uint32_t>(b.Sum - a.Sum));
        s.NarrowSum = static_cast<int64_t>(static_cast<uint32_t>(b.NarrowSum - a.NarrowSum));
        s.Squares = static_cast<int64_t>(b.Squares - a.Squares);
        return s;
    };
    // Means are taken inside each stretch (2 to 5 ms from its edges), where
    // neither the estimator's smoothing nor an alignment a little off reach.
    const Stretch startBit = stretch(kLeaderEnd - 3, kStartBitEnd + 3);
    const Stretch leader = stretch(kBreakEnd - 5, kLeaderEnd + 5);
    if (startBit.Count < 8 || leader.Count < 80) {
        return false;
    }
    const int64_t sync = startBit.Mean();
    const int64_t contrast = leader.Mean() - sync;
    if (contrast < kMinContrast || leader.Mean() < 1500 || sync > 1550) {
        return false;
    }

    // The spread of the estimates within the stretches of the whole header
    // from the second leader on, each about its own mean: the noise, plus
    // whatever a misalignment mixes into a stretch.
    Stretch bits[8];
    int64_t residual = 0;
    int64_t count = 0;
    const Stretch fullLeader = stretch(kBreakEnd, kLeaderEnd);
    const Stretch fullStart = stretch(kLeaderEnd, kStartBitEnd);
    for (const Stretch& s : { fullLeader, fullStart }) {
        if (s.Count > 0) {
            residual += s.Residual();
            count += s.Count;
        }
    }
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t from = kStartBitEnd - k * kBitMs;
        const Stretch whole = stretch(from, from - kBitMs);
        if (whole.Count > 0) {
            residual += whole.Residual();
            count += whole.Count;
        }
        bits[k] = stretch(from - 3, from - kBitMs + 3);
        if (bits[k].Count < 6) {
            return false;
        }
    }
    if (count == 0) {
        return false;
    }
    const int64_t spread = residual / count; // [Hz^2]
    // The contrast must stand out of the noise: contrast^2 against
    // sigmas^2 * spread * (1 / n1 + 1 / n2).
    const int64_t n1 = leader.Count;
    const int64_t n2 = startBit.Count;
    if (contrast * contrast * n1 * n2 < kContrastSigmas * kContrastSigmas * spread * (n1 + n2)) {
        return false;
    }

    // The first leader (at least its last 85 ms) and the break.
    const Stretch first = stretch(kFirstLeaderStart - 10, kBreakStart + 5);
    const Stretch brk = stretch(kBreakStart - 2, kBreakEnd + 2);
    if (first.Count < 20 || first.Mean() - sync < contrast / 2) {
        return false;
    }
    if (brk.Count > 0 && brk.Mean() >= leader.Mean()) {
        return false;
    }

    // The bits lie near the start bit's tone, and each is read against it.
    uint8_t word = 0;
    const int64_t reference = startBit.NarrowMean();
    for (uint32_t k = 0; k < 8; ++k) {
        if (std::abs(bits[k].Mean() - sync) * kBitShareDen > contrast * kBitShareNum) {
            return false;
        }
        if (bits[k].NarrowMean() < reference) {
            word = static_cast<uint8_t>(word | (1u << k)); // below the start bit: a one
        }
    }
    if (!VisParityAccepted(word)) {
        return false;
    }
    const auto code = static_cast<uint8_t>(word & 0x7F);
    const auto row = ModeByVisCode(code);
    if (!row || !ModeTable[*row].Selectable()) {
        return false;
    }
    out.EndBin = end;
    out.Spread = spread;
    out.Code = code;
    return true;
}

void VisDetector::Fire(EngineContext& ctx, VisStartSink& start)
{
    pending_ = false;
    quietUntil_ = best_.EndBin + kHoldOffMs;
    EngineState& s = ctx.State;
    const bool sameHeader = decoderSpoke_ && decoderBin_ + kSameHeaderMs >= best_.EndBin;
    decoderSpoke_ = false;
    if (sameHeader && decoderCode_ == best_.Code) {
        return; // the engine's decoder has read this header
    }
    if (sameHeader) {
        // It read another code: its count of headers is taken back.
        s.VisRepeat = decoderRepeatBefore_;
    }
    // The engine's decoder may be half-way into this header: it must not
    // complete it after us.
    ResetVisDecoder(s.Vis);
    ++detections_;
    s.VisNumber = best_.Code;
    s.VisNumberChanged = true;
    HandleVisCode(ctx, best_.Code, start);
}

} // namespace tolvex
