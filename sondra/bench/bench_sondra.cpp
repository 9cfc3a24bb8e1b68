// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Speed of the two per-sample paths on one core, with pages fed straight
// through the internal functions (a device that fills or plays a page the
// moment it is queued), and the heap allocations of a real session per page.
#include "devices/devices.h"
#include "estimator/estimator.h"
#include "estimator/noise_estimator.h"
#include "korvane/messages.h"
#include "sondra.h"
#include "sondra_state.h"
#include "synth/tone_synth.h"
#include "testing/allocation_counter.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <liquid/liquid.h>
#include <memory>
#include <numbers>
#include <string>

namespace sondra {
namespace {

using testing::AllocationCount;

constexpr double kM1SPixel = 0.0004578923745; // [s]

SondraState* gBench = nullptr; // the state the instant device serves

// A device that hands every queued page straight back into the ring: capture
// pages come back "filled" (with what they already hold), playback pages
// "played". Only the ring and the page headers move, as in the real callback.
uint32_t InstantOpen(KvWaveDevice** device, const KvWaveFormat*, KvWaveCallback, void*)
{
    *device = reinterpret_cast<KvWaveDevice*>(gBench);
    return KV_MMSYSERR_NOERROR;
}
uint32_t Ok(KvWaveDevice*)
{
    return KV_MMSYSERR_NOERROR;
}
uint32_t OkHeader(KvWaveDevice*, KvWaveHeader*)
{
    return KV_MMSYSERR_NOERROR;
}
uint32_t Back(KvWaveDevice*, KvWaveHeader* header)
{
    RingPush(gBench->ring, static_cast<uint8_t>(header->user));
    return KV_MMSYSERR_NOERROR;
}
int NoPost(KvWindow, uint32_t, uint32_t, int32_t)
{
    return 1;
}
constexpr WaveApi kInstant
    = { InstantOpen, OkHeader, Back, Ok, Ok, Ok, Ok, InstantOpen, OkHeader, Back, Ok, Ok, NoPost };

std::unique_ptr<SondraState> InstantStation(uint16_t rate)
{
    auto state = std::make_unique<SondraState>();
    gBench = state.get();
    state->device.api = &kInstant;
    state->clock.BaseSampleRate = rate;
    SetSampleRate(state->clock, rate);
    SetPixelTimer(state->clock, kM1SPixel);
    return state;
}

double SamplesPerPixel(const SondraState& state)
{
    return state.clock.PixelPeriod / 16777216.0;
}

// READFREQ over captured pages of a picture-like signal: 1200 Hz sync, then a
// sweep of levels between 1500 and 2300 Hz, a tone every few pixels.
// Argument 0: the base rate [Hz]; argument 1: the DSP flags (2 = the
// noise-robust estimator).
void BM_ReadFreq(benchmark::State& bench)
{
    const auto rate = static_cast<uint16_t>(bench.range(0));
    auto state = InstantStation(rate);
    state->estimator.DspFlags = static_cast<uint16_t>(bench.range(1));
    OpenRx(*state, 0);
    double phase = 0.0;
    for (uint8_t page = 0; page < kPageCount; ++page) {
        for (uint32_t n = 0; n < kPageSamples; ++n) {
            const uint32_t at = page * kPageSamples + n;
            const double hz
                = (at / 600) % 8 == 0 ? 1200.0 : 1500.0 + 800.0 * ((at / 40) % 17) / 16.0;
            state->pages.samples[page][n] = static_cast<int16_t>(
                std::lround(28000.0 * std::sin(2.0 * std::numbers::pi * phase)));
            phase += hz / rate;
        }
        RingPush(state->ring, page);
    }
    AudioInOn(*state);
    if ((state->estimator.DspFlags & kWidthNoise) != 0)
        PrepareNoiseEstimator(state->noise, state->clock.SampleRate);

    uint64_t values = 0;
    const uint64_t allocationsBefore = AllocationCount();
    for (auto _ : bench) {
        uint16_t v = ReadFreq(*state);
        if (v == kNoFrequency)
            v = ReadFreq(*state); // the page ran out inside the pixel; the next is queued
        benchmark::DoNotOptimize(v);
        ++values;
    }
    const uint64_t allocations = AllocationCount() - allocationsBefore;
    bench.SetItemsProcessed(
        static_cast<int64_t>(static_cast<double>(values) * SamplesPerPixel(*state)));
    bench.counters["allocations"] = static_cast<double>(allocations);
    bench.SetLabel(
        bench.range(1) == 1 ? "crossings, items = samples" : "noise-robust, items = samples");
}
BENCHMARK(BM_ReadFreq)
    ->Args({ 22050, 1 })
    ->Args({ 44100, 1 })
    ->Args({ 22050, 3 })
    ->Args({ 44100, 3 });

// The noise-robust estimator's band-pass, as written here against liquid-dsp's
// dot products (window buffer and two real dot products) on the same taps.
void BM_BandPass(benchmark::State& bench)
{
    const double rate = static_cast<double>(bench.range(0));
    const bool liquid = bench.range(1) == 1;
    NoiseEstimator noise;
    PrepareNoiseEstimator(noise, rate);
    BandPass& bp = noise.Band;
    windowf window = windowf_create(bp.Span);
    dotprod_rrrf re = dotprod_rrrf_create(bp.TapRe, bp.Span);
    dotprod_rrrf im = dotprod_rrrf_create(bp.TapIm, bp.Span);
    uint32_t n = 0;
    for (auto _ : bench) {
        const float x = static_cast<float>((n++ * 7919u) % 30000u) - 15000.0f;
        ComplexSample z;
        if (liquid) {
            windowf_push(window, x);
            float* w = nullptr;
            windowf_read(window, &w);
            dotprod_rrrf_execute(re, w, &z.re);
            dotprod_rrrf_execute(im, w, &z.im);
        } else {
            z = FilterSample(bp, x);
        }
        benchmark::DoNotOptimize(z);
    }
    dotprod_rrrf_destroy(re);
    dotprod_rrrf_destroy(im);
    windowf_destroy(window);
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()));
    bench.SetLabel(liquid ? "liquid-dsp dot products" : "written here");
}
BENCHMARK(BM_BandPass)
    ->Args({ 22050, 0 })
    ->Args({ 22050, 1 })
    ->Args({ 44100, 0 })
    ->Args({ 44100, 1 });

// The DC blocker per sample: the first-order section run here, and liquid-dsp's
// filter object of the same design; on a changing signal, and on the silence
// after one (argument 2 = 1), where liquid's output decays into denormal
// numbers.
void BM_DcBlocker(benchmark::State& bench)
{
    const double rate = static_cast<double>(bench.range(0));
    const bool liquid = bench.range(1) == 1;
    const bool silence = bench.range(2) == 1;
    const NoiseDesign design;
    DcBlocker dc;
    DesignDcBlocker(dc, design.DcCorner, rate);
    iirfilt_rrrf filter = iirfilt_rrrf_create_dc_blocker(
        static_cast<float>(2.0 * std::numbers::pi * design.DcCorner / rate));
    uint32_t n = 0;
    float y = 0.0f;
    if (silence) {
        // A full-scale step, then half a minute of silence before the count.
        RunDcBlocker(dc, 30000.0f);
        iirfilt_rrrf_execute(filter, 30000.0f, &y);
        for (int i = 0; i < 30 * 22050; ++i) {
            RunDcBlocker(dc, 0.0f);
            iirfilt_rrrf_execute(filter, 0.0f, &y);
        }
    }
    for (auto _ : bench) {
        const float x = silence ? 0.0f : static_cast<float>((n++ * 7919u) % 30000u) - 15000.0f;
        if (liquid)
            iirfilt_rrrf_execute(filter, x, &y);
        else
            y = RunDcBlocker(dc, x);
        benchmark::DoNotOptimize(y);
    }
    iirfilt_rrrf_destroy(filter);
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()));
    bench.SetLabel(std::string(liquid ? "liquid-dsp filter object" : "written here")
        + (silence ? ", silence" : ""));
}
BENCHMARK(BM_DcBlocker)
    ->Args({ 22050, 0, 0 })
    ->Args({ 22050, 1, 0 })
    ->Args({ 22050, 0, 1 })
    ->Args({ 22050, 1, 1 });

// WRITEFREQ: one request per pixel with a changing tone, into pages that the
// device takes back at once.
void BM_WriteFreq(benchmark::State& bench)
{
    const auto rate = static_cast<uint16_t>(bench.range(0));
    auto state = InstantStation(rate);
    OpenTx(*state, 0);
    uint64_t requests = 0;
    int16_t hz = 1500;
    const uint64_t allocationsBefore = AllocationCount();
    for (auto _ : bench) {
        benchmark::DoNotOptimize(WriteFreq(*state, hz));
        hz = static_cast<int16_t>(hz >= 2300 ? 1200 : hz + 37);
        ++requests;
    }
    const uint64_t allocations = AllocationCount() - allocationsBefore;
    bench.SetItemsProcessed(
        static_cast<int64_t>(static_cast<double>(requests) * SamplesPerPixel(*state)));
    bench.counters["allocations"] = static_cast<double>(allocations);
    bench.SetLabel("items = samples");
}
BENCHMARK(BM_WriteFreq)->Arg(22050)->Arg(44100);

// A real session through the exports over the platform's null playback and
// silence capture, fast pace: heap allocations per page after the open.
int32_t CountPages(void* context, const KvMessage*)
{
    ++*static_cast<uint64_t*>(context);
    return 0;
}

void BM_SessionAllocationsPerPage(benchmark::State& bench)
{
    uint64_t pages = 0;
    const KvWindow window = kv_window_create(CountPages, &pages);
    SETBASESAMPLERATE(22050);
    SETSAMPLERATE(22050.0);
    SETPIXELTIMER(kM1SPixel);
    SETAUDIODEVICES("silence", "null", "fast");
    const bool transmit = bench.range(0) == 1;
    if ((transmit ? OPENTX(window) : OPENRX(window)) != 0 || (!transmit && AUDIOINON() != 0)) {
        bench.SkipWithError("the platform's null and silence devices did not open");
        kv_window_destroy(window);
        return;
    }
    // Warm-up: the first pages may size buffers of the backend.
    auto step = [&] {
        if (transmit) {
            while (WRITEFREQ(1500) == 1) { }
        } else {
            while (READFREQ() != 65535) { }
        }
        kv_wait_message(window, 1000);
        kv_process_messages(window);
    };
    while (pages < 4)
        step();
    const uint64_t pagesBefore = pages;
    const uint64_t allocationsBefore = AllocationCount();
    for (auto _ : bench)
        step();
    const uint64_t allocations = AllocationCount() - allocationsBefore;
    const uint64_t measured = pages - pagesBefore;
    transmit ? CLOSETX() : CLOSERX();
    kv_window_destroy(window);
    bench.counters["pages"] = static_cast<double>(measured);
    bench.counters["allocations_per_page"]
        = measured > 0 ? static_cast<double>(allocations) / static_cast<double>(measured) : 0.0;
    bench.SetLabel(transmit ? "playback (null)" : "capture (silence)");
}
BENCHMARK(BM_SessionAllocationsPerPage)->Arg(1)->Arg(0)->UseRealTime();

} // namespace
} // namespace sondra

BENCHMARK_MAIN();
