// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The texts the header dialog shows.
#ifndef TOLVEX_SHELL_HEADER_HEADER_TEXTS_H
#define TOLVEX_SHELL_HEADER_HEADER_TEXTS_H

namespace tolvex::shell::header_texts {

inline constexpr const char* kNeedBmpPath = "Need Full Path and File Name to Header BMP Image";
inline constexpr const char* kBmpPathTooLong
    = "The header BMP path is longer than 64 characters. Move the file to a shorter path.";

} // namespace tolvex::shell::header_texts

#endif
