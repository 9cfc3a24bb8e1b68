// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/picture_buffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tolvex {

/// What ReadBitmapFile did.
enum class BitmapReadResult {
    Read, ///< the picture was drawn
    Truncated, ///< drawn, but the file ended (or failed) before its pixels did
    NotBitmapName, ///< the name has another extension: nothing was done at all
    CannotOpen, ///< no such file, or not a file: the target is grey
    NoPicture, ///< not a bitmap we can draw (type, size, depth, layout): the target is grey
    Busy, ///< another read was still running: nothing was done
};

/// True when the result means that a picture was drawn into the target.
constexpr bool PictureWasRead(BitmapReadResult r) noexcept
{
    return r == BitmapReadResult::Read || r == BitmapReadResult::Truncated;
}

/// What the reader asks of the user interface while it works.
struct BitmapReadEvents {
    std::function<void()> yield; ///< once per source row: let pending messages run
    std::function<void()> beep; ///< the default beep, at the end of every read
};

/// Applies the name rule of the picture loader to name, in place: a name whose file
/// part has an extension other than "bmp" (in any case) is refused (false); a file part
/// without any "." gets ".BMP" appended. The folder part is not looked at.
bool AcceptBitmapName(std::string& name);

/// Loads a Windows bitmap file of 4, 8, 16 or 24 bits per pixel into target, fitted into
/// (0, 0)-(targetWidth, targetHeight) (see ComputeFitting): the area is filled with grey
/// 0x7F7F7F first, a larger picture is shrunk with its aspect kept (24-bit pictures
/// blended), a smaller one centred across, and when the picture leaves room the top
/// 16 rows stay grey for the header stamp.
///
/// name follows AcceptBitmapName, and the file is found without regard to the case of
/// its name; name then holds the name that was opened. The beep sounds at the end of
/// every read that got past the name rule, whatever the outcome. Callers: the picture
/// load commands and the clipboard import, on the user-interface thread; one read at a
/// time (a nested call, from a yield, gets Busy).
BitmapReadResult ReadBitmapFile(std::string& name, PictureBuffer& target, int targetWidth,
    int targetHeight, const BitmapReadEvents& events = {});

/// ReadBitmapFile over a bitmap file held in memory (size bytes at data), without the
/// name rule.
BitmapReadResult ReadBitmapBytes(const uint8_t* data, std::size_t size, PictureBuffer& target,
    int targetWidth, int targetHeight, const BitmapReadEvents& events = {});

} // namespace tolvex
