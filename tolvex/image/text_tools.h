// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The text and fill tools without a window: the colour mixer's channels, the
// fill patterns, the room a text needs above the row being received, the
// slashed zero, and the undo copies of the main window and the Large Screen
// with the rows each restores.
#ifndef TOLVEX_IMAGE_TEXT_TOOLS_H
#define TOLVEX_IMAGE_TEXT_TOOLS_H

#include "engine/picture_id.h"
#include "image/picture_buffer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex {

/// The character a typed "0" becomes with "Use Ø for 0" (Windows-1252 216).
inline constexpr unsigned char kSlashedZero = 216;
/// Capacities of the texts [characters].
inline constexpr std::size_t kTextEditLength = 40; ///< the text line and each stored line
inline constexpr std::size_t kWrittenTextLength = 100; ///< what a click writes of the line
inline constexpr std::size_t kTextFontNameLength = 20; ///< `TextFontName`, the "FONTS" caption

/// A mixer slider at position p (0 at the top) gives the channel 255 - p.
constexpr uint8_t MixChannelOfSlider(int position)
{
    return static_cast<uint8_t>(255 - (position < 0 ? 0 : position > 255 ? 255 : position));
}
/// `MixColor` with one channel (0 red, 1 green, 2 blue) replaced.
Colour MixWithChannel(Colour mix, int channel, uint8_t value);

/// The fill brushes, in the order of the pattern list.
enum class FillPattern : uint8_t {
    Solid, ///< `FillColor` alone
    Horizontal, ///< horizontal lines
    Vertical, ///< vertical lines
    DownDiagonal, ///< lines from top left to bottom right
    UpDiagonal, ///< lines from bottom left to top right
    Cross, ///< horizontal and vertical cross-hatch
    DiagonalCross, ///< diagonal cross-hatch
};
inline constexpr int kFillPatternCount = 7;
/// The pattern list's items, in order.
inline constexpr std::array<const char*, kFillPatternCount> kFillPatternNames
    = { "SOLID", "Horizontal", "Vertical", "BDiagonal", "FDiagonal", "DiagCROSS", "CROSS" };
/// The pattern of a list item; an item outside the list is the solid brush.
FillPattern FillPatternOfItem(int item);

/// The height of the text font when none is stored: the pictures' own
/// drawing font [pixels, negative: the character height].
inline constexpr int kDefaultTextFontHeight = -13;
/// `TextFontHeight`, or the default when none is stored.
constexpr int EffectiveTextFontHeight(int32_t stored)
{
    return stored != 0 ? static_cast<int>(static_cast<int16_t>(stored)) : kDefaultTextFontHeight;
}

/// Whether a text written with its cell's top at row y, in a font of height
/// `fontHeight` (negative: the character height, positive: the cell height,
/// both in pixels), stays above `nextRow`, the first row not yet received.
bool TextFitsAboveRow(int y, int fontHeight, int nextRow);

/// The character a typed key puts into a text line: "0" becomes the slashed
/// zero while `slashZero` is set (Windows-1252).
char TypedCharacter(char typed, bool slashZero);

/// The main window's undo copy of the last text write or fill (`workImage`)
/// and what it belongs to.
struct TextUndo {
    /// The picture the copy belongs to, or none.
    std::optional<PictureId> UndoTarget;
    /// Rows restored when the target is the receive picture: the row the
    /// reception had reached at the last text write, 256 when none ran.
    int UndoHeight = kSmallPictureHeight;

    /// Rows the undo copies back into its target.
    int RowsToRestore() const;
};

/// The undo height of a text write: the rows received so far while a
/// reception runs, else the whole picture.
int TextUndoHeight(bool receiving, int rowsReceived);
/// The Large Screen's undo height: the rows received so far while a large
/// picture (more than 257 rows) is received, else 496.
int LargeUndoHeight(bool receiving, int imageHeight, int rowsReceived);

/// Copies rows 0 .. rows - 1 of `from` into `to` (within both pictures).
void CopyRows(const PictureBuffer& from, PictureBuffer& to, int rows);

} // namespace tolvex

#endif
