// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The text tool on the Large Screen's picture: the main window's text line
// written at the clicked point of `Limage`, with the Large Screen's own undo
// copy in its `WorkImage` and its "OOP's".
#include "shell/large_screen/tform2.h"
#include "shell/text/mouse_buttons.h"
#include "shell/text/text_drawing.h"
#include "shell/text/text_page.h"
#include "shell/thumbs/busy_guard.h"

namespace tolvex::shell {

// Hooks the text page to the Large Screen: a left click there writes the text line into `Limage`,
// and a right click or the window's undo button takes it back. Both callbacks capture this page,
// so it must live as long as they can be called. A write first fixes the undo height and fills
// `WorkImage`, then draws; the undo depends on both.
void TextPage::AttachLargeScreen(TForm2* large)
{
    large_ = large;
    if (large_ == nullptr) {
        return;
    }
    large_->PictureMouseDown
        = [this](Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers k, QPoint at) {
              LargeMouseDown(b, bs, k, at);
          };
    large_->CharUndoClick = [this] { LargeUndoClick(); };
}

void TextPage::LargeMouseDown(
    Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, QPoint at)
{
    if (large_ == nullptr || !PageOpen() || at.x() < 0 || at.y() < 0 || at.x() >= kLargePictureWidth
        || at.y() >= kLargePictureHeight) {
        return;
    }
    if (ButtonAlone(button, buttons, keys, Qt::RightButton)) {
        if (large_->Button("CharUndo")->isEnabled()) {
            LargeUndoClick();
        }
        return;
    }
    if (!ButtonAlone(button, buttons, keys, Qt::LeftButton)) {
        return;
    }
    // Held to the end of the method, because the message processing there can deliver another
    // click, which must not start a second write inside this one.
    BusyGuard busy(largeBusy_);
    const QString text = TextToWrite();
    if (!busy.Entered() || text.isEmpty()) {
        return;
    }
    PictureBuffers& p = station_.Pictures();
    const EngineState& s = station_.State();
    // Fixed now, since reception may move on before the undo is asked for.
    largeUndoHeight_ = LargeUndoHeight(s.Receiving, s.ImageHeight, s.RxRow + s.LineOffset);
    p.WorkImage = p.Limage;
    // Nothing copies `image` back, so it has to paint straight into `Limage`.
    QImage image = PaintableImageOf(p.Limage);
    WriteTextPasses(image, at, text, TextFont(), Pens());
    large_->Button("CharUndo")->setEnabled(true);
    large_->RepaintRows(0, kLargePictureHeight - 1);
    services_.ProcessPendingMessages();
}

// One level deep: it restores the rows counted at the last write, then disables the button, which
// also stops the right click.
void TextPage::LargeUndoClick()
{
    if (large_ == nullptr) {
        return;
    }
    PictureBuffers& p = station_.Pictures();
    CopyRows(p.WorkImage, p.Limage, largeUndoHeight_);
    large_->Button("CharUndo")->setEnabled(false);
    large_->RepaintRows(0, kLargePictureHeight - 1);
}

} // namespace tolvex::shell
