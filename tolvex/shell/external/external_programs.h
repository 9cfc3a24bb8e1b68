// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The external programs: the paint program ("&XPAINT", `PaintProgram`), the
// user program ("&USER PROG", `UserProgram`) and the sound card's mixer
// ("Mixer" on DSP CTRL and a click on the level box, `MixerProgram`).
//
// A program that already runs (a task whose name begins with the path's
// module name) is left as it is: X11 and Wayland give a program no portable
// way to raise another program's window (Wayland refuses it by design), so
// nothing is done beyond not starting a second copy. Otherwise the program is
// started detached, by the path as stored, with no arguments and never
// through a shell, so no character of the path is interpreted.
#ifndef TOLVEX_SHELL_EXTERNAL_EXTERNAL_PROGRAMS_H
#define TOLVEX_SHELL_EXTERNAL_EXTERNAL_PROGRAMS_H

#include "engine/services.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex::shell {

namespace texts {
/// Shown instead when the program's settings field is empty (the two
/// ampersands are part of the text).
inline constexpr std::string_view kNoProgramPath = "Set Up Does not have the Path&&program Name";
} // namespace texts

/// What FindOrStartProgram did.
enum class ProgramOutcome : uint8_t {
    NoPath, ///< the field was empty: the message was shown
    AlreadyRunning, ///< a matching task runs: nothing started
    Started, ///< the program was started
    StartFailed, ///< the start failed (no such program): nothing reported
};

/// Brings the program named by a settings path (Windows-1252, as in the
/// record) forward when it runs, else starts it. Main thread. procRoot is
/// where the running tasks are listed ("/proc"; a test's fake folder).
ProgramOutcome FindOrStartProgram(
    std::string_view storedPath, Services& ui, const std::string& procRoot = "/proc");

} // namespace tolvex::shell

#endif
