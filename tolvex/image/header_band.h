// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The header band without a window: the stamped line and the 40 characters
// of it the settings keep, the band's backgrounds (the grey wedge, the plain
// band of the "Text Only" style) and where the band lands on a picture.
#ifndef TOLVEX_IMAGE_HEADER_BAND_H
#define TOLVEX_IMAGE_HEADER_BAND_H

#include "image/picture_buffer.h"
#include "settings/settings_record.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex {

/// `HeaderStyle`.
enum class HeaderStyle : uint8_t {
    Bitmap = 0, ///< "Use BMP Image": a bitmap file of the operator's
    Grey = 1, ///< "Use "GRAY "": a wedge from black to white
    TextOnly = 2, ///< "Text Only": the line straight onto the picture
};
/// The style of a stored value; anything unknown is the bitmap style.
HeaderStyle HeaderStyleOf(uint8_t stored);

/// The line stamped before anything is set.
inline constexpr std::string_view kDefaultHeaderLine = "DRAVELT FOR WINDOWS ";
/// Capacity of the line while the program runs [characters]; the settings
/// keep the first 40 (`HeaderText`).
inline constexpr std::size_t kHeaderLineLength = 50;

/// The line stamped at start-up: `HeaderText` when it is not empty (Windows-1252).
std::string InitialHeaderLine(const SettingsRecord& settings);
/// Takes an edited line: the line keeps 50 characters, `HeaderText` 40.
/// Returns the line.
std::string TakeHeaderLine(SettingsRecord& settings, std::string_view edited);

/// The grey of column q of the wedge: Trunc(q / 1.25).
uint8_t WedgeGrey(int column);
/// Fills the band with the grey wedge.
void DrawGreyWedge(PictureBuffer& band);
/// The colour of the "Text Only" band's lines: white, or black when the font
/// is white (so the preview shows the text).
Colour TextOnlyBandColour(Colour fontColour);
/// Fills the band for the "Text Only" style.
void DrawTextOnlyBand(PictureBuffer& band, Colour fontColour);

/// Copies the band onto rows 0..15 of a picture, stretched across its width
/// (320 or 640 columns).
void StampBand(const PictureBuffer& band, PictureBuffer& target);

} // namespace tolvex

#endif
