// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ring/page_ring.h"

namespace sondra {

namespace {
constexpr uint8_t kSlotMask = kRingSlots - 1;
}

bool RingPush(PageRing& ring, uint8_t index)
{
    // head is acquired too: the main thread fills the ring of free pages at the
    // open, before the device thread pushes the first returned page.
    const uint8_t h
        = static_cast<uint8_t>((ring.head.load(std::memory_order_acquire) + 1) & kSlotMask);
    if (h == ring.tail.load(std::memory_order_acquire))
        return false;
    ring.slot[h] = index;
    ring.head.store(h, std::memory_order_release);
    return true;
}

bool RingPop(PageRing& ring, uint8_t& index)
{
    uint8_t t = ring.tail.load(std::memory_order_relaxed);
    if (t == ring.head.load(std::memory_order_acquire))
        return false;
    t = static_cast<uint8_t>((t + 1) & kSlotMask);
    index = ring.slot[t];
    ring.tail.store(t, std::memory_order_release);
    return true;
}

uint8_t RingCount(const PageRing& ring)
{
    const uint8_t h = ring.head.load(std::memory_order_acquire);
    const uint8_t t = ring.tail.load(std::memory_order_acquire);
    return static_cast<uint8_t>((h - t) & kSlotMask);
}

void RingClear(PageRing& ring)
{
    ring.tail.store(0, std::memory_order_release);
    ring.head.store(0, std::memory_order_release);
}

} // namespace sondra
