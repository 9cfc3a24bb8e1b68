// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/header_band.h"

#include <algorithm>

namespace tolvex {

// Supplies the text of the header line and the pixels of the header band, and copies a finished
// band onto the top of a picture. The text lives in HeaderText of the settings; the band is filled
// as a wedge or one plain colour, and StampBand then scales it across the target. A stored style
// other than 1 or 2 selects Bitmap.
HeaderStyle HeaderStyleOf(uint8_t stored)
{
    switch (stored) {
    case 1:
        return HeaderStyle::Grey;
    case 2:
        return HeaderStyle::TextOnly;
    default:
        return HeaderStyle::Bitmap;
    }
}

std::string InitialHeaderLine(const SettingsRecord& settings)
{
    return settings.HeaderText.Empty() ? std::string(kDefaultHeaderLine)
                                       : settings.HeaderText.Str();
}

std::string TakeHeaderLine(SettingsRecord& settings, std::string_view edited)
{
    // Copied before HeaderText changes, so the returned line does not depend on how much Assign
    // keeps. substr accepts a text shorter than the limit.
    const std::string line(edited.substr(0, kHeaderLineLength));
    settings.HeaderText.Assign(line);
    return line;
}

uint8_t WedgeGrey(int column)
{
    // q / 1.25 = 4q / 5, truncated, in integers.
    return static_cast<uint8_t>(std::clamp(column * 4 / 5, 0, 255));
}

void DrawGreyWedge(PictureBuffer& band)
{
    for (int y = 0; y < band.Height(); ++y) {
        for (int q = 0; q < band.Width(); ++q) {
            const uint8_t v = WedgeGrey(q);
            band.SetPixel(q, y, MakeColour(v, v, v));
        }
    }
}

Colour TextOnlyBandColour(Colour fontColour)
{
    // The mask makes white match whatever the top byte holds.
    return (fontColour & 0x00FFFFFFu) == kWhite ? kBlack : kWhite;
}

void DrawTextOnlyBand(PictureBuffer& band, Colour fontColour)
{
    band.Fill(TextOnlyBandColour(fontColour));
}

void StampBand(const PictureBuffer& band, PictureBuffer& target)
{
    const int w = target.Width();
    const int rows = std::min({ kHeaderBandHeight, band.Height(), target.Height() });
    if (band.Width() <= 0 || w <= 0) {
        return;
    }
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < w; ++x) {
            // Only columns are scaled: with 320 band columns and w = 640, x = 639 reads column
            // 319.
            target.SetPixel(x, y, band.Pixel(x * band.Width() / w, y));
        }
    }
}

} // namespace tolvex
