// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The setup dialog's path panel: the folder, program and sound edits, the
// call sign, and browsing by a double click on an edit.
#include "engine/mode_select.h"
#include "shell/setup/setup_dialog.h"
#include "shell/setup/setup_rules.h"
#include "shell/setup/setup_texts.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QSignalBlocker>

namespace tolvex::shell {

namespace {

// The kind selects both the handler that runs when editing ends and the browser that a double
// click opens. Mixer browses like Program, but a typed mixer text that names no program also
// brings up a message.
enum class EditKind { Folder, Mixer, Program, Sound };

// One row drives building, storing and browsing an edit, so a new path needs only a row here and
// its settings field.
struct PathEdit {
    const char* Name;
    const char* Label;
    const char* Hint;
    int Y;
    // A pointer to member, applied as settings.*(spec->Field), lets the same handlers serve every
    // row. The 64 matches kPathCapacity, which limits the edits.
    PString<64> SettingsRecord::*Field;
    EditKind Kind;
};

// Places in Panel1 [pixels], as designed.
constexpr PathEdit kPathEdits[] = {
    { "PicDefaultPath", "PIC  PATH ", "Default picture path for loading.", 16,
        &SettingsRecord::PicDefaultPath, EditKind::Folder },
    { "SavePathEdit", "SAVE PATH", "Default Picture path for saving.", 48,
        &SettingsRecord::SavePath, EditKind::Folder },
    { "RXTHUMS", "RX THUMBS", "Path used to store Received Thumbs.", 80,
        &SettingsRecord::RxThumbsPath, EditKind::Folder },
    { "TXTHUMBS", "TX THUMBS", "Path used to store TX thumbs. ", 112, &SettingsRecord::TxThumbsPath,
        EditKind::Folder },
    { "Mixer", "Mixer Path", "Path to find your sound cards Mixer with file name.", 144,
        &SettingsRecord::MixerProgram, EditKind::Mixer },
    { "PaintEdit", "Paint Path", "Path to the External Path program with file name.", 176,
        &SettingsRecord::PaintProgram, EditKind::Program },
    { "UserProgram", "User Progrm", "Path to users program with file name.", 208,
        &SettingsRecord::UserProgram, EditKind::Program },
    { "StartWave", "StartWav", "Path to start wav and directory for all Custom wavs.", 240,
        &SettingsRecord::StartWavPath, EditKind::Sound },
    { "EndWav", "EndWav", "Path and file name for End of TX.", 272, &SettingsRecord::EndWavPath,
        EditKind::Sound },
};

// Looks the row up by object name, so the names in the table must match those AddEdit sets. The
// call sign edit has no row and gives null. The exit handlers and BrowseFor use the result
// directly and may be given only edits from the table.
const PathEdit* SpecOf(const QObject* edit)
{
    for (const PathEdit& spec : kPathEdits) {
        if (edit->objectName() == QLatin1String(spec.Name)) {
            return &spec;
        }
    }
    return nullptr;
}

QString FromRecord(std::string_view text)
{
    return QString::fromStdString(Windows1252ToUtf8(text));
}

// The record holds Windows-1252, one byte per character. A character outside that set does not
// survive the conversion, which StorableBrowseResult uses as its test.
std::string ToRecord(const QString& text)
{
    return Utf8ToWindows1252(text.toStdString());
}

/// A program here has no extension: a text names one when it holds ".EXE"
/// (as the design's programs did) or names an executable file.
bool NamesProgram(const QString& text)
{
    // The match may be anywhere in the text and the disk is not consulted, so "C:\APPS\mix.exe /x"
    // passes even where no such file exists.
    if (ContainsNoCase(text.toStdString(), ".EXE")) {
        return true;
    }
    const QFileInfo info(text);
    // A folder usually has its execute permission set as well, so isFile is needed to keep folders
    // out.
    return info.isFile() && info.isExecutable();
}

} // namespace

QLineEdit* TBtnBottomDlg::AddEdit(QWidget* panel, const char* name, const char* label,
    const char* hint, int y, int width, int maxLength)
{
    auto* caption = new QLabel(label, panel);
    // The label is 16 pixels high and the edit 22, so an offset of 3 centres one against the
    // other.
    caption->setGeometry(8, y + 3, 78, 16);
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(name);
    edit->setGeometry(88, y, width, 22);
    // Qt applies this limit to text set from code too, cutting off the excess.
    edit->setMaxLength(maxLength);
    if (hint != nullptr) {
        edit->setToolTip(hint);
    }
    caption->setBuddy(edit);
    return edit;
}

void TBtnBottomDlg::BuildPathPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setGeometry(8, 8, 369, 345);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setToolTip("Double Click Edits for Browser");

    for (const PathEdit& spec : kPathEdits) {
        QLineEdit* edit = AddEdit(
            panel, spec.Name, spec.Label, spec.Hint, spec.Y, 265, static_cast<int>(kPathCapacity));
        // The filter sees a double click before the edit does. The call sign edit gets none and
        // keeps Qt's usual word selection.
        edit->installEventFilter(this);
        if (spec.Kind == EditKind::Folder) {
            // editingFinished comes with Return or when the focus leaves, not from setText.
            // BrowseFor therefore has to store its result itself.
            connect(
                edit, &QLineEdit::editingFinished, this, [this, edit] { FolderEditExit(edit); });
        } else {
            connect(
                edit, &QLineEdit::editingFinished, this, [this, edit] { ProgramEditExit(edit); });
        }
    }

    QLineEdit* call = AddEdit(panel, "Call", "CALL SIGN", nullptr, 312, 113, 10);
    connect(call, &QLineEdit::editingFinished, this, [this] { CallExit(); });

    auto* startWav = new QCheckBox("Start Wav", panel);
    startWav->setObjectName("StartWaveSwitch");
    startWav->setGeometry(206, 304, 82, 16);
    startWav->setToolTip("Activate  TX Start Wav system.");
    connect(startWav, &QCheckBox::toggled, this,
        [this](bool on) { station_.Settings().StartWavOn = on ? 1 : 0; });
    auto* endWav = new QCheckBox("End Wav", panel);
    endWav->setObjectName("EndWaveSwitch");
    endWav->setGeometry(206, 320, 82, 16);
    endWav->setToolTip("Use End of TX Wav File System.");
    connect(endWav, &QCheckBox::toggled, this,
        [this](bool on) { station_.Settings().EndWavOn = on ? 1 : 0; });
    auto* modeId = new QCheckBox("Mode ID", panel);
    modeId->setObjectName("PerModeWav");
    modeId->setGeometry(288, 304, 76, 16);
    modeId->setToolTip("Use Selected Mode Wav Files for Start.");
    connect(modeId, &QCheckBox::toggled, this, [this](bool on) {
        station_.Settings().ModeIdWav = on ? 1 : 0;
        // The field is written in either case. The note is for an operator switching the box on,
        // so restoring a stored choice during creation stays silent.
        if (on && !creating_) {
            station_.Context().Ui.ShowMessage(
                MessageKind::Information, texts::kModeIdNote, MessageButtons::Ok);
        }
    });
}

void TBtnBottomDlg::FolderEditExit(QLineEdit* edit)
{
    const PathEdit* spec = SpecOf(edit);
    PString<64>& field = station_.Settings().*(spec->Field);
    // "/home/op/pics" is stored as "/home/op/pics/". A text of 64 characters has no room for the
    // separator and is stored unchanged.
    field.Assign(FolderWithSeparator(ToRecord(edit->text())));
    // Keeps the write-back below from sending change signals for text the operator did not type.
    const QSignalBlocker quiet(edit);
    // Shows what was really stored, including the added separator and any character the conversion
    // changed.
    edit->setText(FromRecord(field.View()));
}

void TBtnBottomDlg::ProgramEditExit(QLineEdit* edit)
{
    const PathEdit* spec = SpecOf(edit);
    const QString text = edit->text();
    // The message only warns: the text is stored below in either case. An empty mixer path is
    // accepted without a message, and the program and sound edits are not checked here.
    if (spec->Kind == EditKind::Mixer && !text.isEmpty() && !NamesProgram(text)) {
        station_.Context().Ui.ShowMessage(
            MessageKind::Error, texts::kMixerNeedsExe, MessageButtons::Ok);
    }
    (station_.Settings().*(spec->Field)).Assign(ToRecord(text));
}

void TBtnBottomDlg::CallExit()
{
    SettingsRecord& settings = station_.Settings();
    settings.CallSign.Assign(ToRecord(Edit("Call")->text()));
    // Built from the stored call sign rather than the edit's text, so it must follow the
    // assignment and agrees with what the record holds.
    station_.State().DigitalIdText = MakeDigitalIdText(settings.CallSign.View());
}

bool TBtnBottomDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit != nullptr && SpecOf(edit)) {
            BrowseFor(edit);
            // Returning true ends the event here; otherwise the edit would also select the word
            // under the pointer.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TBtnBottomDlg::StorableBrowseResult(const QString& path)
{
    Services& ui = station_.Context().Ui;
    // Converts there and back: a path with, say, Cyrillic letters comes back different, and
    // storing it would name another file.
    if (FromRecord(ToRecord(path)) != path) {
        ui.ShowMessage(MessageKind::Error, texts::kPathNotWestern, MessageButtons::Ok);
        return false;
    }
    // Counts the converted bytes, not UTF-8, so an accented letter counts once. 64 passes and 65
    // is refused.
    if (ToRecord(path).size() > kPathCapacity) {
        ui.ShowMessage(MessageKind::Error, texts::kPathTooLong, MessageButtons::Ok);
        return false;
    }
    return true;
}

void TBtnBottomDlg::BrowseFor(QLineEdit* edit)
{
    const PathEdit* spec = SpecOf(edit);
    const SettingsRecord& settings = station_.Settings();
    BrowseRequest request;
    switch (spec->Kind) {
    case EditKind::Folder:
        request.What = BrowseRequest::Kind::Folder;
        // A folder browse opens at the text in the edit. The other kinds open at the folder of the
        // stored path, so "/opt/mix/mixer" starts in "/opt/mix/".
        request.StartFolder = edit->text();
        break;
    case EditKind::Mixer:
    case EditKind::Program:
        request.What = BrowseRequest::Kind::Program;
        request.StartFolder = FromRecord(FolderPart((settings.*(spec->Field)).View()));
        break;
    case EditKind::Sound:
        request.What = BrowseRequest::Kind::Sound;
        request.StartFolder = FromRecord(FolderPart((settings.*(spec->Field)).View()));
        break;
    }
    const std::optional<QString> chosen = Browser ? Browser(request) : RunFileDialog(request);
    // Cancelling beeps and leaves both the edit and the field as they were.
    if (!chosen) {
        station_.Context().Ui.Beep();
        return;
    }
    QString path = *chosen;
    if (spec->Kind == EditKind::Folder) {
        // Added before the length check so that it counts: a 64-character folder without a
        // separator becomes 65 and is refused with a message instead of being stored without one.
        if (!path.endsWith('/')) {
            path += '/';
        }
        if (!StorableBrowseResult(path)) {
            return;
        }
        edit->setText(path);
        // setText does not raise editingFinished, so the store is called directly.
        FolderEditExit(edit);
        return;
    }
    // A result still holding a wildcard, or of the wrong kind, is ignored.
    const bool wanted = spec->Kind == EditKind::Sound ? ContainsNoCase(path.toStdString(), ".WAV")
                                                      : NamesProgram(path);
    // The kind and wildcard tests come first, so an unsuitable choice is dropped silently; only a
    // suitable path that cannot be stored brings up a message.
    if (!wanted || path.contains('*') || !StorableBrowseResult(path)) {
        return;
    }
    edit->setText(path);
    (station_.Settings().*(spec->Field)).Assign(ToRecord(path));
}

std::optional<QString> TBtnBottomDlg::RunFileDialog(const BrowseRequest& request)
{
    QFileDialog dialog(this, "Browse.....");
    // An empty, missing or non-folder start fails isDir and falls back to the current folder.
    const QString start = QFileInfo(request.StartFolder).isDir() ? request.StartFolder : QString();
    dialog.setDirectory(start.isEmpty() ? QDir::currentPath() : start);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    switch (request.What) {
    case BrowseRequest::Kind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case BrowseRequest::Kind::Program:
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({ "Programs (*)", "Windows programs (*.exe *.EXE)" });
        break;
    case BrowseRequest::Kind::Sound:
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({ "Sounds (*.wav *.WAV)", "All files (*)" });
        break;
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // cleanPath drops a trailing separator, "/a/b/" becoming "/a/b", which is why BrowseFor adds
    // one to folders.
    return QDir::cleanPath(dialog.selectedFiles().front());
}

} // namespace tolvex::shell
