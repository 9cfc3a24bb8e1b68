// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The page ring: sixteen one-byte slots of page indices between the device
// thread and the main thread. While capturing it holds filled pages not yet
// read; while playing, free pages not yet written.
#ifndef SONDRA_RING_PAGE_RING_H
#define SONDRA_RING_PAGE_RING_H

#include <atomic>
#include <cstdint>

namespace sondra {

inline constexpr uint8_t kRingSlots = 16;

/**
 * Single producer (the device callback pushes), single consumer (the main
 * thread pops). head and tail are each stored by one side only, with release,
 * and read by the other with acquire, so the slot written before a head store is
 * visible to the pop that sees it. Empty when head == tail; holds at most 15.
 */
struct PageRing {
    uint8_t slot[kRingSlots] {};
    std::atomic<uint8_t> head { 0 };
    std::atomic<uint8_t> tail { 0 };
};

/** Producer side: appends a page index; false when the ring is full (15 entries). */
bool RingPush(PageRing& ring, uint8_t index);

/** Consumer side: takes the oldest page index; false when the ring is empty. */
bool RingPop(PageRing& ring, uint8_t& index);

/** Entries in the ring, 0..15. */
uint8_t RingCount(const PageRing& ring);

/** Empties the ring. Only while no page is in flight (device closed or idle). */
void RingClear(PageRing& ring);

} // namespace sondra

#endif
