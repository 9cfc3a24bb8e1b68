// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// TBtnBottomDlg, the "SetUp" dialog: the station's folders, the external
// programs, the call sign, the PTT port and line, the start and end sounds,
// the output levels and channel, the colour tracking options, the meter
// style and the two message switches.
//
// Created once, after the station's start-up (its creation normalises some
// fields and sets the SSTV output level), and shown modally as often as the
// operator likes; the controls keep their state between showings. Every
// control writes its settings field at once; there is no cancel, "OK" only
// closes. Messages go through the engine's services, so a test answers them.
//
//   Panel1: path edits (double click browses), CALL SIGN, Start/End Wav,
//           Mode ID                 | PTT CONTROL | YC LOCK, AFC VIDEO
//                                   | SERIAL PIN  | Meter style
//   Ignore RX / DEL Msg      OK     | TX AUDIO LEVEL: TV SWAV EWAV, OUT PUT
#ifndef TOLVEX_SHELL_SETUP_SETUP_DIALOG_H
#define TOLVEX_SHELL_SETUP_SETUP_DIALOG_H

#include "station/station.h"
#include "transmitter/tx_sound.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <functional>
#include <optional>
#include <string>

namespace tolvex::shell {

/// What a browse asks for.
struct BrowseRequest {
    enum class Kind { Folder, Program, Sound };
    Kind What = Kind::Folder;
    QString StartFolder; ///< where the browser opens; empty: the current folder
};

class TBtnBottomDlg final : public QDialog {
    Q_OBJECT
public:
    /// The station's settings must be loaded; programFolder ends in '/'.
    /// sound sets the wave-out volume (the "TV" level and the channel).
    TBtnBottomDlg(
        Station& station, TxSoundPort& sound, std::string programFolder, QWidget* parent = nullptr);

    /// "& Setup": shows the dialog modally, the OK button focused.
    int ShowModal();
    /// The tuning meter's click: flips the "Meter style" choice between
    /// "Analog" and "Graph"; the choice stores `MeterStyle`.
    void ToggleMeterStyle();

    /// Runs a file or folder browser; the chosen path, or none when it was
    /// cancelled. The default shows the "Browse....." file dialog; a test
    /// answers instead.
    std::function<std::optional<QString>(const BrowseRequest&)> Browser;

    QLineEdit* Edit(const char* objectName) const;
    QCheckBox* Check(const char* objectName) const;
    QRadioButton* Radio(const char* objectName) const;
    QScrollBar* Level(int k) const { return levels_[k]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildPathPanel();
    void BuildPttGroups();
    void BuildOutputGroup();
    void BuildOptions();
    void FormCreate();

    QLineEdit* AddEdit(QWidget* panel, const char* name, const char* label, const char* hint, int y,
        int width, int maxLength);
    void FolderEditExit(QLineEdit* edit);
    void ProgramEditExit(QLineEdit* edit);
    void CallExit();
    void BrowseFor(QLineEdit* edit);
    std::optional<QString> RunFileDialog(const BrowseRequest& request);
    bool StorableBrowseResult(const QString& path);
    void LevelChange(int k, int position);
    void ChannelsClick(int channel);

    Station& station_;
    TxSoundPort& sound_;
    std::string programFolder_;
    bool creating_ = false;
    QPushButton* okBtn_ = nullptr;
    QScrollBar* levels_[3] = {};
    QButtonGroup* ports_ = nullptr;
    QButtonGroup* pins_ = nullptr;
    QButtonGroup* channels_ = nullptr;
    QButtonGroup* meter_ = nullptr;
};

} // namespace tolvex::shell

#endif
