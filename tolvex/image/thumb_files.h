// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The files of the thumbnail pages and of picture-in-picture: a picture read
// whole or not at all, written under the name a file already has in any case,
// erased with a reason when that fails.
#ifndef TOLVEX_IMAGE_THUMB_FILES_H
#define TOLVEX_IMAGE_THUMB_FILES_H

#include "image/picture_buffer.h"

#include <string>

namespace tolvex {

enum class PictureLoad {
    Loaded, ///< the picture now holds the file's picture
    Missing, ///< no such file: the picture is unchanged
    Invalid, ///< not a picture we can read, or cut short: the picture is unchanged
};

/// Reads a bitmap file fitted to the picture's own size, as the picture loader
/// does. The picture changes only when the whole file was read. The name is
/// found without regard to case.
PictureLoad LoadPictureFile(const std::string& name, PictureBuffer& picture);

/// True when a file of that name exists (in any case).
bool PictureFileExists(const std::string& name);

/// Writes the picture as a 24-bit bitmap under name, or under the name an existing
/// file of that name has in another case. Empty on success, else the reason, for
/// the operator.
std::string SavePictureFile(const std::string& name, const PictureBuffer& picture);

/// Erases the file of that name (in any case). Empty on success, else the reason.
std::string ErasePictureFile(const std::string& name);

} // namespace tolvex

#endif
