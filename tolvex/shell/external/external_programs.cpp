// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/external/external_programs.h"

#include "settings/settings_record.h"
#include "shell/external/running_programs.h"

#include <QProcess>
#include <QString>

namespace tolvex::shell {

// Converts the stored path to UTF-8, looks for a running task by its module name and starts the
// program detached when none is found; an empty path ends in a message before either step.
ProgramOutcome FindOrStartProgram(
    std::string_view storedPath, Services& ui, const std::string& procRoot)
{
    if (storedPath.empty()) {
        ui.ShowMessage(MessageKind::Error, texts::kNoProgramPath, MessageButtons::Ok);
        return ProgramOutcome::NoPath;
    }
    const std::string path = Windows1252ToUtf8(storedPath);
    if (FindRunningTask(procRoot, ModuleNameOf(path))) {
        return ProgramOutcome::AlreadyRunning;
    }
    // The path is passed whole as the program, so a space in it does not split off arguments.
    return QProcess::startDetached(QString::fromStdString(path), {}) ? ProgramOutcome::Started
                                                                     : ProgramOutcome::StartFailed;
}

} // namespace tolvex::shell
