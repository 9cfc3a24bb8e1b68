// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_window/status_box.h"

#include "shell/common/lamps.h"

#include <QLabel>
#include <QPainter>

namespace tolvex::shell {

// Draws the status lamps under a fixed label. Refresh asks for an immediate repaint, and
// paintEvent then copies the station's status into shown_ and draws from that copy, so Shown
// matches what was painted.
StatusPaintBox::StatusPaintBox(Station& station, QWidget* parent)
    : QWidget(parent)
    , station_(station)
{
    setObjectName("StatusPbox");
}

void StatusPaintBox::paintEvent(QPaintEvent*)
{
    // A paint that starts while another is still running returns at once, leaving the outer one to
    // finish.
    if (painting_) {
        return;
    }
    painting_ = true;
    shown_ = station_.Status();
    QPainter p(this);
    // x of each lamp under its label.
    const struct {
        int X;
        bool Lit;
    } lamps[] = {
        { 5, shown_.Rx },
        { 35, shown_.Tx },
        { 70, shown_.Sync },
        { 105, shown_.Standby },
        { 150, shown_.LargeScreen },
    };
    for (const auto& lamp : lamps) {
        p.drawPixmap(lamp.X, 0, LampPixmap(lamp.Lit));
    }
    painting_ = false;
}

StatusBox::StatusBox(Station& station, QWidget* parent)
    : QGroupBox("STATUS", parent)
{
    setObjectName("GroupBox3");
    auto* label = new QLabel(" RX   TX   SYNC SBY  Large Scrn", this);
    label->setGeometry(4, 14, 201, 14);
    lamps_ = new StatusPaintBox(station, this);
    lamps_->setGeometry(4, 30, 201, 12);
}

void StatusBox::Refresh()
{
    // Unlike update, repaint draws before it returns, if the lamps are visible.
    lamps_->repaint();
}

} // namespace tolvex::shell
