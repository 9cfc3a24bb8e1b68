// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clipboard/large_clipboard.h"

#include "engine/busy_guard.h"
#include "shell/clipboard/clipboard_io.h"

namespace tolvex::shell {

namespace {

/// Pictures above this many rows are the large picture's.
constexpr uint16_t kSmallPictureRows = 257;

} // namespace

// Copies the large picture to the clipboard and pastes into it. Each direction has its own flag,
// so a click that arrives while the same command is running returns at once. A paste is first
// checked against the engine's state, then handed to the shared PasteInto with the large picture's
// size.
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
    // Only the paste button is switched off during a copy; it may be null if the button is gone.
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
    // A running picture of 257 rows or fewer does not block the paste; 258 rows or more do.
    if ((s.Receiving || s.Transmitting) && s.ImageHeight > kSmallPictureRows) {
        services_.ShowMessage(MessageKind::Error, kLargeBusy, MessageButtons::Ok);
        return;
    }
    BusyGuard busy(pasting_);
    PasteInto(
        station_.Pictures().Limage, kLargePictureWidth, kLargePictureHeight, kClipFormatError);
}

} // namespace tolvex::shell
