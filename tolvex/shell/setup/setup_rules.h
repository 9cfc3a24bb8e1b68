// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The setup dialog's arithmetic and text rules, without Qt: the level scale
// of the three output level bars, the folder edits' trailing separator, and
// the checks of a browse result.
#ifndef TOLVEX_SHELL_SETUP_SETUP_RULES_H
#define TOLVEX_SHELL_SETUP_SETUP_RULES_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex::shell {

/// Capacity of the path fields and their edits [characters].
inline constexpr std::size_t kPathCapacity = 64;
/// A level of 0 (never set) becomes this at the dialog's creation.
inline constexpr uint16_t kFirstLevel = 65280;

/// Wave-out volume of a level bar position 0 (top, loudest) .. 100: 65535 - 655 p.
constexpr uint16_t LevelOfPosition(int position)
{
    return static_cast<uint16_t>(65535 - 655 * position);
}

/// The bar position that shows a stored level: 100 - (level div 655).
constexpr int PositionOfLevel(uint16_t level)
{
    return 100 - level / 655;
}

/// A folder edit's text as stored: 1..63 characters not ending in "/", ":"
/// or "\" get a "/" appended; anything else stays as it is.
std::string FolderWithSeparator(std::string_view text);

/// Whether a text contains `part`, compared in upper case (ASCII).
bool ContainsNoCase(std::string_view text, std::string_view part);

/// The folder part of a path: up to and including its last "/", ":" or "\";
/// empty when it has none.
std::string FolderPart(std::string_view path);

} // namespace tolvex::shell

#endif
