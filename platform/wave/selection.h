// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Which backend a capture or playback open uses, and how fast files move.
#ifndef KORVANE_WAVE_SELECTION_H
#define KORVANE_WAVE_SELECTION_H

#include "backend.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::wave {

enum class EndpointKind { Default, PortAudio, File, Silence, Null, Stdin };

struct Endpoint {
    EndpointKind kind = EndpointKind::Default;
    std::string argument; // the device name part or the file path
};

/**
 * "default", "portaudio:NAME", "file:PATH", "silence" or "stdin:RATE" (raw PCM
 * on standard input at RATE Hz, 8000..384000); nothing for anything else.
 */
std::optional<Endpoint> ParseCapture(std::string_view value);
/** "default", "portaudio:NAME", "file:PATH" or "null"; nothing for anything else. */
std::optional<Endpoint> ParsePlayback(std::string_view value);
/** "realtime" or "fast". */
std::optional<Pace> ParsePace(std::string_view value);

struct Selection {
    Endpoint capture;
    Endpoint playback;
    Pace pace = Pace::Realtime;
};

/** The selection in force, for an open (main thread). */
Selection CurrentSelection();

} // namespace korvane::wave

#endif
