// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as a bitmap file, and as the clipboard's bitmap block that the paste
// turns into a file: the reader must end, never read or write out of bounds, and
// never draw outside the area it was given.
#include "image/bitmap_reader.h"
#include "image/clip_dib.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr tolvex::Colour kMargin = 0x00123456;
constexpr int kMarginWidth = 3;

/// The pixels right and below of (0, 0)-(width, height) still hold the margin colour.
bool MarginIntact(const tolvex::PictureBuffer& p, int width, int height)
{
    for (int y = 0; y < p.Height(); ++y) {
        for (int x = y < height ? width : 0; x < p.Width(); ++x) {
            if (p.Pixel(x, y) != kMargin)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The small and the large picture, each with a margin the reader must not touch.
    static tolvex::PictureBuffer small(320 + kMarginWidth, 256 + kMarginWidth);
    static tolvex::PictureBuffer large(640 + kMarginWidth, 496 + kMarginWidth);
    const bool useLarge = size > 0 && (data[size / 2] & 1) != 0;
    tolvex::PictureBuffer& target = useLarge ? large : small;
    const int width = useLarge ? 640 : 320;
    const int height = useLarge ? 496 : 256;
    target.Fill(kMargin);
    const tolvex::BitmapReadResult r = tolvex::ReadBitmapBytes(data, size, target, width, height);
    if (r == tolvex::BitmapReadResult::Busy || !MarginIntact(target, width, height))
        __builtin_trap();

    // The same bytes as clipboard data: a block (or a whole file) that is taken
    // must give a file exactly as long as its header says, which reads like any other.
    if (const auto file = tolvex::BitmapFileFromClipboardData(data, size)) {
        const uint32_t declared = uint32_t { (*file)[2] } | (uint32_t { (*file)[3] } << 8)
            | (uint32_t { (*file)[4] } << 16) | (uint32_t { (*file)[5] } << 24);
        if (declared != file->size())
            __builtin_trap();
        target.Fill(kMargin);
        const tolvex::BitmapReadResult d
            = tolvex::ReadBitmapBytes(file->data(), file->size(), target, width, height);
        if (d == tolvex::BitmapReadResult::Busy || !MarginIntact(target, width, height))
            __builtin_trap();
    }
    return 0;
}
