// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Where the stretches of the standard VIS header lie, in milliseconds before
// the end of its parity bit, as the VIS detector and the tone reading of the
// header (tone_header.h) look back on it from there: eight bits of 30 ms (the
// parity bit last), the 30 ms start bit before them, the 300 ms leader before
// that, and the 10 ms break before the leader. Both keep 1 ms bins of this
// much history.
#ifndef TOLVEX_RECEIVER_VIS_LAYOUT_H
#define TOLVEX_RECEIVER_VIS_LAYOUT_H

#include <cstdint>

namespace tolvex::vis_layout {

inline constexpr uint32_t kBitMs = 30;
inline constexpr uint32_t kStartBitEnd = 8 * kBitMs; // 240
inline constexpr uint32_t kLeaderEnd = 9 * kBitMs; // 270: the start bit begins
inline constexpr uint32_t kBreakEnd = kLeaderEnd + 300; // 570: the second leader begins
inline constexpr uint32_t kBreakStart = kBreakEnd + 10; // 580
/// Bins of history [ms], a power of two above the longest pattern looked at.
inline constexpr uint32_t kRingBins = 1024;

} // namespace tolvex::vis_layout

#endif
