// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/setup/serial_ports.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string_view>

namespace tolvex::shell {

namespace {

// Finds serial ports by the names of the nodes in a device folder. ExistingSerialPorts keeps
// entries made of a known prefix and digits, has HasUart check the ttyS ones, and sorts the
// records before returning their paths. Sorting by number puts ttyUSB2 before ttyUSB10, which text
// order would reverse.
struct PortName {
    int Kind; ///< the place of its prefix in kPrefixes
    long Number;
    std::string Name;
};

// The order here is the order of the result; the loop's count of 3 and its test for kind 2 depend
// on it.
constexpr std::string_view kPrefixes[] = { "ttyUSB", "ttyACM", "ttyS" };

/// A ttyS node with a UART: its type is a number other than 0.
bool HasUart(const std::string& sysRoot, const std::string& name)
{
    std::ifstream in(sysRoot + "/" + name + "/type");
    int type = 0;
    // A missing or unreadable type file counts as no UART.
    return (in >> type) && type != 0;
}

} // namespace

std::vector<std::string> ExistingSerialPorts(const std::string& devRoot, const std::string& sysRoot)
{
    std::vector<PortName> found;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(devRoot.c_str()), ::closedir);
    // A folder that cannot be opened gives an empty list, not an error.
    if (!dir) {
        return {};
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        for (int kind = 0; kind < 3; ++kind) {
            const std::string_view prefix = kPrefixes[kind];
            // A bare prefix is skipped too, so digits is never empty below.
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            const std::string digits = name.substr(prefix.size());
            // Six digits at most keep std::stol within range.
            if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c)) != 0;
                })) {
                break;
            }
            if (kind == 2 && !HasUart(sysRoot, name)) {
                break;
            }
            found.push_back({ kind, std::stol(digits), devRoot + "/" + name });
            break;
        }
    }
    std::sort(found.begin(), found.end(), [](const PortName& a, const PortName& b) {
        return a.Kind != b.Kind ? a.Kind < b.Kind : a.Number < b.Number;
    });
    std::vector<std::string> names;
    names.reserve(found.size());
    for (const PortName& p : found) {
        names.push_back(p.Name);
    }
    return names;
}

} // namespace tolvex::shell
