// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Cost per tick of the three header decoders, which run on every frequency of
// the receive loop (a few thousand per second of audio).
#include "engine/avt_header.h"
#include "engine/call_id.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/tests/fake_dsp.h"
#include "engine/vis_header.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace tolvex;

// Measures three header decoders on tone sequences made by the matching encoders. Each benchmark
// prepares its tones before the timed loop, then feeds the whole sequence to one decoder per
// iteration; decoder state carries over from pass to pass. Iterations times sequence length is
// reported as items, so the rate reads as ticks per second.
class NoStart : public VisStartSink {
public:
    void VisStartPicture(uint16_t) override { }
};

struct Bench {
    EngineState State;
    SettingsRecord Settings {};
    testing::FakeDsp Dsp;
    HeadlessServices Ui { nullptr };
    // Members are initialised in declaration order, so the context has to stay below the four it
    // is built from.
    EngineContext Ctx { State, Settings, Dsp, Ui };
    Bench()
    {
        EngineStartUp(Ctx);
        State.InputLevel = 60;
    }
};

/// A VIS header, an ID and some picture tones, as a receiver hears them.
std::vector<uint16_t> Signal(Bench& b)
{
    testing::FakeDsp sink;
    VisEncoder vis;
    BeginVisHeaders(vis, b.State, 60, 1);
    SendVisHeaders(vis, sink, b.Ui);
    CallIdEncoder id;
    BeginCallId(id, b.Ctx, "~DL0ABC");
    SendCallId(id, b.Ctx, sink);
    for (int i = 0; i < 5000; ++i) {
        // 37 and 800 share no factor, so the tones run through all values from 1500 to 2299 before
        // repeating: 1500, 1537, 1574 and so on.
        sink.Tones.push_back(static_cast<uint16_t>(1500 + (i * 37) % 800));
    }
    return sink.Tones;
}

void BM_VisDecodeTick(benchmark::State& st)
{
    Bench b;
    NoStart start;
    const auto ticks = Signal(b);
    for (auto _ : st) {
        for (const uint16_t f : ticks) {
            benchmark::DoNotOptimize(VisDecodeTick(b.Ctx, f, start));
        }
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * ticks.size()));
}
BENCHMARK(BM_VisDecodeTick);

void BM_CallIdTick(benchmark::State& st)
{
    Bench b;
    const auto ticks = Signal(b);
    for (auto _ : st) {
        for (const uint16_t f : ticks) {
            benchmark::DoNotOptimize(CallIdTick(b.State, f));
        }
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * ticks.size()));
}
BENCHMARK(BM_CallIdTick);

void BM_AvtWordTick(benchmark::State& st)
{
    Bench b;
    testing::FakeDsp sink;
    AvtHeaderEncoder enc;
    BeginAvtHeader(enc, 76);
    SendAvtHeader(enc, sink, b.Ui);
    AvtWordDecoderState decoder;
    for (auto _ : st) {
        // The decoder resets itself after each complete word, so a new pass can follow directly on
        // the last.
        for (const uint16_t f : sink.Tones) {
            benchmark::DoNotOptimize(AvtWordTick(decoder, f));
        }
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * sink.Tones.size()));
}
BENCHMARK(BM_AvtWordTick);

} // namespace

BENCHMARK_MAIN();
