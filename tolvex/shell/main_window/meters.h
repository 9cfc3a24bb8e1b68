// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The main window's meters: the input level bar `LevelBox` (41 x 67) and the
// tuning meter `PaintBox1` (102 x 49), an analog needle around the 1200 Hz
// sync tone or a spectrum graph of 1000..2300 Hz. The values come from the
// station's meter model; the face and the graph's legend are drawn here.
#ifndef TOLVEX_SHELL_MAIN_WINDOW_METERS_H
#define TOLVEX_SHELL_MAIN_WINDOW_METERS_H

#include "station/station.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>

namespace tolvex::shell {

class LevelBox final : public QWidget {
    Q_OBJECT
public:
    LevelBox(Station& station, QWidget* parent);
    /// `LevelUpdate`: reads the input level and draws the bar over the scale.
    void LevelUpdate();
    /// A click: what "Mixer" does.
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Station& station_;
    QPixmap scale_; ///< the background with its ticks
    LevelBar bar_;
};

class TuningMeter final : public QWidget {
    Q_OBJECT
public:
    TuningMeter(Station& station, QWidget* parent);
    /// `MeterRefresh`'s drawing: the needle moves, or the graph is taken.
    void Refresh();
    /// A click flips the setup dialog's "Meter style" choice; unset, the
    /// style field itself.
    std::function<void()> ToggleStyle;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Station& station_;
    QPixmap face_; ///< "BITMAP_3", 103 x 49
    QImage graph_; ///< `GraphImage`, 102 x 50
    MeterPoint tip_ { 53, 5 };
};

} // namespace tolvex::shell

#endif
