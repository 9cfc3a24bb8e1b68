// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/picture_files/picture_commands.h"

#include "engine/busy_guard.h"
#include "image/bitmap_writer.h"
#include "shell/common/picture_image.h"
#include "shell/picture_files/picture_reader.h"
#include "shell/picture_files/picture_workspace.h"

#include <QFileInfo>
#include <QSaveFile>

namespace tolvex::shell {

namespace {

/// The hourglass over a window while a load runs.
class WaitCursor {
public:
    explicit WaitCursor(QWidget* w)
        : w_(w)
    {
        w_->setCursor(Qt::WaitCursor);
    }
    ~WaitCursor() { w_->unsetCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    QWidget* w_;
};

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string Local(const QString& s)
{
    return s.toLocal8Bit().toStdString();
}

} // namespace

PictureCommands::PictureCommands(
    Station& station, QtServices& services, QWidget* window, bool large)
    : QObject(window)
    , station_(station)
    , services_(services)
    , window_(window)
    , large_(large)
{
    Repaint = [this] { window_->update(); };
}

void PictureCommands::LoadClick()
{
    if (loading_) {
        return;
    }
    BusyGuard busy(loading_);
    PictureWorkspace& workspace = PictureWorkspace::Of(services_);
    if (workspace.LoadLocation.empty()) {
        workspace.LoadLocation = workspace.ProgramFolder();
    }
    QString folder;
    QString file;
    StartingPlace(workspace.LoadLocation, folder, file);
    const QString chosen = workspace.ChooseFile(MakeRequest(
        large_ ? PictureDialog::OpenBox : PictureDialog::OpenDialog1, window_, folder, file));
    if (chosen.isEmpty()) {
        return;
    }
    const WaitCursor wait(window_);
    workspace.LoadLocation = Local(chosen);
    std::string name = workspace.LoadLocation;
    PictureBuffers& pictures = station_.Pictures();
    PictureBuffer& target = large_ ? pictures.Limage : pictures.TXBox;
    BitmapReadEvents events;
    events.yield = [this] { services_.ProcessPendingMessages(); };
    events.beep = [this] { services_.Beep(); };
    // The other window's load may hold the bitmap reader: told by the beep.
    if (ReadChosenPictureFile(name, target, target.Width(), target.Height(), events)
        == BitmapReadResult::Busy) {
        services_.Beep();
    }
    if (Repaint) {
        Repaint();
    }
}

void PictureCommands::SaveClick()
{
    if (saving_) {
        return;
    }
    BusyGuard busy(saving_);
    PictureWorkspace& workspace = PictureWorkspace::Of(services_);
    std::string location = station_.Settings().SavePath.Str();
    if (location.empty()) {
        location = workspace.ProgramFolder();
    }
    location = WithSlash(location);
    const QString folder = QString::fromLocal8Bit(location.c_str());
    const QString chosen = workspace.ChooseFile(
        MakeRequest(large_ ? PictureDialog::SaveBox : PictureDialog::SaveDialog1, window_, folder,
            folder + "temp"));
    if (chosen.isEmpty()) {
        return;
    }
    const PictureBuffers& pictures = station_.Pictures();
    std::string message;
    if (!SaveChosenPictureFile(chosen, large_ ? pictures.Limage : pictures.RXBox, message)) {
        services_.ShowMessage(MessageKind::Error, message, MessageButtons::Ok);
    }
}

bool SaveChosenPictureFile(const QString& name, const PictureBuffer& picture, std::string& message)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    const char* format = suffix == "png"        ? "PNG"
        : (suffix == "jpg" || suffix == "jpeg") ? "JPEG"
                                                : nullptr;
    if (format == nullptr) {
        switch (WriteBitmapFile(Local(name), picture)) {
        case BitmapWriteResult::Written:
            return true;
        case BitmapWriteResult::EmptyPicture:
            message = "The picture was not saved: it is empty.";
            return false;
        case BitmapWriteResult::CannotCreate:
            message = "The picture was not saved: no file can be made in the folder of "
                + Local(name) + ".";
            return false;
        case BitmapWriteResult::WriteFailed:
            message = "The picture was not saved: writing " + Local(name) + " failed.";
            return false;
        case BitmapWriteResult::CannotReplace:
            message = "The picture was not saved: " + Local(name) + " cannot be replaced.";
            return false;
        }
        return false;
    }
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)
        || !ImageOf(picture).convertToFormat(QImage::Format_RGB888).save(&file, format)
        || !file.commit()) {
        message
            = "The picture was not saved: " + Local(name) + ": " + Local(file.errorString()) + ".";
        return false;
    }
    return true;
}

} // namespace tolvex::shell
