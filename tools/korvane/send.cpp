// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// `korvane send`: live transmission without windows. The transmit wiring of
// encode (transmit_run.h) through the sound card (or SONDRA_PLAYBACK) at the
// pace of the air, with PTT on a serial line keyed as the station's "&TX "
// keys it, returning when the tail has played. An interrupt aborts the
// transmission and releases PTT.
#include "command_options.h"
#include "commands.h"
#include "engine/mode_table.h"
#include "image/file_names.h"
#include "korvane/serial.h"
#include "picture_load.h"
#include "signals.h"
#include "transmit_run.h"
#include "transmitter/ptt.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

namespace {

constexpr const char* kSendHelp
    = "usage: korvane send [--mode NAME] [--device NAME] [--ptt PORT [--ptt-line rts|dtr]]\n"
      "                    [--call CALLSIGN] PICTURE\n"
      "\n"
      "Sends the picture through the sound card as the station's \"&TX \" does (call-sign\n"
      "ID, VIS header, lines, tail), keying the transmitter on a serial line, and\n"
      "returns when the tail has played. Ctrl-C aborts and releases PTT.\n"
      "\n"
      "  --mode NAME      a mode of `korvane modes` (any case); default SC1-S\n"
      "  --device NAME    the playback device (as `korvane devices` lists it); default\n"
      "                   SONDRA_PLAYBACK, else the system's default device\n"
      "  --ptt PORT       key PTT on COM1..COM4 (/dev/ttyS0..3) or on a serial device\n"
      "                   path (/dev/ttyUSB0, ...); KORVANE_PTT_DEVICE names another\n"
      "                   device for COM1..COM4. Default: no PTT\n"
      "  --ptt-line LINE  the line that keys: rts (default) or dtr\n"
      "  --call CALLSIGN  the call sign sent in the digital ID (up to 10 characters)\n"
      "\n"
      "The picture is fitted as `korvane encode` fits it. SONDRA_PACE=fast plays a\n"
      "file playback as fast as it can be written.\n";

// A variable set to an empty string counts as unset, so `SONDRA_PACE=` still gives the fallback.
// The result is a copy that later changes to the environment do not touch.
std::string FromEnvironment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Returns 2 so that a caller can report and leave in one statement; refused options end with the
// same status.
int Fail(const std::string& text)
{
    std::fprintf(stderr, "error: %s\n", text.c_str());
    return 2;
}

} // namespace

// Checks run from cheap to costly: options, mode, serial port, picture. Each one that fails
// returns 2 before RunTransmission is called, so nothing has been played by then. Later outcomes
// give 0 when sent, 130 when aborted and 2 otherwise.
int RunSend(int argc, char** argv)
{
    using namespace tolvex;
    // From here a first interrupt only raises the flag. One that arrives while the picture loads
    // does not end the program: it waits for the transmission, which is given the flag through
    // setup.Stop. A second interrupt ends the program at once.
    StopOnSignals();
    SendOptions o;
    if (const auto error = ParseSendOptions(argc, argv, o)) {
        std::fprintf(stderr, "error: %s (korvane send --help tells more)\n", error->c_str());
        return 2;
    }
    if (o.Help) {
        std::fputs(kSendHelp, stdout);
        return 0;
    }
    const std::optional<uint16_t> row = FindSelectableMode(o.Mode);
    if (!row) {
        return Fail("unknown mode \"" + o.Mode + "\"; the modes are: " + TransmittableModeNames());
    }
    const ModeInfo& mode = ModeTable[*row];
    // Stays 0 without --ptt and goes into setup.PttPortBase like that.
    uint16_t base = 0;
    if (!o.Ptt.empty()) {
        std::string path;
        const std::optional<uint16_t> found = PttBase(o.Ptt, path);
        if (!found) {
            return Fail("--ptt takes COM1 to COM4 or a device path, not \"" + o.Ptt + "\"");
        }
        // A device path travels through the environment variable, so it must be set before the
        // serial calls below. The last argument, 1, overwrites an existing value: --ptt
        // /dev/ttyUSB0 wins over a KORVANE_PTT_DEVICE the operator exported.
        if (!path.empty()) {
            ::setenv("KORVANE_PTT_DEVICE", path.c_str(), 1);
        }
        base = *found;
        // The lines are read first, so a port that cannot key is found before
        // anything goes out.
        char device[KV_SERIAL_MAX_NAME + 1];
        kv_serial_device_name(base, device, sizeof device);
        uint8_t reg = 0;
        if (const uint32_t code = kv_serial_read_modem_control(base, &reg); code != KV_SERIAL_OK) {
            return Fail("cannot key the transmitter on \"" + std::string(device)
                + "\": " + kv_serial_error_text(code));
        }
    }

    auto pictures = std::make_unique<PictureBuffers>();
    // The mode decides which buffer is filled, and the picture is fitted to that buffer's full
    // size, so the mode has to be known before loading.
    PictureBuffer& target = mode.IsLarge() ? pictures->Limage : pictures->TXBox;
    const PictureLoadResult loaded
        = LoadPicture(o.Picture, target, target.Width(), target.Height());
    if (!loaded.Loaded) {
        return Fail(loaded.Error);
    }
    TransmitSetup setup;
    setup.Row = *row;
    setup.Call = o.Call;
    // --device wins over the environment: `--device USB` gives "portaudio:USB". Without it
    // SONDRA_PLAYBACK is taken as it stands, with no prefix added, and "default" comes last.
    setup.Playback = o.Device.empty() ? FromEnvironment("SONDRA_PLAYBACK", "default")
                                      : "portaudio:" + o.Device;
    setup.Pace = FromEnvironment("SONDRA_PACE", "realtime");
    setup.PttPortBase = base;
    setup.PttLine = o.PttLine;
    setup.Stop = &StopRequested;
    std::printf("sending %s in %s\n", o.Picture.c_str(), std::string(mode.Name).c_str());
    // Output to a pipe or file is buffered; without the flush this line would appear only after
    // the transmission.
    std::fflush(stdout);
    std::string error;
    const TransmitEnd end = RunTransmission(setup, *pictures, error);
    // Placed before the switch so that the ports are closed whatever the outcome.
    kv_serial_close_all();
    switch (end) {
    case TransmitEnd::Done:
        std::printf("sent %s in %s\n", o.Picture.c_str(), std::string(mode.Name).c_str());
        return 0;
    case TransmitEnd::Refused:
        return 2;
    case TransmitEnd::Aborted:
        std::fprintf(stderr, "korvane send: aborted, PTT released\n");
        // 128 + 2, the status a shell reports for SIGINT; SIGTERM and SIGHUP give it here too.
        return 130;
    case TransmitEnd::Failed:
        break;
    }
    return Fail("cannot send through \"" + setup.Playback + "\": " + error);
}

} // namespace korvane
