// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The requests of the line being sent: one frequency per pixel period, built
// once per line and then drained by WRITEFREQ.
#ifndef TOLVEX_TRANSMITTER_TONE_LIST_H
#define TOLVEX_TRANSMITTER_TONE_LIST_H

#include "engine/signal_tables.h"

#include <array>
#include <cstdint>

namespace tolvex {

/// Entries a tone list holds; the longest layout (PD, two rows of 640) needs 2676.
inline constexpr uint16_t kToneListCapacity = 6098;
/// `ToneListNext` when nothing is left to request.
inline constexpr uint16_t kToneListDone = 65535;

struct ToneList {
    std::array<uint16_t, kToneListCapacity> Entries {}; ///< [Hz]
    uint16_t ToneListCount = 0; ///< entries in the list
    uint16_t ToneListNext = kToneListDone; ///< next entry to request

    void Clear()
    {
        ToneListCount = 0;
        ToneListNext = 0;
    }
    /// Appends one request; beyond the capacity it is dropped.
    void Append(uint16_t hz)
    {
        if (ToneListCount < kToneListCapacity) {
            Entries[ToneListCount++] = hz;
        }
    }
    /// Tone(f, n): n requests of f [Hz].
    void Tone(uint16_t hz, uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i) {
            Append(hz);
        }
    }
    /// Emit(v): the frequency of brightness level v.
    void Emit(uint8_t level) { Append(FreqOfLevel[level]); }
};

} // namespace tolvex

#endif
