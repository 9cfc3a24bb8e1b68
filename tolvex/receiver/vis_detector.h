// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A second VIS detector beside the tick decoder of the engine, for signals off
// the air: it finds the standard header (leader 1900 Hz, break 1200 Hz 10 ms,
// leader 1900 Hz 300 ms, start bit 1200 Hz, seven data bits least significant
// first and the parity bit at 1100 / 1300 Hz, 30 ms each) wherever it lies,
// after any first leader of 100 ms or more, off tune by up to 50 Hz, in noise
// and at any input level.
//
// It works in time, not in ticks: every frequency estimate is put, with the
// pixel period in force, into 1 ms bins of a ring that holds running sums
// (count, sum, sum of squares) over the last second, so the mean and spread of
// any stretch are two look-ups. At every bin it asks whether a parity bit has
// just ended: the stretches of the header pattern must show a leader well
// above the start bit (by several times the spread of the estimates), the
// first leader and the break where they belong, and eight bits close to the
// start bit's tone. Every estimate votes for a zero or a one by its distance
// from the start bit's own reading (where the noise and the tuning put
// 1200 Hz; the votes are summed in the ring for the readings it may have, by
// a table of strong noise and by a clean signal's sign, blended by how far the
// noise has pulled the leader towards the start bit), and the word is the
// known code that agrees best with the bits' mean votes, by a margin over the
// runner-up; its zeros and ones must lie apart, on either side of the start
// bit. The alignments that pass within a few milliseconds of each other
// are one header: in noise, alignments about the true one may read
// different words, so the code read most clearly over all of them (by the
// sum of their margins) is taken, at the alignment of that code that fits
// best: on a clean header the least spread within its stretches, in noise
// where the break and the start bit step most sharply.
//
// Where the estimator also gives each estimate's correlations with the
// header's tones (READTONES), a matched receiver hears the header as well
// (tone_header.h): its bits read the word, it finds headers far below the
// votes (at -10 dB SNR over the whole band and lower), and a header that the
// votes take from deep noise, and the tones do not hear at any of its
// alignments, starts nothing.
//
// The engine's decoder keeps its own behaviour and comes first: a code it
// completed on the same header is left alone; a code that it missed, or read
// as another code, is handled here exactly as the decoder would (the code
// handling, then VisStartPicture of the session), and the decoder is reset so
// that it does not complete the same header late.
#ifndef TOLVEX_RECEIVER_VIS_DETECTOR_H
#define TOLVEX_RECEIVER_VIS_DETECTOR_H

#include "engine/engine_context.h"
#include "engine/vis_start_sink.h"
#include "receiver/tone_header.h"
#include "receiver/vis_layout.h"

#include <array>
#include <cstdint>

namespace tolvex {

class VisDetector {
public:
    /// One frequency estimate f [Hz] covering `pixelTime` [s], the pixel
    /// period in force when it was read; called after the engine's VIS decoder
    /// has seen the same estimate. kNoFreq is no estimate (nothing happens); 0
    /// (nothing measured yet) lets the time pass. May start or restart a
    /// picture through `start`. Constant work, no allocation.
    void Tick(EngineContext& ctx, uint16_t f, double pixelTime, VisStartSink& start);

    /// Forgets everything heard (the input was closed or restarted).
    void Reset();

    /// After a header was read in noise (by this detector, or by the engine's
    /// decoder and found here too): true once, with the time from the end of
    /// the last estimate to the end of the header's stop bit [s] (negative
    /// when it has passed), where the first line's sync begins. A clean
    /// header tells nothing here: its first pulse is found as it is.
    bool TakeStopBitEnd(double& ahead);

    /// The last estimate's correlation with the sync tone (re, im), or null
    /// where the estimator gave none.
    const float* LastSyncTone() const
    {
        return lastHadTones_ ? lastTones_.data() + 2 * ToneHeader::kSyncTone : nullptr;
    }

    /// Codes this detector has handled (started or tried to start a picture).
    uint32_t Detections() const { return detections_; }

private:
    static constexpr uint32_t kRingBins = vis_layout::kRingBins; ///< [ms] of history
    static constexpr int64_t kBinNs = 1000000; ///< one bin [ns]

    /// Start bit readings the bit votes are kept for: 1140 Hz to 1440 Hz in
    /// 15 Hz steps.
    static constexpr uint32_t kTunings = 21;

    /// Running sums up to the end of a bin.
    struct Totals {
        uint32_t Count = 0;
        uint32_t Sum = 0; ///< [Hz] wraps; only differences are used
        uint32_t NarrowSum = 0; ///< [Hz] of the estimates clamped to the bit tones' band
        uint64_t Squares = 0; ///< [Hz^2]
        /// Votes for a zero (+) or a one (-) of the estimates, for each
        /// start bit reading (see kBitVote in the source); wrap, only
        /// differences are used.
        std::array<uint32_t, kTunings> Votes {};
        /// ... and the same as the sign of the distance, for a clean signal.
        std::array<uint32_t, kTunings> CleanVotes {};
    };

    /// A header whose parity bit ends at the end of a bin.
    struct Candidate {
        uint32_t EndBin = 0; ///< [ms] since Reset
        int64_t Spread = 0; ///< mean squared deviation within the stretches [Hz^2]
        /// Of its word over the runner-up: by the votes [1/10000], or where
        /// the estimator gives the tones, by their bits [1/1000].
        int64_t Margin = 0;
        int64_t Edges = 0; ///< the header's steps of tone at its edges [Hz]
        bool ByVotes = false; ///< found by the votes (else by the tones alone)
        bool ToneHeard = false; ///< the tones make a header here
        int64_t ToneScore = 0; ///< how well it lies by the tones (ToneHeader)
        uint8_t Code = 0;
    };
    /// The alignments of one header that read the same code.
    struct CodeTally {
        int64_t Margins = 0; ///< their margins, summed
        Candidate Best; ///< the one that fits best
    };
    static constexpr std::size_t kTallies = 8;

    void CloseBin(EngineContext& ctx, VisStartSink& start);
    bool Evaluate(uint32_t end, Candidate& out) const;
    bool EvaluateVotes(uint32_t end, Candidate& out) const;
    /// The tones were given all through a header ending at bin `end`.
    bool TonesCover(uint32_t end) const;
    void Tally(const Candidate& c);
    void Fire(EngineContext& ctx, VisStartSink& start);

    std::array<Totals, kRingBins> ring_ {}; ///< totals at the end of bin k (mod ring)
    Totals now_ {}; ///< totals so far
    ToneHeader tones_; ///< the estimates' correlations with the header's tones
    std::array<float, ToneHeader::kValues> lastTones_ {}; ///< of the last estimate ...
    bool lastHadTones_ = false; ///< ... when it came with them
    bool tonesOn_ = false; ///< the estimator gives them ...
    uint32_t tonesFrom_ = 0; ///< ... without a break since this bin
    uint32_t bin_ = 0; ///< the open bin [ms since Reset]
    int64_t clockNs_ = 0; ///< time at the end of the last estimate [ns]
    double pixelTime_ = 0.0; ///< [s] of the last estimate
    int64_t tickNs_ = 0; ///< pixelTime_ [ns]

    bool pending_ = false;
    bool confirmed_ = false; ///< the tones heard the pending header at one of its alignments
    bool stopKnown_ = false; ///< a header was read; its stop bit ends at stopEndNs_
    int64_t stopEndNs_ = 0;
    Candidate best_ {}; ///< the best alignment so far, which sets when to decide
    std::array<CodeTally, kTallies> tallies_ {}; ///< the codes read since the first
    std::size_t tallyCount_ = 0;
    uint32_t quietUntil_ = 0; ///< [ms] no new header is looked for before this

    uint32_t decodesSeen_ = 0; ///< the engine decoder's count last seen
    bool decoderSpoke_ = false; ///< it completed a code ...
    uint32_t decoderBin_ = 0; ///< ... at this bin
    uint8_t decoderCode_ = 0; ///< ... with this code
    uint16_t decoderRepeatBefore_ = 0; ///< `VisRepeat` before its handling

    uint32_t detections_ = 0;
};

} // namespace tolvex

#endif
