// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/external/running_programs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>
#include <vector>

namespace tolvex::shell {

namespace {

// Finds a running program from a stored path by reading the numbered folders under procRoot.
// ModuleNameOf reduces the path to an upper-case name; FindRunningTask walks the ids in rising
// order, passes over ended tasks and compares the names TaskNames gathers with it through
// TaskNameMatches. A file that cannot be read gives an empty string, so a task that vanishes
// during the walk merely yields no names.
std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

bool IsSeparator(char c)
{
    return c == '/' || c == ':' || c == '\\';
}

/// The part after the last separator.
std::string_view FileNamePart(std::string_view path)
{
    const std::size_t cut = path.find_last_of("/:\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The names a task is known by: command name, program file, first argument.
std::vector<std::string> TaskNames(const std::string& taskFolder)
{
    std::vector<std::string> names;
    std::string comm = ReadFile(taskFolder + "/comm");
    if (!comm.empty() && comm.back() == '\n') {
        comm.pop_back();
    }
    if (!comm.empty()) {
        names.push_back(comm);
    }
    std::string exe(4096, '\0');
    // readlink writes no ending zero, so its return value is the length. It may be refused for
    // another user's task; the other names then have to do.
    const ssize_t n = ::readlink((taskFolder + "/exe").c_str(), exe.data(), exe.size());
    if (n > 0) {
        exe.resize(static_cast<std::size_t>(n));
        // A program replaced on disk while it runs reads "... (deleted)".
        constexpr std::string_view kDeleted = " (deleted)";
        if (exe.size() > kDeleted.size()
            && exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
            exe.resize(exe.size() - kDeleted.size());
        }
        names.emplace_back(FileNamePart(exe));
    }
    const std::string cmdline = ReadFile(taskFolder + "/cmdline");
    // Arguments in cmdline are separated by zero bytes; without one, find gives npos and the whole
    // text is taken.
    const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    if (!argv0.empty()) {
        names.emplace_back(FileNamePart(argv0));
    }
    return names;
}

/// A zombie has ended: its state letter in `stat` (after the command name in
/// brackets) is 'Z'.
bool HasEnded(const std::string& taskFolder)
{
    const std::string stat = ReadFile(taskFolder + "/stat");
    // The command name may hold brackets itself, so the last one counts: in "12 (a) b) Z 1" the
    // letter two places after it is Z.
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

std::vector<pid_t> TaskIds(const std::string& procRoot)
{
    std::vector<pid_t> ids;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(procRoot.c_str()), ::closedir);
    if (!dir) {
        return ids;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // Nine digits at most keep the number within a 32-bit pid_t: 999999999 is below
        // 2147483647.
        if (name.empty() || name.size() > 9 || !std::all_of(name.begin(), name.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) != 0;
            })) {
            continue;
        }
        ids.push_back(static_cast<pid_t>(std::stol(std::string(name))));
    }
    // readdir promises no order; sorting makes the lowest matching id the result.
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

std::string ModuleNameOf(std::string_view path)
{
    const std::string upper = Upper(path);
    const std::size_t exe = upper.find(".EXE");
    std::size_t start = 0;
    if (exe != std::string::npos) {
        // Example: "C:\Apps\Paint.exe /1" has .EXE at 13 and the separator before it at 7, so
        // start is 8 and the name is PAINT; the later slash plays no part.
        for (std::size_t i = exe; i > 0; --i) {
            if (IsSeparator(upper[i - 1])) {
                start = i;
                break;
            }
        }
    } else {
        const std::size_t cut = upper.find_last_of("/:\\");
        // Example: "/usr/bin/gimp-2.10" has its last separator at 8, so start is 9 and the cut at
        // the next dot leaves GIMP-2.
        start = cut == std::string::npos ? 0 : cut + 1;
    }
    const std::size_t dot = upper.find('.', start);
    std::string module
        = upper.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (module.size() > kModuleNameCapacity) {
        module.resize(kModuleNameCapacity);
    }
    return module;
}

bool TaskNameMatches(std::string_view taskName, std::string_view moduleName)
{
    if (moduleName.empty() || taskName.size() < moduleName.size()) {
        return false;
    }
    // Compares the beginning only: GIMP-2 matches a task named gimp-2.10, while a task named gimp
    // was already turned down as too short.
    return Upper(taskName.substr(0, moduleName.size())) == Upper(moduleName);
}

std::optional<pid_t> FindRunningTask(const std::string& procRoot, std::string_view moduleName)
{
    if (moduleName.empty()) {
        return std::nullopt;
    }
    for (const pid_t id : TaskIds(procRoot)) {
        const std::string folder = procRoot + "/" + std::to_string(id);
        if (HasEnded(folder)) {
            continue;
        }
        for (const std::string& name : TaskNames(folder)) {
            if (TaskNameMatches(name, moduleName)) {
                return id;
            }
        }
    }
    return std::nullopt;
}

} // namespace tolvex::shell
