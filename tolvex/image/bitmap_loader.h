// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The plain bitmap-file loader: a file into a picture buffer pixel for pixel,
// without fitting, grey fill or beep. It reads back what the station writes
// itself (the temporary pictures, thumbnails, the header picture); pictures
// chosen by the user go through ReadBitmapFile.
#ifndef TOLVEX_IMAGE_BITMAP_LOADER_H
#define TOLVEX_IMAGE_BITMAP_LOADER_H

#include "image/picture_buffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tolvex {

/// What LoadBitmapFile did; on a failure the picture is as it was.
enum class BitmapLoadResult {
    Loaded,
    CannotOpen, ///< no such file, or it cannot be read
    NotPicture, ///< not an uncompressed bitmap of 1, 4, 8, 16, 24 or 32 bits, or cut short
};

/// Decodes a whole bitmap file held in memory (bottom-up or top-down rows, a
/// colour table for 8 bits and fewer, 16 bits as 5-5-5). Nothing when it is
/// not one, or its pixels do not all lie inside the data.
std::optional<PictureBuffer> DecodeBitmap(const uint8_t* data, std::size_t size);

/// Loads the bitmap file name into picture: its pixels from the top-left
/// corner, as far as both reach; the rest of picture keeps its pixels.
BitmapLoadResult LoadBitmapFile(const std::string& name, PictureBuffer& picture);

} // namespace tolvex

#endif
