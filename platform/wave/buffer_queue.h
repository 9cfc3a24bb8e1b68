// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The buffers one device holds, and the moving of samples into and out of them.
// Every backend uses it the same way: the main thread queues buffers, the device
// side (a PortAudio callback or a device thread) fills or drains the oldest one
// and completes it through the caller's callback. Reset and close run on the main
// thread only while the device side stands still.
#ifndef KORVANE_WAVE_BUFFER_QUEUE_H
#define KORVANE_WAVE_BUFFER_QUEUE_H

#include "header_ring.h"
#include "korvane/wave.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace korvane::wave {

enum class Direction { Capture, Playback };

class BufferQueue {
public:
    BufferQueue(Direction direction, KvWaveDevice* device, KvWaveCallback callback, void* instance)
        : direction_(direction)
        , device_(device)
        , callback_(callback)
        , instance_(instance)
    { }

    Direction direction() const { return direction_; }

    // ---- main thread ----

    /** Queues a prepared buffer; KV_MMSYSERR_NOMEM when the device holds too many. */
    uint32_t Add(KvWaveHeader* header);

    /** True when the device holds no buffer. */
    bool Idle() const { return held_.load(std::memory_order_acquire) == 0; }

    /**
     * Returns every held buffer through the callback, the one in progress first
     * with what it holds. Only while the device side stands still.
     */
    void ReturnAll();

    /** Returns the buffer in progress if it holds anything (a capture stop). */
    void ReturnPartial();

    /** Sends an open or close event to the callback. */
    void Notify(uint32_t event);

    // ---- device side ----

    /** The buffer in progress, or the next queued one; null when none waits. */
    KvWaveHeader* Acquire();

    /** Samples the buffer in progress holds room for, and how many are done. */
    uint32_t CurrentCapacity() const
    {
        return current_ != nullptr ? current_->bufferLength / 2 : 0;
    }
    uint32_t position() const { return position_; }
    void Advance(uint32_t samples) { position_ += samples; }

    /** Marks the buffer in progress done and hands it back through the callback. */
    void Complete();

    /** Copies captured samples into the buffers, completing each one that fills. */
    void Capture(const int16_t* samples, size_t count);

    /**
     * Fills out with queued playback samples, completing each buffer that
     * empties; the rest of out becomes silence. Returns the samples taken.
     */
    size_t Render(int16_t* out, size_t count);

private:
    Direction direction_;
    KvWaveDevice* device_;
    KvWaveCallback callback_;
    void* instance_;
    HeaderRing ring_;
    std::atomic<uint32_t> held_ { 0 };
    // Device side only (or the main thread while the device side stands still).
    KvWaveHeader* current_ = nullptr;
    uint32_t position_ = 0; // [samples] into current_
};

} // namespace korvane::wave

#endif
