// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the text tool does to the main window's pictures: a click writes the
// text line, "FILL" covers the picture, "OOPS!" or a right click takes the
// last of them back from the undo copy in `workImage`.
#include "shell/main_window/picture_area.h"
#include "shell/text/mouse_buttons.h"
#include "shell/text/text_drawing.h"
#include "shell/text/text_page.h"
#include "shell/text/text_texts.h"
#include "shell/thumbs/busy_guard.h"
#include "shell/thumbs/thumbs_page.h"

#include <QTabBar>

namespace tolvex::shell {

namespace texts = text_texts;

// Turns clicks on the main window's picture into text writes, fills and a one-step undo. Writing
// and filling follow one path: pick the picture on show, copy it to `workImage`, note its identity
// and undo height in `undo_`, then paint and redraw. The copy must come before the painting, or
// the undo would bring back the changed picture.
void TextPage::PictureMouseDown(
    Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, QPoint at)
{
    if (!PageOpen() || at.x() < 0 || at.y() < 0 || at.x() > kSmallPictureWidth
        || at.y() > kSmallPictureHeight) {
        return;
    }
    if (ButtonAlone(button, buttons, keys, Qt::LeftButton)) {
        if (IgnorePictureClick) {
            // The flag swallows a single left click; the next one writes again.
            IgnorePictureClick = false;
            return;
        }
        WriteText(at.x(), at.y());
    } else if (ButtonAlone(button, buttons, keys, Qt::RightButton) && oops_->isEnabled()) {
        CharUndoClick();
    }
}

void TextPage::PictureMouseMove(QPoint at)
{
    if (xyDisplay_ != nullptr && at.x() >= 0 && at.y() >= 0 && at.x() < kSmallPictureWidth
        && at.y() < kSmallPictureHeight) {
        // Shown counting from 1, so the top left point (0, 0) reads "1,1".
        xyDisplay_->setText(QString("%1,%2").arg(at.x() + 1).arg(at.y() + 1));
    }
}

QString TextPage::TextToWrite() const
{
    return line_->text().left(static_cast<int>(kWrittenTextLength));
}

// Tab 1 is the transmit picture. Any other index, or no tab bar at all, means the receive picture.
PictureId TextPage::TargetOnShow() const
{
    return imageTabSet_ != nullptr && imageTabSet_->currentIndex() == 1 ? PictureId::TXBox
                                                                        : PictureId::RXBox;
}

PictureBuffer& TextPage::UndoCopy()
{
    PictureBuffer& work = station_.Pictures().workImage;
    if (work.Width() != kSmallPictureWidth || work.Height() != kSmallPictureHeight) {
        work.Resize(kSmallPictureWidth, kSmallPictureHeight);
    }
    return work;
}

// Called whenever text or a fill takes a new undo copy, so the thumbnails do not keep an undo from
// before it. Without a window or a thumbnail page it does nothing.
void TextPage::GiveUpThumbnailUndo()
{
    if (QWidget* main = window()) {
        if (auto* thumbs = main->findChild<ThumbsPage*>()) {
            thumbs->ForgetUndo();
        }
    }
}

void TextPage::RepaintMainWindow()
{
    if (area_ != nullptr) {
        area_->update();
    }
}

void TextPage::WriteText(int x, int y)
{
    BusyGuard busy(writeBusy_);
    if (!busy.Entered()) {
        return;
    }
    const QString text = TextToWrite();
    if (text.isEmpty()) {
        return;
    }
    const PictureId id = TargetOnShow();
    PictureBuffers& p = station_.Pictures();
    PictureBuffer& target = id == PictureId::TXBox ? p.TXBox : p.RXBox;
    const EngineState& s = station_.State();
    // The row that reception has reached. In the receive picture, text has to fit above it, as
    // rows still to come would overwrite the text. The refusal comes before anything is changed,
    // so an earlier undo stays usable.
    const int reached = s.RxRow + s.LineOffset;
    if (id == PictureId::RXBox && s.Receiving
        && !TextFitsAboveRow(
            y, EffectiveTextFontHeight(station_.Settings().TextFontHeight), reached)) {
        services_.ShowMessage(MessageKind::Error, texts::kNoRoom, MessageButtons::Ok);
        return;
    }
    oops_->setEnabled(true);
    GiveUpThumbnailUndo();
    undo_.UndoHeight = TextUndoHeight(s.Receiving, reached);
    // Remembered with the copy, so the undo goes to the picture that was written even if the other
    // tab is on show by then.
    undo_.UndoTarget = id;
    UndoCopy() = target;

    QImage image = PaintableImageOf(target);
    WriteTextPasses(image, QPoint(x, y), text, TextFont(), Pens());
    RepaintMainWindow();
    // `busy` is still held here, so a click delivered by this call is dropped and does not write
    // again.
    services_.ProcessPendingMessages();
}

// Before any write or fill there is no target, and only the button is disabled. Otherwise the
// first `RowsToRestore()` rows come back from the copy, and the rows below keep what they hold
// now.
void TextPage::CharUndoClick()
{
    if (undo_.UndoTarget.has_value()) {
        PictureBuffers& p = station_.Pictures();
        PictureBuffer& target = *undo_.UndoTarget == PictureId::TXBox ? p.TXBox : p.RXBox;
        CopyRows(UndoCopy(), target, undo_.RowsToRestore());
        RepaintMainWindow();
    }
    oops_->setEnabled(false);
}

// Needs no text and no free room: during reception too it covers the whole picture, including rows
// not yet received.
void TextPage::ClearScreenClick()
{
    const PictureId id = TargetOnShow();
    PictureBuffers& p = station_.Pictures();
    PictureBuffer& target = id == PictureId::TXBox ? p.TXBox : p.RXBox;
    UndoCopy() = target;
    oops_->setEnabled(true);
    GiveUpThumbnailUndo();
    undo_.UndoTarget = id;
    // Rows received after the fill are the new picture's: the undo keeps them.
    const EngineState& s = station_.State();
    undo_.UndoHeight = TextUndoHeight(s.Receiving, s.RxRow + s.LineOffset);
    const SettingsRecord& st = station_.Settings();
    QImage image = PaintableImageOf(target);
    FillPicture(image, FillPatternOfItem(patterns_->currentIndex()), st.FillColor, st.CharColor);
    RepaintMainWindow();
}

} // namespace tolvex::shell
