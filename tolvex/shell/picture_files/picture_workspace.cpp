// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/picture_files/picture_workspace.h"

#include "settings/settings_file.h"

#include <QPrintDialog>
#include <QPrinter>

namespace tolvex::shell {

namespace {

bool RunQtPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

PictureWorkspace::PictureWorkspace(QtServices& services)
    : QObject(&services)
    , services_(services)
    , folder_(tolvex::ProgramFolder())
{
    setObjectName("PictureWorkspace");
    RunPrintDialog = RunQtPrintDialog;
}

PictureWorkspace& PictureWorkspace::Of(QtServices& services)
{
    if (auto* found = services.findChild<PictureWorkspace*>(
            QString("PictureWorkspace"), Qt::FindDirectChildrenOnly)) {
        return *found;
    }
    return *new PictureWorkspace(services);
}

void PictureWorkspace::StartUp(const std::string& programFolder, const SettingsRecord& settings)
{
    folder_ = programFolder;
    LoadLocation = settings.PicDefaultPath.Str();
    if (LoadLocation.empty()) {
        LoadLocation = folder_;
    }
    options_ = LoadStationOptions(folder_);
    Q_EMIT AutoSaveRxChanged(options_.AutoSaveRx);
}

void PictureWorkspace::SetAutoSaveRx(bool on)
{
    if (options_.AutoSaveRx == on) {
        return;
    }
    options_.AutoSaveRx = on;
    std::string message;
    if (!SaveStationOptions(options_, folder_, &message)) {
        services_.ShowMessage(MessageKind::Error, message, MessageButtons::Ok);
    }
    Q_EMIT AutoSaveRxChanged(on);
}

void PictureWorkspace::SetSoundDevices(const std::string& capture, const std::string& playback)
{
    if (options_.CaptureDevice == capture && options_.PlaybackDevice == playback) {
        return;
    }
    options_.CaptureDevice = capture;
    options_.PlaybackDevice = playback;
    std::string message;
    if (!SaveStationOptions(options_, folder_, &message)) {
        services_.ShowMessage(MessageKind::Error, message, MessageButtons::Ok);
    }
}

} // namespace tolvex::shell
