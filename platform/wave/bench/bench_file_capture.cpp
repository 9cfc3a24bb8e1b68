// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A 60-second recording captured through the wave API at the fast pace, with
// the station's twelve 16384-sample pages: the counter is seconds of audio per
// second of work, for a file that needs only reading, one that needs mixing to
// mono, and ones that need rate conversion as well.
#include "korvane/wave.h"
#include "wave_rig.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

using namespace korvane::wave::testing;

constexpr double kSeconds = 60.0;

void Capture(benchmark::State& state, uint32_t fileRate, int channels, uint32_t deviceRate)
{
    TempDir dir;
    const std::string path = dir.File("recording.wav");
    const auto frames = static_cast<size_t>(kSeconds * fileRate);
    const std::vector<float> tone = ToneFrames(1700, frames, fileRate, 0.5);
    std::vector<float> data;
    data.reserve(frames * static_cast<size_t>(channels));
    for (float v : tone)
        for (int c = 0; c < channels; ++c)
            data.push_back(v);
    if (!WriteAudio(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, fileRate, channels, data)) {
        state.SkipWithError("cannot write the recording");
        return;
    }
    kv_wave_select(("file:" + path).c_str(), nullptr, "fast");
    for (auto _ : state) {
        WaveRig rig(16384, 12);
        if (rig.OpenCapture(deviceRate) != 0 || rig.QueueAllAndStart() != 0) {
            state.SkipWithError("cannot open the capture");
            return;
        }
        rig.CaptureFor(SIZE_MAX, std::chrono::milliseconds(60000));
        benchmark::DoNotOptimize(rig.captured.data());
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(
        kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(Capture, mono_22050_as_is, 22050, 1, 22050)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Capture, stereo_22050_mixed, 22050, 2, 22050)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Capture, stereo_44100_to_22050, 44100, 2, 22050)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Capture, stereo_48000_to_11025, 48000, 2, 11025)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
