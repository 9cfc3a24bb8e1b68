// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/picture_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolvex {

/// Largest picture side a file may give [pixels].
inline constexpr int kMaxPictureSide = 65535;
/// Rows kept free at the top of a target for the header stamp, when the picture leaves room.
inline constexpr int kHeaderBandRows = 16;

/// Where a source picture of width x height lands in a target of targetWidth x targetHeight.
///
/// The picture is shrunk, never enlarged, by one scale for both directions, centred
/// across, and placed with its top row at target row 16 (or one row above, after
/// truncation) when it leaves at least 16 rows free; otherwise its bottom edge meets
/// the target's bottom edge.
struct Fitting {
    double scale = 1.0; ///< S, at most 1.0
    int columnOffset = 0; ///< target column of source column 0 [pixels]
    /// Row index of the bottom source row: source row k from the bottom lands at target
    /// row Trunc(scale * (firstRowIndex - k)).
    int64_t firstRowIndex = 0;
};

/// True when both sides are 1..kMaxPictureSide.
constexpr bool PictureSizeValid(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

/// The fitting of a width x height picture; both sizes must be valid (PictureSizeValid),
/// and the target at least 1 x 1.
Fitting ComputeFitting(int targetWidth, int targetHeight, int width, int height);

/// Draws a source picture into a target, row by row from the bottom row up, with the
/// fitting of ComputeFitting.
///
/// With blending on (true-colour pictures), a pixel that falls on the same target
/// column as its left neighbour is averaged with it, and a row that falls on the same
/// target row as the row below it is averaged with that row, channel by channel with
/// integer halving; without it each pixel is drawn as it comes. The target is not
/// cleared: the caller fills it first.
class PictureFitter {
public:
    PictureFitter(PictureBuffer& target, int targetWidth, int targetHeight, int width, int height,
        bool blend);

    const Fitting& Fit() const noexcept { return fit_; }

    /// Pixel at column 0..width-1 of the current source row; columns are given in order
    /// (blending needs the left neighbour first). Columns past the width are ignored.
    void PutPixel(int column, Colour colour) noexcept
    {
        if (column < 0 || column >= width_ || rowsLeft_ <= 0)
            return;
        const int64_t targetColumn = Trunc(column);
        const int x = fit_.columnOffset + static_cast<int>(targetColumn);
        if (x >= targetWidth_ || y_ >= targetHeight_)
            return; // never outside the area given, whatever the rounding
        if (!blend_) {
            target_.SetPixel(x, y_, colour);
            return;
        }
        const bool sameColumn = column > 0 && Trunc(column - 1) == targetColumn;
        Colour& memory
            = lineMemory_[std::min(static_cast<std::size_t>(targetColumn), lineMemory_.size() - 1)];
        const Colour l = memory;
        Colour c = colour;
        if (sameColumn)
            c = Halve(l, c);
        if (sameRow_)
            c = Halve(l, c);
        memory = c;
        target_.SetPixel(x, y_, c);
    }

    /// Ends the current source row; the next one lies one row higher in the picture.
    void NextRow() noexcept;

    /// Source rows not yet ended.
    int RowsLeft() const noexcept { return rowsLeft_; }

    /// Paints the target area of every source row not yet ended with one colour, without
    /// blending, and ends them all (the rest of a file that has run out).
    void FillRemaining(Colour colour) noexcept;

private:
    int64_t Trunc(int64_t sourceIndex) const noexcept
    {
        return static_cast<int64_t>(fit_.scale * static_cast<double>(sourceIndex));
    }
    static Colour Halve(Colour a, Colour b) noexcept
    {
        // Per channel (a + b) shr 1: drop each channel's low bit before adding, then
        // add back the carry of the two low bits.
        return ((a & 0xFEFEFEu) >> 1) + ((b & 0xFEFEFEu) >> 1) + (a & b & 0x010101u);
    }

    PictureBuffer& target_;
    int targetWidth_;
    int targetHeight_;
    Fitting fit_;
    int width_;
    int rowsLeft_;
    bool blend_;
    int64_t rowIndex_; ///< r
    int y_ = 0; ///< target row of the current source row
    bool sameRow_ = false;
    std::vector<Colour> lineMemory_;
};

/// Fills (0, 0)-(targetWidth, targetHeight) of target with grey and draws a decoded
/// picture into it as a bitmap file is loaded (fitting, blending). pixels holds height
/// rows of width Colour values, top row first, rowStride values from one row to the
/// next. A size that is not valid draws nothing more and gives false.
bool FitPicture(PictureBuffer& target, int targetWidth, int targetHeight, const Colour* pixels,
    int width, int height, std::size_t rowStride);

} // namespace tolvex
