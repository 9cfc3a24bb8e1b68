// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/file_names.h"

#include <filesystem>
#include <system_error>

namespace tolvex {

namespace {

// Finds files by names compared without regard to ASCII case. ResolveFileName takes the path as
// given when it is a regular file, and otherwise scans its folder for the last component; the
// folder part must match as written.
char LowerAscii(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsRegularFile(const std::filesystem::path& p)
{
    std::error_code ec;
    // With the error code, a path that cannot be examined gives false instead of an exception.
    return std::filesystem::is_regular_file(p, ec);
}

} // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

std::string_view FileNamePart(std::string_view path) noexcept
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ResolveFileName(const std::string& path)
{
    if (path.empty())
        return {};
    if (IsRegularFile(path))
        return path;
    const std::string_view name = FileNamePart(path);
    if (name.empty())
        return {};
    // Keeps its trailing slash, so folder + best is a whole path again; a bare name leaves it
    // empty.
    const std::string folder = path.substr(0, path.size() - name.size());
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
    if (ec)
        return {};
    std::string best;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string entry = it->path().filename().string();
        if (!SameIgnoringCase(entry, name) || !IsRegularFile(it->path()))
            continue;
        // Folder order is not fixed, so the smallest name wins: "PIC.BMP" comes before "pic.bmp".
        if (best.empty() || entry < best)
            best = entry;
    }
    return best.empty() ? std::string {} : folder + best;
}

} // namespace tolvex
