// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The receive line decoder: per tick while a picture is received, a frequency
// becomes a brightness level in the line buffers, laid out by the mode's
// family; completed lines (or line pairs) are converted to RGB and written
// into the receive picture.
//
// Buffer entries during a line, bytes 0, 1, 2 (`LinePixel` Red, Green, Blue):
//   one component        grey, grey, grey
//   RGB                  R, G, B (Martin arrives G, B, R and is rotated)
//   Robot colour         Y, R-Y, B-Y (colour differences offset by 128)
//   PD, LineBuffer       Y of the upper row, R-Y, B-Y
//   PD, LineBuffer2      Y of the lower row, R-Y, B-Y
#ifndef TOLVEX_RECEIVER_LINE_DECODER_H
#define TOLVEX_RECEIVER_LINE_DECODER_H

#include "engine/engine_context.h"
#include "image/picture_buffer.h"
#include "receiver/line_timing.h"
#include "receiver/sync_tracking.h"

#include <cstdint>

namespace tolvex {

/// Rows of a picture that have changed and are not yet shown.
struct RowRange {
    int First = -1; ///< -1: none
    int Last = -1;

    bool Empty() const { return First < 0; }
    void Add(int row)
    {
        if (First < 0 || row < First) {
            First = row;
        }
        if (row > Last) {
            Last = row;
        }
    }
    void Clear() { First = Last = -1; }
};

/// One tick of picture content, frequency f [Hz] (kNoFreq does nothing): the
/// sync and porch gates, the colour correction, the "Width Noise" or
/// SOFT..SHARP filter, the level in the buffers. True when a line (or a pair of
/// lines) is complete in the buffers and WriteLine is due.
/// With `timing` the tick goes first to the picture's line timing, which
/// measures the sync pulses and steers the sync gate.
bool PixelTick(
    EngineContext& ctx, SyncHistogram& histogram, uint16_t f, LineTiming* timing = nullptr);

/// Places one level (0..255) by the mode's layout; true when a line is complete.
bool StoreLevel(EngineState& state, uint8_t level);

/// Y, R-Y, B-Y into R, G, B in `LineBuffer`, and in `LineBuffer2` for PD and
/// Robot 36: the ITU-R 601 colour difference (engine/colour_difference.h).
void ColourConvert(EngineState& state);

/// Converts one entry (bytes Y, Cr, Cb) to R, G, B.
LinePixel ColourOf(LinePixel yCrCb);

/// Writes the completed line into the picture (and the row between, for a
/// stretched or half-height line, and the second row of a pair), advances
/// `RxRow` and adds every row written to `changed`. True when the picture is
/// complete (its last row reached `ImageHeight`).
bool WriteLine(EngineState& state, PictureBuffer& picture, RowRange& changed);

} // namespace tolvex

#endif
