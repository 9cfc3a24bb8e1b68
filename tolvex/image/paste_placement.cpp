// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/paste_placement.h"

#include "image/picture_fit.h"

#include <algorithm>

namespace tolvex {

// Works out where a pasted picture lands and copies it there by dropping source pixels, without
// averaging. PastePicture checks its input, gets one divisor and two offsets from
// ComputePastePlacement, greys the area, then walks the source from the top. Row and column
// indices are divided by the same divisor, which keeps the proportions.
PastePlacement ComputePastePlacement(int width, int height, int targetWidth, int targetHeight)
{
    PastePlacement p;
    const double sx = width > targetWidth ? double(width) / double(targetWidth) : 1.0;
    const double sy = height > targetHeight ? double(height) / double(targetHeight) : 1.0;
    p.Divisor = std::max(sx, sy);
    const double scaledWidth = double(width) / p.Divisor;
    const double scaledHeight = double(height) / p.Divisor;
    // A 640 x 512 picture in 320 x 256 has divisor 2 and scaled height 256, more than 240, so the
    // offset is 0; a 320 x 240 one fits exactly and starts at row 16.
    p.RowOffset = scaledHeight <= double(targetHeight - kHeaderBandRows)
        ? kHeaderBandRows
        : static_cast<int>(double(targetHeight) - scaledHeight);
    p.ColumnOffset = static_cast<int>((double(targetWidth) - scaledWidth) / 2.0);
    return p;
}

bool PastePicture(const uint8_t* rgbx, int width, int height, int bytesPerLine,
    PictureBuffer& target, int targetWidth, int targetHeight, const std::function<void()>& yield)
{
    if (rgbx == nullptr || width < 1 || height < 1 || targetWidth < 1 || targetHeight < 1
        || bytesPerLine < width * 4)
        return false;
    const PastePlacement p = ComputePastePlacement(width, height, targetWidth, targetHeight);
    target.FillRect(0, 0, targetWidth, targetHeight, kPasteGrey);
    // No row maps to -1, so source row 0 is always taken as new.
    int64_t previousRow = -1;
    for (int r = 0; r < height; ++r) {
        const auto row = static_cast<int64_t>(double(r) / p.Divisor);
        // With divisor 2.5, source rows 0, 1 and 2 all give target row 0 and row 3 gives 1, so
        // rows 1 and 2 are skipped.
        if (row == previousRow)
            continue;
        previousRow = row;
        // The source bytes and the target are used again after this call, so the callback must
        // leave both alive.
        if (yield)
            yield();
        const int y = p.RowOffset + static_cast<int>(row);
        if (y < 0 || y >= targetHeight)
            continue; // never outside the area given, whatever the rounding
        const uint8_t* line
            = rgbx + static_cast<std::size_t>(r) * static_cast<std::size_t>(bytesPerLine);
        int64_t previousColumn = -1;
        for (int c = 0; c < width; ++c) {
            const auto column = static_cast<int64_t>(double(c) / p.Divisor);
            if (column == previousColumn)
                continue;
            previousColumn = column;
            const int x = p.ColumnOffset + static_cast<int>(column);
            if (x < 0 || x >= targetWidth)
                continue;
            const uint8_t* px = line + 4 * static_cast<std::size_t>(c);
            target.SetPixel(x, y, MakeColour(px[0], px[1], px[2]));
        }
    }
    return true;
}

} // namespace tolvex
