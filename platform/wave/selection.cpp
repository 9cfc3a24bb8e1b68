// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection.h"

#include "file_source.h"
#include "korvane/wave.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace korvane::wave {
namespace {

// Turns the text forms of the endpoints and the pace into values, and keeps the choice for the
// whole process as three strings. The first call of TheState fills them from the environment, and
// kv_wave_select can replace them one by one later. Both run the parsers before they store
// anything, so the strings held always parse, and CurrentSelection relies on that when it parses
// them again for an open.
constexpr std::string_view kPortAudioPrefix = "portaudio:";
constexpr std::string_view kFilePrefix = "file:";
constexpr std::string_view kStdinPrefix = "stdin:";

// A prefix form needs something after the colon: "portaudio:" would match every
// device and "file:" names no file.
std::optional<Endpoint> ParseCommon(std::string_view value)
{
    if (value == "default")
        return Endpoint { EndpointKind::Default, {} };
    // The length test is strict, so at least one character follows the colon: "portaudio:USB"
    // gives the argument "USB", and a bare "portaudio:" falls through to nothing.
    if (value.size() > kPortAudioPrefix.size()
        && value.substr(0, kPortAudioPrefix.size()) == kPortAudioPrefix)
        return Endpoint { EndpointKind::PortAudio,
            std::string(value.substr(kPortAudioPrefix.size())) };
    if (value.size() > kFilePrefix.size() && value.substr(0, kFilePrefix.size()) == kFilePrefix)
        return Endpoint { EndpointKind::File, std::string(value.substr(kFilePrefix.size())) };
    return std::nullopt;
}

struct State {
    std::mutex mutex;
    std::string capture = "default";
    std::string playback = "default";
    std::string pace = "realtime";
};

// Reads one variable; a value that is not one of the forms is reported once and
// the default stays.
void FromEnvironment(
    const char* name, const char* kinds, bool (*valid)(std::string_view), std::string& into)
{
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so it keeps the default without a message.
    if (value == nullptr || *value == '\0')
        return;
    if (valid(value)) {
        into = value;
        return;
    }
    // Nothing has been written to the string yet, so it still holds the default that the message
    // names.
    std::fprintf(
        stderr, "korvane: %s=\"%s\" is not %s; using \"%s\".\n", name, value, kinds, into.c_str());
}

State& TheState()
{
    // The static's initialiser runs once even when threads race to it. The state is never deleted,
    // so calls made while the process exits still find it.
    static State* state = [] {
        auto* s = new State;
        FromEnvironment(
            "SONDRA_CAPTURE",
            "a capture device (default, portaudio:NAME, file:PATH, stdin:RATE or silence)",
            [](std::string_view v) { return ParseCapture(v).has_value(); }, s->capture);
        FromEnvironment(
            "SONDRA_PLAYBACK", "a playback device (default, portaudio:NAME, file:PATH or null)",
            [](std::string_view v) { return ParsePlayback(v).has_value(); }, s->playback);
        FromEnvironment(
            "SONDRA_PACE", "a pace (realtime or fast)",
            [](std::string_view v) { return ParsePace(v).has_value(); }, s->pace);
        return s;
    }();
    return *state;
}

// The variables are read when the library is loaded, not at the first open.
[[maybe_unused]] const bool gReadAtLoad = (TheState(), true);

} // namespace

std::optional<Endpoint> ParseCapture(std::string_view value)
{
    if (value == "silence")
        return Endpoint { EndpointKind::Silence, {} };
    if (value.size() > kStdinPrefix.size()
        && value.substr(0, kStdinPrefix.size()) == kStdinPrefix) {
        const std::string_view digits = value.substr(kStdinPrefix.size());
        uint32_t rate = 0;
        for (const char c : digits) {
            // Testing the rate before each multiplication keeps it from overflowing: it is at most
            // 384000 here, so the next value is at most 3840009. Longer digit strings are refused
            // here or by the range check after the loop.
            if (c < '0' || c > '9' || rate > kHighestFileRate)
                return std::nullopt;
            rate = rate * 10 + static_cast<uint32_t>(c - '0');
        }
        if (rate < kLowestFileRate || rate > kHighestFileRate)
            return std::nullopt;
        return Endpoint { EndpointKind::Stdin, std::string(digits) };
    }
    return ParseCommon(value);
}

std::optional<Endpoint> ParsePlayback(std::string_view value)
{
    if (value == "null")
        return Endpoint { EndpointKind::Null, {} };
    return ParseCommon(value);
}

std::optional<Pace> ParsePace(std::string_view value)
{
    if (value == "realtime")
        return Pace::Realtime;
    if (value == "fast")
        return Pace::Fast;
    return std::nullopt;
}

Selection CurrentSelection()
{
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    // All three are read under one lock, so an open never sees half of a kv_wave_select. The
    // dereferences need every stored string to parse.
    return Selection { *ParseCapture(state.capture), *ParsePlayback(state.playback),
        *ParsePace(state.pace) };
}

} // namespace korvane::wave

using korvane::wave::TheState;

extern "C" {

uint32_t kv_wave_select(const char* capture, const char* playback, const char* pace)
{
    using namespace korvane::wave;
    // Every argument is checked before any is stored, so one bad value leaves the whole selection
    // as it was. A null argument keeps its current setting.
    if ((capture != nullptr && !ParseCapture(capture))
        || (playback != nullptr && !ParsePlayback(playback))
        || (pace != nullptr && !ParsePace(pace)))
        return KV_MMSYSERR_INVALPARAM;
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (capture != nullptr)
        state.capture = capture;
    if (playback != nullptr)
        state.playback = playback;
    if (pace != nullptr)
        state.pace = pace;
    return KV_MMSYSERR_NOERROR;
}

const char* kv_wave_capture_selection(void)
{
    // The pointer leads into the stored string: the caller must not free it, and a later
    // kv_wave_select that gives a capture can invalidate it.
    return TheState().capture.c_str();
}

const char* kv_wave_playback_selection(void)
{
    return TheState().playback.c_str();
}

const char* kv_wave_pace_selection(void)
{
    return TheState().pace.c_str();
}

} // extern "C"
