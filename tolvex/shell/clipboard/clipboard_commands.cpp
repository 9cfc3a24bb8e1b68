// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clipboard/clipboard_commands.h"

namespace tolvex::shell {

ClipboardCommands::ClipboardCommands(Station& station, QtServices& services, QWidget* window,
    QPushButton* toClip, QPushButton* fromClip)
    : QObject(window)
    , station_(station)
    , services_(services)
    , window_(window)
    , toClip_(toClip)
    , fromClip_(fromClip)
{
    Repaint = [this] { window_->update(); };
}

void ClipboardCommands::SetButtons(bool enabled)
{
    for (QPushButton* b : { toClip_.data(), fromClip_.data() }) {
        if (b != nullptr) {
            b->setEnabled(enabled);
        }
    }
}

} // namespace tolvex::shell
