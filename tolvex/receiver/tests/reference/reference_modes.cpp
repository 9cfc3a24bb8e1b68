// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/tests/reference/reference_modes.h"

#include <array>

namespace tolvex::reference {

namespace {

// Keeps the mode timings in one constant table and answers look-ups in it. Durations are held in
// seconds, so table entries given in milliseconds are multiplied by this factor, while the Pasokon
// entries are worked out from their pixel clock at compile time. Callers either walk the whole
// table or search it by name, and use LinesFor to turn picture rows into transmitted lines.
constexpr double kMs = 1e-3;

// Pasokon counts in units of its pixel clock: 1/4800, 1/3200, 1/2400 s; a
// sync of 25 units, gaps of 5, scans of 640.
constexpr ReferenceMode Pasokon(
    std::string_view name, std::string_view published, uint8_t vis, double unit)
{
    // Porch and Gap are both 5 units. The line adds up to 25 + 20 + 1920 = 1965 units, which at
    // 1/4800 s is 0.409375 s.
    return { name, published, vis, Layout::Pasokon, 640, 496, 25 * unit, 5 * unit, 5 * unit,
        640 * unit, 0.0, 0.0, (25 + 4 * 5 + 3 * 640) * unit };
}

// clang-format off
constexpr std::array kModes = {
    //             Name       Published        VIS Layout            W    H    Sync       Porch       Gap        Scan         Chroma     ChrPorch   Line
    ReferenceMode{ "M1-S",    "Martin M1",      44, Layout::Martin,  320, 256, 4.862 * kMs, 0.572 * kMs, 0.572 * kMs, 146.432 * kMs, 0.0, 0.0, 446.446 * kMs },
    ReferenceMode{ "M2-S",    "Martin M2",      40, Layout::Martin,  320, 256, 4.862 * kMs, 0.572 * kMs, 0.572 * kMs, 73.216 * kMs,  0.0, 0.0, 226.798 * kMs },
    ReferenceMode{ "SC1-S",   "Scottie S1",     60, Layout::Scottie, 320, 256, 9.0 * kMs,   1.5 * kMs,   1.5 * kMs,   138.240 * kMs, 0.0, 0.0, 428.22 * kMs },
    ReferenceMode{ "SC2-S",   "Scottie S2",     56, Layout::Scottie, 320, 256, 9.0 * kMs,   1.5 * kMs,   1.5 * kMs,   88.064 * kMs,  0.0, 0.0, 277.692 * kMs },
    ReferenceMode{ "SDX-S",   "Scottie DX",     76, Layout::Scottie, 320, 256, 9.0 * kMs,   1.5 * kMs,   1.5 * kMs,   345.6 * kMs,   0.0, 0.0, 1050.3 * kMs },
    ReferenceMode{ "RC36-S",  "Robot 36",        8, Layout::Robot36, 320, 240, 9.0 * kMs,   3.0 * kMs,   4.5 * kMs,   88.0 * kMs,    44.0 * kMs, 1.5 * kMs, 150.0 * kMs },
    ReferenceMode{ "RC72-S",  "Robot 72",       12, Layout::Robot72, 320, 240, 9.0 * kMs,   3.0 * kMs,   4.5 * kMs,   138.0 * kMs,   69.0 * kMs, 1.5 * kMs, 300.0 * kMs },
    ReferenceMode{ "PD90-S",  "PD90",           99, Layout::Pd,      320, 256, 20.0 * kMs,  2.08 * kMs,  0.0,         170.240 * kMs, 0.0, 0.0, 703.04 * kMs },
    ReferenceMode{ "PD120-L", "PD120",          95, Layout::Pd,      640, 496, 20.0 * kMs,  2.08 * kMs,  0.0,         121.6 * kMs,   0.0, 0.0, 508.48 * kMs },
    ReferenceMode{ "PD180-L", "PD180",          96, Layout::Pd,      640, 496, 20.0 * kMs,  2.08 * kMs,  0.0,         183.04 * kMs,  0.0, 0.0, 754.24 * kMs },
    ReferenceMode{ "PD240-L", "PD240",          97, Layout::Pd,      640, 496, 20.0 * kMs,  2.08 * kMs,  0.0,         244.48 * kMs,  0.0, 0.0, 1000.0 * kMs },
    Pasokon(       "P3-L",    "Pasokon P3",    113, 1.0 / 4800.0),
    Pasokon(       "P5-L",    "Pasokon P5",    114, 1.0 / 3200.0),
    Pasokon(       "P7-L",    "Pasokon P7",    115, 1.0 / 2400.0),
    ReferenceMode{ "SC180-S", "Wraase SC2-180", 55, Layout::Wraase,  320, 256, 5.5225 * kMs, 0.5 * kMs,  0.0,         235.0 * kMs,   0.0, 0.0, 711.0225 * kMs },
};
// clang-format on

} // namespace

std::span<const ReferenceMode> ReferenceModes()
{
    // The span views the static table, so it stays valid for the whole run and nothing is copied.
    return kModes;
}

const ReferenceMode* FindReferenceMode(std::string_view name)
{
    // The match is exact, including case. The pointer returned leads into the static table, so the
    // caller must not free it.
    for (const ReferenceMode& m : kModes) {
        if (m.Name == name) {
            return &m;
        }
    }
    return nullptr;
}

int LinesFor(const ReferenceMode& mode, int rows)
{
    // A PD line carries two rows: 496 rows take 248 lines. The division rounds down, so an odd
    // last row would get no line.
    return mode.Kind == Layout::Pd ? rows / 2 : rows;
}

} // namespace tolvex::reference
