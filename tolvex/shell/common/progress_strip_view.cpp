// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/common/progress_strip_view.h"

#include <QPainter>

namespace tolvex::shell {

namespace {

// Shows a transmission's progress as a narrow child widget of the picture's window. Draw stores
// the latest strip, places the widget and asks for a repaint; paintEvent later paints from the
// stored copy.
QColor ColourOf(Colour c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

} // namespace

ProgressStripView::ProgressStripView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("ProgressStrip");
    // Clicks on the strip go through to the window beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void ProgressStripView::Draw(const ProgressStrip& strip)
{
    // Only Left and Bottom shape the widget; other changes need just a repaint.
    const bool moved = !strip_ || strip_->Left != strip.Left || strip_->Bottom != strip.Bottom;
    strip_ = strip;
    if (moved) {
        setGeometry(strip.Left, 0, kStripWidth, strip.Bottom);
    }
    if (isHidden()) {
        show();
    }
    update();
}

void ProgressStripView::paintEvent(QPaintEvent*)
{
    if (!strip_) {
        return;
    }
    const ProgressStrip& s = *strip_;
    QPainter p(this);
    // The widget starts at the parent's row 0, so strip rows are used unchanged, and the parent
    // shows through above Top.
    p.fillRect(0, s.Top, kStripWidth, s.Bottom - s.Top, ColourOf(kStripGrey));
    if (s.Marked && s.RedBottom > s.RedTop) {
        p.fillRect(0, s.RedTop, kStripWidth, s.RedBottom - s.RedTop, ColourOf(kStripRed));
    }
}

} // namespace tolvex::shell
