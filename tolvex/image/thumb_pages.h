// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The thumbnail pages without a window: file names, the 3 x 3 cells of a
// 293 x 232 page, the point-sampled 96 x 77 thumbnail, the selection frame,
// and where the next automatic thumbnail goes. The THUMBS page of the main
// window does the rest (files read and written, questions, buttons).
#ifndef TOLVEX_IMAGE_THUMB_PAGES_H
#define TOLVEX_IMAGE_THUMB_PAGES_H

#include "image/picture_buffer.h"

#include <string>
#include <string_view>

namespace tolvex {

/// Pages per palette; page indexes are 0..19.
inline constexpr int kThumbPageCount = 20;
/// Cells across and down a page; cell index = row * 3 + col, 0..8.
inline constexpr int kThumbColumns = 3;
inline constexpr int kThumbRows = 3;
/// Pitch of the cells and size of a thumbnail [pixels].
inline constexpr int kThumbWidth = 96;
inline constexpr int kThumbHeight = 77;
/// The grey of an empty page and of a deleted cell.
inline constexpr Colour kThumbGrey = 0x00808080;
/// The selection frame: red for the selected cell, black where it was.
inline constexpr Colour kThumbFrameSelected = 0x000000FF;
inline constexpr Colour kThumbFrameCleared = kBlack;

/// The two palettes, by their letter in the file names.
enum class ThumbPalette : char { Rx = 'R', Tx = 'T' };

struct ThumbCell {
    int Col = 0;
    int Row = 0;
    int Index() const { return Row * kThumbColumns + Col; }
    bool operator==(const ThumbCell&) const = default;
};

/// The cell under a point of the page. The page is a few pixels wider and
/// taller than its cells; a point there belongs to the last column or row.
ThumbCell ThumbCellAt(int x, int y);

/// The folder of a palette: the setting, or the program folder when it is
/// empty, ending in '/' (a stored '\' counts as one).
std::string ThumbFolder(std::string_view setting, const std::string& programFolder);

/// folder + "TUMPL" + P + NN + ".BMP": the whole page picture (NN = page index
/// as two digits).
std::string ThumbPageFileName(const std::string& folder, ThumbPalette palette, int page);

/// folder + "TUM" + C + P + NN + ".BMP": the full picture behind a cell, C the
/// cell index right-aligned in two characters with a blank (" 0" .. " 8").
std::string ThumbPictureFileName(
    const std::string& folder, ThumbPalette palette, int page, int cell);

/// Draws a 320 x 256 picture into a cell of the page by point sampling with the
/// factor 3.33: source columns 0, 4, 7, 10, ... and the rows alike, 96 x 77
/// pixels from the cell's origin.
void DrawThumbnail(const PictureBuffer& source, PictureBuffer& page, ThumbCell cell);

/// The selection frame of a cell: a hollow rectangle two pixels wide on the
/// cell's outer edge.
void DrawThumbFrame(PictureBuffer& page, ThumbCell cell, Colour colour);

/// A page that was never saved: grey over (0, 0)-(290, 240).
void FillEmptyThumbPage(PictureBuffer& page);

/// A deleted cell: grey from the cell's origin over 97 x 78 pixels (the
/// thumbnail and the frame lines around it).
void FillDeletedThumb(PictureBuffer& page, ThumbCell cell);

/// Where the next automatic thumbnail goes.
struct AutoThumbPlace {
    int Page = 0; ///< page index 0..19
    ThumbCell Cell;
};

/// The place after `done` in the range first..last of page indexes: the next
/// cell in reading order, and after the last cell of a page cell (0, 0) of the
/// next page, or of `first` after `last`.
AutoThumbPlace NextAutoThumbPlace(AutoThumbPlace done, int first, int last);

/// What the last stored thumbnail replaced, for "Un-do".
struct ThumbUndoSlot {
    bool Valid = false;
    ThumbPalette Palette = ThumbPalette::Tx;
    int Kind = 0; ///< 0 receive picture, 1 transmit picture
    int Page = 0;
    int Cell = 0;
};

} // namespace tolvex

#endif
