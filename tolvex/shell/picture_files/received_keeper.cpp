// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/picture_files/received_keeper.h"

#include "engine/mode_table.h"
#include "image/received_name.h"
#include "shell/common/picture_image.h"
#include "shell/picture_files/picture_workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace tolvex::shell {

namespace {

/// More pictures than this in one minute, of one mode and call, are not kept [files].
constexpr int kMaxSameName = 1000;

} // namespace

ReceivedPictureKeeper::ReceivedPictureKeeper(
    Station& station, QtServices& services, QObject* parent)
    : QObject(parent)
    , station_(station)
    , services_(services)
{
    // A picture restarted by its header counts from the restart.
    connect(&services_, &QtServices::ReceptionStarted, this, [this] { started_ = Clock(); });
}

void ReceivedPictureKeeper::Keep(const PictureHandOff& picture)
{
    const std::time_t started = started_ != 0 ? started_ : Clock();
    started_ = 0;
    PictureWorkspace& workspace = PictureWorkspace::Of(services_);
    if (!workspace.AutoSaveRx()) {
        return;
    }
    const EngineState& s = station_.State();
    const PictureBuffer& buffer = picture.Picture == PictureId::Limage ? station_.Pictures().Limage
                                                                       : station_.Pictures().RXBox;
    const int frameRows = std::min<int>(s.ImageHeight, buffer.Height());
    const int rows = std::min(picture.RowsWritten + s.LineOffset, frameRows);
    if (picture.RowsWritten == 0 || rows < 1) {
        return; // nothing of a picture arrived
    }
    const ModeInfo* mode = ModeByRow(picture.Mode);
    const std::string name = ReceivedPictureName(
        started, mode != nullptr ? mode->Name : "", picture.CallText, rows < frameRows);

    const QString folder
        = QString::fromLocal8Bit(ReceivedPicturesFolder(workspace.ProgramFolder()).c_str());
    QString path;
    for (int n = 1; n <= kMaxSameName && path.isEmpty(); ++n) {
        const QString candidate = folder + QString::fromStdString(NumberedName(name, n));
        if (!QFileInfo::exists(candidate)) {
            path = candidate;
        }
    }
    QSaveFile file(path);
    const QImage image = ImageOf(buffer).copy(0, 0, buffer.Width(), rows);
    if (!path.isEmpty() && QDir().mkpath(folder) && file.open(QIODevice::WriteOnly)
        && image.convertToFormat(QImage::Format_RGB888).save(&file, "PNG") && file.commit()) {
        Q_EMIT PictureKept(path);
        return;
    }
    // Told once a run: a box for every picture would stand in the way of the
    // pictures that follow.
    if (!failureShown_) {
        failureShown_ = true;
        services_.ShowMessage(MessageKind::Error,
            "The received picture was not kept: " + folder.toLocal8Bit().toStdString()
                + " cannot be written.",
            MessageButtons::Ok);
    } else {
        services_.Beep();
    }
}

} // namespace tolvex::shell
