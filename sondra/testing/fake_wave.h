// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A wave device for unit tests: it keeps the queued pages in order and returns
// them through the library's callback only when the test says so, records
// every call, and can be told to fail an open or a page preparation.
#ifndef SONDRA_TESTING_FAKE_WAVE_H
#define SONDRA_TESTING_FAKE_WAVE_H

#include "devices/device_state.h"
#include "korvane/wave.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace sondra::testing {

struct PostedMessage {
    KvWindow window;
    uint32_t message;
    uint32_t wparam;
};

struct FakeWave {
    // What to fail.
    uint32_t openError = KV_MMSYSERR_NOERROR;
    int failPrepareAt = -1; // page index whose preparation fails
    uint32_t prepareError = KV_MMSYSERR_NOMEM;
    uint32_t startResult = KV_MMSYSERR_NOERROR;

    // What happened.
    bool open = false;
    bool capture = false;
    int opens = 0;
    int closes = 0;
    int resets = 0;
    int starts = 0;
    int stops = 0;
    int prepares = 0;
    KvWaveFormat format {};
    KvWaveCallback callback = nullptr;
    void* instance = nullptr;
    std::deque<KvWaveHeader*> queue; // pages the device holds, oldest first
    std::vector<uint8_t> written; // playback: page indices in the order written
    std::vector<std::vector<int16_t>> writtenSamples; // and their contents
    std::vector<uint8_t> added; // capture: page indices in the order queued
    std::vector<PostedMessage> posts;

    KvWaveDevice* Handle() { return reinterpret_cast<KvWaveDevice*>(this); }

    /** The device finishes its oldest page (filled or played); false when it holds none. */
    bool CompleteOldest()
    {
        if (queue.empty())
            return false;
        KvWaveHeader* header = queue.front();
        queue.pop_front();
        header->bytesRecorded = header->bufferLength;
        callback(Handle(), capture ? KV_WIM_DATA : KV_WOM_DONE, instance, header);
        return true;
    }

    static FakeWave& Of(KvWaveDevice* device) { return *reinterpret_cast<FakeWave*>(device); }
};

/** The fake whose handle the next open hands out. */
inline FakeWave* g_nextFake = nullptr;

inline uint32_t FakeOpen(KvWaveDevice** device, const KvWaveFormat* format, KvWaveCallback callback,
    void* instance, bool capture)
{
    FakeWave& fake = *g_nextFake;
    ++fake.opens;
    if (fake.openError != KV_MMSYSERR_NOERROR)
        return fake.openError;
    fake.open = true;
    fake.capture = capture;
    fake.format = *format;
    fake.callback = callback;
    fake.instance = instance;
    *device = fake.Handle();
    callback(*device, capture ? KV_WIM_OPEN : KV_WOM_OPEN, instance, nullptr);
    return KV_MMSYSERR_NOERROR;
}

inline uint32_t FakePrepare(KvWaveDevice* device, KvWaveHeader* header)
{
    FakeWave& fake = FakeWave::Of(device);
    if (static_cast<int>(header->user) == fake.failPrepareAt)
        return fake.prepareError;
    ++fake.prepares;
    header->flags |= KV_WHDR_PREPARED;
    return KV_MMSYSERR_NOERROR;
}

inline uint32_t FakeReset(KvWaveDevice* device)
{
    FakeWave& fake = FakeWave::Of(device);
    ++fake.resets;
    while (fake.CompleteOldest()) { }
    return KV_MMSYSERR_NOERROR;
}

inline uint32_t FakeClose(KvWaveDevice* device)
{
    FakeWave& fake = FakeWave::Of(device);
    if (!fake.queue.empty())
        return KV_WAVERR_STILLPLAYING;
    ++fake.closes;
    fake.open = false;
    fake.callback(device, fake.capture ? KV_WIM_CLOSE : KV_WOM_CLOSE, fake.instance, nullptr);
    return KV_MMSYSERR_NOERROR;
}

inline constexpr WaveApi kFakeWaveApi = {
    [](KvWaveDevice** d, const KvWaveFormat* f, KvWaveCallback cb, void* in) {
        return FakeOpen(d, f, cb, in, true);
    },
    FakePrepare,
    [](KvWaveDevice* d, KvWaveHeader* h) {
        FakeWave& fake = FakeWave::Of(d);
        fake.queue.push_back(h);
        fake.added.push_back(static_cast<uint8_t>(h->user));
        return uint32_t { KV_MMSYSERR_NOERROR };
    },
    [](KvWaveDevice* d) {
        ++FakeWave::Of(d).starts;
        return FakeWave::Of(d).startResult;
    },
    [](KvWaveDevice* d) {
        ++FakeWave::Of(d).stops;
        return uint32_t { KV_MMSYSERR_NOERROR };
    },
    FakeReset,
    FakeClose,
    [](KvWaveDevice** d, const KvWaveFormat* f, KvWaveCallback cb, void* in) {
        return FakeOpen(d, f, cb, in, false);
    },
    FakePrepare,
    [](KvWaveDevice* d, KvWaveHeader* h) {
        FakeWave& fake = FakeWave::Of(d);
        fake.queue.push_back(h);
        fake.written.push_back(static_cast<uint8_t>(h->user));
        fake.writtenSamples.emplace_back(h->data, h->data + h->bufferLength / 2);
        return uint32_t { KV_MMSYSERR_NOERROR };
    },
    FakeReset,
    FakeClose,
    [](KvWindow window, uint32_t message, uint32_t wparam, int32_t) {
        g_nextFake->posts.push_back({ window, message, wparam });
        return 1;
    },
};

} // namespace sondra::testing

#endif
