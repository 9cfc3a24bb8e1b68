// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The picture commands' file dialogs: what each one asks (title, filters,
// default extension, starting folder, overwrite prompt) as a request that
// the dialog runs, or that a test answers in its place.
#ifndef TOLVEX_SHELL_PICTURE_FILES_FILE_DIALOGS_H
#define TOLVEX_SHELL_PICTURE_FILES_FILE_DIALOGS_H

#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>

namespace tolvex::shell {

/// The four dialogs, by their names in the windows.
enum class PictureDialog {
    OpenDialog1, ///< "&LOAD TX"
    SaveDialog1, ///< "&SAVE RX"
    OpenBox, ///< the Large Screen's "LO&AD"
    SaveBox, ///< the Large Screen's "SA&VE"
};

struct FileDialogRequest {
    PictureDialog Dialog = PictureDialog::OpenDialog1;
    bool Save = false; ///< a save dialog (else an open dialog for an existing file)
    QWidget* Parent = nullptr;
    QString Title; ///< empty: the platform's own title
    QStringList Filters; ///< in Qt's form, "Text (*.BMP *.bmp)"
    int FilterIndex = 0; ///< the filter chosen at the start (0 = first)
    QString DefaultSuffix; ///< added to a name typed without an extension
    QString Folder; ///< the folder the dialog starts in
    QString FileName; ///< the name proposed (save) or selected (open); may be empty
    bool ConfirmOverwrite = false;
};

/// Qt's filters of a filter text in the form "Text|patterns|Text|patterns":
/// each pattern also in lower case, as the file system here tells case apart.
QStringList QtFilters(const char* filterText);

/// The request of a dialog, started in folder with the file name proposed or
/// selected.
FileDialogRequest MakeRequest(
    PictureDialog dialog, QWidget* parent, const QString& folder, const QString& fileName);

/// The folder and file an open dialog starts with for a remembered location:
/// a folder as it is (a trailing '/' removed, except for the root); a file's
/// folder, with the file selected.
void StartingPlace(const std::string& location, QString& folder, QString& fileName);

/// Runs the dialog; the chosen file's full name, or empty when cancelled.
QString RunFileDialog(const FileDialogRequest& request);

} // namespace tolvex::shell

#endif
