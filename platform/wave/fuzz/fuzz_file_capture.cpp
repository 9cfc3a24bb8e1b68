// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as an audio file through the file capture backend, as the station
// and `korvane decode` use it (SONDRA_CAPTURE=file:PATH at fast pace): any
// header libsndfile reads (WAV, FLAC, OGG, MP3, ...), any rate and channel
// count, resampled to a base rate. The open either refuses with a known code or
// opens; an open device then delivers pages that are never overfilled, and its
// reset and close return every page. Bounded: at most kMostPages pages a file.
#include "korvane/wave.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kBuffers = 4;
constexpr uint32_t kBufferSamples = 2048;
constexpr int kMostPages = 24;

char g_folder[] = "/tmp/korvane-fuzz-audio-XXXXXX";

void RemoveFolder()
{
    std::remove((std::string(g_folder) + "/input").c_str());
    ::rmdir(g_folder);
}

const std::string& InputPath()
{
    static const std::string path = [] {
        if (::mkdtemp(g_folder) == nullptr)
            std::abort();
        std::atexit(RemoveFolder);
        return std::string(g_folder) + "/input";
    }();
    return path;
}

struct Pages {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<KvWaveHeader*> returned;
    int events = 0;
};

void Callback(KvWaveDevice*, uint32_t event, void* instance, KvWaveHeader* header)
{
    auto& pages = *static_cast<Pages*>(instance);
    if (event != KV_WIM_DATA || header == nullptr)
        return;
    if (header->bytesRecorded > header->bufferLength || (header->flags & KV_WHDR_DONE) == 0)
        __builtin_trap();
    std::lock_guard lock(pages.mutex);
    pages.returned.push_back(header);
    ++pages.events;
    pages.done.notify_all();
}

bool KnownRefusal(uint32_t code)
{
    return code == KV_MMSYSERR_BADDEVICEID || code == KV_WAVERR_BADFORMAT
        || code == KV_WAVERR_BADRATE || code == KV_MMSYSERR_NOMEM || code == KV_MMSYSERR_ERROR;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = InputPath();
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            std::abort();
        if (size > 0 && std::fwrite(data, 1, size, f) != size)
            std::abort();
        std::fclose(f);
    }
    static const bool selected
        = kv_wave_select(("file:" + path).c_str(), nullptr, "fast") == KV_MMSYSERR_NOERROR;
    if (!selected)
        std::abort();

    // The station's three base rates.
    static const uint32_t kRates[3] = { 11025, 22050, 44100 };
    const uint32_t rate = kRates[size % 3];
    const KvWaveFormat format { 1, 1, rate, rate * 2, 2, 16 };
    Pages pages;
    KvWaveDevice* device = nullptr;
    const uint32_t opened = kv_wave_in_open(&device, &format, &Callback, &pages);
    if (opened != KV_MMSYSERR_NOERROR) {
        if (device != nullptr || !KnownRefusal(opened))
            __builtin_trap();
        return 0;
    }

    static std::vector<int16_t> memory(kBuffers * kBufferSamples);
    std::vector<KvWaveHeader> headers(kBuffers);
    for (size_t i = 0; i < kBuffers; ++i) {
        headers[i]
            = KvWaveHeader { memory.data() + i * kBufferSamples, kBufferSamples * 2, 0, i, 0, 0 };
        if (kv_wave_in_prepare(device, &headers[i]) != 0
            || kv_wave_in_add_buffer(device, &headers[i]) != 0)
            __builtin_trap();
    }
    if (kv_wave_in_start(device) != 0)
        __builtin_trap();
    int delivered = 0;
    while (delivered < kMostPages && kv_wave_in_ended() == 0) {
        std::vector<KvWaveHeader*> back;
        {
            std::unique_lock lock(pages.mutex);
            // A fast capture fills a page in well under a second.
            if (!pages.done.wait_for(
                    lock, std::chrono::seconds(10), [&] { return !pages.returned.empty(); }))
                __builtin_trap(); // the capture stalled
            back.swap(pages.returned);
        }
        for (KvWaveHeader* h : back) {
            ++delivered;
            if (kv_wave_in_add_buffer(device, h) != 0)
                __builtin_trap();
        }
    }
    if (kv_wave_in_reset(device) != 0 || kv_wave_in_close(device) != 0)
        __builtin_trap();
    return 0;
}
