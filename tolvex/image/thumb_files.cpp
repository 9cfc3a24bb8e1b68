// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/thumb_files.h"

#include "image/bitmap_reader.h"
#include "image/bitmap_writer.h"
#include "image/file_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tolvex {

// Loads, finds, saves and erases picture files, turning the results of the bitmap reader and
// writer into a short status or a message for the operator. Saving, erasing and the existence
// check first ask ResolveFileName for the name on disk and take an empty answer as no such file.
// Loading fills a scratch picture of the same size, which replaces the caller's only after a full
// read.
PictureLoad LoadPictureFile(const std::string& name, PictureBuffer& picture)
{
    PictureBuffer scratch(picture.Width(), picture.Height());
    std::string opened = name;
    switch (ReadBitmapFile(opened, scratch, picture.Width(), picture.Height())) {
    case BitmapReadResult::Read:
        picture = std::move(scratch);
        return PictureLoad::Loaded;
    case BitmapReadResult::CannotOpen:
        return PictureLoad::Missing;
    case BitmapReadResult::Truncated:
    case BitmapReadResult::NotBitmapName:
    case BitmapReadResult::NoPicture:
    case BitmapReadResult::Busy:
        break;
    }
    return PictureLoad::Invalid;
}

bool PictureFileExists(const std::string& name)
{
    return !ResolveFileName(name).empty();
}

std::string SavePictureFile(const std::string& name, const PictureBuffer& picture)
{
    const std::string existing = ResolveFileName(name);
    // Using the name found on disk avoids a second file that differs only in case where the file
    // system tells them apart.
    const std::string target = existing.empty() ? name : existing;
    switch (WriteBitmapFile(target, picture)) {
    case BitmapWriteResult::Written:
        return {};
    case BitmapWriteResult::EmptyPicture:
        return "There is no picture to write to " + target + ".";
    case BitmapWriteResult::CannotCreate:
        return "Cannot create " + target + ". Check that the folder exists and can be written.";
    case BitmapWriteResult::WriteFailed:
        return "Writing " + target + " failed. The disk may be full.";
    case BitmapWriteResult::CannotReplace:
        return "Cannot replace " + target + ".";
    }
    // Reached only by a result outside the cases above, so that every path returns a message.
    return "Cannot write " + target + ".";
}

std::string ErasePictureFile(const std::string& name)
{
    const std::string existing = ResolveFileName(name);
    if (existing.empty()) {
        return "Cannot erase " + name + ". File not found.";
    }
    if (std::remove(existing.c_str()) != 0) {
        return "Cannot erase " + existing + ". " + std::strerror(errno) + ".";
    }
    return {};
}

} // namespace tolvex
