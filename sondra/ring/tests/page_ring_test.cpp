// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ring/page_ring.h"
#include "ring/pages.h"
#include "sondra_state.h"

#include <gtest/gtest.h>
#include <memory>

namespace sondra {
namespace {

TEST(PageRing, HoldsFifteenInOrderAndRefusesTheSixteenth)
{
    PageRing ring;
    EXPECT_EQ(RingCount(ring), 0);
    for (uint8_t i = 0; i < 15; ++i) {
        // Fifteen pushes with twelve pages store 0..11 and then 0..2 again: the ring neither
        // checks for duplicates nor knows the page count.
        ASSERT_TRUE(RingPush(ring, static_cast<uint8_t>(i % kPageCount)));
        EXPECT_EQ(RingCount(ring), i + 1);
    }
    // One of the sixteen slots stays empty, because a sixteenth entry would make head equal tail,
    // which means empty.
    EXPECT_FALSE(RingPush(ring, 7));
    EXPECT_EQ(RingCount(ring), 15);
    for (uint8_t i = 0; i < 15; ++i) {
        uint8_t index = 255;
        ASSERT_TRUE(RingPop(ring, index));
        EXPECT_EQ(index, i % kPageCount);
    }
    uint8_t index = 99;
    EXPECT_FALSE(RingPop(ring, index));
    EXPECT_EQ(index, 99) << "an empty pop leaves the output alone";
}

TEST(PageRing, CountAndOrderSurviveWrapAround)
{
    // Head and tail go round the sixteen slots many times; the count is
    // (head - tail) mod 16 at every step.
    PageRing ring;
    // Running totals of both sides. At most 150 pops plus 15 entries left in the ring keep them
    // below 256, so the modulo 12 sequence is never broken by a byte wrap.
    uint8_t pushed = 0;
    uint8_t popped = 0;
    for (int round = 0; round < 100; ++round) {
        // Pushes cycle through 1..5 and pops through 0..3, so the ring gains about 1.5 entries a
        // round until the limit of 15 holds pushes back. The differing cycles vary the fill level
        // at which head and tail wrap.
        const int pushes = 1 + round % 5;
        for (int i = 0; i < pushes && RingCount(ring) < 15; ++i)
            ASSERT_TRUE(RingPush(ring, pushed++ % kPageCount));
        const int pops = round % 4;
        for (int i = 0; i < pops && RingCount(ring) > 0; ++i) {
            uint8_t index = 0;
            ASSERT_TRUE(RingPop(ring, index));
            EXPECT_EQ(index, popped++ % kPageCount);
        }
        EXPECT_EQ(RingCount(ring), static_cast<uint8_t>(pushed - popped));
    }
}

TEST(PageRing, ClearEmptiesAndStartsOver)
{
    PageRing ring;
    // Nine pushes and one pop leave head at 9 and tail at 1, so the clear starts from two
    // different non-zero positions.
    for (uint8_t i = 0; i < 9; ++i)
        RingPush(ring, i);
    uint8_t index = 0;
    RingPop(ring, index);
    RingClear(ring);
    EXPECT_EQ(RingCount(ring), 0);
    EXPECT_FALSE(RingPop(ring, index));
    EXPECT_TRUE(RingPush(ring, 4));
    ASSERT_TRUE(RingPop(ring, index));
    EXPECT_EQ(index, 4);
}

TEST(Pages, HeadersPointAtTheirPagesWithIndexAsUserData)
{
    // On the heap, since the samples alone take 12 x 32768 = 393216 bytes.
    auto state = std::make_unique<SondraState>();
    // Dirties one header first; on a fresh state the zero checks below would pass even if nothing
    // were reset.
    state->pages.headers[3].flags = 0x12;
    state->pages.headers[3].bytesRecorded = 77;
    RefillHeaders(state->pages);
    for (uint8_t i = 0; i < kPageCount; ++i) {
        SCOPED_TRACE(int { i });
        const KvWaveHeader& h = state->pages.headers[i];
        EXPECT_EQ(h.data, state->pages.samples[i]);
        EXPECT_EQ(h.bufferLength, kPageLength);
        EXPECT_EQ(h.user, i);
        EXPECT_EQ(h.flags, 0u);
        EXPECT_EQ(h.bytesRecorded, 0u);
    }
}

TEST(Pages, GetNextPagePointerGivesPageNumberAndAddress)
{
    auto state = std::make_unique<SondraState>();
    int16_t* address = nullptr;
    EXPECT_EQ(GetNextPagePointer(*state, &address), 0) << "empty ring";
    EXPECT_EQ(address, nullptr);
    // The lowest and highest index check both ends of the mapping to page numbers: 0 gives 1 and
    // 11 gives 12.
    RingPush(state->ring, 0);
    RingPush(state->ring, 11);
    EXPECT_EQ(GetNextPagePointer(*state, &address), 1);
    EXPECT_EQ(address, state->pages.samples[0]);
    EXPECT_EQ(GetNextPagePointer(*state, &address), 12);
    EXPECT_EQ(address, state->pages.samples[11]);
}

TEST(Pages, SendBufferRefusesBadPagesAndAClosedOutput)
{
    // Playback closed (a fresh state): nothing is sent, whatever the page.
    auto state = std::make_unique<SondraState>();
    // 0, 13 and 255 fail the page range test; 1 and 12 are valid numbers and are refused because
    // the output is closed.
    for (uint8_t page : { 0, 1, 12, 13, 255 }) {
        SCOPED_TRACE(int { page });
        EXPECT_EQ(SendBuffer(*state, page), 0);
    }
}

} // namespace
} // namespace sondra
