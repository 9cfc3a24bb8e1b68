// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/picture_files/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tolvex::shell {

namespace {

constexpr const char* kOpenDialog1Filter
    = "(Microsoft Bit Map Image)|*.BMP|(Joint Photo Expert Group)|*.JPG|(Tag Image File "
      "Format)|*.TIF|(Targa Image File)|*.TGA|(PCX PC Paint Brush)|*.PCX|(BMP JPG TIF TGA "
      "PCX)|*.BMP *.JPG *.TIF *.TGA *.PCX";
constexpr const char* kOpenBoxFilter
    = "Microsoft (BMP)|*.bmp|Joint Expert Group|*.JPG|TIF|*.TIF|(Targa File format)|*.TGA|(PCX "
      "PC Paint Brush)|*.PCX|(BMP JPG TIF TGA PCX)|*.BMP *.JPG *.TIF *.TGA *.PCX";
/// What Qt's readers take beyond those, offered after the design's filters.
constexpr const char* kMoreFilters = "(PNG GIF JPEG TIFF)|*.PNG *.GIF *.JPEG *.TIFF|(All files)|*";
constexpr const char* kSaveDialog1Filter = "Microsoft Bit Map(BMP)|*.BMP";
constexpr const char* kSaveBoxFilter = "Microsoft(BMP)|*.bmp";
/// The combined filter, the sixth, is chosen at the start.
constexpr int kOpenFilterIndex = 5;

} // namespace

QStringList QtFilters(const char* filterText)
{
    const QStringList parts = QString::fromLatin1(filterText).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(' ', Qt::SkipEmptyParts)) {
            patterns << p;
            if (p.toLower() != p) {
                patterns << p.toLower();
            } else if (p.toUpper() != p) {
                patterns << p.toUpper();
            }
        }
        filters << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

FileDialogRequest MakeRequest(
    PictureDialog dialog, QWidget* parent, const QString& folder, const QString& fileName)
{
    FileDialogRequest r;
    r.Dialog = dialog;
    r.Parent = parent;
    r.Folder = folder;
    r.FileName = fileName;
    switch (dialog) {
    case PictureDialog::OpenDialog1:
        r.Title = "LOAD TX IMAGE";
        r.Filters = QtFilters(kOpenDialog1Filter) + QtFilters(kMoreFilters);
        r.FilterIndex = kOpenFilterIndex;
        r.DefaultSuffix = "bmp";
        break;
    case PictureDialog::OpenBox:
        r.Filters = QtFilters(kOpenBoxFilter) + QtFilters(kMoreFilters);
        r.FilterIndex = kOpenFilterIndex;
        break;
    case PictureDialog::SaveDialog1:
        r.Save = true;
        r.Title = " SAVE RX IMAGE";
        r.Filters = QtFilters(kSaveDialog1Filter);
        r.DefaultSuffix = "BMP";
        r.ConfirmOverwrite = true;
        break;
    case PictureDialog::SaveBox:
        r.Save = true;
        r.Filters = QtFilters(kSaveBoxFilter);
        r.DefaultSuffix = "BMP";
        // Overwriting a picture unasked loses it: the Large Screen asks too.
        r.ConfirmOverwrite = true;
        break;
    }
    return r;
}

void StartingPlace(const std::string& location, QString& folder, QString& fileName)
{
    const QString path = QString::fromLocal8Bit(location.c_str());
    const QFileInfo info(path);
    fileName.clear();
    if (info.isDir() || path.endsWith('/')) {
        folder = path;
    } else {
        folder = info.path();
        if (info.exists()) {
            fileName = info.fileName();
        }
    }
    while (folder.size() > 1 && folder.endsWith('/')) {
        folder.chop(1);
    }
}

QString RunFileDialog(const FileDialogRequest& request)
{
    QFileDialog dialog(request.Parent, request.Title, request.Folder);
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(request.Filters);
    if (request.FilterIndex >= 0 && request.FilterIndex < request.Filters.size()) {
        dialog.selectNameFilter(request.Filters[request.FilterIndex]);
    }
    dialog.setDefaultSuffix(request.DefaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmOverwrite);
    if (!request.FileName.isEmpty()) {
        dialog.selectFile(request.FileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace tolvex::shell
