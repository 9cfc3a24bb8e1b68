// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The main window's clipboard commands: "&>" and "&<" copy and paste the
// picture on show, "&Copy-RX-CLIP" copies the receive picture (also at the end
// of every received picture with "Auto RX To CLIP"), "&Paste-CLIP-TX" pastes
// into the transmit picture. A paste into the picture being received, or into
// the picture being sent, is refused.
#ifndef TOLVEX_SHELL_CLIPBOARD_MAIN_CLIPBOARD_H
#define TOLVEX_SHELL_CLIPBOARD_MAIN_CLIPBOARD_H

#include "engine/picture_id.h"
#include "shell/clipboard/clipboard_commands.h"

namespace tolvex::shell {

inline constexpr const char* kRxProtected = "RX Window is Protected or Receiving!";
inline constexpr const char* kTxProtected = "TX Window is Protected or Transmitting!";

class MainClipboard final : public ClipboardCommands {
    Q_OBJECT
public:
    /// The commands of the main window, whose buttons "&>" and "&<" are
    /// disabled while one runs.
    MainClipboard(Station& station, QtServices& services, QWidget* window, QPushButton* toClip,
        QPushButton* fromClip);

    void ToClipClick(); ///< "&>": copy the picture on show
    void fromClipClick(); ///< "&<": paste into the picture on show
    void Copy1Click(); ///< "&Copy-RX-CLIP"
    void Paste1Click(); ///< "&Paste-CLIP-TX"

private:
    void Copy(PictureId picture);
    void Paste(PictureId picture);
    bool pasting_ = false;
};

} // namespace tolvex::shell

#endif
