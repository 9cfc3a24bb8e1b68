// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Where a clipboard picture lands when it is pasted into a picture: shrunk by
// one divisor for both directions (never enlarged), centred across, below the
// 16-row header band when it leaves room, else with its bottom edge on the
// target's. Each target pixel takes the first source pixel that falls on it.
#ifndef TOLVEX_IMAGE_PASTE_PLACEMENT_H
#define TOLVEX_IMAGE_PASTE_PLACEMENT_H

#include "image/picture_buffer.h"

#include <cstdint>
#include <functional>

namespace tolvex {

/// The grey a pasted picture is laid onto.
inline constexpr Colour kPasteGrey = 0x00808080;

struct PastePlacement {
    double Divisor = 1.0; ///< S: source pixels per target pixel, at least 1.0
    int ColumnOffset = 0; ///< target column of source column 0 [pixels]
    int RowOffset = 0; ///< target row of source row 0 [pixels]
};

/// The placement of a width x height picture (both at least 1) in a target of
/// targetWidth x targetHeight: S = max(width / targetWidth, height /
/// targetHeight, 1); row offset 16 when height / S <= targetHeight - 16, else
/// Trunc(targetHeight - height / S); column offset Trunc((targetWidth - width / S) / 2).
PastePlacement ComputePastePlacement(int width, int height, int targetWidth, int targetHeight);

/// Pastes a picture given as rows of bytes R, G, B, pad (bytesPerLine bytes from
/// one row to the next, top row first) into (0, 0)-(targetWidth, targetHeight)
/// of target: the area is filled with kPasteGrey, then each target pixel that
/// the picture covers takes the first source pixel that falls on it. yield runs
/// once per target row. False (and nothing drawn) for a size below 1.
bool PastePicture(const uint8_t* rgbx, int width, int height, int bytesPerLine,
    PictureBuffer& target, int targetWidth, int targetHeight,
    const std::function<void()>& yield = {});

} // namespace tolvex

#endif
