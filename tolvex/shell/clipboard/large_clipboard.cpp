// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clipboard/large_clipboard.h"

#include "engine/busy_guard.h"
#include "shell/clipboard/clipboard_io.h"
#include "shell/picture_files/picture_workspace.h"

namespace tolvex::shell {

namespace {

/// Pictures above this many rows are the large picture's.
constexpr uint16_t kSmallPictureRows = 257;

} // namespace

LargeClipboard::LargeClipboard(Station& station, QtServices& services, QWidget* window,
    QPushButton* toClip, QPushButton* fromClip)
    : ClipboardCommands(station, services, window, toClip, fromClip)
{ }

void LargeClipboard::ToClipClick()
{
    if (copying_) {
        return;
    }
    BusyGuard busy(copying_);
    if (fromClip_ != nullptr) {
        fromClip_->setEnabled(false);
    }
    CopyToClipboard(station_.Pictures().Limage);
    if (fromClip_ != nullptr) {
        fromClip_->setEnabled(true);
    }
    if (Repaint) {
        Repaint();
    }
}

void LargeClipboard::fromClipClick()
{
    if (pasting_) {
        return;
    }
    const EngineState& s = station_.State();
    if ((s.Receiving || s.Transmitting) && s.ImageHeight > kSmallPictureRows) {
        services_.ShowMessage(MessageKind::Error, kLargeBusy, MessageButtons::Ok);
        return;
    }
    BusyGuard busy(pasting_);
    window_->setCursor(Qt::WaitCursor);
    services_.ProcessPendingMessages();
    SetButtons(false);

    BitmapReadEvents events;
    events.yield = [this] { services_.ProcessPendingMessages(); };
    events.beep = [this] { services_.Beep(); };
    const PasteResult result = PasteFromClipboard(station_.Pictures().Limage, kLargePictureWidth,
        kLargePictureHeight, PictureWorkspace::Of(services_).ProgramFolder(), events);
    switch (result.Outcome) {
    case PasteOutcome::Pasted:
        break;
    case PasteOutcome::FormatError:
        services_.ShowMessage(MessageKind::Error, kClipFormatError, MessageButtons::Ok);
        break;
    case PasteOutcome::NoPicture:
    case PasteOutcome::BlockRefused:
        services_.Beep();
        break;
    case PasteOutcome::FileFailed:
        services_.ShowMessage(MessageKind::Error, result.Message, MessageButtons::Ok);
        break;
    }
    if (Repaint) {
        Repaint();
    }
    SetButtons(true);
    window_->unsetCursor();
}

} // namespace tolvex::shell
