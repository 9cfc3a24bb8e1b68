// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/picture_buffer.h"

#include <algorithm>

namespace tolvex {

// Sizes and fills the pixel store; a colour is packed once and then copied as whole words.
PictureBuffer::PictureBuffer(int width, int height, Colour colour)
{
    Resize(width, height, colour);
}

void PictureBuffer::Resize(int width, int height, Colour colour)
{
    // One bad side empties both, so the stored sides agree with the word count and no negative
    // number reaches the casts below.
    if (width < 1 || height < 1)
        width = height = 0;
    width_ = width;
    height_ = height;
    words_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Pack(colour));
}

void PictureBuffer::FillRect(int left, int top, int right, int bottom, Colour colour) noexcept
{
    // Clipping comes before the indexing, since rows lie end to end and a column outside would
    // reach into a neighbouring row.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    if (left >= right || top >= bottom)
        return;
    const uint32_t word = Pack(colour);
    for (int y = top; y < bottom; ++y) {
        auto row = words_.begin() + static_cast<std::ptrdiff_t>(Index(0, y));
        std::fill(row + left, row + right, word);
    }
}

void PictureBuffer::Fill(Colour colour) noexcept
{
    std::fill(words_.begin(), words_.end(), Pack(colour));
}

} // namespace tolvex
