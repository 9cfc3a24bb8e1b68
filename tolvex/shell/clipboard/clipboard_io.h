// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Pictures to and from the system clipboard. A copy puts the picture on it as
// an image (the bitmap format). A paste takes the image when the clipboard
// has one that Qt can read, shrunk by one divisor and placed as the paste
// places it; else the device-independent bitmap ("image/bmp" data), written
// to "CLIPDIB.BMP" in the program folder and read with the picture loader.
// Clipboard data come from other programs: a block that is not well formed
// is refused before anything of it is used.
#ifndef TOLVEX_SHELL_CLIPBOARD_CLIPBOARD_IO_H
#define TOLVEX_SHELL_CLIPBOARD_CLIPBOARD_IO_H

#include "image/bitmap_reader.h"
#include "image/picture_buffer.h"

#include <string>

namespace tolvex::shell {

/// The clipboard's MIME type of the device-independent bitmap.
inline constexpr const char* kDibMimeType = "image/bmp";

/// Empties the clipboard and puts a copy of picture on it.
void CopyToClipboard(const PictureBuffer& picture);

enum class PasteOutcome {
    Pasted, ///< the target holds the clipboard's picture
    NoPicture, ///< the clipboard holds neither format: the target is unchanged
    FormatError, ///< an image that cannot be read, and no bitmap block: unchanged
    BlockRefused, ///< the bitmap block is not well formed: unchanged
    FileFailed, ///< "CLIPDIB.BMP" could not be written (Message says why): unchanged
};

struct PasteResult {
    PasteOutcome Outcome = PasteOutcome::NoPicture;
    std::string Message;
};

/// Pastes the clipboard's picture into (0, 0)-(width, height) of target.
/// events.yield runs once per target row of an image; a bitmap block goes
/// through ReadBitmapFile, which yields per source row and beeps at its end.
PasteResult PasteFromClipboard(PictureBuffer& target, int width, int height,
    const std::string& programFolder, const BitmapReadEvents& events);

} // namespace tolvex::shell

#endif
