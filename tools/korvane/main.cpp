// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// korvane: the station's engine on the command line.
#include "commands.h"
#include "picture_load.h"
#include "version.h"

#include <cstdio>
#include <string_view>

namespace {

// Picks a command by the first argument and returns that command's result as the exit status. Help
// and version are answered here, while each command handles the rest of its arguments itself. The
// usage text goes to standard output with status 0 when asked for, and to standard error with
// status 2 when the call is wrong.
constexpr const char* kUsage
    = "usage: korvane COMMAND [ARGUMENTS]\n"
      "\n"
      "  modes      list the SSTV modes: row, name, VIS code, lines, picture size,\n"
      "             seconds of the lines and of the whole transmission, and whether\n"
      "             the mode can be sent\n"
      "  encode [--mode NAME] [--rate 22050|44100] [--call CALLSIGN] [--timing HZ]\n"
      "         IN_PICTURE OUT_WAV\n"
      "             send a picture (BMP, PNG, JPEG, ...) into a 16-bit mono WAV file\n"
      "  decode [--mode NAME] [--start] [--rate 22050|44100] [--sync-lock] [--classic]\n"
      "         [--timing HZ] IN_AUDIO OUT_PICTURE\n"
      "             receive a picture from a recording\n"
      "  listen [--out DIR] [--device NAME] [--minutes N] [--rate HZ] [-]\n"
      "             receive from the sound card (or standard input), a PNG per picture\n"
      "  send [--mode NAME] [--device NAME] [--ptt PORT [--ptt-line rts|dtr]]\n"
      "       [--call CALLSIGN] PICTURE\n"
      "             send a picture through the sound card, keying PTT\n"
      "  devices    list the sound devices and serial ports\n"
      "  --help     this text; COMMAND --help tells more about a command\n"
      "  --version  the version\n"
      "\n"
      "Exit status: 0 done, 1 nothing found (decode), 2 error.\n";

} // namespace

int main(int argc, char** argv)
{
    // Comes before the dispatch, so that it has run whichever command is chosen.
    korvane::QuietQtMessages();
    // Must precede the use of argv[1], which is the closing null pointer when argc is 1.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("%s\n", tolvex::VersionText());
        return 0;
    }
    // A command gets only what follows its name: `korvane listen --rate 8000` has argc 4 and
    // passes on 2 arguments. With nothing after the name the count is 0 and argv + 2 points at the
    // closing null.
    if (command == "modes") {
        return korvane::RunModes(argc - 2, argv + 2);
    }
    if (command == "encode") {
        return korvane::RunEncode(argc - 2, argv + 2);
    }
    if (command == "decode") {
        return korvane::RunDecode(argc - 2, argv + 2);
    }
    if (command == "listen") {
        return korvane::RunListen(argc - 2, argv + 2);
    }
    if (command == "send") {
        return korvane::RunSend(argc - 2, argv + 2);
    }
    if (command == "devices") {
        return korvane::RunDevices(argc - 2, argv + 2);
    }
    // The comparisons above are exact, so a different case, such as "Modes", ends here too.
    std::fprintf(stderr, "error: unknown command \"%s\"\n\n%s", argv[1], kUsage);
    return 2;
}
