// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/thumb_pages.h"

#include <algorithm>
#include <cstdio>

namespace tolvex {

namespace {

/// The sampling factor of a thumbnail (320 / 3.33 = 96 columns, 256 / 3.33 = 77 rows).
constexpr double kThumbFactor = 3.33;

// Page 5 becomes "05". The clamp keeps a minus sign or a third digit out of the file name.
std::string TwoDigits(int page)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", std::clamp(page, 0, 99));
    return text;
}

} // namespace

ThumbCell ThumbCellAt(int x, int y)
{
    return { std::clamp(x / kThumbWidth, 0, kThumbColumns - 1),
        std::clamp(y / kThumbHeight, 0, kThumbRows - 1) };
}

std::string ThumbFolder(std::string_view setting, const std::string& programFolder)
{
    std::string folder = setting.empty() ? programFolder : std::string(setting);
    // With both names empty there is no last character to look at, and adding a slash would turn
    // "no folder" into the root folder.
    if (folder.empty()) {
        return folder;
    }
    if (folder.back() == '\\') {
        folder.back() = '/';
    } else if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string ThumbPageFileName(const std::string& folder, ThumbPalette palette, int page)
{
    return folder + "TUMPL" + static_cast<char>(palette) + TwoDigits(page) + ".BMP";
}

std::string ThumbPictureFileName(
    const std::string& folder, ThumbPalette palette, int page, int cell)
{
    // Adding to '0' gives a digit only for 0 to 9, so the index is clamped before it becomes a
    // character.
    const char c = static_cast<char>('0' + std::clamp(cell, 0, 8));
    return folder + "TUM " + c + static_cast<char>(palette) + TwoDigits(page) + ".BMP";
}

void DrawThumbnail(const PictureBuffer& source, PictureBuffer& page, ThumbCell cell)
{
    int v = cell.Row * kThumbHeight;
    // No quotient is -1, so the first source row always counts as new; lastColumn does the same
    // for columns.
    int lastRow = -1;
    for (int i = 0; i < kSmallPictureHeight; ++i) {
        // Three or four neighbouring source rows share a quotient, and only the first is drawn:
        // rows 0 to 3 give 0 and row 4 gives 1. Row 255 gives 76, which makes 77 rows in all.
        const int r = static_cast<int>(i / kThumbFactor);
        if (r == lastRow) {
            continue;
        }
        lastRow = r;
        int u = cell.Col * kThumbWidth;
        int lastColumn = -1;
        for (int j = 0; j < kSmallPictureWidth; ++j) {
            const int c = static_cast<int>(j / kThumbFactor);
            if (c == lastColumn) {
                continue;
            }
            lastColumn = c;
            page.SetPixel(u++, v, source.Pixel(j, i));
        }
        ++v;
    }
}

void DrawThumbFrame(PictureBuffer& page, ThumbCell cell, Colour colour)
{
    // The rectangle (x0 + 1, y0 + 1)-(x0 + 96, y0 + 77) with a pen two pixels wide
    // centred on its lines.
    const int left = cell.Col * kThumbWidth;
    const int top = cell.Row * kThumbHeight;
    const int right = left + kThumbWidth; // exclusive
    const int bottom = top + kThumbHeight;
    // The four bars overlap at the corners and stay inside the cell, so framing one cell leaves
    // its neighbours alone.
    page.FillRect(left, top, right, top + 2, colour);
    page.FillRect(left, bottom - 2, right, bottom, colour);
    page.FillRect(left, top, left + 2, bottom, colour);
    page.FillRect(right - 2, top, right, bottom, colour);
}

void FillEmptyThumbPage(PictureBuffer& page)
{
    page.FillRect(0, 0, 290, 240, kThumbGrey);
}

void FillDeletedThumb(PictureBuffer& page, ThumbCell cell)
{
    const int left = cell.Col * kThumbWidth;
    const int top = cell.Row * kThumbHeight;
    // The extra column and row reach into the next cells. For the last cell the grey ends at
    // column 288 and row 231, still on the page.
    page.FillRect(left, top, left + kThumbWidth + 1, top + kThumbHeight + 1, kThumbGrey);
}

AutoThumbPlace NextAutoThumbPlace(AutoThumbPlace done, int first, int last)
{
    if (done.Cell.Col < kThumbColumns - 1) {
        return { done.Page, { done.Cell.Col + 1, done.Cell.Row } };
    }
    if (done.Cell.Row < kThumbRows - 1) {
        return { done.Page, { 0, done.Cell.Row + 1 } };
    }
    // A page at or beyond the last goes back to the first, so a range of 4 to 4 stays on page 4.
    // The clamp below keeps the result a valid page index even when the range is not.
    const int page = done.Page < last ? done.Page + 1 : first;
    return { std::clamp(page, 0, kThumbPageCount - 1), { 0, 0 } };
}

} // namespace tolvex
