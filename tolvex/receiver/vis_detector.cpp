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

/// Leader above start bit [Hz]: the header has 700, less in noise, which
/// pulls every mean towards the middle of the band.
constexpr int64_t kMinContrast = 350;
constexpr int64_t kMaxContrast = 850;
/// ... and at least this many times its own uncertainty (standard errors).
constexpr int64_t kContrastSigmas = 6;
/// 10 ms pieces of the leader that measure the noise.
constexpr uint32_t kLeaderPieces = 29;
/// Where the leader and the start bit may lie [Hz]: 50 Hz off tune, and
/// pulled towards the middle by noise.
constexpr int64_t kLeaderLow = 1650;
constexpr int64_t kLeaderHigh = 2000;
constexpr int64_t kSyncLow = 1100;
constexpr int64_t kSyncHigh = 1420;
/// A bit's mean (in the narrow band) lies this close to the start bit's [Hz]
/// (the bit tones are 100 or 125 Hz from it).
constexpr int64_t kMaxBitDistance = 170;
/// Every bit is one steady tone: the spread within it may be three times the
/// spread within the leader (the noise) and this much more [Hz^2] (60 Hz rms).
constexpr int64_t kBitSpreadAllowance = 3600;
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
    const int64_t lead = leader.Mean();
    const int64_t contrast = lead - sync;
    if (contrast < kMinContrast || contrast > kMaxContrast || lead < kLeaderLow
        || lead > kLeaderHigh || sync < kSyncLow || sync > kSyncHigh) {
        return false;
    }
    // The contrast must stand out of the noise. The noise is measured as the
    // scatter of the means of 10 ms pieces of the leader about its mean, so
    // that estimates that hang together (as a noisy estimator's do) count for
    // what they are worth: the start bit's mean scatters by that over
    // startBit / 10 ms pieces, contrast^2 >= sigmas^2 * scatter * 10 / 24.
    int64_t scatter = 0; // [Hz^2] of a 10 ms mean
    for (uint32_t piece = 0; piece < kLeaderPieces; ++piece) {
        const uint32_t from = kBreakEnd - 5 - piece * 10;
        const Stretch part = stretch(from, from - 10);
        if (part.Count == 0) {
            return false;
        }
        const int64_t d = part.Mean() - lead;
        scatter += d * d;
    }
    scatter /= kLeaderPieces - 1;
    if (contrast * contrast * 24 < kContrastSigmas * kContrastSigmas * scatter * 10) {
        return false;
    }
    const int64_t noise = leader.Residual() / leader.Count; // [Hz^2] of one estimate

    // One steady tone all through the leader (noise that wanders drifts).
    for (uint32_t third = 0; third < 3; ++third) {
        const uint32_t from = kBreakEnd - 5 - third * 97;
        const Stretch part = stretch(from, from - 96);
        if (part.Count == 0 || std::abs(part.Mean() - lead) * 5 > contrast) {
            return false;
        }
    }

    // The first leader (at least its last 85 ms) at the leader's tone, and the
    // break well below it.
    const Stretch first = stretch(kFirstLeaderStart - 10, kBreakStart + 5);
    const Stretch brk = stretch(kBreakStart - 2, kBreakEnd + 2);
    if (first.Count < 20 || std::abs(first.Mean() - lead) * 4 > contrast) {
        return false;
    }
    if (brk.Count == 0 || (lead - brk.Mean()) * 4 < contrast) {
        return false;
    }

    // The bits: each a steady tone near the start bit's, read against it
    // (over all but 1 ms at either end of both).
    const int64_t reference = stretch(kLeaderEnd - 1, kStartBitEnd + 1).NarrowMean();
    const Stretch fullStart = stretch(kLeaderEnd, kStartBitEnd);
    int64_t residual = fullStart.Residual();
    int64_t count = fullStart.Count;
    const int64_t steady = 3 * noise + kBitSpreadAllowance;
    uint8_t word = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t from = kStartBitEnd - k * kBitMs;
        const Stretch whole = stretch(from, from - kBitMs);
        const Stretch inner = stretch(from - 1, from - kBitMs + 1);
        if (inner.Count < 6) {
            return false;
        }
        if (whole.Residual() > steady * whole.Count) {
            return false; // not one tone
        }
        residual += whole.Residual();
        count += whole.Count;
        const int64_t d = inner.NarrowMean() - reference;
        if (std::abs(d) > kMaxBitDistance) {
            return false;
        }
        if (d < 0) {
            word = static_cast<uint8_t>(word | (1u << k)); // below the start bit: a one
        }
    }
    const int64_t spread = residual / count; // [Hz^2]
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
