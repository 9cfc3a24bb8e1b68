// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/setup/setup_dialog.h"

#include "shell/setup/setup_rules.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>

namespace tolvex::shell {

namespace {

// Fills the setup window from the station's settings record, converting the record's Windows-1252
// text for display. The constructor runs the Build methods before FormCreate, because FormCreate
// looks the controls up by object name and mostly uses them unchecked. FormCreate also writes
// defaults back into the record for some empty paths, levels of 0 and a channel choice out of
// range, so merely creating the dialog can change the settings.
QString FromRecord(std::string_view text)
{
    return QString::fromStdString(Windows1252ToUtf8(text));
}

/// Creation shows a path without running the edit's exit handler.
void Show(QLineEdit* edit, std::string_view text)
{
    const QSignalBlocker quiet(edit);
    edit->setText(FromRecord(text));
}

} // namespace

TBtnBottomDlg::TBtnBottomDlg(
    Station& station, TxSoundPort& sound, std::string programFolder, QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , station_(station)
    , sound_(sound)
    , programFolder_(std::move(programFolder))
{
    setObjectName("BtnBottomDlg");
    setWindowTitle("SetUp");
    setFixedSize(611, 447);
    QFont arial("Arial");
    arial.setPixelSize(13);
    setFont(arial);

    BuildPathPanel();
    BuildPttGroups();
    BuildOutputGroup();
    BuildOptions();
    okBtn_ = new QPushButton("OK", this);
    okBtn_->setObjectName("OKBtn");
    okBtn_->setGeometry(280, 372, 75, 25);
    okBtn_->setDefault(true);
    connect(okBtn_, &QPushButton::clicked, this, &QDialog::accept);

    FormCreate();
}

void TBtnBottomDlg::FormCreate()
{
    creating_ = true;
    SettingsRecord& settings = station_.Settings();

    if (settings.MeterStyle != 0) {
        Radio("Graph")->setChecked(true);
    }
    // The value is used as a button id in the group, and the button is not checked for null, so
    // anything above 2 falls back to 0 first.
    if (settings.OutputChannels > 2) {
        settings.OutputChannels = 0;
    }
    channels_->button(settings.OutputChannels)->setChecked(true);

    Check("RXOverWriteMessage")->setChecked((settings.MessageFlags & kMessageSkipRxOverwrite) != 0);
    Check("IgnoreDelMessage")->setChecked((settings.MessageFlags & kMessageSkipThumbDelete) != 0);
    Check("YCLOCK")->setChecked(settings.YcLock != 0);
    Check("AFCVIDEO")->setChecked(settings.AfcVideo != 0);
    Check("PerModeWav")->setChecked(settings.ModeIdWav != 0);

    // A folder that would not fit its field is left as it is: a cut one
    // names another folder.
    const bool folderFits = programFolder_.size() <= kPathCapacity;
    Show(Edit("PicDefaultPath"), settings.PicDefaultPath.View());
    // Must come before the edit is filled, so that it shows the path taken over. If both paths are
    // empty, the save path stays empty.
    if (settings.SavePath.Empty()) {
        settings.SavePath.Assign(settings.PicDefaultPath.View());
    }
    Show(Edit("SavePathEdit"), settings.SavePath.View());
    if (settings.RxThumbsPath.Empty() && folderFits) {
        settings.RxThumbsPath.Assign(programFolder_);
    }
    Show(Edit("RXTHUMS"), settings.RxThumbsPath.View());
    if (settings.TxThumbsPath.Empty() && folderFits) {
        settings.TxThumbsPath.Assign(programFolder_);
    }
    Show(Edit("TXTHUMBS"), settings.TxThumbsPath.View());

    Show(Edit("Mixer"), settings.MixerProgram.View());
    Show(Edit("PaintEdit"), settings.PaintProgram.View());
    Show(Edit("UserProgram"), settings.UserProgram.View());
    Show(Edit("StartWave"), settings.StartWavPath.View());
    Show(Edit("EndWav"), settings.EndWavPath.View());
    Check("EndWaveSwitch")->setChecked(settings.EndWavOn != 0);
    Check("StartWaveSwitch")->setChecked(settings.StartWavOn != 0);

    // Pointers into the record, in the order of levels_, so that a level of 0 is replaced in the
    // settings themselves and not just on the bar.
    LeWord* const levels[3] = { &settings.LevelTv, &settings.LevelStartWav, &settings.LevelEndWav };
    for (int k = 0; k < 3; ++k) {
        if (*levels[k] == 0) {
            *levels[k] = kFirstLevel;
        }
        // A position that changes runs the bar's handler, which stores the
        // level as the scale gives it (65280 becomes 64880).
        levels_[k]->setValue(PositionOfLevel(*levels[k]));
    }

    Show(Edit("Call"), settings.CallSign.View());
    Check("UsePTT")->setChecked(settings.UsePtt != 0);
    // A stored port base with no button of its own leaves the group's choice as it was.
    if (QAbstractButton* port = ports_->button(settings.PttPortBase)) {
        port->setChecked(true);
    }
    // Any line value other than 1 selects RTS.
    Radio(settings.PttLine == 1 ? "DSRLine" : "RTSLine")->setChecked(true);
    creating_ = false;
}

int TBtnBottomDlg::ShowModal()
{
    // Blocks in a local event loop until the dialog is closed.
    return exec();
}

void TBtnBottomDlg::ToggleMeterStyle()
{
    // Only the button to turn on is touched; the other goes off because the two exclude each
    // other.
    Radio(Radio("Graph")->isChecked() ? "Analog" : "Graph")->setChecked(true);
}

void TBtnBottomDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs at each show, so a dialog moved by the operator is centred again the next time. In an
    // available area of 1920 x 1040 at 0,0 the centres are (959, 519) and (305, 223), which puts
    // the 611 x 447 dialog at (654, 296).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    okBtn_->setFocus();
}

QLineEdit* TBtnBottomDlg::Edit(const char* objectName) const
{
    // Null when no line edit has the name. FormCreate does not check, so its names must match
    // those given when the controls are built; the same holds for Check and Radio.
    return findChild<QLineEdit*>(objectName);
}

QCheckBox* TBtnBottomDlg::Check(const char* objectName) const
{
    return findChild<QCheckBox*>(objectName);
}

QRadioButton* TBtnBottomDlg::Radio(const char* objectName) const
{
    return findChild<QRadioButton*>(objectName);
}

} // namespace tolvex::shell
