// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/pic_in_pic.h"

#include <cstdio>
#include <vector>

namespace tolvex {

namespace {

// Converts between divider and slider position, moves the placement frame and inserts one small
// picture into another at reduced size. InsertPicture has two paths: without mixing it samples
// work straight into the target and leaves work alone; with Mix or Blend it first shrinks work in
// place, then combines it pixel by pixel. Callers who need work afterwards must therefore keep
// their own copy.
constexpr int kW = kSmallPictureWidth;
constexpr int kH = kSmallPictureHeight;

// Halving before adding keeps a channel from carrying into its neighbour; the last term restores
// the 1 lost when both low bits are set. Channels 3 and 5 give 1 + 2 + 1 = 4.
Colour Average(Colour a, Colour b)
{
    // Per channel (a + b) shr 1.
    return ((a & 0xFEFEFEu) >> 1) + ((b & 0xFEFEFEu) >> 1) + (a & b & 0x010101u);
}

/// Shrinks (0, 0)-(320, 256) of the picture onto its own (0, 0)-(width, height); each
/// new pixel is the bitwise AND of the old pixels that fall on it.
void ShrinkByAnd(PictureBuffer& picture, int width, int height)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    // Starts at white because ANDing with all ones changes nothing. The result needs its own
    // storage, since it is written over pixels that are still being read.
    std::vector<Colour> acc(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0x00FFFFFFu);
    for (int i = 0; i < kH; ++i) {
        const int v = static_cast<int>(static_cast<long>(i) * height / kH);
        for (int j = 0; j < kW; ++j) {
            const int u = static_cast<int>(static_cast<long>(j) * width / kW);
            acc[static_cast<std::size_t>(v) * static_cast<std::size_t>(width)
                + static_cast<std::size_t>(u)]
                &= picture.Pixel(j, i);
        }
    }
    for (int v = 0; v < height; ++v) {
        for (int u = 0; u < width; ++u) {
            picture.SetPixel(u, v,
                acc[static_cast<std::size_t>(v) * static_cast<std::size_t>(width)
                    + static_cast<std::size_t>(u)]);
        }
    }
}

} // namespace

void StretchColourOnColour(
    const PictureBuffer& source, PictureBuffer& target, int x, int y, int width, int height)
{
    for (int v = 0; v < height; ++v) {
        // Maps back from target to source, so each target row gets a value even when enlarging. A
        // height of 0 never enters the loop, so nothing is divided by zero.
        const int i = static_cast<int>(static_cast<long>(v) * kH / height);
        for (int u = 0; u < width; ++u) {
            const int j = static_cast<int>(static_cast<long>(u) * kW / width);
            target.SetPixel(x + u, y + v, source.Pixel(j, i));
        }
    }
}

double DividerOfSlider(int position)
{
    return static_cast<double>(position) / kDividerSliderUnit;
}

int SliderOfDivider(double divider)
{
    return static_cast<int>(divider * kDividerSliderUnit);
}

std::string DividerLabel(double divider)
{
    char text[32];
    std::snprintf(text, sizeof text, "Divider:%5.3f", divider);
    return text;
}

PipSize PlacementFrameSize(double divider)
{
    // The negated test also catches NaN, which a plain "less than" would let through. Divider 3
    // gives a frame of 106 x 85.
    if (!(divider >= kMinScaleDivider)) {
        divider = kMinScaleDivider;
    }
    return { static_cast<int>(kW / divider), static_cast<int>(kH / divider) };
}

// The limits apply to the corner, not the whole frame, so the frame may reach past the right or
// bottom edge.
void NudgePlacement(int& x, int& y, PipNudge direction)
{
    switch (direction) {
    case PipNudge::Up:
        if (y > 0) {
            --y;
        }
        break;
    case PipNudge::Down:
        if (y < kH - 1) {
            ++y;
        }
        break;
    case PipNudge::Left:
        if (x > 0) {
            --x;
        }
        break;
    case PipNudge::Right:
        if (x < kW - 1) {
            ++x;
        }
        break;
    }
}

void InsertPicture(
    PictureBuffer& work, PictureBuffer& target, int x, int y, double divider, PipMixing mixing)
{
    // A divider above the maximum, like NaN or one below the minimum, becomes 1 and inserts at
    // full size; it is not cut to 8.
    if (!(divider >= kMinScaleDivider && divider <= kMaxScaleDivider)) {
        divider = kMinScaleDivider;
    }
    const double s = 1.0 / divider;
    const int width = static_cast<int>(s * kW);
    const int height = static_cast<int>(s * kH);
    if (!mixing.Mix && !mixing.Blend) {
        StretchColourOnColour(work, target, x, y, width, height);
        return;
    }
    if (s < 1.0) {
        ShrinkByAnd(work, width, height);
    }
    const int lastRow = static_cast<int>(s * (kH - 1));
    const int lastColumn = static_cast<int>(s * (kW - 1));
    for (int i = 0; i <= lastRow; ++i) {
        for (int j = 0; j <= lastColumn; ++j) {
            if (!target.Contains(x + j, y + i)) {
                continue;
            }
            const Colour p = work.Pixel(j, i);
            // Tested before blending, so a black pixel leaves the target untouched instead of
            // darkening it by half. After the AND shrink, a red and a blue pixel falling together
            // also count as black.
            if (mixing.Mix && p == kBlack) {
                continue;
            }
            target.SetPixel(
                x + j, y + i, mixing.Blend ? Average(p, target.Pixel(x + j, y + i)) : p);
        }
    }
}

} // namespace tolvex
