// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "signals.h"

#include <array>
#include <atomic>
#include <unistd.h>
#include <utility>

namespace korvane {

namespace {

// The handler only reads these slots and calls unlink, which is
// async-signal-safe; a slot's path stays valid while it is registered.
constexpr int kSlots = 8;
// A null slot is free. The others borrow the character buffer of a RemovedFile's path_, which must
// not change while registered.
std::array<std::atomic<const char*>, kSlots> gFiles {};
volatile std::sig_atomic_t gStop = 0;
bool gStopMode = false;

constexpr std::array<int, 3> kSignals { SIGINT, SIGTERM, SIGHUP };

void RemoveAndDie(int sig)
{
    for (auto& slot : gFiles) {
        if (const char* path = slot.load(); path != nullptr) {
            ::unlink(path);
        }
    }
    // The signal is blocked while its own handler runs, so the raise takes effect on return and,
    // with the default action restored, ends the process with that signal's status.
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

void Handle(int sig)
{
    if (gStopMode && gStop == 0) {
        gStop = 1;
        return;
    }
    RemoveAndDie(sig);
}

void Install(bool stopMode)
{
    gStopMode = stopMode;
    struct sigaction action { };
    action.sa_handler = Handle;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls that can be restarted resume, so a loop has to poll StopRequested()
    // rather than wait for EINTR.
    action.sa_flags = SA_RESTART;
    for (const int sig : kSignals) {
        ::sigaction(sig, &action, nullptr);
    }
}

} // namespace

void RemoveFilesOnSignals()
{
    Install(false);
}

void StopOnSignals()
{
    Install(true);
}

bool StopRequested()
{
    return gStop != 0;
}

RemovedFile::RemovedFile(std::string path)
{
    Reset(std::move(path));
}

RemovedFile::~RemovedFile()
{
    Reset({});
}

void RemovedFile::Reset(std::string path)
{
    if (!path_.empty()) {
        // Must come before path_ is replaced, since the slot points into it.
        Unregister();
        ::unlink(path_.c_str());
    }
    path_ = std::move(path);
    if (path_.empty()) {
        return;
    }
    for (int i = 0; i < kSlots; ++i) {
        // Reset on each pass: a failed exchange writes the slot's current pointer into it.
        const char* empty = nullptr;
        if (gFiles[static_cast<std::size_t>(i)].compare_exchange_strong(empty, path_.c_str())) {
            slot_ = i;
            return;
        }
    }
}

void RemovedFile::Release()
{
    Unregister();
    path_.clear();
}

void RemovedFile::Unregister()
{
    // -1 means not registered, so a repeated call does nothing.
    if (slot_ >= 0) {
        gFiles[static_cast<std::size_t>(slot_)].store(nullptr);
        slot_ = -1;
    }
}

} // namespace korvane
