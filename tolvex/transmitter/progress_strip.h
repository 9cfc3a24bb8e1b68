// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The progress strip of a transmission: 16 pixels wide, immediately right of
// the transmit picture (on the main window for the small picture, on the Large
// Screen for the large one), from row `LineOffset` down to the picture's bottom
// edge. Light grey when cleared; when marked, a red band 3 rows high at the row
// the transmission has reached. The engine computes it; the window draws it.
#ifndef TOLVEX_TRANSMITTER_PROGRESS_STRIP_H
#define TOLVEX_TRANSMITTER_PROGRESS_STRIP_H

#include "engine/engine_state.h"
#include "image/picture_buffer.h"

#include <cstdint>

namespace tolvex {

inline constexpr Colour kStripGrey = MakeColour(192, 192, 192);
inline constexpr Colour kStripRed = MakeColour(255, 0, 0);
inline constexpr uint16_t kStripWidth = 16; ///< [pixels]
inline constexpr uint16_t kStripRedRows = 3;
/// Bottom edge of the strip [window rows]: the main window's picture ends at
/// row 256, the Large Screen's at row 544.
inline constexpr uint16_t kMainStripBottom = 256;
inline constexpr uint16_t kLargeStripBottom = 544;

/// What the strip shows. Rows Top..Bottom - 1 are grey except, when Marked,
/// rows RedTop..RedBottom - 1, which are red.
struct ProgressStrip {
    bool LargeScreen = false; ///< on the Large Screen (large picture), else the main window
    uint16_t Left = 320; ///< first column [window pixels]: the picture's width
    uint16_t Top = 0; ///< `LineOffset` [window rows]
    uint16_t Bottom = kMainStripBottom; ///< [window rows], not included
    bool Marked = false;
    uint16_t RedTop = 0; ///< `LineOffset` + Trunc(0.98 `TxRow`), held inside the strip
    uint16_t RedBottom = 0; ///< RedTop + 3, held inside the strip
};

/// The strip cleared (all grey) for the mode in force.
ProgressStrip ClearedProgressStrip(const EngineState& state);

/// The strip marked at `TxRow`.
ProgressStrip MarkedProgressStrip(const EngineState& state);

} // namespace tolvex

#endif
