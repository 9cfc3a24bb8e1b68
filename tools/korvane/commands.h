// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The sub-commands of the `korvane` command line. Each takes the arguments
// after its own name and returns the exit status: 0 done, 1 nothing found (decode),
// 2 error (a message has gone to standard error).
#ifndef KORVANE_TOOLS_COMMANDS_H
#define KORVANE_TOOLS_COMMANDS_H

namespace korvane {

/// `korvane modes`: one line per row of the mode table.
int RunModes(int argc, char** argv);

/// `korvane encode [--mode NAME] [--rate 22050|44100] [--call CALLSIGN] [--timing HZ] IN_PICTURE
/// OUT_WAV`
int RunEncode(int argc, char** argv);

/// `korvane decode [--mode NAME] [--start] [--rate 22050|44100] [--sync-lock] [--classic]
/// [--timing HZ] IN_AUDIO OUT_PICTURE`
int RunDecode(int argc, char** argv);

/// `korvane listen [--out DIR] [--device NAME] [--minutes N] [--rate HZ] [--classic] [-]`
int RunListen(int argc, char** argv);

/// `korvane send [--mode NAME] [--device NAME] [--ptt PORT [--ptt-line rts|dtr]]
/// [--call CALLSIGN] PICTURE`
int RunSend(int argc, char** argv);

/// `korvane devices`: sound devices and serial ports.
int RunDevices(int argc, char** argv);

} // namespace korvane

#endif
