// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The synchronous sound player. It reads the file with the file capture's
// reader and plays it through a playback device of its own, a few short
// buffers at a time, until the last one has come back.
#include "korvane/sound.h"

#include "../wave/device_open.h"
#include "../wave/file_source.h"
#include "../wave/selection.h"
#include "korvane/wave.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

using korvane::wave::Endpoint;
using korvane::wave::EndpointKind;
using korvane::wave::FileSource;

constexpr size_t kBuffers = 4;
// A device that hands back no buffer for this long is given up.
constexpr auto kStall = std::chrono::seconds(3);

// Bumped by every call: a sound that plays stops when it changes.
std::atomic<uint32_t> gRequest { 0 };
std::mutex gPlaying;

struct Returns {
    std::atomic<uint32_t> mask { 0 }; // one bit per buffer the device handed back
    std::atomic<bool> lost { false }; // the device stopped working
    int eventFd = -1;
};

void Done(KvWaveDevice*, uint32_t event, void* instance, KvWaveHeader* header)
{
    auto* returns = static_cast<Returns*>(instance);
    if (event == KV_WAVE_LOST)
        returns->lost.store(true, std::memory_order_release);
    else if (event == KV_WOM_DONE && header != nullptr)
        returns->mask.fetch_or(1u << header->user, std::memory_order_release);
    else
        return;
    const uint64_t one = 1;
    while (write(returns->eventFd, &one, sizeof one) < 0 && errno == EINTR) { }
}

class EventFd {
public:
    EventFd()
        : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    { }
    ~EventFd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

KvWaveFormat Pcm(uint32_t rate)
{
    return KvWaveFormat { 1, 1, rate, rate * 2, 2, 16 };
}

// Opens the file and a device for it: at the file's rate, or at 48 kHz when the
// device refuses that rate. 0 when it worked.
uint32_t OpenFor(const char* path, const Endpoint& endpoint, korvane::wave::Pace pace,
    Returns* returns, std::unique_ptr<FileSource>* source, KvWaveDevice** device)
{
    uint32_t code = FileSource::Open(path, 0, source);
    if (code != KV_MMSYSERR_NOERROR)
        return code;
    KvWaveFormat format = Pcm((*source)->rate());
    code = korvane::wave::OpenPlayback(device, &format, &Done, returns, endpoint, pace);
    if (code == KV_WAVERR_BADFORMAT && (*source)->rate() != 48000) {
        code = FileSource::Open(path, 48000, source);
        if (code != KV_MMSYSERR_NOERROR)
            return code;
        format = Pcm(48000);
        code = korvane::wave::OpenPlayback(device, &format, &Done, returns, endpoint, pace);
    }
    return code;
}

} // namespace

extern "C" int kv_sound_play(const char* path)
{
    const uint32_t request = gRequest.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (path == nullptr || *path == '\0')
        return 1;
    std::lock_guard playing(gPlaying);
    if (gRequest.load(std::memory_order_acquire) != request)
        return 1; // stopped, or replaced by a later sound, before it began

    const korvane::wave::Selection selection = korvane::wave::CurrentSelection();
    Endpoint endpoint = selection.playback;
    // The file of a file playback holds the transmissions; a sound played now
    // would replace it.
    if (endpoint.kind == EndpointKind::File)
        endpoint = Endpoint { EndpointKind::Null, {} };

    EventFd wake;
    Returns returns;
    returns.eventFd = wake.fd();
    if (returns.eventFd < 0)
        return 0;
    std::unique_ptr<FileSource> source;
    KvWaveDevice* device = nullptr;
    if (OpenFor(path, endpoint, selection.pace, &returns, &source, &device) != KV_MMSYSERR_NOERROR)
        return 0;

    // 100 ms per buffer.
    const size_t samples = std::max<size_t>(source->rate() / 10, 64);
    std::vector<std::vector<int16_t>> memory(kBuffers, std::vector<int16_t>(samples));
    std::vector<KvWaveHeader> headers(kBuffers);
    std::vector<size_t> idle;
    for (size_t i = 0; i < kBuffers; ++i) {
        headers[i]
            = KvWaveHeader { memory[i].data(), static_cast<uint32_t>(samples * 2), 0, i, 0, 0 };
        kv_wave_out_prepare(device, &headers[i]);
        idle.push_back(i);
    }

    bool stopped = false;
    bool failed = false;
    bool exhausted = false;
    auto lastReturn = std::chrono::steady_clock::now();
    for (;;) {
        if (gRequest.load(std::memory_order_acquire) != request) {
            stopped = true;
            break;
        }
        while (!exhausted && !idle.empty()) {
            const size_t i = idle.back();
            const size_t got = source->Read(memory[i].data(), samples);
            if (got < samples)
                exhausted = true;
            if (got == 0)
                break;
            headers[i].bufferLength = static_cast<uint32_t>(got * 2);
            if (kv_wave_out_write(device, &headers[i]) != KV_MMSYSERR_NOERROR) {
                failed = true;
                break;
            }
            idle.pop_back();
        }
        if (failed || (exhausted && idle.size() == kBuffers))
            break;
        struct pollfd pfd {
            wake.fd(), POLLIN, 0
        };
        if (poll(&pfd, 1, 50) > 0) {
            uint64_t count = 0;
            while (read(wake.fd(), &count, sizeof count) < 0 && errno == EINTR) { }
        }
        const uint32_t back = returns.mask.exchange(0, std::memory_order_acquire);
        for (size_t i = 0; i < kBuffers; ++i)
            if ((back & (1u << i)) != 0)
                idle.push_back(i);
        const auto now = std::chrono::steady_clock::now();
        if (returns.lost.load(std::memory_order_acquire)) {
            failed = true; // the sound server went away: nothing more will play
            break;
        }
        if (back != 0)
            lastReturn = now;
        else if (now - lastReturn > kStall) {
            failed = true; // the device has stopped moving
            break;
        }
    }
    if (stopped || failed)
        kv_wave_out_reset(device);
    kv_wave_out_close(device);
    return failed ? 0 : 1;
}
