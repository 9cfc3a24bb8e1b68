// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// TTumbsScale, the "Scale Down Size Setup" dialog: the slider sets the
// picture-in-picture divider (`ScaleDivider`, 1.0 .. 8.0), the arrow buttons
// nudge the placement frame one pixel. It has no cancel: the divider changes
// as the slider moves.
#ifndef TOLVEX_SHELL_PIP_TUMBS_SCALE_H
#define TOLVEX_SHELL_PIP_TUMBS_SCALE_H

#include "image/pic_in_pic.h"
#include "station/station.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <functional>

namespace tolvex::shell {

class TTumbsScale final : public QDialog {
    Q_OBJECT
public:
    TTumbsScale(Station& station, QWidget* parent = nullptr);

    /// The start-up: `ScaleDownSpare` and `ScaleDivider` kept in range, the
    /// slider set from the divider.
    void FormCreate();
    void ScrollBar1Change(int position);
    void UpMoveClick();
    void DownMoveClick();
    void LeftMoveClick();
    void RightMoveClick();

    /// The divider changed (the frame is drawn again at its new size).
    std::function<void()> DividerChanged;
    /// An arrow button was pressed.
    std::function<void(PipNudge)> Nudge;

    QScrollBar* ScrollBar1() const { return scrollBar_; }
    QLabel* Label2() const { return label_; }
    QToolButton* Arrow(PipNudge direction) const;
    QPushButton* OKBtn() const { return ok_; }

private:
    Station& station_;
    QScrollBar* scrollBar_;
    QLabel* label_;
    QToolButton* arrows_[4];
    QPushButton* ok_;
};

} // namespace tolvex::shell

#endif
