// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the windows' picture commands share for the whole run: the program
// folder, the remembered loading location `LoadLocation` (shared by "&LOAD TX"
// and the Large Screen's "LO&AD"), the station's options of our own
// (KORVANE.INI, "Auto Save RX"), and the dialogs, which a test may answer in
// their place. There is one per services object: every window reaches it
// through the services it was given.
#ifndef TOLVEX_SHELL_PICTURE_FILES_PICTURE_WORKSPACE_H
#define TOLVEX_SHELL_PICTURE_FILES_PICTURE_WORKSPACE_H

#include "settings/settings_record.h"
#include "settings/station_options.h"
#include "shell/common/qt_services.h"
#include "shell/picture_files/file_dialogs.h"

#include <QObject>
#include <functional>
#include <string>

class QPrinter;

namespace tolvex::shell {

class PictureWorkspace final : public QObject {
    Q_OBJECT
public:
    /// The workspace of these services (made at the first call).
    static PictureWorkspace& Of(QtServices& services);

    /// The start-up's share: the program folder (ending in '/'), `LoadLocation`
    /// from `PicDefaultPath`, and the options file read.
    void StartUp(const std::string& programFolder, const SettingsRecord& settings);

    /// The program folder; before StartUp, that of the running program.
    const std::string& ProgramFolder() const { return folder_; }

    /// The full name of the file last chosen in an open dialog, or the folder
    /// loading starts in.
    std::string LoadLocation;

    /// "Auto Save RX".
    bool AutoSaveRx() const { return options_.AutoSaveRx; }
    /// Switches "Auto Save RX" and stores it in the options file at once (a
    /// failure is shown to the operator).
    void SetAutoSaveRx(bool on);

    /// The sound devices chosen in the setup dialog (empty: none chosen).
    const StationOptions& Options() const { return options_; }
    /// Keeps the sound devices chosen for the next start (a failure is shown).
    void SetSoundDevices(const std::string& capture, const std::string& playback);

    /// Runs a file dialog: the chosen file, or empty when cancelled. Tests put
    /// their answer here.
    std::function<QString(const FileDialogRequest&)> ChooseFile = RunFileDialog;
    /// Runs the print dialog on printer; false when it was cancelled.
    std::function<bool(QPrinter&, QWidget*)> RunPrintDialog;

Q_SIGNALS:
    void AutoSaveRxChanged(bool on);

private:
    PictureWorkspace(QtServices& services);

    QtServices& services_;
    std::string folder_;
    StationOptions options_;
};

} // namespace tolvex::shell

#endif
