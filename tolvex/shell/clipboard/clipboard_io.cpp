// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clipboard/clipboard_io.h"

#include "image/clip_dib.h"
#include "image/file_names.h"
#include "image/paste_placement.h"
#include "image/picture_fit.h"
#include "shell/common/picture_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSaveFile>

namespace tolvex::shell {

// Moves pictures between a picture buffer and the system clipboard. A copy changes the pixel
// format, which gives the clipboard pixels of its own. A paste prefers the clipboard's image and
// falls back to the bitmap block, which goes through a file to the bitmap reader. Nothing is shown
// to the user here: the outcome and its message go back to the caller.
void CopyToClipboard(const PictureBuffer& picture)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // A copy: the picture goes on changing in the buffer.
    clipboard->setImage(ImageOf(picture).convertToFormat(QImage::Format_RGB32));
}

PasteResult PasteFromClipboard(PictureBuffer& target, int width, int height,
    const std::string& programFolder, const BitmapReadEvents& events)
{
    // Everything is taken from the clipboard before the first yield: another
    // program may change it meanwhile.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr) {
        return { PasteOutcome::NoPicture, {} };
    }
    const bool hasImage = mime->hasImage();
    const bool hasDib = mime->hasFormat(kDibMimeType);
    if (hasImage) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (!image.isNull() && PictureSizeValid(image.width(), image.height())) {
            // The conversion fixes the byte order that PastePicture is given. The local image also
            // keeps the pixels alive while events.yield lets other code run.
            const QImage rgbx = image.convertToFormat(QImage::Format_RGBX8888);
            PastePicture(rgbx.constBits(), rgbx.width(), rgbx.height(),
                static_cast<int>(rgbx.bytesPerLine()), target, width, height, events.yield);
            return { PasteOutcome::Pasted, {} };
        }
        // An unreadable image is an error only when there is no bitmap block to try. With neither
        // format present, the check below reports NoPicture instead.
        if (!hasDib) {
            return { PasteOutcome::FormatError, {} };
        }
    }
    if (!hasDib) {
        return { PasteOutcome::NoPicture, {} };
    }
    const QByteArray data = mime->data(kDibMimeType);
    const auto file = BitmapFileFromClipboardData(
        reinterpret_cast<const uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
    // Refused before the file is touched, so a malformed block leaves an earlier file as it was.
    if (!file) {
        return { PasteOutcome::BlockRefused, {} };
    }
    std::string name = programFolder + kClipDibFileName;
    // A file already there is replaced under the name ResolveFileName finds; otherwise the name
    // built above is used.
    if (const std::string existing = ResolveFileName(name); !existing.empty()) {
        name = existing;
    }
    // QSaveFile writes to a temporary file and replaces the real one only in commit, so a failure
    // keeps the earlier file. A short write counts as failure too: 600 of 1000 bytes stops before
    // commit.
    QSaveFile out(QString::fromLocal8Bit(name.c_str()));
    if (!out.open(QIODevice::WriteOnly)
        || out.write(reinterpret_cast<const char*>(file->data()), static_cast<qint64>(file->size()))
            != static_cast<qint64>(file->size())
        || !out.commit()) {
        return { PasteOutcome::FileFailed,
            "The clipboard picture was not pasted: " + name + ": "
                + out.errorString().toLocal8Bit().toStdString() + "." };
    }
    ReadBitmapFile(name, target, width, height, events);
    return { PasteOutcome::Pasted, {} };
}

} // namespace tolvex::shell
