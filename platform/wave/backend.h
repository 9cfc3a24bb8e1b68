// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the wave device front asks of a backend (PortAudio, file, silence, null).
// Every call comes from the main thread. A backend moves samples only through
// the BufferQueue it was made with.
#ifndef KORVANE_WAVE_BACKEND_H
#define KORVANE_WAVE_BACKEND_H

#include "buffer_queue.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvane::wave {

enum class Pace { Realtime, Fast };

class Backend {
public:
    virtual ~Backend() = default;
    Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    /** Opens the device at rate [Hz]; a playback device plays from here on. 0 or a KV_* code. */
    virtual uint32_t Open(uint32_t rate) = 0;
    /** Capture: starts filling the queued buffers. */
    virtual uint32_t Start() = 0;
    /** Stops the device side; when it returns no sample moves and no callback runs. */
    virtual void Halt() = 0;
    /** Playback after a reset: plays what is queued next. */
    virtual void Resume() = 0;
    /** A buffer has been queued. */
    virtual void Wake() { }
    /** Ends the device; a playback device first plays out what it has taken. */
    virtual void Close() = 0;
};

/** The output volume word in force: low 16 bits left gain, high 16 bits right (0xFFFF = 1). */
uint32_t OutputVolume();

/** Applies a 16-bit gain (0xFFFF = unchanged) to one sample. */
inline int16_t ApplyGain(int16_t sample, uint32_t gain)
{
    return static_cast<int16_t>(
        static_cast<int32_t>(sample) * static_cast<int32_t>(gain & 0xFFFFu) / 0xFFFF);
}

/** Marks that a file capture has delivered its last page (kv_wave_in_ended). */
void SetInputEnded();

/** The PortAudio device whose name contains `name`, or the default device when it is empty. */
std::unique_ptr<Backend> MakePortAudioBackend(BufferQueue& queue, const std::string& name);

/** Capture from an audio file, resampled to the device rate, or silence when path is empty. */
std::unique_ptr<Backend> MakeFileCapture(BufferQueue& queue, const std::string& path, Pace pace);

/** Capture of raw 16-bit little-endian mono PCM at rate [Hz] from standard input, as it arrives. */
std::unique_ptr<Backend> MakeStdinCapture(BufferQueue& queue, uint32_t rate);

/** Playback into a 16-bit mono WAV file, or nowhere when path is empty. */
std::unique_ptr<Backend> MakeFilePlayback(BufferQueue& queue, const std::string& path, Pace pace);

} // namespace korvane::wave

#endif
