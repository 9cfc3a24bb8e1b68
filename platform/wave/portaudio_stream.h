// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// One PortAudio stream of a wave device: choosing the device, opening,
// starting, stopping and closing it, and the stream callback that moves samples
// between the stream and the device's buffer queue.
//
// The calls that talk to PortAudio run on the device's worker thread only (see
// portaudio_device.cpp), one at a time: a sound server that has gone away can
// block them for ever, and the main thread must never wait on that. The
// callback runs on PortAudio's thread and does nothing but copy samples and call
// the completion callback: no allocation, no lock, no logging.
#ifndef KORVANE_WAVE_PORTAUDIO_STREAM_H
#define KORVANE_WAVE_PORTAUDIO_STREAM_H

#include "buffer_queue.h"

#include <atomic>
#include <cstdint>
#include <portaudio.h>
#include <string>

namespace korvane::wave {

/** Quietens ALSA, JACK and PortAudio's own complaints on standard error (once a process). */
void QuietenSoundLibraries();

/** Whether a device name contains `wanted`, letters compared without regard to case. */
bool DeviceNameMatches(const char* name, const std::string& wanted);

class StreamCore {
public:
    StreamCore(BufferQueue& queue, std::string name, bool capture)
        : queue_(queue)
        , name_(std::move(name))
        , capture_(capture)
    { }
    ~StreamCore() = default;
    StreamCore(const StreamCore&) = delete;
    StreamCore& operator=(const StreamCore&) = delete;

    bool capture() const { return capture_; }
    /** Whether PortAudio holds anything of this stream (worker thread). */
    bool holds() const { return initialized_ || stream_ != nullptr; }

    // ---- worker thread ----

    /** Initialises PortAudio and opens the stream at rate [Hz]; playback starts at once. */
    uint32_t Open(uint32_t rate);
    /** Starts a stopped stream (capture, or playback after a reset). */
    uint32_t Start();
    /** Stops at once; when it returns the callback does not run again. */
    void Abort();
    /** Playback drains first: waits until what the device took can have been heard (bounded). */
    void Close(bool drain);

    // ---- any thread ----

    /** Callbacks run so far (a stream that moves counts up). */
    uint64_t callbacks() const { return callbacks_.load(std::memory_order_relaxed); }
    /** The stream's thread has ended without being asked to (the device went away). */
    bool ended() const { return ended_.load(std::memory_order_acquire); }
    /**
     * From now on neither the callback nor anything else here touches the
     * buffer queue; returns once a callback in progress has left it.
     */
    void Detach();
    bool detached() const { return detached_.load(); }
    /** Sends a device event to the completion callback, unless detached. */
    void Notify(uint32_t event);

private:
    static int Callback(const void* input, void* output, unsigned long frames,
        const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags, void* self);
    static void Finished(void* self);
    bool Settle(const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags);
    void Process(const int16_t* input, int16_t* output, size_t frames);
    int PickDevice(uint32_t* code) const;
    void ResetClock();
    void WaitUntilHeard();
    uint32_t StartStream();
    void StopStream(bool drain);

    BufferQueue& queue_;
    const std::string name_;
    const bool capture_;
    bool initialized_ = false;
    PaStream* stream_ = nullptr;
    int channels_ = 1;
    uint32_t rate_ = 0; // [Hz]

    std::atomic<uint64_t> callbacks_ { 0 };
    // Set by the finished callback unless the stream was stopped on purpose.
    std::atomic<bool> stopping_ { false };
    std::atomic<bool> ended_ { false };
    // The detach handshake with the callback (sequentially consistent on purpose).
    std::atomic<bool> detached_ { false };
    std::atomic<int> inCallback_ { 0 };

    // Playback start-up, callback only: whether the stream has settled, and
    // when the callback first ran [PortAudio stream time, s].
    bool settled_ = false;
    int cleanCallbacks_ = 0;
    double firstCallback_ = -1.0;
    // The playback clock, kept by the callback from the moment the stream
    // settled: that moment [stream time, s; 0 when the host gives no times],
    // frames handed to the device since, and the frame just past the last one
    // that carried queued samples.
    std::atomic<double> startTime_ { -1.0 };
    static_assert(std::atomic<double>::is_always_lock_free, "the callback takes no lock");
    std::atomic<uint64_t> framesTaken_ { 0 };
    std::atomic<uint64_t> lastAudible_ { 0 };
};

} // namespace korvane::wave

#endif
