// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The picture file commands of one window: "&LOAD TX" and "&SAVE RX" of the
// main window, "LO&AD" and "SA&VE" of the Large Screen. Each command refuses a
// second start of itself while it runs (a load yields to the window once per
// row, so its own button or menu item can be used again meanwhile).
#ifndef TOLVEX_SHELL_PICTURE_FILES_PICTURE_COMMANDS_H
#define TOLVEX_SHELL_PICTURE_FILES_PICTURE_COMMANDS_H

#include "shell/common/qt_services.h"
#include "shell/picture_files/file_dialogs.h"
#include "station/station.h"

#include <QObject>
#include <QWidget>
#include <functional>

namespace tolvex::shell {

class PictureCommands final : public QObject {
    Q_OBJECT
public:
    /// The commands of window (the main window or the Large Screen, by
    /// large), which shows the hourglass and is the dialogs' parent.
    PictureCommands(Station& station, QtServices& services, QWidget* window, bool large);

    /// Repaints the window's picture after a load.
    std::function<void()> Repaint;

    /// "&LOAD TX" (into `TXBox`, 320 x 256) or "LO&AD" (into `Limage`, 640 x 496).
    void LoadClick();
    /// "&SAVE RX" (`RXBox`) or "SA&VE" (`Limage`), as a 24-bit bitmap.
    void SaveClick();

private:
    Station& station_;
    QtServices& services_;
    QWidget* window_;
    bool large_;
    bool loading_ = false;
    bool saving_ = false;
};

/// Saves picture under name: a 24-bit bitmap, or, for a name that ends in
/// ".png" or ".jpg" / ".jpeg", that format. False with the reason in message.
bool SaveChosenPictureFile(const QString& name, const PictureBuffer& picture, std::string& message);

} // namespace tolvex::shell

#endif
