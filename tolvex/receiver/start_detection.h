// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Start detection: while no picture is received, when one begins and in which
// mode. A VIS header starts one in its mode (from idle only with "Auto Start"),
// and restarts a picture in progress; with "Auto Start", a run of sync pulses
// after enough video tone starts one in the mode in force (or, with "INCLUDE
// VIS" or in an AVT mode, waits for the VIS header that follows), and so does
// the look of a FAX480 start signal while "FAX480-L" is in force.
#ifndef TOLVEX_RECEIVER_START_DETECTION_H
#define TOLVEX_RECEIVER_START_DETECTION_H

#include "engine/engine_context.h"

#include <cstdint>

namespace tolvex {

/// Counters of the FAX480 start detector (tone ticks), all saturating, and
/// the steadiness of the sync tones the sync-pulse start detector counts.
struct FaxStartCounters {
    uint16_t White = 0; ///< above 2100 Hz
    uint16_t Black = 0; ///< 1400..1600 Hz
    uint16_t Sync = 0; ///< 1050..1400 Hz
    uint16_t Other = 50; ///< everything else

    uint16_t LastSync = 0; ///< [Hz] the last sync tone counted; 0: none yet
    uint32_t SyncSteps = 0; ///< [Hz] sum of the changes between the sync tones counted
    uint32_t SyncTones = 0; ///< sync tones counted since the count was last 0
};

/// The sync tones that fire the sync-pulse start must be a tone: from one to
/// the next they change by no more than this on average [Hz]. What an
/// estimator makes of near-silence, dither or noise changes by 130 Hz and
/// more within the sync band.
inline constexpr uint32_t kSyncStartMaxStep = 80;

/// The common start steps: receiving from row 0 at the start of a line, the
/// start notification when `notify`, then the line layout.
void BeginPicture(EngineContext& ctx, bool notify);

/// The start notification: the status lamps, then `RxStartedHook` (which
/// brings the received picture into view with "View (RX) On RX Start").
void NotifyRxStart(EngineContext& ctx);

/// Run by the VIS decoder with the row its header names: starts or restarts a
/// picture in that row (the mode in force for a placeholder row), provided a
/// sync start waits for it, a picture is being received, or "Auto Start" is on
/// and either an AVT mode is in force or the code is above 1.
void VisStartPicture(EngineContext& ctx, uint16_t row);

/// Sync-pulse start detector, per tick while idle with "Auto Start", with f
/// [Hz]; kNoFreq resets the FAX480 counters (when that mode is in force). It
/// fires only on sync tones that hang together (kSyncStartMaxStep), so that
/// no picture starts on a signal that is not there.
void SyncStartTick(EngineContext& ctx, FaxStartCounters& fax, uint16_t f);

/// FAX480 start detector, called by SyncStartTick; kNoFreq resets it.
void FaxStartTick(EngineContext& ctx, FaxStartCounters& fax, uint16_t f);

/// "Auto Start", "INCLUDE VIS" and "VIS PARITY" clicked with the new state.
/// ("INCLUDE VIS" and the "Squelch" bar are enabled only while "Auto Start"
/// is checked; the "Squelch" bar itself is SencebarChange.)
void SyncStartClick(EngineContext& ctx, bool checked);
void VisStartClick(EngineContext& ctx, bool checked);
void VisParityClick(EngineContext& ctx, bool checked);

/// "Auto Start" is on.
bool AutoStartOn(const SettingsRecord& settings);

} // namespace tolvex

#endif
