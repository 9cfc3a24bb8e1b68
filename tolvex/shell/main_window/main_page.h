// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The notebook's "MAIN" page: the mode list, "Sync Lock", "RX Start Parms",
// "Use Standard Line Count", "View (RX) On RX Start", the VIS number and the
// replay mode. Each control calls its engine handler; UpdateFromStation shows
// the engine's state without firing the handlers again.
#ifndef TOLVEX_SHELL_MAIN_WINDOW_MAIN_PAGE_H
#define TOLVEX_SHELL_MAIN_WINDOW_MAIN_PAGE_H

#include "station/station.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QWidget>

namespace tolvex::shell {

class MainPage final : public QWidget {
    Q_OBJECT
public:
    MainPage(Station& station, QWidget* parent);
    void UpdateFromStation();
    /// Selects item (row + 1) and runs the mode list's double click on it.
    void SelectItem(uint16_t item);

    QListWidget* ModesBox() const { return modesBox_; }
    QCheckBox* SyncLockBox() const { return syncLock_; }
    QScrollBar* Sencebar() const { return sencebar_; }
    QCheckBox* AutoStartBox() const { return autoStart_; }
    QCheckBox* IncludeVisBox() const { return includeVis_; }
    QCheckBox* VisParityBox() const { return visParity_; }
    QCheckBox* StandardLineCountBox() const { return lineCount_; }
    QCheckBox* AutoRXView() const { return autoRxView_; }
    QLineEdit* VisDisplayBox() const { return visDisplay_; }
    QCheckBox* UseReplayModeBox() const { return useReplay_; }
    QLineEdit* ReplayModeBox() const { return replayBox_; }

Q_SIGNALS:
    /// The mode in force may have changed (ModeBox and the lamps follow).
    void ModeSelected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ModesBoxClick();
    void SetOption(uint16_t bit, bool on);

    Station& station_;
    QListWidget* modesBox_;
    QCheckBox* syncLock_;
    QScrollBar* sencebar_;
    QCheckBox* autoStart_;
    QCheckBox* includeVis_;
    QCheckBox* visParity_;
    QCheckBox* lineCount_;
    QCheckBox* autoRxView_;
    QLineEdit* visDisplay_;
    QCheckBox* useReplay_;
    QLineEdit* replayBox_;
};

} // namespace tolvex::shell

#endif
