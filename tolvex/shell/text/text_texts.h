// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The texts the text tool shows.
#ifndef TOLVEX_SHELL_TEXT_TEXT_TEXTS_H
#define TOLVEX_SHELL_TEXT_TEXT_TEXTS_H

namespace tolvex::shell::text_texts {

inline constexpr const char* kNoRoom = "Not Enough Room To Past Text At Current RX Point";
inline constexpr const char* kSelectALine = " You Must Select a line";
inline constexpr const char* kOverwriteEntry = " This will over write Current Entry?";
inline constexpr const char* kBlankLine = "blank";

} // namespace tolvex::shell::text_texts

#endif
