// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clipboard/main_clipboard.h"

#include "engine/busy_guard.h"
#include "shell/clipboard/clipboard_io.h"
#include "shell/picture_files/picture_workspace.h"

namespace tolvex::shell {

namespace {

/// Rows of the small picture: a transmission past them no longer reads it.
constexpr uint16_t kSmallRows = 256;

} // namespace

MainClipboard::MainClipboard(Station& station, QtServices& services, QWidget* window,
    QPushButton* toClip, QPushButton* fromClip)
    : ClipboardCommands(station, services, window, toClip, fromClip)
{ }

void MainClipboard::ToClipClick()
{
    Copy(services_.PictureOnShow() == PictureId::RXBox ? PictureId::RXBox : PictureId::TXBox);
}

void MainClipboard::fromClipClick()
{
    Paste(services_.PictureOnShow() == PictureId::RXBox ? PictureId::RXBox : PictureId::TXBox);
}

void MainClipboard::Copy1Click()
{
    Copy(PictureId::RXBox);
}

void MainClipboard::Paste1Click()
{
    Paste(PictureId::TXBox);
}

void MainClipboard::Copy(PictureId picture)
{
    SetButtons(false);
    const PictureBuffers& p = station_.Pictures();
    CopyToClipboard(picture == PictureId::RXBox ? p.RXBox : p.TXBox);
    if (Repaint) {
        Repaint();
    }
    SetButtons(true);
}

void MainClipboard::Paste(PictureId picture)
{
    if (pasting_) {
        return;
    }
    const EngineState& s = station_.State();
    if (s.Receiving && picture == PictureId::RXBox) {
        services_.ShowMessage(MessageKind::Error, kRxProtected, MessageButtons::Ok);
        return;
    }
    if (s.Transmitting && s.TxSource == picture && s.TxRow < kSmallRows) {
        services_.ShowMessage(MessageKind::Error, kTxProtected, MessageButtons::Ok);
        return;
    }
    BusyGuard busy(pasting_);
    window_->setCursor(Qt::WaitCursor);
    services_.ProcessPendingMessages();
    SetButtons(false);

    PictureBuffers& p = station_.Pictures();
    PictureBuffer& target = picture == PictureId::RXBox ? p.RXBox : p.TXBox;
    BitmapReadEvents events;
    events.yield = [this] { services_.ProcessPendingMessages(); };
    events.beep = [this] { services_.Beep(); };
    const PasteResult result = PasteFromClipboard(target, kSmallPictureWidth, kSmallPictureHeight,
        PictureWorkspace::Of(services_).ProgramFolder(), events);
    switch (result.Outcome) {
    case PasteOutcome::Pasted:
        break;
    case PasteOutcome::NoPicture:
    case PasteOutcome::FormatError:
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
