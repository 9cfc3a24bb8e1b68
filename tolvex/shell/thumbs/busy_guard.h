// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The busy flag of an operation that lets pending messages run in its middle:
// set on entry, cleared on exit, and a second entry meanwhile does nothing.
#ifndef TOLVEX_SHELL_THUMBS_BUSY_GUARD_H
#define TOLVEX_SHELL_THUMBS_BUSY_GUARD_H

namespace tolvex::shell {

class BusyGuard {
public:
    explicit BusyGuard(bool& flag)
        : flag_(flag)
        , entered_(!flag)
    {
        flag_ = true;
    }
    ~BusyGuard()
    {
        if (entered_) {
            flag_ = false;
        }
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    /// False when the operation was already running: return at once.
    bool Entered() const { return entered_; }

private:
    bool& flag_;
    bool entered_;
};

} // namespace tolvex::shell

#endif
