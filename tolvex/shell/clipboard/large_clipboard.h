// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Large Screen's clipboard commands, "&Q ToClip" and "&W De Clip" (the
// main menu's "&Q L-Copy-To-CLIP" and "&W-L-Paste-From-CLIP" run them too):
// the large picture to and from the clipboard. A paste is refused while a
// large picture is received or sent.
#ifndef TOLVEX_SHELL_CLIPBOARD_LARGE_CLIPBOARD_H
#define TOLVEX_SHELL_CLIPBOARD_LARGE_CLIPBOARD_H

#include "shell/clipboard/clipboard_commands.h"

namespace tolvex::shell {

inline constexpr const char* kLargeBusy = "TX/RX Can not do !";
inline constexpr const char* kClipFormatError = "ClipBoard Format error";

class LargeClipboard final : public ClipboardCommands {
    Q_OBJECT
public:
    LargeClipboard(Station& station, QtServices& services, QWidget* window, QPushButton* toClip,
        QPushButton* fromClip);

    void ToClipClick(); ///< copy `Limage`
    void fromClipClick(); ///< paste into `Limage`

private:
    bool copying_ = false;
    bool pasting_ = false;
};

} // namespace tolvex::shell

#endif
