// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TOLVEX_ENGINE_BUSY_GUARD_H
#define TOLVEX_ENGINE_BUSY_GUARD_H

namespace tolvex {

/// Holds a handler's busy flag set for the life of the guard. Handlers that let
/// pending messages run check their flag on entry and return at once when it is
/// set, so nothing runs twice at the same time.
class BusyGuard {
public:
    explicit BusyGuard(bool& flag)
        : flag_(flag)
    {
        flag_ = true;
    }
    ~BusyGuard() { flag_ = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& flag_;
};

} // namespace tolvex

#endif
