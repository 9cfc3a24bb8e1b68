// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// TForm1, the station's main window.
//
// It owns nothing of the engine: the station (tolvex/station) holds the
// engine state, the settings, the pictures and both sessions; the window
// shows them and turns each control into the engine handler of the same
// name. The engine talks back through QtServices (message boxes, repaints of
// changed rows, the status refresh, the start of a reception), whose signals
// are connected here in one place. SONDRA's notifications reach the station
// through the message pump, on this thread, between Qt's events.
//
//   picture area (RXBox / TXBox by ImageTabSet)   notebook: MAIN | DSP CTRL |
//   buttons: &Receive ST&OP ReSync / Replay &TX    THUMBS | TEXT
//   STATUS lamps, Call Sign, Mode
#ifndef TOLVEX_SHELL_MAIN_WINDOW_TFORM1_H
#define TOLVEX_SHELL_MAIN_WINDOW_TFORM1_H

#include "shell/common/qt_services.h"
#include "station/station.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace tolvex::shell {

class DspPage;
class LevelBox;
class MainPage;
class TuningMeter;
class TBtnBottomDlg;
class TForm2;
class TPreview;
class PictureArea;
class StatusBox;

/// The main window's caption; a second start looks for it.
inline constexpr const char* kMainCaption = "Korvane SSTV 1.10";

class TForm1 final : public QMainWindow {
    Q_OBJECT
public:
    TForm1(Station& station, QtServices& services, QWidget* parent = nullptr);

    /// The window's share of the start-up, after the station's: the controls
    /// take the settings and the engine's state, the notebook page is chosen.
    void FormCreate();
    /// Every control shows the engine's state again.
    void UpdateFromStation();
    /// The Large Screen and the Preview, created after the main window.
    void AttachWindows(TForm2* large, TPreview* preview);
    /// The setup dialog ("& Setup", and the meter style it keeps).
    void AttachSetup(TBtnBottomDlg* setup);
    /// `MainCommand`: the command entry of the Large Screen window.
    void MainCommand(uint8_t code);
    /// The mode list's selection of `item` (row + 1), as a double click on it.
    void SelectModeItem(uint16_t item);
    /// "&Large Screen".
    void Button4Click();
    /// "PREVIEW".
    void PREVIEWBUTClick();
    /// Shown and made the active window (from the other windows).
    void BringForward();
    /// "&Exit": asks, stores the window's place and the page, saves, ends.
    void ExitClick();

    PictureArea* Picture() const { return picture_; }
    QTabBar* ImageTabSet() const { return imageTabSet_; }
    QTabWidget* TabbedNotebook1() const { return notebook_; }
    MainPage* Main() const { return mainPage_; }
    DspPage* Dsp() const { return dspPage_; }
    StatusBox* Status() const { return status_; }
    LevelBox* Level() const { return levelBox_; }
    TuningMeter* Meter() const { return meter_; }
    QLineEdit* CallBox() const { return callBox_; }
    QLineEdit* ModeBox() const { return modeBox_; }
    QPushButton* Button(const char* objectName) const;

Q_SIGNALS:
    /// "&Exit" was confirmed and everything is saved.
    void ExitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenu();
    /// "&XPAINT", "&USER PROG" and "& Setup"; "Mixer" and the level box too.
    void BuildProgramMenus();
    void BuildButtons(QWidget* area);
    void ConnectServices();
    void RxStartedHook();
    void ShowTab(int index);

    Station& station_;
    QtServices& services_;
    PictureArea* picture_ = nullptr;
    QTabBar* imageTabSet_ = nullptr;
    QTabWidget* notebook_ = nullptr;
    MainPage* mainPage_ = nullptr;
    DspPage* dspPage_ = nullptr;
    StatusBox* status_ = nullptr;
    LevelBox* levelBox_ = nullptr;
    TuningMeter* meter_ = nullptr;
    QLineEdit* xyDisplay_ = nullptr;
    QLineEdit* callBox_ = nullptr;
    QLineEdit* modeBox_ = nullptr;
    TForm2* large_ = nullptr;
    TPreview* preview_ = nullptr;
    TBtnBottomDlg* setup_ = nullptr;
    bool exiting_ = false;
};

} // namespace tolvex::shell

#endif
