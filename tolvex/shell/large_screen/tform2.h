// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// TForm2, the Large Screen: the 640 x 496 picture of the large modes with
// its own row of receive, stop, transmit and resync buttons and a mode
// pull-down. It lives for the whole run (shown, hidden or minimised; Alt+F4
// only hides it) and drives the station only through the main window's
// command entry.
#ifndef TOLVEX_SHELL_LARGE_SCREEN_TFORM2_H
#define TOLVEX_SHELL_LARGE_SCREEN_TFORM2_H

#include "shell/common/qt_services.h"
#include "station/station.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace tolvex::shell {

class LargePicture;

/// The Large Screen's two lamps (RX, SYNC) and their label.
class LargeStatBox final : public QWidget {
    Q_OBJECT
public:
    LargeStatBox(Station& station, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Station& station_;
};

class TForm2 final : public QWidget {
    Q_OBJECT
public:
    TForm2(Station& station, QtServices& services, QWidget* parent = nullptr);

    /// The creation's steps that need the main window: the grey ramp, the
    /// mode re-selected, the mode box filled (`MainCommand` 100).
    void FormCreate();
    /// `MainCommand` of the main window; set before FormCreate.
    std::function<void(uint8_t)> MainCommand;
    /// "&Small Scrn": make the main window active.
    std::function<void()> ShowMainWindow;
    /// After a selection from the pull-down: the main window shows the mode.
    std::function<void()> ModeSelected;
    /// "De-Thumb": the main window's selected thumbnail, enlarged.
    std::function<void()> DeThumbClick;
    /// Set at the end of FormCreate: from then on the main window mirrors its
    /// mode box here.
    bool LargeScreenReady() const { return ready_; }

    void SetModeText(const QString& text);
    /// "&Large Screen": shown, restored and brought forward.
    void BringForward();
    /// Rows first..last of the large picture have changed.
    void RepaintRows(int first, int last);
    void RefreshLamps();

    QLineEdit* ModeBox() const { return modeBox_; }
    QListWidget* ModemenuList() const { return modeMenu_; }
    QPushButton* Button(const char* objectName) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    /// The window is never closed, only hidden (a window manager's close).
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void LargeOnly(uint8_t command);
    void ModemenuListDblClick();

    Station& station_;
    QtServices& services_;
    LargePicture* picture_;
    QLineEdit* modeBox_;
    LargeStatBox* statBox_;
    QListWidget* modeMenu_;
    int prevKey_ = 0;
    bool ready_ = false;
};

} // namespace tolvex::shell

#endif
