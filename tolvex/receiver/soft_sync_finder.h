// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Line sync pulses in noise. The run finder (slant_fit.h) wants a run of sync
// tone broken by no more than a tick or two; in deep noise, with a few samples
// per tick, hardly a pulse comes through that whole. This finder scores every
// tick by how much it sounds like sync (1 at 1275 Hz and below, 0 at 1425 Hz
// and above, in between a straight line: the porch and black lie at 1500 Hz)
// and looks at two windows that slide over the ticks: one of the pulse's
// length, and the stretch after it (the porch and the first columns). A
// pulse's trailing edge is where the first window holds mostly sync and the
// second little; of the boundaries that pass, the one with the clearest step
// is taken, its time refined between the two ticks about it as the run finder
// does. It reports an edge once the second window and two ticks more have
// passed it: by then no later boundary was clearer.
//
// Times are those the caller gives (ticks of the nominal pixel clock). Nothing
// here allocates.
#ifndef TOLVEX_RECEIVER_SOFT_SYNC_FINDER_H
#define TOLVEX_RECEIVER_SOFT_SYNC_FINDER_H

#include <array>
#include <cstdint>

namespace tolvex {

/// A tick's score as sync tone falls from full to nothing over this band
/// [Hz]; the fold of the pulses over the lines (sync_fold.h) scores alike.
inline constexpr int kSyncScoreSure = 1275;
inline constexpr int kSyncScoreNone = 1425;

class SoftSyncFinder {
public:
    /// The longest sync pulse looked for [ticks]; longer ones are looked for
    /// over this many.
    static constexpr int kMaxPulse = 384;

    /// Starts over for a sync pulse of `syncTicks` ticks (below 4: none is
    /// looked for), reporting edges about `delayTicks` after them (at least 4
    /// ticks, at most half the pulse and 2).
    void Reset(uint16_t syncTicks, uint16_t delayTicks);

    /// One tick of frequency f [Hz] that starts at time t and lasts `step`.
    /// True when a pulse's trailing edge has just been told: PulseEnd().
    bool Tick(uint16_t f, double t, double step);

    double PulseEnd() const { return end_; }

private:
    static constexpr int kRing = 512; ///< a power of two above kMaxPulse + the stretch after
    static constexpr int kFull = 16; ///< the score of a sync tick

    struct Entry {
        double Time = 0.0;
        double Step = 1.0;
        uint16_t Freq = 0;
        uint8_t Score = 0;
    };

    const Entry& At(uint32_t n) const { return ring_[n & (kRing - 1)]; }
    double EdgeAt(uint32_t boundary) const;

    std::array<Entry, kRing> ring_ {};
    int pulse_ = 0; ///< [ticks] of the first window
    int after_ = 0; ///< [ticks] of the second
    uint32_t count_ = 0; ///< ticks seen
    int32_t before_ = 0; ///< scores in the first window
    int32_t later_ = 0; ///< scores in the second
    bool inStep_ = false; ///< the boundary passes
    bool told_ = false; ///< the step in progress has been reported
    double bestStep_ = 0.0;
    uint32_t bestBoundary_ = 0;
    double end_ = 0.0;
};

} // namespace tolvex

#endif
