// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/text_tools.h"

#include <algorithm>
#include <cstdlib>

namespace tolvex {

// Does the arithmetic of the text and fill tools, from replacing one byte of a colour to finding
// how many rows an undo restores. The functions share no state; the caller passes in the rows
// received so far. Values out of range are clamped, ignored or replaced by a default, not
// reported.
Colour MixWithChannel(Colour mix, int channel, uint8_t value)
{
    if (channel < 0 || channel > 2) {
        return mix;
    }
    const int shift = 8 * channel;
    // Clears the channel's byte and the unused top byte, then inserts the value: 0x112233 with
    // 0xAA in channel 0 becomes 0x112200, then 0x1122AA.
    return (mix & ~(Colour { 0xFF } << shift) & 0x00FFFFFFu) | (Colour { value } << shift);
}

FillPattern FillPatternOfItem(int item)
{
    if (item < 0 || item >= kFillPatternCount) {
        return FillPattern::Solid;
    }
    return static_cast<FillPattern>(item);
}

bool TextFitsAboveRow(int y, int fontHeight, int nextRow)
{
    // The text reaches row y + |height| + 2: two rows more for the outline.
    return y + std::abs(fontHeight) + 2 < nextRow;
}

char TypedCharacter(char typed, bool slashZero)
{
    return slashZero && typed == '0' ? static_cast<char>(kSlashedZero) : typed;
}

int TextUndo::RowsToRestore() const
{
    return UndoTarget == PictureId::RXBox ? UndoHeight : kSmallPictureHeight;
}

int TextUndoHeight(bool receiving, int rowsReceived)
{
    return receiving ? std::clamp(rowsReceived, 0, kSmallPictureHeight) : kSmallPictureHeight;
}

int LargeUndoHeight(bool receiving, int imageHeight, int rowsReceived)
{
    return receiving && imageHeight > 257 ? std::clamp(rowsReceived, 0, kLargePictureHeight)
                                          : kLargePictureHeight;
}

void CopyRows(const PictureBuffer& from, PictureBuffer& to, int rows)
{
    // A negative count copies nothing, as the loop never starts.
    const int h = std::min({ rows, from.Height(), to.Height() });
    const int w = std::min(from.Width(), to.Width());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            to.SetPixel(x, y, from.Pixel(x, y));
        }
    }
}

} // namespace tolvex
