// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The queue of buffer headers between the thread that queues buffers (the main
// thread) and the device's thread: single producer, single consumer, fixed
// capacity, no lock.
#ifndef KORVANE_WAVE_HEADER_RING_H
#define KORVANE_WAVE_HEADER_RING_H

#include "korvane/wave.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace korvane::wave {

class HeaderRing {
public:
    /** Buffers one device holds at most; the station queues twelve. */
    static constexpr uint32_t kCapacity = 1024;

    /** Producer side. False when the ring is full. */
    bool Push(KvWaveHeader* header)
    {
        const uint32_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == kCapacity)
            return false;
        slots_[head % kCapacity] = header;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    /** Consumer side. Null when the ring is empty. */
    KvWaveHeader* Pop()
    {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire))
            return nullptr;
        KvWaveHeader* header = slots_[tail % kCapacity];
        tail_.store(tail + 1, std::memory_order_release);
        return header;
    }

    /** Either side: true when nothing waits (it may change at once). */
    bool Empty() const
    {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

private:
    static_assert((kCapacity & (kCapacity - 1)) == 0, "capacity must divide 2^32");
    std::atomic<uint32_t> head_ { 0 };
    std::atomic<uint32_t> tail_ { 0 };
    std::array<KvWaveHeader*, kCapacity> slots_ {};
};

} // namespace korvane::wave

#endif
