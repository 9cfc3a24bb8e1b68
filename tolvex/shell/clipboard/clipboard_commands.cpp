// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clipboard/clipboard_commands.h"

#include "shell/clipboard/clipboard_io.h"
#include "shell/picture_files/picture_workspace.h"

namespace tolvex::shell {

// Carries out the steps that the clipboard commands of different windows have in common. A derived
// class first decides whether its command may run, then calls PasteInto, which brackets the
// transfer with cursor and button changes and turns the outcome into a message box or a beep.
// Pending messages run during a paste, so the derived class must keep a second one from starting.
ClipboardCommands::ClipboardCommands(Station& station, QtServices& services, QWidget* window,
    QPushButton* toClip, QPushButton* fromClip)
    : QObject(window)
    , station_(station)
    , services_(services)
    , window_(window)
    , toClip_(toClip)
    , fromClip_(fromClip)
{
    // A default that an owner may replace or empty, hence the test before each call.
    Repaint = [this] { window_->update(); };
}

void ClipboardCommands::SetButtons(bool enabled)
{
    // A QPointer becomes null when its button is destroyed, which can happen while messages run.
    for (QPushButton* b : { toClip_.data(), fromClip_.data() }) {
        if (b != nullptr) {
            b->setEnabled(enabled);
        }
    }
}

void ClipboardCommands::PasteInto(
    PictureBuffer& target, int width, int height, const char* formatError)
{
    window_->setCursor(Qt::WaitCursor);
    // Messages run here while the buttons are still enabled, so the callers take their BusyGuard
    // before calling.
    services_.ProcessPendingMessages();
    SetButtons(false);

    BitmapReadEvents events;
    events.yield = [this] { services_.ProcessPendingMessages(); };
    events.beep = [this] { services_.Beep(); };
    const PasteResult result = PasteFromClipboard(
        target, width, height, PictureWorkspace::Of(services_).ProgramFolder(), events);
    switch (result.Outcome) {
    case PasteOutcome::Pasted:
        break;
    case PasteOutcome::FormatError:
        // The Large Screen passes a text and gets the box; the main window passes null and gets
        // the beep.
        if (formatError != nullptr) {
            services_.ShowMessage(MessageKind::Error, formatError, MessageButtons::Ok);
        } else {
            services_.Beep();
        }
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
