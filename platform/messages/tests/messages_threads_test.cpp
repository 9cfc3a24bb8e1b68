// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The message layer under concurrent posting, as the audio device thread and
// the main thread use it. Built a second time under ThreadSanitizer.
#include "korvane/messages.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kProducers = 4;
constexpr int32_t kPerProducer = 10000;

struct Tally {
    std::vector<int32_t> next = std::vector<int32_t>(kProducers, 0);
    uint32_t outOfOrder = 0;
    uint32_t foreign = 0;
    uint64_t total = 0;
    KvWindow window = 0;

    static int32_t Handle(void* context, const KvMessage* message)
    {
        auto* self = static_cast<Tally*>(context);
        if (message->window != self->window || message->wparam >= kProducers) {
            ++self->foreign;
            return 0;
        }
        // Each producer's own messages arrive in the order it posted them, none lost.
        if (message->lparam != self->next[message->wparam])
            ++self->outOfOrder;
        self->next[message->wparam] = message->lparam + 1;
        ++self->total;
        return 0;
    }
};

TEST(MessagesThreads, ManyProducersLoseNothingAndKeepEachProducersOrder)
{
    Tally tally;
    tally.window = kv_window_create(&Tally::Handle, &tally);
    ASSERT_NE(tally.window, 0);

    std::atomic<uint64_t> retries { 0 };
    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int32_t i = 0; i < kPerProducer; ++i) {
                // A full queue refuses the post; a producer that must not lose
                // the message tries again, the way a test can.
                while (kv_post_message(tally.window, 960, p, i) == 0) {
                    retries.fetch_add(1, std::memory_order_relaxed);
                    std::this_thread::yield();
                }
            }
        });
    }

    const uint64_t expected = uint64_t { kProducers } * kPerProducer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (tally.total < expected && std::chrono::steady_clock::now() < deadline) {
        if (kv_wait_message(tally.window, 100) == 1)
            kv_process_messages(tally.window);
    }
    for (auto& t : producers)
        t.join();
    kv_process_messages(tally.window);

    EXPECT_EQ(tally.total, expected);
    EXPECT_EQ(tally.outOfOrder, 0u);
    EXPECT_EQ(tally.foreign, 0u);
    for (uint32_t p = 0; p < kProducers; ++p)
        EXPECT_EQ(tally.next[p], kPerProducer) << "producer " << p;
    EXPECT_EQ(kv_pending_messages(tally.window), 0u);
    kv_window_destroy(tally.window);
}

TEST(MessagesThreads, WaitWakesWhenAnotherThreadPosts)
{
    Tally tally;
    tally.window = kv_window_create(&Tally::Handle, &tally);
    ASSERT_NE(tally.window, 0);
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        kv_post_message(tally.window, 957, 0, 0);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kv_wait_message(tally.window, 10000), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    poster.join();
    EXPECT_EQ(kv_process_messages(tally.window), 1u);
    kv_window_destroy(tally.window);
}

// Destroying and creating windows while other threads keep posting to the old
// handles: no crash, no message for a window that is gone, and a window that
// takes a slot over starts with an empty queue.
TEST(MessagesThreads, DestroyWhilePostingIsSafe)
{
    struct Counter {
        std::atomic<uint64_t> handled { 0 };
        static int32_t Handle(void* context, const KvMessage*)
        {
            static_cast<Counter*>(context)->handled.fetch_add(1, std::memory_order_relaxed);
            return 0;
        }
    } counter;

    std::atomic<KvWindow> target { 0 };
    std::atomic<bool> stop { false };
    std::atomic<uint64_t> posted { 0 };
    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < 2; ++p) {
        producers.emplace_back([&, p] {
            uint32_t n = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                if (kv_post_message(
                        target.load(std::memory_order_relaxed), 960, p, static_cast<int32_t>(n++))
                    == 1)
                    posted.fetch_add(1, std::memory_order_relaxed);
                // Bursts with short pauses, like a device thread, so the main
                // thread gets its share of the machine under a sanitizer.
                if ((n & 15) == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }

    for (int round = 0; round < 300; ++round) {
        const KvWindow w = kv_window_create(&Counter::Handle, &counter);
        ASSERT_NE(w, 0);
        target.store(w, std::memory_order_relaxed);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (round % 3 == 0)
            kv_process_messages(w);
        kv_window_destroy(w);
        EXPECT_EQ(kv_window_exists(w), 0);
        EXPECT_EQ(kv_pending_messages(w), 0u);
        EXPECT_EQ(kv_post_message(w, 960, 0, 0), 0) << "a destroyed window takes no post";
    }

    // The producers still aim at the last, destroyed handle. Windows made now sit
    // in other slots and must stay empty.
    std::vector<KvWindow> fresh;
    for (int i = 0; i < 8; ++i) {
        const KvWindow w = kv_window_create(&Counter::Handle, &counter);
        ASSERT_NE(w, 0);
        ASSERT_NE(w, target.load());
        fresh.push_back(w);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (KvWindow w : fresh)
        EXPECT_EQ(kv_pending_messages(w), 0u) << "window " << w;

    stop.store(true);
    for (auto& t : producers)
        t.join();
    for (KvWindow w : fresh)
        kv_window_destroy(w);
    EXPECT_GT(posted.load(), 0u) << "the producers must have reached live windows";
}

} // namespace
