// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The transmit wiring that `korvane encode` and `korvane send` share: the
// station (tolvex/station) on the normalised first-start settings (no
// TOLVEX.CFG), its "&TX " driven by a plain message loop over the page-done
// messages, until the tail has played.
#ifndef KORVANE_TOOLS_TRANSMIT_RUN_H
#define KORVANE_TOOLS_TRANSMIT_RUN_H

#include "image/picture_buffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct TransmitSetup {
    uint16_t Row = 0; ///< mode table row (transmittable)
    uint16_t Rate = 22050; ///< base sample rate [Hz]
    double Timing = 0.0; ///< transmit clock offset [Hz], 0.1 steps
    std::string Call; ///< call sign of the digital ID; empty for none
    std::string Playback; ///< SONDRA playback selection ("file:PATH", "default", ...)
    std::string Pace = "fast"; ///< "fast" or "realtime"
    uint16_t PttPortBase = 0; ///< PTT port (1016 COM1 ...); 0: no PTT
    uint8_t PttLine = 0; ///< 0 RTS, 1 DTR
    int StallMs = 10000; ///< longest wait for a page-done message [ms]
    /// Polled while the transmission runs; true aborts it (PTT released).
    bool (*Stop)() = nullptr;
};

/// How a transmission ended.
enum class TransmitEnd {
    Done, ///< the tail has played
    Refused, ///< the session refused it (a receive-only mode): it has said why
    Failed, ///< the message says why
    Aborted, ///< Stop asked for it
};

/// Sends the picture (in `pictures`, TXBox or Limage as the mode needs) as
/// the station does; `error` holds the reason of a failure.
TransmitEnd RunTransmission(
    const TransmitSetup& setup, tolvex::PictureBuffers& pictures, std::string& error);

} // namespace korvane

#endif
