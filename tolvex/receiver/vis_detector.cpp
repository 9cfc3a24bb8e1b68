// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/vis_detector.h"

#include "engine/dsp_port.h"
#include "engine/mode_table.h"
#include "engine/vis_header.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolvex {

namespace {

using namespace vis_layout;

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

/// The vote of one estimate for a bit in strong noise, by its distance [Hz]
/// from the start bit's own reading, in hundredths: + for a zero (1300 Hz),
/// - for a one (1100 Hz). In strong noise every bit tone reads well above
/// itself and the three lie closer together; 1100 Hz, which the estimator's
/// filters weaken most, spreads widely with a long tail below, 1300 Hz stays
/// narrow. Values well below the start bit's reading are then strong
/// evidence of a one, values about it and up to 200 Hz above it mild
/// evidence of a zero, values far above it (the noise's own) mild evidence
/// of a one. The shape was measured on headers at -5 dB SNR, relative to
/// the start bit's mean, so that it follows the pull of the noise and the
/// tuning; a clean signal is read by the sign of the distance instead, and
/// the two are blended by how far the noise has pulled the leader.
struct VotePoint {
    int Hz;
    int Vote;
};
constexpr VotePoint kVoteShape[] = { { -250, -500 }, { -150, -200 }, { -90, 0 }, { 0, 80 },
    { 100, 60 }, { 250, -20 }, { 400, -60 } };
constexpr int kVoteLowest = -250; // [Hz] below this, the first point's vote
constexpr int kVoteHighest = 400; // [Hz] above this, the last point's vote
constexpr int kVoteStepHz = 5;
constexpr std::size_t kVoteSize = (kVoteHighest - kVoteLowest) / kVoteStepHz + 1;

constexpr int VoteAt(int hz)
{
    if (hz <= kVoteShape[0].Hz) {
        return kVoteShape[0].Vote;
    }
    for (std::size_t k = 1; k < std::size(kVoteShape); ++k) {
        const VotePoint& a = kVoteShape[k - 1];
        const VotePoint& b = kVoteShape[k];
        if (hz <= b.Hz) {
            return a.Vote + (b.Vote - a.Vote) * (hz - a.Hz) / (b.Hz - a.Hz);
        }
    }
    return kVoteShape[std::size(kVoteShape) - 1].Vote;
}

constexpr std::array<int16_t, kVoteSize> MakeVotes()
{
    std::array<int16_t, kVoteSize> v {};
    for (std::size_t k = 0; k < kVoteSize; ++k) {
        v[k] = static_cast<int16_t>(VoteAt(kVoteLowest + static_cast<int>(k) * kVoteStepHz));
    }
    return v;
}
constexpr std::array<int16_t, kVoteSize> kBitVote = MakeVotes();

/// The start bit's readings the votes are kept for [Hz]: its tone 50 Hz off
/// either way, and pulled up by up to 200 Hz by the noise.
constexpr int kReferenceStep = 15;
constexpr int kReferenceLowest = 1140;
/// A clean signal's estimate votes by its distance from the start bit's
/// reading, up to this [Hz] either way.
constexpr int kCleanVoteHz = 100;
/// Leader above start bit [Hz] in a clean signal, and at -5 dB SNR, where
/// the noise table alone reads the bits.
constexpr int64_t kCleanContrast = 680;
constexpr int64_t kNoisyContrast = 560;

/// The best code's score must beat the runner-up's by this [1/10000]. Two
/// known words may differ in one bit only (code 6 takes either parity), which
/// a clean header's tones move by 5000 or more; at -5 dB SNR a margin below
/// this is as often a misreading as not.
constexpr int64_t kMinMargin = 800;
/// The mean votes of the word's zeros and ones lie this far apart at least
/// [1/10000]: about 9000 clean, 2800 at -5 dB SNR, under 1400 in 1 of 100
/// alignments there.
constexpr int64_t kMinSeparation = 3000;
/// The start bit's mean vote lies between the zeros' and the ones', give or
/// take this [1/10000]: the noise moves it by more than the bits' means.
constexpr int64_t kStartSlack = 4000;
/// No bit's mean vote lies below this [1/10000]: a one reads about -7000
/// clean and less in noise; a tone further down is not a bit tone.
constexpr int64_t kLowestVote = -40000;
/// The start bit's own vote by the noise's table lies above this [1/10000].
constexpr int64_t kLowestStartVote = -19000;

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
/// The edges of an alignment are judged over this much tone on either side:
/// of the break's edges (the break is 10 ms), and of the start bit's.
constexpr uint32_t kEdgeBreakMs = 10;
constexpr uint32_t kEdgeStartMs = 20;
/// A header that only the tones find reads its word by this margin at least
/// [1/1000]: two bits whose amplitudes at their tones stand 1.5 times the
/// noise's apart (a header at -10 dB SNR over the whole band about 10 000,
/// noise alone about 1000).
constexpr int64_t kMinToneMargin = 3000;
/// A header whose tones spread by this much [Hz] was read in noise.
constexpr int64_t kNoisyHeaderSpread = 60;

/// The eight bits (parity last) of every code a header can start a picture
/// with; code 6 with either parity.
struct Words {
    std::array<uint8_t, 256> Word {};
    std::size_t Size = 0;
    const uint8_t* begin() const { return Word.data(); }
    const uint8_t* end() const { return Word.data() + Size; }
};

const Words& KnownWords()
{
    static const Words words = [] {
        Words w;
        for (uint8_t code = 1; code < 128; ++code) {
            const auto row = ModeByVisCode(code);
            if (!row || !ModeTable[*row].Selectable()) {
                continue;
            }
            const auto parity = static_cast<uint8_t>(VisParityBit(code) ? 0x80 : 0);
            w.Word[w.Size++] = static_cast<uint8_t>(code | parity);
            if (code == kVisOddParityCode) {
                w.Word[w.Size++] = static_cast<uint8_t>(code | (parity ^ 0x80));
            }
        }
        return w;
    }();
    return words;
}

/// The known word that agrees best with the bits' votes taken about `centre`
/// (each bit weighed by its own vote), and its score over the runner-up's.
struct WordMatch {
    uint8_t Word = 0;
    int64_t Best = std::numeric_limits<int64_t>::min();
    int64_t Second = std::numeric_limits<int64_t>::min();

    int64_t Margin() const { return Best - Second; }
};

WordMatch ClosestWord(const std::array<int64_t, 8>& votes, int64_t centre)
{
    WordMatch m;
    for (const uint8_t w : KnownWords()) {
        int64_t score = 0;
        for (uint32_t k = 0; k < 8; ++k) {
            const int64_t v = votes[k] - centre;
            score += ((w >> k) & 1u) != 0 ? -v : v;
        }
        if (score > m.Best) {
            m.Second = m.Best;
            m.Best = score;
            m.Word = w;
        } else if (score > m.Second) {
            m.Second = score;
        }
    }
    return m;
}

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

/// The steps of tone where a header has its sharp edges: from the first
/// leader into the break, out of it into the second leader, and from that
/// into the start bit [Hz], by the stretches [end - from, end - to) ms that
/// `stretch` gives about an alignment. Where an alignment a few milliseconds
/// off is judged by the spread within the bits, deep noise favours the late
/// ones (the steadier stop bit takes the place of part of the parity bit);
/// the edges step most where they are.
template<typename StretchOf> int64_t EdgesOf(const StretchOf& stretch)
{
    const auto mean = [&](uint32_t from, uint32_t to) {
        const Stretch s = stretch(from, to);
        return s.Count > 0 ? s.Mean() : 0;
    };
    const int64_t brk = mean(kBreakStart, kBreakEnd);
    return mean(kBreakStart + kEdgeBreakMs, kBreakStart) - brk
        + mean(kBreakEnd, kBreakEnd - kEdgeBreakMs) - brk
        + mean(kLeaderEnd + kEdgeStartMs, kLeaderEnd) - mean(kLeaderEnd, kLeaderEnd - kEdgeStartMs);
}

/// Of two alignments of one header, whether `c` is the better: on a clean
/// header the one with the least spread within its stretches, which lies to
/// the millisecond; in noise the one whose edges step most.
template<typename Candidate> bool Better(const Candidate& c, const Candidate& than)
{
    // The votes place a header they find to the millisecond or so; one that
    // only the tones find is placed by them.
    if (c.ByVotes != than.ByVotes) {
        return c.ByVotes;
    }
    if (!c.ByVotes) {
        return c.ToneScore > than.ToneScore;
    }
    constexpr int64_t kNoisy = kNoisyHeaderSpread * kNoisyHeaderSpread;
    if (c.Spread < kNoisy || than.Spread < kNoisy) {
        return c.Spread < than.Spread;
    }
    return c.Edges > than.Edges;
}

} // namespace

void VisDetector::Reset()
{
    const uint32_t seen = decodesSeen_;
    *this = VisDetector {};
    decodesSeen_ = seen;
}

void VisDetector::Tick(EngineContext& ctx, uint16_t f, double pixelTime, VisStartSink& start)
{
    lastHadTones_ = false;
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
    lastHadTones_ = ctx.Dsp.READTONES(lastTones_.data(), static_cast<uint8_t>(lastTones_.size()))
        == ToneHeader::kTones;
    if (lastHadTones_) {
        if (!tonesOn_) {
            tonesOn_ = true;
            tonesFrom_ = bin_;
        }
        tones_.Add(lastTones_);
    } else {
        tonesOn_ = false; // the estimator was switched: the votes alone
    }
    const uint32_t v = std::clamp(f, kLowest, kHighest);
    ++now_.Count;
    now_.Sum += v;
    now_.NarrowSum += std::clamp(f, kBitLowest, kBitHighest);
    now_.Squares += static_cast<uint64_t>(v) * v;
    for (uint32_t k = 0; k < kTunings; ++k) {
        // Distance from each start bit reading, on the votes' grid.
        const int d = static_cast<int>(f) - kReferenceLowest - static_cast<int>(k) * kReferenceStep;
        const int index
            = std::clamp((d - kVoteLowest) / kVoteStepHz, 0, static_cast<int>(kVoteSize) - 1);
        now_.Votes[k] += static_cast<uint32_t>(
            static_cast<int32_t>(kBitVote[static_cast<std::size_t>(index)]));
        now_.CleanVotes[k] += static_cast<uint32_t>(std::clamp(d, -kCleanVoteHz, kCleanVoteHz));
    }
}

void VisDetector::CloseBin(EngineContext& ctx, VisStartSink& start)
{
    ring_[bin_ % kRingBins] = now_;
    tones_.CloseBin(bin_);
    ++bin_;
    const uint32_t end = bin_; // the boundary just reached [ms]
    Candidate c;
    if (end >= kSpan && end >= quietUntil_ && Evaluate(end, c)) {
        if (!pending_ || Better(c, best_)) {
            best_ = c;
        }
        if (!pending_) {
            tallyCount_ = 0;
        }
        Tally(c);
        pending_ = true;
        confirmed_ = confirmed_ || c.ToneHeard;
    }
    if (pending_ && end >= best_.EndBin + kSettleMs) {
        Fire(ctx, start);
    }
}

bool VisDetector::Evaluate(uint32_t end, Candidate& out) const
{
    const bool byVotes = EvaluateVotes(end, out);
    if (!TonesCover(end)) {
        return byVotes;
    }
    const ToneHeader::Reading tones = tones_.Read(end);
    if (!tones.Bits) {
        // The leaders hold no tone: this alignment confirms nothing and
        // weighs nothing against those the tones read.
        out.Margin = 0;
        return byVotes;
    }
    if (!byVotes && !tones.Header) {
        return false;
    }
    // Where the estimator gives the tones, they read the word: far below the
    // point where the estimates' votes misread a bit.
    const WordMatch m = ClosestWord(tones.Leans, 0);
    if (!byVotes) {
        if (m.Margin() < kMinToneMargin) {
            return false;
        }
        out = Candidate {};
        out.EndBin = end;
        out.Spread = kNoisyHeaderSpread * kNoisyHeaderSpread; // heard in noise
    }
    out.ByVotes = byVotes;
    out.ToneHeard = tones.Header;
    out.ToneScore = tones.Score;
    out.Code = static_cast<uint8_t>(m.Word & 0x7F);
    out.Margin = m.Margin();
    return true;
}

bool VisDetector::TonesCover(uint32_t end) const
{
    return tonesOn_ && end >= tonesFrom_ + kSpan;
}

bool VisDetector::EvaluateVotes(uint32_t end, Candidate& out) const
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

    // The bits: each a steady tone near the start bit's (its mean over all
    // but 1 ms at either end of both), read by the votes of their estimates
    // about the start bit's own reading.
    const int64_t reference = stretch(kLeaderEnd - 1, kStartBitEnd + 1).NarrowMean();
    const int64_t startReading = stretch(kLeaderEnd - 1, kStartBitEnd + 1).Mean();
    const auto readingIndex = static_cast<uint32_t>(std::clamp<int64_t>(
        (startReading - kReferenceLowest + kReferenceStep / 2) / kReferenceStep, 0, kTunings - 1));
    const Stretch fullStart = stretch(kLeaderEnd, kStartBitEnd);
    int64_t residual = fullStart.Residual();
    int64_t count = fullStart.Count;
    // The start bit's own spread counts as the noise where it is the larger:
    // in strong noise the estimates of the low tones scatter more than the
    // leader's.
    const int64_t startSpread = fullStart.Count > 0 ? fullStart.Residual() / fullStart.Count : 0;
    const int64_t steady = 3 * std::max(noise, startSpread) + kBitSpreadAllowance;
    // ... but a start bit far steadier than the leader is a tone of its own.
    if (4 * startSpread + kBitSpreadAllowance < noise) {
        return false;
    }
    // Mean vote [1/10000] over [end - from, end - to) ms.
    // The votes of the noise's table count by how far the noise has pulled
    // the leader towards the start bit: not at all when clean, fully at
    // -5 dB SNR.
    const int64_t noisyShare = std::clamp<int64_t>(
        (kCleanContrast - contrast) * 100 / (kCleanContrast - kNoisyContrast), 0, 100); // [%]
    const auto meanVote = [&](uint32_t from, uint32_t to, int64_t n) {
        const Totals& ta = ring_[(end - from - 1) % kRingBins];
        const Totals& tb = ring_[(end - to - 1) % kRingBins];
        const auto noisy = static_cast<int64_t>(
            static_cast<int32_t>(tb.Votes[readingIndex] - ta.Votes[readingIndex]));
        const auto clean = static_cast<int64_t>(
            static_cast<int32_t>(tb.CleanVotes[readingIndex] - ta.CleanVotes[readingIndex]));
        return (noisy * noisyShare + clean * (100 - noisyShare)) / n;
    };
    // The votes are taken about the start bit's own reading: a zero votes
    // above 0.
    const Stretch startInner = stretch(kLeaderEnd - 1, kStartBitEnd + 1);
    const int64_t startVote = meanVote(kLeaderEnd - 1, kStartBitEnd + 1, startInner.Count);
    const int64_t threshold = 0;
    // The start bit read by the noise's table alone lies near its own
    // reading: about -1000 at -5 dB SNR, rarely below -9000; a stretch whose
    // estimates lie mostly well below their mean is no tone.
    {
        const Totals& ta = ring_[(end - kLeaderEnd) % kRingBins];
        const Totals& tb = ring_[(end - kStartBitEnd - 2) % kRingBins];
        const auto noisy = static_cast<int64_t>(
            static_cast<int32_t>(tb.Votes[readingIndex] - ta.Votes[readingIndex]));
        if (noisy * 100 < kLowestStartVote * startInner.Count) {
            return false;
        }
    }
    std::array<int64_t, 8> votes {}; // mean vote of each bit less the threshold [1/10000]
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
        if (std::abs(inner.NarrowMean() - reference) > kMaxBitDistance) {
            return false;
        }
        votes[k] = meanVote(from - 1, from - kBitMs + 1, inner.Count) - threshold;
    }
    const int64_t spread = residual / count; // [Hz^2]
    // The word is the one of the known codes that agrees best with the votes,
    // each bit weighed by its own vote: a bit that the noise has flipped is
    // set right by the others (the parity and the few codes there are), so
    // long as its vote was weak; a word close to no code is no header.
    const WordMatch plain = ClosestWord(votes, 0);
    if (plain.Margin() < kMinMargin) {
        return false;
    }
    uint8_t word = plain.Word;
    int64_t margin = plain.Margin(); // of the word taken over the runner-up
    // The same votes weighed about their own mean judge a word by the pattern
    // of its bits alone, whatever moved all of them: where that tells another
    // word far more clearly, the noise has moved every bit, and the pattern
    // is taken.
    {
        int64_t centre = 0;
        for (const int64_t v : votes) {
            centre += v;
        }
        centre /= static_cast<int64_t>(votes.size());
        const WordMatch pattern = ClosestWord(votes, centre);
        if (pattern.Word != word && pattern.Margin() >= 2 * margin) {
            word = pattern.Word;
            margin = pattern.Margin();
        }
    }
    // The word must show both tones, apart by what a header's two tones give
    // and on either side of the start bit's, none of them further off than
    // the bit tones can lie: one tone held through the bits, or a start bit
    // or a bit at a tone of its own, is no header.
    int64_t zeros = 0;
    int64_t ones = 0;
    int64_t nZeros = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        if (votes[k] + threshold < kLowestVote) {
            return false;
        }
        if (((word >> k) & 1u) != 0) {
            ones += votes[k];
        } else {
            zeros += votes[k];
            ++nZeros;
        }
    }
    if (nZeros == 0 || nZeros == 8) {
        return false;
    }
    const int64_t zero = zeros / nZeros + threshold - startVote; // above the start bit
    const int64_t one = startVote - ones / (8 - nZeros) - threshold; // below it
    if (zero + one < kMinSeparation || zero < -kStartSlack || one < -kStartSlack) {
        return false;
    }
    // The code sets one bit right, not two: a second bit nearer the other
    // value's mean than its own is a pattern of tones that no code has.
    const int64_t middle = (zeros / nZeros + ones / (8 - nZeros)) / 2;
    int set = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        set += (votes[k] < middle) != (((word >> k) & 1u) != 0) ? 1 : 0;
    }
    if (set > 1) {
        return false;
    }
    const auto code = static_cast<uint8_t>(word & 0x7F);
    out.EndBin = end;
    out.Spread = spread;
    out.Edges = EdgesOf(stretch);
    out.Code = code;
    out.Margin = margin;
    out.ByVotes = true;
    return true;
}

bool VisDetector::TakeStopBitEnd(double& ahead)
{
    if (!stopKnown_) {
        return false;
    }
    stopKnown_ = false;
    ahead = static_cast<double>(stopEndNs_ - clockNs_) * 1e-9;
    return true;
}

void VisDetector::Tally(const Candidate& c)
{
    std::size_t k = 0;
    while (k < tallyCount_ && tallies_[k].Best.Code != c.Code) {
        ++k;
    }
    if (k == tallyCount_) {
        if (tallyCount_ == tallies_.size()) {
            return;
        }
        ++tallyCount_;
        tallies_[k] = CodeTally { 0, c };
    }
    CodeTally& t = tallies_[k];
    t.Margins += c.Margin;
    if (Better(c, t.Best)) {
        t.Best = c;
    }
}

void VisDetector::Fire(EngineContext& ctx, VisStartSink& start)
{
    pending_ = false;
    const bool confirmed = confirmed_;
    confirmed_ = false;
    // In noise the alignments about the header's true one may read different
    // words, and the one that fits best is not always right: the word read
    // most clearly over all of them is taken, at its own best alignment.
    const CodeTally* chosen = nullptr;
    for (std::size_t k = 0; k < tallyCount_; ++k) {
        if (chosen == nullptr || tallies_[k].Margins > chosen->Margins) {
            chosen = &tallies_[k];
        }
    }
    if (chosen != nullptr) {
        best_ = chosen->Best;
    }
    tallyCount_ = 0;
    if (TonesCover(best_.EndBin) && !confirmed) {
        // What the votes took for a header in deep noise, the tones do not
        // hear as one at any of its alignments: no header.
        return;
    }
    quietUntil_ = best_.EndBin + kHoldOffMs;
    // The parity bit ends where bin EndBin ends; the stop bit lasts one bit
    // more. Only in noise, where the first pulse may be lost.
    stopKnown_ = best_.Spread >= kNoisyHeaderSpread * kNoisyHeaderSpread;
    stopEndNs_ = (static_cast<int64_t>(best_.EndBin) + kBitMs) * kBinNs;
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
