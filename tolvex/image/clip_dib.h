// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The clipboard's device-independent bitmap: a block that begins with a
// bitmap information header (no file header), then the colour table, then the
// pixel rows. The paste writes it out as a bitmap file ("CLIPDIB.BMP") for
// the picture loader. The block comes from another program, so nothing in it
// is trusted: a header that claims more colours or pixel bytes than the block
// holds is refused before a byte is copied.
#ifndef TOLVEX_IMAGE_CLIP_DIB_H
#define TOLVEX_IMAGE_CLIP_DIB_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolvex {

/// File name of the clipboard's bitmap in the program folder.
inline constexpr const char* kClipDibFileName = "CLIPDIB.BMP";

/// Where the parts of a device-independent bitmap lie, and the file made of it.
struct DibLayout {
    uint32_t HeaderBytes = 0; ///< h: the block's first 4 bytes (12 core, 40 information, ...)
    int32_t Width = 0; ///< [pixels]
    int32_t Height = 0; ///< [rows] negative: rows stored top row first
    uint16_t BitsPerPixel = 0;
    uint32_t ColourCount = 0; ///< entries of the colour table
    uint32_t ColourTableBytes = 0; ///< n: the colour table (and bit-field masks)
    uint64_t PixelBytes = 0; ///< rows padded to whole 32-bit words, times the rows
    /// Pixel data offset of the bitmap file: 14 + h + n.
    uint32_t PixelDataOffset() const { return 14 + HeaderBytes + ColourTableBytes; }
    /// Size of the bitmap file: the pixel data offset plus the pixel bytes.
    uint64_t FileBytes() const { return PixelDataOffset() + PixelBytes; }
};

/// Measures a device-independent bitmap block of size bytes. Nothing when its
/// header is not one we know (core or information header of 40 bytes or more),
/// a side is 0 or negative where it may not be, the depth is not 1, 4, 8, 16,
/// 24 or 32 bits, or the header, colour table and pixel bytes it claims do not
/// all lie inside the block.
std::optional<DibLayout> MeasureDib(const uint8_t* block, std::size_t size);

/// The bitmap file of a device-independent bitmap block: a 14-byte file header,
/// the block's header, its colour table and its pixel bytes (a block stored top
/// row first is turned bottom row first, as the picture loader reads it).
/// Nothing when MeasureDib refuses the block.
std::optional<std::vector<uint8_t>> BitmapFileFromDib(const uint8_t* block, std::size_t size);

/// The clipboard's "image/bmp" data as a bitmap file: other programs put either
/// a bare device-independent bitmap block there or a whole bitmap file (with
/// its "BM" file header). Nothing when neither is well formed.
std::optional<std::vector<uint8_t>> BitmapFileFromClipboardData(
    const uint8_t* data, std::size_t size);

} // namespace tolvex

#endif
