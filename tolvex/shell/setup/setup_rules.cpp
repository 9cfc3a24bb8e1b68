// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/setup/setup_rules.h"

#include <algorithm>
#include <cctype>

namespace tolvex::shell {

std::string FolderWithSeparator(std::string_view text)
{
    std::string out(text);
    // The empty test must come first, since size() - 1 would wrap at 0. "C:" already ends in a
    // separator and stays as it is.
    if (!out.empty() && out.size() < kPathCapacity && out.find_last_of("/:\\") != out.size() - 1) {
        out += '/';
    }
    return out;
}

bool ContainsNoCase(std::string_view text, std::string_view part)
{
    const auto same = [](char a, char b) {
        // toupper is undefined for negative values, which accented characters can be in a plain
        // char.
        return std::toupper(static_cast<unsigned char>(a))
            == std::toupper(static_cast<unsigned char>(b));
    };
    return std::search(text.begin(), text.end(), part.begin(), part.end(), same) != text.end();
}

std::string FolderPart(std::string_view path)
{
    const std::size_t cut = path.find_last_of("/:\\");
    // For "C:/snd/a.wav" cut is 6, and cut + 1 keeps the separator: "C:/snd/".
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

} // namespace tolvex::shell
