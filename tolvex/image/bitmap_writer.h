// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/picture_buffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

/// What WriteBitmapFile did. On any failure the file of that name is as it was before.
enum class BitmapWriteResult {
    Written,
    EmptyPicture, ///< the picture has no pixels: nothing was written
    CannotCreate, ///< no file could be created in the folder (missing, not writable)
    WriteFailed, ///< writing the data failed (disk full, I/O error)
    CannotReplace, ///< the finished file could not take the name
};

/// The picture as an uncompressed 24-bit Windows bitmap file: 14-byte file header,
/// 40-byte information header, no colour table, rows bottom first, each padded to a
/// multiple of 4 bytes. Empty for an empty picture.
std::vector<uint8_t> EncodeBitmap(const PictureBuffer& picture);

/// Saves the picture under name as EncodeBitmap lays it out. The data goes to a new
/// file beside it first, which then replaces name in one step, so a failed save never
/// leaves a half-written picture under the name.
BitmapWriteResult WriteBitmapFile(const std::string& name, const PictureBuffer& picture);

} // namespace tolvex
