// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Names of the files that keep received pictures without a click: the UTC
// date and time, the mode and the decoded call sign, so that a folder of them
// sorts by time and reads as a log, e.g. "2026-12-24_1630Z_PD120-L_K0ABC.png".
#ifndef TOLVEX_IMAGE_RECEIVED_NAME_H
#define TOLVEX_IMAGE_RECEIVED_NAME_H

#include <ctime>
#include <string>
#include <string_view>

namespace tolvex {

/// Folder of the received pictures in the program folder (ends in '/').
inline constexpr const char* kReceivedFolderName = "RECEIVED/";
/// Marks the name of a picture that ended before its last row.
inline constexpr const char* kCutShortMark = "_partial";

/// The received-pictures folder of a program folder that ends in '/'.
std::string ReceivedPicturesFolder(const std::string& programFolder);

/// A decoded call text as a part of a file name: upper case letters, digits
/// and '-' for '/', the slashed zero (Windows-1252 216, or its UTF-8 form) as
/// '0'; everything else (the padding, the ID's '~') dropped. Empty when none is left.
std::string CallForFileName(std::string_view callText);

/// The file name (no folder) of a picture received at time utc in the mode
/// named mode: "YYYY-MM-DD_HHMMZ_MODE[_CALL][_partial].png".
std::string ReceivedPictureName(
    std::time_t utc, std::string_view mode, std::string_view callText, bool cutShort);

/// The name with "-2", "-3", ... before its extension (the n-th picture of the
/// same minute, mode and call); n of 1 gives the name itself.
std::string NumberedName(const std::string& name, int n);

} // namespace tolvex

#endif
