// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/pip/tumbs_scale.h"

#include "shell/common/qt_text.h"

#include <QFrame>

namespace tolvex::shell {

// Builds a fixed-size dialog whose slider writes a divider straight into the station's settings
// and whose arrow buttons each pass one direction to a callback. A slider move runs
// ScrollBar1Change, which stores the divider, rewrites the label and then calls DividerChanged; an
// arrow click goes through its click method to Nudge. Until FormCreate has run, the slider stands
// at its minimum whatever the settings hold. Either callback may be left unset, and the control
// then does the rest of its work without it.
TTumbsScale::TTumbsScale(Station& station, QWidget* parent)
    : QDialog(parent)
    , station_(station)
{
    setObjectName("TumbsScale");
    setWindowTitle("Scale Down Size Setup");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(281, 150);

    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 8, 265, 97);

    scrollBar_ = new QScrollBar(Qt::Horizontal, this);
    scrollBar_->setObjectName("ScrollBar1");
    scrollBar_->setRange(kDividerSliderMin, kDividerSliderMax);
    scrollBar_->setPageStep(kDividerSliderUnit);
    scrollBar_->setValue(kDividerSliderMin);
    scrollBar_->setGeometry(16, 20, 160, 17);
    // Connected only after the range and first value are set: either could emit valueChanged, and
    // the handler would overwrite the stored divider and use label_ before it exists.
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int v) { ScrollBar1Change(v); });

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(16, 48, 160, 25);
    label_ = new QLabel(panel);
    label_->setObjectName("Label2");
    label_->setGeometry(4, 4, 152, 17);
    label_->setText(Text(DividerLabel(kMinScaleDivider)));

    const struct {
        const char* Name;
        Qt::ArrowType Arrow;
        int X, Y;
        PipNudge Direction;
    } arrows[] = {
        { "UpMove", Qt::UpArrow, 216, 16, PipNudge::Up },
        { "DownMove", Qt::DownArrow, 216, 72, PipNudge::Down },
        { "LeftMove", Qt::LeftArrow, 188, 44, PipNudge::Left },
        { "RightMove", Qt::RightArrow, 244, 44, PipNudge::Right },
    };
    for (const auto& a : arrows) {
        auto* b = new QToolButton(this);
        b->setObjectName(a.Name);
        b->setArrowType(a.Arrow);
        // A button held down keeps emitting clicked, so the nudges repeat until it is released.
        b->setAutoRepeat(true);
        b->setGeometry(a.X, a.Y, 25, 25);
        arrows_[static_cast<int>(a.Direction)] = b;
        // Copied because the lambda outlives both the loop variable and the local table.
        const PipNudge d = a.Direction;
        connect(b, &QToolButton::clicked, this, [this, d] {
            switch (d) {
            case PipNudge::Up:
                UpMoveClick();
                break;
            case PipNudge::Down:
                DownMoveClick();
                break;
            case PipNudge::Left:
                LeftMoveClick();
                break;
            case PipNudge::Right:
                RightMoveClick();
                break;
            }
        });
    }

    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("OKBtn");
    ok_->setDefault(true);
    ok_->setGeometry(103, 114, 75, 27);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

QToolButton* TTumbsScale::Arrow(PipNudge direction) const
{
    return arrows_[static_cast<int>(direction)];
}

void TTumbsScale::FormCreate()
{
    SettingsRecord& s = station_.Settings();
    // A spare outside 1..8 becomes 1 from either side, so 9 gives 1 and not 8.
    if (s.ScaleDownSpare < 1 || s.ScaleDownSpare > 8) {
        s.ScaleDownSpare = 1;
    }
    const double divider = s.ScaleDivider.ToDouble();
    // Here too a bad value goes to the minimum rather than to the nearer limit.
    if (!(divider >= kMinScaleDivider && divider <= kMaxScaleDivider)) {
        s.ScaleDivider = Real48::FromDouble(kMinScaleDivider);
    }
    // With signals on, setValue would run ScrollBar1Change, which would replace the stored divider
    // with the one the slider position gives and call DividerChanged. The label is therefore set
    // by hand below.
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_->setValue(SliderOfDivider(s.ScaleDivider.ToDouble()));
    label_->setText(Text(DividerLabel(s.ScaleDivider.ToDouble())));
}

void TTumbsScale::ScrollBar1Change(int position)
{
    const double divider = DividerOfSlider(position);
    station_.Settings().ScaleDivider = Real48::FromDouble(divider);
    label_->setText(Text(DividerLabel(divider)));
    // Called after the store, so the receiver already reads the new divider from the settings.
    if (DividerChanged) {
        DividerChanged();
    }
}

void TTumbsScale::UpMoveClick()
{
    if (Nudge) {
        Nudge(PipNudge::Up);
    }
}

void TTumbsScale::DownMoveClick()
{
    if (Nudge) {
        Nudge(PipNudge::Down);
    }
}

void TTumbsScale::LeftMoveClick()
{
    if (Nudge) {
        Nudge(PipNudge::Left);
    }
}

void TTumbsScale::RightMoveClick()
{
    if (Nudge) {
        Nudge(PipNudge::Right);
    }
}

} // namespace tolvex::shell
