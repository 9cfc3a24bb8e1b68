// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The temporary copies of the receive and the transmit picture in the program
// folder, "TMPRX.BMP" and "TMPTX.BMP": written before an operation replaces a
// picture (a thumbnail load, a picture-in-picture insertion) and read back to
// undo it. They are rewritten whenever needed and never deleted.
#ifndef TOLVEX_IMAGE_TEMP_PICTURES_H
#define TOLVEX_IMAGE_TEMP_PICTURES_H

#include "image/bitmap_loader.h"
#include "image/bitmap_writer.h"
#include "image/picture_buffer.h"

#include <string>

namespace tolvex {

inline constexpr const char* kTempRxFileName = "TMPRX.BMP";
inline constexpr const char* kTempTxFileName = "TMPTX.BMP";

enum class TempPicture { Rx, Tx };

/// The file of a temporary picture in a program folder that ends in '/'.
std::string TempPicturePath(const std::string& programFolder, TempPicture which);

/// Writes picture as the temporary picture (a 24-bit bitmap, exact).
BitmapWriteResult WriteTempPicture(
    const std::string& programFolder, TempPicture which, const PictureBuffer& picture);

/// Reads the temporary picture back into picture, pixel for pixel.
BitmapLoadResult ReadTempPicture(
    const std::string& programFolder, TempPicture which, PictureBuffer& picture);

} // namespace tolvex

#endif
