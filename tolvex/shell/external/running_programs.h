// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The task list of the external programs, without Qt: the module name of a
// stored program path, and the walk of /proc that finds a running task by it.
//
// A task's names are its command name (`comm`, what the kernel calls it, for
// a script the script's file name), the file name of its program (`exe`) and
// the file name of its first argument (`cmdline`). A task matches when one of
// them, in upper case, begins with the module name, as the old task list
// matched its nine-character module names. Only the standard library, so the
// walk is tested on a fake /proc folder.
#ifndef TOLVEX_SHELL_EXTERNAL_RUNNING_PROGRAMS_H
#define TOLVEX_SHELL_EXTERNAL_RUNNING_PROGRAMS_H

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tolvex::shell {

/// Longest module name [characters].
inline constexpr std::size_t kModuleNameCapacity = 64;

/// The module name of a program path, in upper case: from the last "/", ":"
/// or "\" before ".EXE" (compared in upper case), or before the end when the
/// path holds no ".EXE" (programs here have no extension), up to the next "."
/// or the end; at most 64 characters.
std::string ModuleNameOf(std::string_view path);

/// Whether a task's name (any case) matches a module name: every character of
/// the module name equals the task name's at the same place (so the task's
/// name may be longer). An empty module name matches nothing.
bool TaskNameMatches(std::string_view taskName, std::string_view moduleName);

/// The first task (lowest process id) under procRoot ("/proc", or a test's
/// folder of numbered folders) whose name matches moduleName; none when no
/// task matches. Tasks that have ended (zombies) are skipped; unreadable
/// entries are skipped silently.
std::optional<pid_t> FindRunningTask(const std::string& procRoot, std::string_view moduleName);

} // namespace tolvex::shell

#endif
