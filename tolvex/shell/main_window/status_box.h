// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The "STATUS" group: the label " RX   TX   SYNC SBY  Large Scrn" over the
// five lamps of `StatusPbox`, drawn from the station's status.
#ifndef TOLVEX_SHELL_MAIN_WINDOW_STATUS_BOX_H
#define TOLVEX_SHELL_MAIN_WINDOW_STATUS_BOX_H

#include "station/station.h"

#include <QGroupBox>

namespace tolvex::shell {

class StatusPaintBox final : public QWidget {
    Q_OBJECT
public:
    StatusPaintBox(Station& station, QWidget* parent);
    /// What the lamps showed at the last paint.
    const StationStatus& Shown() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Station& station_;
    StationStatus shown_;
    bool painting_ = false;
};

class StatusBox final : public QGroupBox {
    Q_OBJECT
public:
    StatusBox(Station& station, QWidget* parent);
    StatusPaintBox* Lamps() const { return lamps_; }
    /// `StatusRefresh`: redraw the lamps now.
    void Refresh();

private:
    StatusPaintBox* lamps_;
};

} // namespace tolvex::shell

#endif
