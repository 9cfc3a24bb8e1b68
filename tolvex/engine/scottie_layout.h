// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Scottie line on the pixel clock. A Scottie line is a 1.5 ms gap, G, two
// 1.5 ms gaps, B, a 1.5 ms gap, the 9 ms sync, a 1.5 ms gap, R and a 1.5 ms
// gap: a gap before and after every scan of 320 pixel periods. A picture
// starts with the gap before its first G (right after the header), so its
// first sync is the one before the first R.
// The gaps and the sync are no whole number of periods, so the sync is sent
// as the whole periods nearest to it (the row's `SyncPixels`), every sync
// ends at the period nearest its published end, and the scans after it start
// at the periods nearest their places from that end: the same whole gaps on
// every line (a receiver that times the lines by their syncs finds the scans
// where it looks for them). What is left of the line, the fraction carried
// from line to line, is a period of 1500 Hz before the sync now and then: the
// line lasts exactly as published over the picture, and every part lies
// within a period of its place.
//
// The transmitter sends these gaps and the receiver skips them; both count
// lines from the start of the picture (the first line's G and B follow the
// end of the header).
#ifndef TOLVEX_ENGINE_SCOTTIE_LAYOUT_H
#define TOLVEX_ENGINE_SCOTTIE_LAYOUT_H

#include "engine/engine_state.h"

#include <cstdint>

namespace tolvex {

/// The published parts of a Scottie line [s].
inline constexpr double kScottieGapTime = 1.5e-3;
inline constexpr double kScottieSyncTime = 9.0e-3;

/// The gaps of one line of a Scottie picture [pixel periods].
struct ScottieGaps {
    /// after the red of the line before, both its gaps (line 0: the one gap
    /// from the start of the picture)
    uint16_t BeforeGreen = 0;
    uint16_t BeforeBlue = 0; ///< both gaps between G and B
    uint16_t BeforeRed = 0; ///< after the sync
    uint16_t BeforeSync = 0; ///< after B, with the carried fraction
    uint16_t AfterRed = 0; ///< the last line of a picture: after R, to the picture's end
};

/// The published line in pixel periods of the mode in force; 0 when the mode
/// has not the Scottie layout.
double ScottieLinePeriods(const EngineState& state);

/// The gaps of line `line` (0 = the first of the picture) in the mode in force.
ScottieGaps ScottieLineGaps(const EngineState& state, uint32_t line);

/// How far after its counted start a sender that keeps the published times
/// begins scan `k` (0 R, 1 G, 2 B, G and B of the line after the sync's)
/// from the end of a sync [pixel periods, within half a period]; 0 when the
/// mode has not the Scottie layout.
double ScottieScanLag(const EngineState& state, uint16_t k);

/// The line of the picture that row `row` belongs to (a half-height line
/// covers two rows).
uint32_t ScottieLineOfRow(const EngineState& state, uint32_t row);

/// Receiver: the line state has been reset at row `RxRow`; `PorchLen` becomes
/// the gap after the sync awaited (before G on the first line, else before R).
void ScottieLineReset(EngineState& state);

/// Receiver: component `k` (0 R, 1 G, 2 B, as received after the sync) of
/// row `RxRow` is complete; `GapLen` becomes the gap after it and, after B,
/// `PorchLen` the gap after the sync that follows.
void ScottieComponentDone(EngineState& state, uint16_t k);

} // namespace tolvex

#endif
