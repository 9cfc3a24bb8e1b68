// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What a post costs the thread that posts (the audio callback posts one per
// page), and what processing costs the window's owner.
#include "korvane/messages.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace {

int32_t Count(void* context, const KvMessage*)
{
    ++*static_cast<uint64_t*>(context);
    return 0;
}

// One post and one removal: the queue never fills.
void PostAndGet(benchmark::State& state)
{
    uint64_t handled = 0;
    const KvWindow w = kv_window_create(&Count, &handled);
    KvMessage m {};
    for (auto _ : state) {
        kv_post_message(w, 960, 0, 0);
        benchmark::DoNotOptimize(kv_get_message(w, &m));
    }
    kv_window_destroy(w);
}
BENCHMARK(PostAndGet);

// A burst of posts, then one dispatch of them all (a page ring's worth and a full queue).
void PostBurstThenProcess(benchmark::State& state)
{
    uint64_t handled = 0;
    const KvWindow w = kv_window_create(&Count, &handled);
    const auto burst = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        for (uint32_t i = 0; i < burst; ++i)
            kv_post_message(w, 957, i, 0);
        benchmark::DoNotOptimize(kv_process_messages(w));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * burst);
    kv_window_destroy(w);
}
BENCHMARK(PostBurstThenProcess)->Arg(12)->Arg(KV_QUEUE_CAPACITY);

// Peeking for a 960 behind a queue of other messages (the receive loop's check).
void PeekBehindOthers(benchmark::State& state)
{
    uint64_t handled = 0;
    const KvWindow w = kv_window_create(&Count, &handled);
    for (int i = 0; i < state.range(0); ++i)
        kv_post_message(w, 957, 0, 0);
    kv_post_message(w, 960, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(kv_peek_message(w, 960));
    kv_window_destroy(w);
}
BENCHMARK(PeekBehindOthers)->Arg(0)->Arg(12)->Arg(KV_QUEUE_CAPACITY - 1);

} // namespace
