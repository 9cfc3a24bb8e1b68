// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Runs the station's window messages (SONDRA's 960 and 957) from Qt's event
// loop: the platform queue's event descriptor sits on a socket notifier, so
// nothing polls and a page is served as soon as it is posted.
#ifndef TOLVEX_SHELL_COMMON_MESSAGE_PUMP_H
#define TOLVEX_SHELL_COMMON_MESSAGE_PUMP_H

#include "station/station.h"

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace tolvex::shell {

class MessagePump final : public QObject {
    Q_OBJECT
public:
    explicit MessagePump(Station& station, QObject* parent = nullptr);
    /// Runs what waits now (also called by the services' pending-message run).
    void RunPending();

private:
    Station& station_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool running_ = false;
};

} // namespace tolvex::shell

#endif
