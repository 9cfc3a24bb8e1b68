// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The setup dialog's messages, in one place.
#ifndef TOLVEX_SHELL_SETUP_SETUP_TEXTS_H
#define TOLVEX_SHELL_SETUP_SETUP_TEXTS_H

#include <string_view>

namespace tolvex::shell::texts {

inline constexpr std::string_view kMixerNeedsExe = "Mixer program needs \".EXE\" extention";
inline constexpr std::string_view kModeIdNote = "NOTE: WAV Names Must Match Mode, ie \"SC1-S.WAV\" "
                                                "and be located in Start Wav Directory";
/// A browse result the 64-character field cannot hold whole (a cut path
/// would name another file).
inline constexpr std::string_view kPathTooLong
    = "The path is longer than the 64 characters the settings can hold. "
      "Choose a shorter path; the setting keeps its value.";
/// A browse result with a character the settings' Western text cannot hold.
inline constexpr std::string_view kPathNotWestern
    = "The path holds a character the settings cannot store. "
      "Choose another path; the setting keeps its value.";

} // namespace tolvex::shell::texts

#endif
