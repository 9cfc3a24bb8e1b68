// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clipboard/main_clipboard.h"

#include "engine/busy_guard.h"
#include "shell/clipboard/clipboard_io.h"

namespace tolvex::shell {

namespace {

/// Rows of the small picture: a transmission past them no longer reads it.
constexpr uint16_t kSmallRows = 256;

} // namespace

// Copies and pastes the main window's receive and transmit pictures. The four click handlers only
// choose a picture; Copy and Paste do the work. Paste refuses a target the engine is using, then
// takes the guard and lets the shared PasteInto do the transfer and report its outcome.
MainClipboard::MainClipboard(Station& station, QtServices& services, QWidget* window,
    QPushButton* toClip, QPushButton* fromClip)
    : ClipboardCommands(station, services, window, toClip, fromClip)
{ }

void MainClipboard::ToClipClick()
{
    // Whatever is on show other than the receive picture counts as the transmit picture.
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
    // Reception blocks only the receive picture; a paste into the transmit picture goes ahead.
    if (s.Receiving && picture == PictureId::RXBox) {
        services_.ShowMessage(MessageKind::Error, kRxProtected, MessageButtons::Ok);
        return;
    }
    // Applies only when the target is the picture being sent. At row 255 the paste is refused, at
    // row 256 it is allowed.
    if (s.Transmitting && s.TxSource == picture && s.TxRow < kSmallRows) {
        services_.ShowMessage(MessageKind::Error, kTxProtected, MessageButtons::Ok);
        return;
    }
    // Taken after the checks, so a refused paste leaves the flag clear.
    BusyGuard busy(pasting_);
    PictureBuffers& p = station_.Pictures();
    // The null format text makes PasteInto beep instead of opening a box.
    PasteInto(picture == PictureId::RXBox ? p.RXBox : p.TXBox, kSmallPictureWidth,
        kSmallPictureHeight, nullptr);
}

} // namespace tolvex::shell
