// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A picture file chosen by the user, into a picture buffer: Windows bitmaps
// through the station's own reader (its name rules: a name without an
// extension gets ".BMP"), every other name through Qt's image readers (PNG,
// JPEG, TIFF, GIF, TGA and what else the installed plug-ins read), fitted with the very
// same rules (shrunk with the aspect kept and blended, centred across, below
// the header band when there is room).
#ifndef TOLVEX_SHELL_PICTURE_FILES_PICTURE_READER_H
#define TOLVEX_SHELL_PICTURE_FILES_PICTURE_READER_H

#include "image/bitmap_reader.h"
#include "image/picture_buffer.h"

#include <string>

namespace tolvex::shell {

/// Loads the file name into (0, 0)-(width, height) of target. A bitmap name
/// behaves as ReadBitmapFile (name then holds the name opened). Any other
/// name is read by Qt: Read when it was drawn (grey first, then the picture,
/// with one yield per source row); NoPicture, with target left as it was,
/// when Qt cannot read it. The beep sounds at the end of every read.
BitmapReadResult ReadChosenPictureFile(std::string& name, PictureBuffer& target, int width,
    int height, const BitmapReadEvents& events);

} // namespace tolvex::shell

#endif
