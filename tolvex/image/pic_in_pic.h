// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Picture-in-picture without a window: the scale-down divider and its slider,
// the placement frame's size and nudging, and the insertion of one 320 x 256
// picture into another (plain stretched copy, "Mix With Image", which skips
// black pixels, and "Blend Image", which averages).
#ifndef TOLVEX_IMAGE_PIC_IN_PIC_H
#define TOLVEX_IMAGE_PIC_IN_PIC_H

#include "image/picture_buffer.h"

#include <string>

namespace tolvex {

/// Range of the divider, and the slider's positions per unit of it.
inline constexpr double kMinScaleDivider = 1.0;
inline constexpr double kMaxScaleDivider = 8.0;
inline constexpr int kDividerSliderUnit = 250;
inline constexpr int kDividerSliderMin = 250;
inline constexpr int kDividerSliderMax = 2000;

/// The divider of a slider position.
double DividerOfSlider(int position);
/// The slider position of a divider.
int SliderOfDivider(double divider);
/// The dialog's label: "Divider:" and the divider with three decimals ("Divider:2.000").
std::string DividerLabel(double divider);

/// Size of the placement frame [pixels]: Trunc(320 / divider) x Trunc(256 / divider).
struct PipSize {
    int Width = 0;
    int Height = 0;
};
PipSize PlacementFrameSize(double divider);

/// The frame's corner after one arrow-button step, kept in 0..319 x 0..255.
enum class PipNudge { Up, Down, Left, Right };
void NudgePlacement(int& x, int& y, PipNudge direction);

/// How the inserted picture meets the target.
struct PipMixing {
    bool Mix = false; ///< pure black pixels of the inserted picture are skipped
    bool Blend = false; ///< each channel becomes (inserted + target) shr 1
};

/// Stretches source (0, 0)-(320, 256) onto (x, y)-(x + width, y + height) of the
/// target, dropping or repeating whole pixels (each target pixel takes the source
/// pixel it falls back on). Whatever falls outside the target is left out.
void StretchColourOnColour(
    const PictureBuffer& source, PictureBuffer& target, int x, int y, int width, int height);

/// Inserts `work` (a 320 x 256 picture) into `target` at (x, y), shrunk by 1 / divider.
///
/// Without mixing, work's (0, 0)-(320, 256) is stretched onto the target rectangle
/// (x, y) to (x + Trunc(s * 320), y + Trunc(s * 256)), s = 1 / divider, dropping or
/// repeating whole pixels. With mixing, work is first shrunk in place (each pixel the
/// bitwise AND of the pixels that fall on it) when s < 1, then rows 0..Trunc(s * 255)
/// and columns 0..Trunc(s * 319) are put one pixel at a time. Whatever falls outside
/// the target is left out.
void InsertPicture(
    PictureBuffer& work, PictureBuffer& target, int x, int y, double divider, PipMixing mixing);

} // namespace tolvex

#endif
