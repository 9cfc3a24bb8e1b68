// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_window/picture_area.h"

#include "shell/common/picture_image.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace tolvex::shell {

// Shows one of two picture buffers, which it keeps by reference, so both must outlive the widget.
// ShowTab queues a full repaint, RepaintRows a partial one, and paintEvent draws just the exposed
// rectangle.
PictureArea::PictureArea(const PictureBuffer& rxBox, const PictureBuffer& txBox, QWidget* parent)
    : QWidget(parent)
    , rxBox_(rxBox)
    , txBox_(txBox)
{
    setObjectName("workImage");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kSmallPictureWidth, kSmallPictureHeight);
}

void PictureArea::ShowTab(int index)
{
    if (index == tab_) {
        return;
    }
    tab_ = index;
    update();
}

void PictureArea::RepaintRows(int first, int last)
{
    // Both ends count: rows 10 to 12 give a height of 3.
    update(0, first, width(), last - first + 1);
}

void PictureArea::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const PictureBuffer& picture = tab_ == 0 ? rxBox_ : txBox_;
    const QRect r = event->rect();
    // Source and target use the same rectangle, so picture pixels match widget pixels.
    p.drawImage(r.topLeft(), ImageOf(picture), r);
}

void PictureArea::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT MouseDown(event->button(), event->position().toPoint());
}

} // namespace tolvex::shell
