// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the clipboard commands of the main window and of the Large Screen
// share: the station, the window whose picture they copy and paste, and its
// two clipboard buttons, disabled while a command runs.
#ifndef TOLVEX_SHELL_CLIPBOARD_CLIPBOARD_COMMANDS_H
#define TOLVEX_SHELL_CLIPBOARD_CLIPBOARD_COMMANDS_H

#include "shell/common/qt_services.h"
#include "station/station.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace tolvex::shell {

class ClipboardCommands : public QObject {
    Q_OBJECT
public:
    ClipboardCommands(Station& station, QtServices& services, QWidget* window, QPushButton* toClip,
        QPushButton* fromClip);

    /// Repaints the window's picture.
    std::function<void()> Repaint;

protected:
    void SetButtons(bool enabled);

    /// The paste itself, once it may run: the wait cursor, the buttons off,
    /// the clipboard into `target` (a picture of width x height), the
    /// outcome told, the picture repainted, the buttons and cursor back. A
    /// clipboard block that is no picture is told by `formatError` in an
    /// error box, or with a beep when it is null.
    void PasteInto(PictureBuffer& target, int width, int height, const char* formatError);

    Station& station_;
    QtServices& services_;
    QWidget* window_;
    QPointer<QPushButton> toClip_;
    QPointer<QPushButton> fromClip_;
};

} // namespace tolvex::shell

#endif
