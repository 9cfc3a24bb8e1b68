// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Sync tracking: which ticks of a line belong to the gaps, the sync pulse and
// the porch, and which are picture content for the line decoder.
//
// The first four lines of every picture are tracked: the line waits for the
// real end of its sync pulse (at least half the nominal length of 1000..1400 Hz,
// ended by a tone above 1400 Hz) and starts there, and the pulse's exact
// frequency is measured for the colour correction ("AFC VIDEO", "YC LOCK").
// After that "Sync Lock" decides; without it the pulse is counted off by time,
// or, once the picture's line timing has found its pulses, ends where the
// fitted pulse ends lie.
#ifndef TOLVEX_RECEIVER_SYNC_TRACKING_H
#define TOLVEX_RECEIVER_SYNC_TRACKING_H

#include "engine/engine_context.h"
#include "receiver/line_timing.h"

#include <array>
#include <cstdint>

namespace tolvex {

/// Lowest and highest sync frequency a tracked pulse accepts [Hz].
inline constexpr uint16_t kSyncToneLow = 1000;
inline constexpr uint16_t kSyncToneHigh = 1400;

/// Counts of the frequencies of the sync pulse being tracked, one per hertz
/// from 1000 to 1399 Hz, saturating at 255. The peak (the lowest frequency with
/// the highest count) is kept as the counts grow, so it costs nothing per tick.
struct SyncHistogram {
    static constexpr uint16_t kBins = 400;

    std::array<uint8_t, kBins> Counts {};
    uint16_t PeakBin = 0; ///< bin of the peak (frequency - 1000 Hz)

    void Clear()
    {
        Counts.fill(0);
        PeakBin = 0;
    }
    /// Counts a frequency of 1000..1399 Hz.
    void Add(uint16_t f)
    {
        const uint16_t bin = static_cast<uint16_t>(f - kSyncToneLow);
        if (Counts[bin] == 255) {
            return;
        }
        ++Counts[bin];
        const uint8_t peak = Counts[PeakBin];
        if (Counts[bin] > peak || (Counts[bin] == peak && bin < PeakBin)) {
            PeakBin = bin;
        }
    }
    /// The peak frequency [Hz].
    uint16_t Peak() const { return static_cast<uint16_t>(kSyncToneLow + PeakBin); }
};

/// Per tick while receiving, with the frequency f [Hz]: skips the gap after a
/// component, then takes the sync pulse (tracked or counted). True lets the
/// tick on to PorchGate. Asks for a status refresh whenever the SYNC lamp
/// (`SyncLampLit`) no longer shows whether the line is tracked.
/// With `timing` (the picture's line timing, line_timing.h) a free-running
/// sync ends where the fitted pulse ends lie, and a tracked line whose pulse is
/// lost goes on a little after its predicted end.
bool SyncGate(
    EngineContext& ctx, SyncHistogram& histogram, uint16_t f, LineTiming* timing = nullptr);

/// Per tick after SyncGate: skips the porch. True lets the tick on to the
/// picture path.
bool PorchGate(EngineState& state);

/// After each completed line of a mode with sync, before the row counter
/// advances: the next line is tracked while `RxRow` < 4, afterwards only with
/// "Sync Lock".
void NextLineSync(EngineState& state);

/// "ReSync": while receiving in a mode with sync, drops the line being
/// received and tracks the next sync pulse.
void ResyncClick(EngineContext& ctx);

/// "YC LOCK" of the setup dialog changed: stores it, clears the measured
/// correction and tells the operator what it does now.
void YcLockClick(EngineContext& ctx, bool checked);

/// "AFC VIDEO" of the setup dialog changed (the dialog disables "YC LOCK"
/// while it is on).
void AfcVideoClick(EngineContext& ctx, bool checked);

} // namespace tolvex

#endif
