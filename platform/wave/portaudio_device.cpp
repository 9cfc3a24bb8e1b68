// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Sound cards through PortAudio (ALSA, PulseAudio, PipeWire, JACK).
//
// A sound server that goes away under a stream (killed, or its sink unloaded)
// leaves PortAudio calls on that stream that may never return. So every
// PortAudio call of a device runs on a worker thread of the device's own, and
// the main thread waits for each one a bounded time: a call that does not come
// back in time gives the device up (detached: nothing of it touches the
// buffers again, its worker ends whenever the call returns, if ever).
//
// Between the calls the worker watches the stream while it should run. A
// stream whose thread ended on its own, or whose callback has not run for
// kStall, is lost: the completion callback gets KV_WAVE_LOST once. A lost
// playback device stays silent (its queued buffers come back at the reset) and
// is never started again. A lost capture device is reopened every kRetry
// until it works again (KV_WAVE_BACK): its queued buffers stay queued.
#include "backend.h"
#include "korvane/wave.h"
#include "portaudio_stream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace korvane::wave {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long the main thread waits for each kind of call.
constexpr milliseconds kOpenWait { 10000 }; // initialising PortAudio probes every device
constexpr milliseconds kCallWait { 3000 };
constexpr milliseconds kCloseWait { 6000 }; // the drain waits up to 3 s
constexpr milliseconds kLostCloseWait { 1000 }; // a lost stream has nothing to drain
// How long a call waits for its turn at PortAudio (another device's call that
// hangs on a server that stopped answering holds it).
constexpr milliseconds kTurnWait { 2000 };
// The worker's look at a running stream.
constexpr milliseconds kTick { 50 };
// A stream whose callback has not run for this long has stopped moving (a
// callback comes every few milliseconds; this leaves room for a loaded machine).
constexpr milliseconds kStall { 1500 };
// A lost capture device is tried again this often.
constexpr milliseconds kRetry { 1000 };

// PortAudio's initialisation and device list are shared by the whole process:
// the workers of all devices take turns. A call that cannot have its turn in
// kTurnWait fails as a lost device.
std::timed_mutex& PortAudioLock()
{
    // Never destroyed: a worker left hanging in a call may still hold it at exit.
    static auto* lock = new std::timed_mutex;
    return *lock;
}

// What the worker and the device share; it lives as long as either needs it,
// so a worker left behind in a call that never returns holds its own.
struct Shared {
    Shared(BufferQueue& queue, std::string name)
        : core(queue, std::move(name), queue.direction() == Direction::Capture)
    { }
    StreamCore core;
    std::mutex mutex;
    std::condition_variable wake;
    std::function<uint32_t()> command; // guarded by mutex
    bool closing = false; // the command is a close: it needs PortAudio only for a stream held
    bool commandDone = false;
    uint32_t result = 0;
    bool quit = false;
    std::atomic<bool> lostSeen { false }; // lost, for the main thread
    // Worker only.
    bool watching = false; // the stream should be running
    bool lost = false;
    bool started = false; // capture: recording was asked for
    uint32_t rate = 0;
    uint64_t lastCount = 0;
    Clock::time_point lastProgress {};
    Clock::time_point lastRetry {};
};

void Watch(Shared& s)
{
    const auto now = Clock::now();
    if (s.lost) {
        if (!s.core.capture() || now - s.lastRetry < kRetry)
            return;
        s.lastRetry = now;
        std::unique_lock pa(PortAudioLock(), std::defer_lock);
        if (!pa.try_lock_for(kTurnWait))
            return;
        s.core.Close(false);
        if (s.core.Open(s.rate) == KV_MMSYSERR_NOERROR
            && (!s.started || s.core.Start() == KV_MMSYSERR_NOERROR)) {
            s.lost = false;
            s.lostSeen.store(false);
            s.watching = s.started;
            s.lastCount = s.core.callbacks();
            s.lastProgress = now;
            s.core.Notify(KV_WAVE_BACK);
        }
        return;
    }
    if (!s.watching)
        return;
    if (const uint64_t count = s.core.callbacks(); count != s.lastCount) {
        s.lastCount = count;
        s.lastProgress = now;
    }
    if (s.core.ended() || now - s.lastProgress > kStall) {
        s.lost = true;
        s.watching = false;
        s.lastRetry = now;
        if (!s.lostSeen.exchange(true))
            s.core.Notify(KV_WAVE_LOST);
    }
}

void Work(const std::shared_ptr<Shared>& shared)
{
    Shared& s = *shared;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait_for(lock, kTick, [&] { return s.quit || s.command != nullptr; });
        if (s.command != nullptr) {
            std::function<uint32_t()> command = std::move(s.command);
            s.command = nullptr;
            const bool needsTurn = !s.closing || s.core.holds();
            lock.unlock();
            uint32_t result = KV_WAVERR_DEVICELOST;
            {
                std::unique_lock pa(PortAudioLock(), std::defer_lock);
                if (!needsTurn || pa.try_lock_for(kTurnWait))
                    result = command();
            }
            lock.lock();
            s.result = result;
            s.commandDone = true;
            s.wake.notify_all();
            continue;
        }
        if (s.quit)
            break;
        lock.unlock();
        Watch(s);
        lock.lock();
    }
    // A device given up while this worker hung in a call ends its stream here,
    // once that call has come back, before the stream's callback could outlive
    // what it points to. (After a normal close there is nothing left to end.)
    lock.unlock();
    if (!s.core.holds())
        return;
    std::unique_lock pa(PortAudioLock(), std::defer_lock);
    if (pa.try_lock_for(kTurnWait))
        s.core.Close(false);
    else
        new std::shared_ptr<Shared>(shared); // left to the process: the stream may still call back
}

class PortAudioDevice final : public Backend {
public:
    PortAudioDevice(BufferQueue& queue, std::string name)
        : shared_(std::make_shared<Shared>(queue, std::move(name)))
    { }

    ~PortAudioDevice() override { Finish(false); }
    PortAudioDevice(const PortAudioDevice&) = delete;
    PortAudioDevice& operator=(const PortAudioDevice&) = delete;

    uint32_t Open(uint32_t rate) override
    {
        try {
            worker_ = std::thread([shared = shared_] { Work(shared); });
        } catch (...) {
            return KV_MMSYSERR_NOMEM;
        }
        return Call(kOpenWait, [s = shared_.get(), rate] {
            s->rate = rate;
            const uint32_t code = s->core.Open(rate);
            Restart(*s, code == KV_MMSYSERR_NOERROR && !s->core.capture());
            return code;
        });
    }

    uint32_t Start() override
    {
        return Call(kCallWait, [s = shared_.get()] {
            s->started = true;
            if (s->lost)
                return uint32_t { KV_MMSYSERR_NOERROR }; // it starts when it comes back
            const uint32_t code = s->core.Start();
            Restart(*s, code == KV_MMSYSERR_NOERROR);
            return code;
        });
    }

    void Halt() override
    {
        // Also a lost stream: one that hangs may come back to life otherwise,
        // while the queue's buffers are being returned.
        Call(shared_->lostSeen.load() ? kLostCloseWait : kCallWait, [s = shared_.get()] {
            s->started = false;
            s->watching = false;
            s->core.Abort();
            return uint32_t { 0 };
        });
    }

    void Resume() override
    {
        Call(kCallWait, [s = shared_.get()] {
            if (s->lost)
                return uint32_t { KV_WAVERR_DEVICELOST };
            const uint32_t code = s->core.Start();
            Restart(*s, code == KV_MMSYSERR_NOERROR);
            return code;
        });
    }

    void Close() override { Finish(true); }

private:
    static void Restart(Shared& s, bool watching)
    {
        s.watching = watching;
        s.lastCount = s.core.callbacks();
        s.lastProgress = Clock::now();
    }

    // Runs a call on the worker and waits for it at most `wait`. A call that
    // does not return in time gives the device up.
    uint32_t Call(milliseconds wait, std::function<uint32_t()> command, bool closing = false)
    {
        if (abandoned_ || !worker_.joinable())
            return KV_WAVERR_DEVICELOST;
        Shared& s = *shared_;
        std::unique_lock lock(s.mutex);
        s.command = std::move(command);
        s.closing = closing;
        s.commandDone = false;
        s.wake.notify_all();
        if (!s.wake.wait_for(lock, wait, [&] { return s.commandDone; })) {
            lock.unlock();
            Abandon();
            return KV_WAVERR_DEVICELOST;
        }
        return s.result;
    }

    void Abandon()
    {
        abandoned_ = true;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->quit = true;
        }
        if (!shared_->lostSeen.exchange(true))
            shared_->core.Notify(KV_WAVE_LOST); // told once, whoever finds it
        shared_->core.Detach();
        worker_.detach();
    }

    void Finish(bool drain)
    {
        if (!worker_.joinable())
            return;
        Call(
            shared_->lostSeen.load() ? kLostCloseWait : kCloseWait,
            [s = shared_.get(), drain] {
                s->watching = false;
                s->core.Close(drain && !s->lost);
                return uint32_t { 0 };
            },
            true);
        if (abandoned_)
            return;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->quit = true;
            shared_->wake.notify_all();
        }
        worker_.join();
    }

    std::shared_ptr<Shared> shared_;
    std::thread worker_;
    bool abandoned_ = false;
};

} // namespace

std::unique_ptr<Backend> MakePortAudioBackend(BufferQueue& queue, const std::string& name)
{
    return std::make_unique<PortAudioDevice>(queue, name);
}

} // namespace korvane::wave
