// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/common/message_pump.h"

#include "korvane/messages.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace tolvex::shell {

MessagePump::MessagePump(Station& station, QObject* parent)
    : QObject(parent)
    , station_(station)
{
    const int fd = kv_window_event_fd(station.Window());
    if (fd >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { RunPending(); });
    }
}

void MessagePump::RunPending()
{
    // A handler that runs pending messages comes back here; the outer run
    // serves what arrives meanwhile.
    if (running_) {
        return;
    }
    running_ = true;
    // Clear the wake-up before the run: a post during it wakes us again.
    const int fd = kv_window_event_fd(station_.Window());
    if (fd >= 0) {
        uint64_t value = 0;
        while (::read(fd, &value, sizeof value) < 0 && errno == EINTR) { }
    }
    station_.ProcessMessages();
    running_ = false;
}

} // namespace tolvex::shell
