// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// korvane modes: the mode table, one line per row, with the time each mode
// takes on the air as the transmitter sends it (measured by running the
// transmit session itself on a device that takes every tone at once).
#include "commands.h"
#include "dry_run_dsp.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/settings_normalise.h"
#include "settings/settings_file.h"
#include "transmitter/tx_session.h"

#include <cstdio>
#include <memory>
#include <string_view>

namespace korvane {

namespace {

/// A sound port that plays nothing (the first-start settings play no sound).
class SilentSound final : public tolvex::TxSoundPort {
public:
    bool PlaySound(const std::string&) override { return true; }
    void SetVolume(uint32_t) override { }
    uint32_t GetVolume() override { return 0xFFFFFFFF; }
};

struct Timing {
    double Lines = 0.0; ///< the picture lines [s]
    double Total = 0.0; ///< call-sign ID, headers, lines and tail [s]
};

/// One transmission on the dry-run device: the time on the air of the lines
/// and of the whole, counted as the session sends it. (A first build of every
/// line apart, and fresh picture buffers per mode, once doubled the work.)
Timing MeasureMode(uint16_t row, tolvex::PictureBuffers& pictures)
{
    using namespace tolvex;
    EngineState state;
    SettingsRecord settings {};
    ApplyFirstStartDefaults(settings);
    NormaliseSettings(settings, ProgramFolder());
    DryRunDsp dsp;
    HeadlessServices ui(nullptr);
    EngineContext ctx { state, settings, dsp, ui };
    EngineStartUp(ctx);
    SelectMode(ctx, row);
    SilentSound sound;
    TxSession session(ctx, pictures, sound, 0);
    dsp.Generator = &session.Generator();
    dsp.State = &state;
    session.Button3Click(); // the whole transmission, at once
    return { dsp.LineSeconds, dsp.Seconds };
}

} // namespace

int RunModes(int argc, char** argv)
{
    if (argc > 0) {
        const std::string_view a = argv[0];
        if (a == "--help" || a == "-h") {
            std::puts("usage: korvane modes\n\n"
                      "One line per row of the mode table: row, name, VIS code, lines of the\n"
                      "standard frame, picture size, seconds of the picture lines and of the\n"
                      "whole transmission (call-sign ID, VIS or FAX start signal, AVT header,\n"
                      "lines, tail) as `korvane encode` sends them, and whether the mode can\n"
                      "be sent: \"yes\", \"receive only\", or \"placeholder\" for the rows\n"
                      "that only keep the list positions.");
            return 0;
        }
        std::fprintf(stderr, "error: modes takes no arguments\n");
        return 2;
    }
    auto pictures = std::make_unique<tolvex::PictureBuffers>();
    std::printf("%3s  %-8s  %3s  %5s  %-7s  %7s  %7s  %s\n", "row", "name", "VIS", "lines",
        "picture", "lines s", "total s", "send");
    for (uint16_t row = 0; row < tolvex::kModeCount; ++row) {
        const tolvex::ModeInfo& m = tolvex::ModeTable[row];
        const std::string name(m.Name);
        if (!m.Selectable()) {
            std::printf("%3u  %-8s  %3u  %5s  %-7s  %7s  %7s  %s\n", row, name.c_str(), m.VisCode,
                "-", "-", "-", "-", "placeholder");
            continue;
        }
        const char* size = m.IsLarge() ? "640x496" : "320x256";
        if (m.VisCount == 0) {
            std::printf("%3u  %-8s  %3u  %5u  %-7s  %7s  %7s  %s\n", row, name.c_str(), m.VisCode,
                m.LineCount, size, "-", "-", "receive only");
            continue;
        }
        const Timing t = MeasureMode(row, *pictures);
        std::printf("%3u  %-8s  %3u  %5u  %-7s  %7.1f  %7.1f  %s\n", row, name.c_str(), m.VisCode,
            m.LineCount, size, t.Lines, t.Total, "yes");
    }
    return 0;
}

} // namespace korvane
