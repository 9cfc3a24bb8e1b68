// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/common/lamps.h"

#include <QLinearGradient>
#include <QPainter>

namespace tolvex::shell {

namespace {

// Paints a small glass lamp, lit or dark, with a vertical gradient inside a rounded frame.
// LampPixmap keeps one finished pixmap of each state and hands out references to them.
QPixmap DrawLamp(bool lit)
{
    QPixmap lamp(16, 8);
    // A new pixmap's content is undefined; this grey stays visible at the rounded corners.
    lamp.fill(QColor(0x40, 0x40, 0x40));
    QPainter p(&lamp);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient glass(0, 0, 0, 8);
    if (lit) {
        glass.setColorAt(0.0, QColor(0xFF, 0xB0, 0xA0));
        glass.setColorAt(0.4, QColor(0xFF, 0x20, 0x10));
        glass.setColorAt(1.0, QColor(0xC0, 0x00, 0x00));
    } else {
        glass.setColorAt(0.0, QColor(0x80, 0x30, 0x30));
        glass.setColorAt(0.4, QColor(0x60, 0x08, 0x08));
        glass.setColorAt(1.0, QColor(0x40, 0x00, 0x00));
    }
    p.setPen(QColor(0x20, 0x20, 0x20));
    p.setBrush(glass);
    // The one-pixel pen is centred on the outline, so edges at 0.5 and 15.5 fill exactly the
    // columns 0 and 15.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 7), 2, 2);
    return lamp;
}

} // namespace

const QPixmap& LampPixmap(bool lit)
{
    // Made on the first call, which must come after the QApplication exists, as QPixmap needs it.
    static const QPixmap off = DrawLamp(false);
    static const QPixmap on = DrawLamp(true);
    return lit ? on : off;
}

} // namespace tolvex::shell
