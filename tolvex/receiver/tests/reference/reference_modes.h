// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The published timings of the common SSTV modes, typed in from the tables
// that other encoders and receivers share, for a reference sender that owes
// nothing to our own transmitter. Times are in seconds.
#ifndef TOLVEX_RECEIVER_TESTS_REFERENCE_REFERENCE_MODES_H
#define TOLVEX_RECEIVER_TESTS_REFERENCE_REFERENCE_MODES_H

#include <cstdint>
#include <span>
#include <string_view>

namespace tolvex::reference {

/// How a line is laid out.
enum class Layout {
    Martin, ///< sync, porch, G, gap, B, gap, R, gap
    Scottie, ///< gap, G, gap, gap, B, gap, sync, gap, R, gap (scans shortened by 1.5 ms)
    Robot36, ///< sync, porch, Y, separator, porch, Cr or Cb (alternating, even lines Cr)
    Robot72, ///< sync, porch, Y, separator, porch, Cr, separator, porch, Cb
    Pd, ///< sync, porch, Y even row, Cr, Cb, Y odd row (one line per two rows)
    Pasokon, ///< sync, gap, R, gap, G, gap, B, gap
    Wraase, ///< sync, porch, R, G, B
};

/// One mode as published.
struct ReferenceMode {
    std::string_view Name; ///< the name Korvane's mode list gives it
    std::string_view Published; ///< the name it is known by on the air
    uint8_t Vis; ///< 7-bit VIS code
    Layout Kind;
    int Width; ///< [pixels] per scan
    int Height; ///< [rows] of the picture sent
    double Sync; ///< [s] line sync, 1200 Hz
    double Porch; ///< [s] after the sync (1500 Hz)
    double Gap; ///< [s] separator between scans (Robot: the separator tone)
    double Scan; ///< [s] one colour scan as published (Robot: the Y scan)
    double ChromaScan; ///< [s] Robot: one chroma scan; 0 otherwise
    double ChromaPorch; ///< [s] Robot: 1900 Hz after the separator; 0 otherwise
    double Line; ///< [s] the published line period (a PD line carries two rows)
};

/// Every mode the reference sender knows.
std::span<const ReferenceMode> ReferenceModes();

/// The mode with Korvane's name `name` (case as listed); nullptr when unknown.
const ReferenceMode* FindReferenceMode(std::string_view name);

/// Lines sent for a picture of `rows` rows (PD: one line per two rows).
int LinesFor(const ReferenceMode& mode, int rows);

} // namespace tolvex::reference

#endif
