// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/temp_pictures.h"

#include "image/file_names.h"

namespace tolvex {

std::string TempPicturePath(const std::string& programFolder, TempPicture which)
{
    return programFolder + (which == TempPicture::Rx ? kTempRxFileName : kTempTxFileName);
}

BitmapWriteResult WriteTempPicture(
    const std::string& programFolder, TempPicture which, const PictureBuffer& picture)
{
    // An existing copy under another case of the name is the one replaced.
    const std::string path = TempPicturePath(programFolder, which);
    const std::string existing = ResolveFileName(path);
    return WriteBitmapFile(existing.empty() ? path : existing, picture);
}

BitmapLoadResult ReadTempPicture(
    const std::string& programFolder, TempPicture which, PictureBuffer& picture)
{
    const std::string name = ResolveFileName(TempPicturePath(programFolder, which));
    if (name.empty())
        return BitmapLoadResult::CannotOpen;
    return LoadBitmapFile(name, picture);
}

} // namespace tolvex
