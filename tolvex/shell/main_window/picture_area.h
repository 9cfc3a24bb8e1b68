// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The main window's picture area: 320 x 256 at 0,0, painted from the receive
// picture (`RXBox`) or the transmit picture (`TXBox`), whichever the picture
// tab chooses. Changed rows repaint alone, so a picture builds up row by row.
#ifndef TOLVEX_SHELL_MAIN_WINDOW_PICTURE_AREA_H
#define TOLVEX_SHELL_MAIN_WINDOW_PICTURE_AREA_H

#include "image/picture_buffer.h"

#include <QWidget>

namespace tolvex::shell {

class PictureArea final : public QWidget {
    Q_OBJECT
public:
    PictureArea(const PictureBuffer& rxBox, const PictureBuffer& txBox, QWidget* parent);

    /// 0 shows RXBox, 1 TXBox.
    void ShowTab(int index);
    int Tab() const { return tab_; }
    /// Rows first..last of the picture on show have changed.
    void RepaintRows(int first, int last);

Q_SIGNALS:
    /// A mouse button went down over the picture [picture pixels].
    void MouseDown(Qt::MouseButton button, QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const PictureBuffer& rxBox_;
    const PictureBuffer& txBox_;
    int tab_ = 0;
};

} // namespace tolvex::shell

#endif
