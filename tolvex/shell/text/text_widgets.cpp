// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/text/text_widgets.h"

#include "shell/text/text_drawing.h"

#include <QMouseEvent>
#include <QPainter>

namespace tolvex::shell {

ColourBox::ColourBox(const char* name, const char* hint, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(name);
    setToolTip(hint);
}

// Schedules a repaint and emits nothing, so setting a colour from code does not trigger the
// Clicked handlers.
void ColourBox::SetColour(Colour colour)
{
    colour_ = colour;
    update();
}

void ColourBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QtColour(colour_));
    p.setPen(palette().color(QPalette::Dark));
    // drawRect covers one pixel more than the size given: a 36-pixel box passes 35, which reaches
    // pixels 0 to 35.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColourBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        Q_EMIT Clicked();
    }
}

ImageView::ImageView(const char* name, QSize size, QWidget* parent)
    : QWidget(parent)
    , image_(size, QImage::Format_RGB32)
{
    setObjectName(name);
    // A QImage made from a size holds uninitialised pixels until it is filled.
    image_.fill(Qt::black);
    setFixedSize(size);
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, image_);
}

} // namespace tolvex::shell
