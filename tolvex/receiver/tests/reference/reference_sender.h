// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The reference sender: a picture laid out as a run of tones (frequency and
// start time) the way the published modes lay it out, with the standard VIS
// header in front. Pixel times are kept exact: every pixel starts at its own
// time from the start of its scan, and every line at its own multiple of the
// line period, so nothing is rounded and nothing adds up. The audio itself
// comes from reference_audio.h.
#ifndef TOLVEX_RECEIVER_TESTS_REFERENCE_REFERENCE_SENDER_H
#define TOLVEX_RECEIVER_TESTS_REFERENCE_REFERENCE_SENDER_H

#include "image/picture_buffer.h"
#include "receiver/tests/reference/reference_modes.h"

#include <cstdint>
#include <vector>

namespace tolvex::reference {

/// One tone, in force from `Start` to the next tone's start.
struct ToneRun {
    double Start; ///< [s] from the start of the transmission
    double Hz; ///< [Hz]
};

/// A transmission as tones.
struct Schedule {
    std::vector<ToneRun> Runs; ///< in order of time
    double End = 0.0; ///< [s] end of the last tone
    double PictureStart = 0.0; ///< [s] start of the first line (the end of the header)
};

struct SendOptions {
    bool Vis = true; ///< the VIS header before the picture
    double FirstLeader = 0.300; ///< [s] the first 1900 Hz leader of the header
    int Lines = -1; ///< lines to send (a PD line carries two rows); -1 all
};

/// Frequency [Hz] of a level 0..255: 1500 + 800 * value / 255.
constexpr double LevelHz(double value)
{
    return 1500.0 + 800.0 * value / 255.0;
}

/// The standard VIS header alone, from time 0: 1900 Hz `firstLeader`, 1200 Hz
/// 10 ms, 1900 Hz 300 ms, a 1200 Hz start bit, seven data bits least
/// significant first and an even parity bit (1100 Hz one, 1300 Hz zero), a
/// 1200 Hz stop bit, 30 ms each.
Schedule VisHeader(uint8_t code, double firstLeader = 0.300);

/// `picture` sent in `mode`; the picture has the mode's width, and rows beyond
/// its height are sent black. Colour modes send R, G, B as they are; Robot
/// and PD send the full-range ITU-R 601 colour difference (Y = 0.299 R +
/// 0.587 G + 0.114 B, Cb = 128 + 0.564 (B - Y), Cr = 128 + 0.713 (R - Y)).
Schedule Send(
    const ReferenceMode& mode, const PictureBuffer& picture, const SendOptions& options = {});

/// A test card of the given size: colour bars of unequal widths (top and
/// bottom thirds, the bottom ones in reverse order; both crossed by thin black
/// lines every 16 rows), a grey ramp and stripes of 1 to 8 pixels between.
/// The bars include pure red and pure blue, and their edges run through the
/// top and bottom rows.
PictureBuffer ReferenceCard(int width, int height);

} // namespace tolvex::reference

#endif
