// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Picture-in-picture: the "PicInPic" menu's switches (`PipFlags`), the
// placement mode, in which the work picture lies over the picture area and
// a frame of the scaled size follows the mouse, and `ApplyPicture`, which puts
// the selected thumbnail's full picture into the picture on show (shrunk at the
// frame, or at full size from the thumbnail palette), plainly, mixed or blended.
#ifndef TOLVEX_SHELL_PIP_PIC_IN_PIC_H
#define TOLVEX_SHELL_PIP_PIC_IN_PIC_H

#include "shell/common/qt_services.h"
#include "station/station.h"

#include <QAction>
#include <QMenuBar>
#include <QObject>
#include <QTabBar>
#include <QWidget>

namespace tolvex::shell {

class ThumbsPage;
class TTumbsScale;

/// `workImage` on show over the picture area during the placement, with the
/// placement frame.
class WorkImageView final : public QWidget {
    Q_OBJECT
public:
    WorkImageView(const PictureBuffer& work, QWidget* parent);
    /// The frame to draw; an empty rectangle draws none.
    void SetFrame(const QRect& frame);

Q_SIGNALS:
    void Moved(int x, int y);
    void Pressed(
        Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const PictureBuffer& work_;
    QRect frame_;
};

class PicInPic final : public QObject {
    Q_OBJECT
public:
    /// `pictureParent` holds the main window's picture area at 0,0;
    /// `imageTabSet` is the picture tab strip, disabled during the placement.
    PicInPic(Station& station, QtServices& services, ThumbsPage& thumbs, QWidget* pictureParent,
        QTabBar* imageTabSet);
    ~PicInPic() override;

    /// Adds the "PicInPic" menu to the main window's menu bar, before "& Setup".
    void BuildMenu(QMenuBar& bar);
    /// The start-up: the dialog's creation, the menu checks from `PipFlags`.
    void FormCreate();

    void IntoCropBox1Click();
    void MixWithImage1Click();
    void Blend1Click();
    void SetScaleDivider1Click();
    void workImageMouseMove(int x, int y);
    void workImageMouseDown(
        Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, int x, int y);

    /// The second click on a thumbnail with "Use Scale Down" checked.
    void EnterPlacementMode();
    /// The insertion at (x, y) [picture pixels]; a right click alone cancels.
    void ApplyPicture(int x, int y, bool rightAlone);
    /// The insertion at full size over the whole picture, from the thumbnail palette.
    void FullSizeMix();

    bool UseScaleDown() const;
    /// "Mix With Image" or "Blend Image" is checked.
    bool Mixing() const;

    int PipX = 0;
    int PipY = 0;
    bool PlacementMode = false;
    bool PlacementFrameShown = false;

    QAction* IntoCropBox1() const { return useScaleDown_; }
    QAction* MixWithImage1() const { return mix_; }
    QAction* Blend1() const { return blend_; }
    QAction* SetScaleDivider1() const { return setDivider_; }
    TTumbsScale& Dialog() const { return *dialog_; }
    WorkImageView& View() const { return *view_; }

private:
    void ShowFrame();
    void SetFlag(uint16_t bit, bool on);
    void NormalCursors();

    Station& station_;
    QtServices& services_;
    ThumbsPage& thumbs_;
    QTabBar* imageTabSet_;
    WorkImageView* view_;
    TTumbsScale* dialog_;
    QAction* useScaleDown_ = nullptr;
    QAction* mix_ = nullptr;
    QAction* blend_ = nullptr;
    QAction* setDivider_ = nullptr;
    bool mouseBusy_ = false;
    bool applyBusy_ = false;
};

} // namespace tolvex::shell

#endif
