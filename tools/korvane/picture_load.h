// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Loading a picture file into a picture buffer for the command line, as the
// station's "&LOAD TX" (320 x 256) and the Large Screen's "LO&AD" (640 x 496)
// load one: grey first, then the picture shrunk (never enlarged) with its
// aspect kept, centred across, and below the 16-row header band when it
// leaves room.
#ifndef KORVANE_TOOLS_PICTURE_LOAD_H
#define KORVANE_TOOLS_PICTURE_LOAD_H

#include "image/picture_buffer.h"

#include <string>

namespace korvane {

/// What LoadPicture did; Error holds the message when it failed.
struct PictureLoadResult {
    bool Loaded = false;
    std::string Error;
};

/// Loads the file at path into (0, 0)-(width, height) of target. A Windows
/// bitmap goes through the station's own bitmap reader; every other format
/// (and a bitmap that reader cannot draw: 32 bits per pixel, compressed, top
/// down) through Qt's image readers, fitted the same way. A missing or
/// unreadable file, a damaged or truncated one, or a picture with a side of
/// 0 or above 65535 is an error; the target is then grey.
///
/// A picture above 4096 pixels on a side is decoded scaled down to that (its
/// aspect kept), so any camera picture loads within bounded memory.
PictureLoadResult LoadPicture(
    const std::string& path, tolvex::PictureBuffer& target, int width, int height);

/// Keeps Qt's and libpng's warnings off the terminal (errors still show).
void QuietQtMessages();

} // namespace korvane

#endif
