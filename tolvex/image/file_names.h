// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tolvex {

// The station was designed for a file system that ignores case. Here names and
// extensions are compared without regard to case, and files are opened by the names
// they really have.

/// True when a and b are equal apart from the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b) noexcept;

/// The last component of a path (what follows the last "/").
std::string_view FileNamePart(std::string_view path) noexcept;

/// The name of an existing regular file that path names when its last component is
/// compared without regard to case: path itself when it exists, else the entry of its
/// folder that matches (the first in name order), else an empty string.
std::string ResolveFileName(const std::string& path);

} // namespace tolvex
