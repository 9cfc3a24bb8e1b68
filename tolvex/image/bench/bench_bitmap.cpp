// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Loading bitmap files into the picture buffers, and saving them.
#include "image/bitmap_reader.h"
#include "image/bitmap_writer.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

using tolvex::PictureBuffer;

// Builds the input in memory, so no disk access enters the timing. The unsigned products wrap and
// their low 24 bits become the colour, which varies from pixel to pixel.
std::vector<uint8_t> FileOf(int width, int height)
{
    PictureBuffer p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.SetPixel(x, y, static_cast<uint32_t>(x * 2654435761u + y * 40503u) & 0xFFFFFFu);
    return tolvex::EncodeBitmap(p);
}

// Arguments: source width, height, target width, height.
void BM_ReadBitmap24(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const int tw = int(state.range(2)), th = int(state.range(3));
    // Encoding the source and allocating the target stay outside the loop and are not timed.
    const std::vector<uint8_t> file = FileOf(w, h);
    PictureBuffer target(tw, th);
    for (auto _ : state) {
        // The target is reused; each read fills it grey again before placing pixels, so that fill
        // is part of the time.
        auto r = tolvex::ReadBitmapBytes(file.data(), file.size(), target, tw, th);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h); // source pixels
}
// Equal source and target sizes measure plain loading; the other two pairs add the cost of fitting
// a larger picture.
BENCHMARK(BM_ReadBitmap24)
    ->Args({ 320, 256, 320, 256 })
    ->Args({ 640, 480, 320, 256 })
    ->Args({ 640, 496, 640, 496 })
    ->Args({ 1600, 1200, 640, 496 })
    ->Unit(benchmark::kMicrosecond);

void BM_EncodeBitmap(benchmark::State& state)
{
    // The picture keeps its initial contents, as only the encoding is timed.
    PictureBuffer p(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        auto bytes = tolvex::EncodeBitmap(p);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_EncodeBitmap)->Args({ 320, 256 })->Args({ 640, 496 })->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
