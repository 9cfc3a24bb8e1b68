// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Keeps every received picture without a click ("Auto Save RX"): a PNG file
// in the received-pictures folder of the program folder, named with the UTC
// date and time its reception started, the mode and the decoded call sign. A
// picture that ended before its last row keeps the rows it got, marked in its
// name.
#ifndef TOLVEX_SHELL_PICTURE_FILES_RECEIVED_KEEPER_H
#define TOLVEX_SHELL_PICTURE_FILES_RECEIVED_KEEPER_H

#include "engine/services.h"
#include "shell/common/qt_services.h"
#include "station/station.h"

#include <QObject>
#include <QString>
#include <ctime>
#include <functional>

namespace tolvex::shell {

class ReceivedPictureKeeper final : public QObject {
    Q_OBJECT
public:
    ReceivedPictureKeeper(Station& station, QtServices& services, QObject* parent);

    /// The clock of the names [s since 1970, UTC]; tests set their own.
    std::function<std::time_t()> Clock = [] { return std::time(nullptr); };

    /// The end-of-picture hand-off: keeps the picture when "Auto Save RX" is on.
    /// Runs while the engine still holds the picture's layout.
    void Keep(const PictureHandOff& picture);

Q_SIGNALS:
    /// A picture was kept in the file path.
    void PictureKept(const QString& path);

private:
    Station& station_;
    QtServices& services_;
    std::time_t started_ = 0; ///< when the reception in progress started; 0 for none
    bool failureShown_ = false;
};

} // namespace tolvex::shell

#endif
