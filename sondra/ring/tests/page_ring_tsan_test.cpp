// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The page ring between two real threads, built with ThreadSanitizer: a
// producer (as the device callback) pushes a numbered stream of pages while
// the consumer (as READFREQ / WRITEFREQ) pops them. Every page must arrive once,
// in order, and TSan must see no race on the slots or the indices.
#include "ring/page_ring.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>

namespace sondra {
namespace {

TEST(PageRingThreads, ProducerAndConsumerPassEveryPageOnceInOrder)
{
    constexpr uint32_t kPages = 200000;
    PageRing ring;
    std::atomic<bool> failed { false };

    std::thread producer([&] {
        for (uint32_t n = 0; n < kPages; ++n) {
            // A full ring cannot happen with 12 pages; here the producer is
            // faster than the consumer, so it waits for room.
            while (!RingPush(ring, static_cast<uint8_t>(n % 251)))
                std::this_thread::yield();
        }
    });

    uint32_t received = 0;
    while (received < kPages) {
        const uint8_t count = RingCount(ring);
        if (count > 15)
            failed = true;
        uint8_t index = 0;
        if (!RingPop(ring, index)) {
            std::this_thread::yield();
            continue;
        }
        if (index != received % 251)
            failed = true;
        ++received;
    }
    producer.join();

    EXPECT_FALSE(failed.load());
    EXPECT_EQ(received, kPages);
    EXPECT_EQ(RingCount(ring), 0);
}

} // namespace
} // namespace sondra
