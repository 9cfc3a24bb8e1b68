// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The VIS header as a matched receiver hears it, for the VIS detector. Where
// the estimator gives them (READTONES), the correlations of every estimate
// with the header's tones (1100, 1200, 1300 and 1900 Hz) are summed into the
// detector's 1 ms bins. A header ending at a bin is then read from those
// sums, as a tone detector reads it: the tuning of the sender from the phase
// that the second leader's correlation turns by, and with it taken out, the
// power of each tone over each 30 ms of the header, added in phase. Below the
// point where the phase of a weak signal, read sample by sample, is lost in
// the noise (the frequency estimates the detector's votes are taken from
// scatter over the whole band), such a sum still holds: a bit of 30 ms at
// -10 dB SNR over the whole band stands some 15 dB above the noise at its
// tone.
//
// A header is heard when the leaders hold one tone in phase, well above the
// noise at that tone; the break and the start bit lie at 1200 Hz and the bits
// at 1100 or 1300 Hz, each above the other tones and not far weaker than the
// leader; and the noise at every tone is measured where that tone is not sent.
// A grey picture sends 1900 Hz for long, and a sync pulse may fall where the
// break lies, but no picture holds the low tones for the start bit and eight
// bits. Each bit leans to a zero or a one by its power at 1300 Hz against
// that at 1100 Hz; the detector takes the known word they agree with best.
#ifndef TOLVEX_RECEIVER_TONE_HEADER_H
#define TOLVEX_RECEIVER_TONE_HEADER_H

#include "receiver/vis_layout.h"

#include <array>
#include <cstdint>

namespace tolvex {

class ToneHeader {
public:
    /// The tones READTONES gives, two values (re, im) each.
    static constexpr uint32_t kTones = 4;
    static constexpr uint32_t kValues = 2 * kTones;
    /// The sync tone's (1200 Hz) place among them.
    static constexpr uint32_t kSyncTone = 1;
    static constexpr uint32_t kRingBins = vis_layout::kRingBins; ///< [ms] of history

    /// One estimate's correlations, into the open bin.
    void Add(const std::array<float, kValues>& values);
    /// The open bin, number `bin` since the start, ends.
    void CloseBin(uint32_t bin);

    /// What the tones tell of a header whose parity bit ends where bin
    /// `end - 1` ends.
    struct Reading {
        bool Header = false; ///< the tones make a header
        bool Bits = false; ///< the bits were measured (Leans, Score): the leaders hold a tone
        /// Of each bit (the parity bit last), how far it leans to a zero (+)
        /// or a one (-): its amplitude at 1300 Hz less that at 1100 Hz, each
        /// over the noise's there [1/1000].
        std::array<int64_t, 8> Leans {};
        int64_t Score = 0; ///< how well the header lies at this end [1/1000], the larger the better
        double Tuning = 0.0; ///< [Hz] the sender off
    };
    Reading Read(uint32_t end) const;

private:
    using Bin = std::array<float, kValues>;
    std::array<Bin, kRingBins> ring_ {}; ///< bin k (mod ring)
    Bin open_ {};
};

} // namespace tolvex

#endif
