// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/picture_fit.h"

#include <algorithm>
#include <cassert>

namespace tolvex {

namespace {

int64_t TruncTimes(double scale, int64_t n)
{
    return static_cast<int64_t>(scale * static_cast<double>(n));
}

} // namespace

Fitting ComputeFitting(int targetWidth, int targetHeight, int width, int height)
{
    assert(PictureSizeValid(width, height) && targetWidth >= 1 && targetHeight >= 1);
    Fitting fit;
    const double sx = targetWidth <= width ? double(targetWidth) / double(width) : 1.0;
    const double sy = targetHeight <= height ? double(targetHeight) / double(height) : 1.0;
    const double s = std::min(sx, sy);
    fit.scale = s;

    const double scaledWidth = s * double(width);
    if (double(targetWidth) > scaledWidth)
        fit.columnOffset = static_cast<int>((targetWidth - TruncTimes(s, width)) / 2);

    // The row index counts down from the bottom source row; Trunc(S * r) is the target
    // row. Starting it at Trunc(16 / S) + H - 1 puts the top row at Trunc(S * Trunc(16 / S)),
    // row 16 or the one above it, and leaves the band above it for the header stamp.
    if (s * double(height) <= double(targetHeight - kHeaderBandRows)) {
        fit.firstRowIndex = static_cast<int64_t>(double(kHeaderBandRows) / s) + height - 1;
    } else {
        const int64_t freeRows = targetHeight - TruncTimes(s, height);
        fit.firstRowIndex = static_cast<int64_t>(double(freeRows) / s) + height - 1;
    }
    // In exact arithmetic the bottom row lands inside the target; the rounding of S * H
    // can push it one row below (a scale of 256 / 61987 gives Trunc(S * H) = 255).
    while (fit.firstRowIndex > height - 1 && TruncTimes(s, fit.firstRowIndex) >= targetHeight)
        --fit.firstRowIndex;
    return fit;
}

PictureFitter::PictureFitter(
    PictureBuffer& target, int targetWidth, int targetHeight, int width, int height, bool blend)
    : target_(target)
    , targetWidth_(targetWidth)
    , targetHeight_(targetHeight)
    , fit_(ComputeFitting(targetWidth, targetHeight, width, height))
    , width_(width)
    , rowsLeft_(height)
    , blend_(blend)
    , rowIndex_(fit_.firstRowIndex)
{
    y_ = static_cast<int>(Trunc(rowIndex_));
    if (blend_) {
        // One entry per target column the picture can reach (Trunc(S * i) < targetWidth),
        // and never fewer than the 641 of the large picture.
        lineMemory_.assign(static_cast<std::size_t>(std::max(targetWidth + 1, 641)), kBlack);
    }
}

void PictureFitter::NextRow() noexcept
{
    if (rowsLeft_ <= 0)
        return;
    --rowsLeft_;
    const int64_t previousRow = Trunc(rowIndex_);
    --rowIndex_;
    const int64_t row = Trunc(rowIndex_);
    y_ = static_cast<int>(row);
    sameRow_ = previousRow == row;
}

void PictureFitter::FillRemaining(Colour colour) noexcept
{
    if (rowsLeft_ <= 0)
        return;
    const int64_t topRow = Trunc(rowIndex_ - (rowsLeft_ - 1));
    const int left = fit_.columnOffset;
    const int right
        = std::min(fit_.columnOffset + static_cast<int>(Trunc(width_ - 1)) + 1, targetWidth_);
    target_.FillRect(
        left, static_cast<int>(topRow), right, std::min(y_ + 1, targetHeight_), colour);
    rowIndex_ -= rowsLeft_;
    rowsLeft_ = 0;
}

bool FitPicture(PictureBuffer& target, int targetWidth, int targetHeight, const Colour* pixels,
    int width, int height, std::size_t rowStride)
{
    target.FillRect(0, 0, targetWidth, targetHeight, kLoadGrey);
    if (!PictureSizeValid(width, height) || targetWidth < 1 || targetHeight < 1 || pixels == nullptr
        || rowStride < static_cast<std::size_t>(width))
        return false;
    PictureFitter fitter(target, targetWidth, targetHeight, width, height, true);
    for (int k = 0; k < height; ++k) {
        const Colour* row = pixels + static_cast<std::size_t>(height - 1 - k) * rowStride;
        for (int i = 0; i < width; ++i)
            fitter.PutPixel(i, row[i]);
        fitter.NextRow();
    }
    return true;
}

} // namespace tolvex
