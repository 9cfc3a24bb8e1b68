// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Turns picture rows into the tone list of one transmitted line, for every
// line layout of the mode table: plain RGB, GBR order (Martin), sync before
// the last component (Scottie), Robot colour with one chroma (Robot 72) or
// alternating chroma over two rows (Robot 36), four components over two rows
// (PD), grey, half height, and the row merge of "Use Standard Line Count".
//
// Integer arithmetic and table look-ups only; one call per line.
#ifndef TOLVEX_TRANSMITTER_LINE_BUILDER_H
#define TOLVEX_TRANSMITTER_LINE_BUILDER_H

#include "engine/engine_state.h"
#include "image/picture_buffer.h"
#include "transmitter/tone_list.h"

#include <array>
#include <cstdint>

namespace tolvex {

/// Working rows of the line builder, kept between lines of one picture.
struct LineScratch {
    std::array<uint8_t, kLineBufferPixels> RyRow {}; ///< R-Y of a two-row line
    std::array<uint8_t, kLineBufferPixels> ByRow {}; ///< B-Y of a two-row line
    std::array<uint8_t, kLineBufferPixels> Y {}; ///< luminance of the (upper) row
    std::array<uint8_t, kLineBufferPixels> Y2 {}; ///< luminance of the lower row
    /// The next list is the first of the picture. A Scottie picture starts
    /// with the gap before G, so its first line carries no sync and no red.
    bool FirstList = true;
    /// Scottie: the red of the last row built is still to be sent.
    bool RedOwed = false;
    uint32_t RedLine = 0; ///< Scottie: the line of the picture that red belongs to
};

/// Frequencies of the line signals [Hz].
inline constexpr uint16_t kPorchFreq = 1500; ///< porch, gaps, the R-Y chroma gap
inline constexpr uint16_t kByGapFreq = 2300; ///< the gap before a B-Y chroma part

/// Builds the list of the next line from row `LineOffset` + `TxRow` of the
/// source picture (and the row below it for two-row, half-height and merged
/// lines), with the mode parameters in force. Advances `TxRow` past every
/// row but the last one it consumed (the refill driver counts that one),
/// counts down `StretchCount`, keeps `PrevLine` for the Scottie layout, and
/// leaves `ToneListNext` at 0.
void BuildLineList(
    EngineState& state, const PictureBuffer& source, LineScratch& scratch, ToneList& list);

/// After the last list of a Scottie picture: the list of its last red, which
/// follows a sync as every other red does (sync, gap, R, gap to the picture's
/// end). False, and nothing built, when no red is owed.
bool BuildClosingList(EngineState& state, LineScratch& scratch, ToneList& list);

} // namespace tolvex

#endif
