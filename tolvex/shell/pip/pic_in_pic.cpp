// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/pip/pic_in_pic.h"

#include "image/pic_in_pic.h"
#include "shell/common/picture_image.h"
#include "shell/pip/tumbs_scale.h"
#include "shell/thumbs/busy_guard.h"
#include "shell/thumbs/thumbs_page.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace tolvex::shell {

WorkImageView::WorkImageView(const PictureBuffer& work, QWidget* parent)
    : QWidget(parent)
    , work_(work)
{
    setObjectName("PlacementView");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setGeometry(0, 0, kSmallPictureWidth, kSmallPictureHeight);
    hide();
}

void WorkImageView::SetFrame(const QRect& frame)
{
    frame_ = frame;
    update();
}

void WorkImageView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), Qt::black);
    const QRect r = event->rect().intersected(QRect(0, 0, work_.Width(), work_.Height()));
    p.drawImage(r.topLeft(), ImageOf(work_), r);
    if (!frame_.isEmpty()) {
        // A focus rectangle: dotted, and visible on any picture.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(frame_);
    }
}

void WorkImageView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT Moved(at.x(), at.y());
}

void WorkImageView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    Q_EMIT Pressed(event->button(), event->buttons(), event->modifiers(), at.x(), at.y());
}

PicInPic::PicInPic(Station& station, QtServices& services, ThumbsPage& thumbs,
    QWidget* pictureParent, QTabBar* imageTabSet)
    : QObject(&thumbs)
    , station_(station)
    , services_(services)
    , thumbs_(thumbs)
    , imageTabSet_(imageTabSet)
    , view_(new WorkImageView(station.Pictures().workImage, pictureParent))
    , dialog_(
          new TTumbsScale(station, pictureParent != nullptr ? pictureParent->window() : nullptr))
{
    connect(view_, &WorkImageView::Moved, this, [this](int x, int y) { workImageMouseMove(x, y); });
    connect(view_, &WorkImageView::Pressed, this,
        [this](Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers k, int x, int y) {
            workImageMouseDown(b, bs, k, x, y);
        });
    dialog_->DividerChanged = [this] { ShowFrame(); };
    dialog_->Nudge = [this](PipNudge d) {
        if (PlacementFrameShown) {
            NudgePlacement(PipX, PipY, d);
            ShowFrame();
        }
    };

    useScaleDown_ = new QAction("Use Scale Down", this);
    useScaleDown_->setObjectName("IntoCropBox1");
    mix_ = new QAction("Mix With Image", this);
    mix_->setObjectName("MixWithImage1");
    blend_ = new QAction("Blend Image", this);
    blend_->setObjectName("Blend1");
    for (QAction* a : { useScaleDown_, mix_, blend_ }) {
        a->setCheckable(true);
    }
    setDivider_ = new QAction("Set Scale Divider", this);
    setDivider_->setObjectName("SetScaleDivider1");
    setDivider_->setEnabled(false);
    connect(useScaleDown_, &QAction::triggered, this, [this] { IntoCropBox1Click(); });
    connect(mix_, &QAction::triggered, this, [this] { MixWithImage1Click(); });
    connect(blend_, &QAction::triggered, this, [this] { Blend1Click(); });
    connect(setDivider_, &QAction::triggered, this, [this] { SetScaleDivider1Click(); });
}

PicInPic::~PicInPic() = default;

void PicInPic::BuildMenu(QMenuBar& bar)
{
    // Between "Header" and "& Setup", whatever the menus built before it.
    QAction* before = nullptr;
    for (QAction* a : bar.actions()) {
        if (before == nullptr && (a->text() == "& Setup" || a->text() == "About")) {
            before = a;
        }
    }
    auto* menu = new QMenu("PicInPic", &bar);
    if (before != nullptr) {
        bar.insertMenu(before, menu);
    } else {
        bar.addMenu(menu);
    }
    menu->addAction(useScaleDown_);
    menu->addAction(mix_);
    menu->addAction(blend_);
    menu->addAction(setDivider_);
}

void PicInPic::FormCreate()
{
    dialog_->FormCreate();
    const uint16_t flags = station_.Settings().PipFlags;
    useScaleDown_->setChecked((flags & kPipUseScaleDown) != 0);
    mix_->setChecked((flags & kPipMixWithImage) != 0);
    blend_->setChecked((flags & kPipBlendImage) != 0);
    // "Use Scale Down" applied once: its items usable when it is on.
    setDivider_->setEnabled(useScaleDown_->isChecked());
}

bool PicInPic::UseScaleDown() const
{
    return useScaleDown_->isChecked();
}

bool PicInPic::Mixing() const
{
    return mix_->isChecked() || blend_->isChecked();
}

void PicInPic::SetFlag(uint16_t bit, bool on)
{
    LeWord& flags = station_.Settings().PipFlags;
    if (on) {
        flags |= bit;
    } else {
        flags &= static_cast<uint16_t>(~bit);
    }
}

void PicInPic::IntoCropBox1Click()
{
    // The action has inverted its check already.
    const bool on = useScaleDown_->isChecked();
    SetFlag(kPipUseScaleDown, on);
    if (on) {
        mix_->setEnabled(true);
        blend_->setEnabled(true);
        setDivider_->setEnabled(true);
    }
}

void PicInPic::MixWithImage1Click()
{
    SetFlag(kPipMixWithImage, mix_->isChecked());
}

void PicInPic::Blend1Click()
{
    SetFlag(kPipBlendImage, blend_->isChecked());
}

void PicInPic::SetScaleDivider1Click()
{
    dialog_->exec();
    setDivider_->setEnabled(false); // checking "Use Scale Down" makes it usable again
}

void PicInPic::ShowFrame()
{
    if (!PlacementFrameShown) {
        view_->SetFrame({});
        return;
    }
    const PipSize size = PlacementFrameSize(station_.Settings().ScaleDivider.ToDouble());
    view_->SetFrame(QRect(PipX, PipY, size.Width, size.Height));
}

void PicInPic::NormalCursors()
{
    view_->unsetCursor();
    thumbs_.ThumbsPal()->unsetCursor();
}

void PicInPic::EnterPlacementMode()
{
    PictureBuffers& p = station_.Pictures();
    p.workImage = thumbs_.TabOnShow() == 0 ? p.RXBox : p.TXBox;
    thumbs_.ForgetUndo(); // workImage no longer holds the replaced thumbnail
    if (imageTabSet_ != nullptr) {
        imageTabSet_->setEnabled(false);
    }
    PlacementMode = true;
    ShowFrame();
    view_->setEnabled(true);
    view_->show();
    view_->raise();
    view_->setCursor(Qt::DragMoveCursor);
    thumbs_.ThumbsPal()->setCursor(Qt::DragMoveCursor);
}

void PicInPic::workImageMouseMove(int x, int y)
{
    if (QWidget* main = thumbs_.window()) {
        if (auto* xy = main->findChild<QLineEdit*>("XYDisplay")) {
            xy->setText(QString("%1,%2").arg(x + 1).arg(y + 1));
        }
    }
    if (!PlacementMode) {
        return;
    }
    PlacementFrameShown = true;
    PipX = x;
    PipY = y;
    ShowFrame();
}

void PicInPic::workImageMouseDown(
    Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, int x, int y)
{
    BusyGuard busy(mouseBusy_);
    if (!busy.Entered() || !PlacementMode) {
        return;
    }
    const bool rightAlone
        = button == Qt::RightButton && buttons == Qt::RightButton && !(keys & Qt::ShiftModifier);
    ApplyPicture(x, y, rightAlone);
}

void PicInPic::ApplyPicture(int x, int y, bool rightAlone)
{
    BusyGuard busy(applyBusy_);
    if (!busy.Entered()) {
        return;
    }
    if (!rightAlone && PlacementFrameShown) {
        dialog_->exec(); // the divider may change and the frame be nudged meanwhile
        x = PipX;
        y = PipY;
    }
    PlacementMode = false;
    view_->hide();
    if (imageTabSet_ != nullptr) {
        imageTabSet_->setEnabled(true);
    }
    PlacementFrameShown = false;
    ShowFrame();
    if (rightAlone) {
        NormalCursors(); // cancelled: nothing is drawn
        return;
    }
    PictureBuffers& p = station_.Pictures();
    const int tab = thumbs_.TabOnShow();
    thumbs_.KeepPictureOnShow(); // a right click on the picture area undoes the insertion
    thumbs_.ForgetUndo();
    thumbs_.LoadFromThumb(2, thumbs_.Selected().Index()); // a failure has beeped
    QApplication::setOverrideCursor(Qt::WaitCursor);
    InsertPicture(p.workImage, tab == 0 ? p.RXBox : p.TXBox, x, y,
        station_.Settings().ScaleDivider.ToDouble(), { mix_->isChecked(), blend_->isChecked() });
    QApplication::restoreOverrideCursor();
    NormalCursors();
    thumbs_.RepaintMainWindow();
}

void PicInPic::FullSizeMix()
{
    SettingsRecord& s = station_.Settings();
    const Real48 divider = s.ScaleDivider;
    const int x = PipX;
    const int y = PipY;
    PlacementFrameShown = false; // no frame to ask about: the whole picture
    s.ScaleDivider = Real48::FromDouble(kMinScaleDivider);
    ApplyPicture(0, 0, false);
    s.ScaleDivider = divider;
    PipX = x;
    PipY = y;
}

} // namespace tolvex::shell
