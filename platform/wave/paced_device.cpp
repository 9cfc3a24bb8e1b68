// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The devices without a sound card: capture from a file or of silence, playback
// into a file or nowhere. A device thread of their own stands in for the sound
// card. It takes one queued buffer at a time, fills it (capture) or "plays" it
// (playback), and hands it back at the moment a sound card would: after the
// buffer's duration at the device rate (realtime pace), or at once (fast pace).
// A playback buffer reaches the file when it has played, so a reset drops what
// has not, as a sound card drops it.
#include "backend.h"
#include "file_source.h"
#include "korvane/wave.h"
#include "wav_writer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::wave {
namespace {

using Clock = std::chrono::steady_clock;

// A page that starts later than this after the previous one ended (the consumer
// queued no buffer in time) starts the schedule afresh instead of catching up.
constexpr auto kLateness = std::chrono::milliseconds(20);

class PacedDevice final : public Backend {
public:
    PacedDevice(BufferQueue& queue, std::string path, Pace pace, uint32_t rawRate = 0)
        : queue_(queue)
        , path_(std::move(path))
        , pace_(pace)
        , capture_(queue.direction() == Direction::Capture)
        , rawRate_(rawRate)
    { }

    ~PacedDevice() override { Close(); }

    uint32_t Open(uint32_t rate) override
    {
        rate_ = rate;
        if (rawRate_ != 0) {
            // Standard input: waiting for its data gives way to a halt or close.
            const uint32_t code = FileSource::OpenRaw(
                STDIN_FILENO, rawRate_, rate,
                [this] {
                    std::lock_guard lock(mutex_);
                    return quit_ || haltRequested_;
                },
                &source_);
            if (code != KV_MMSYSERR_NOERROR)
                return code;
        } else if (!path_.empty()) {
            const uint32_t code
                = capture_ ? FileSource::Open(path_, rate, &source_) : writer_.Create(path_, rate);
            if (code != KV_MMSYSERR_NOERROR)
                return code;
        }
        running_ = !capture_;
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (...) {
            return KV_MMSYSERR_NOMEM;
        }
        return KV_MMSYSERR_NOERROR;
    }

    uint32_t Start() override
    {
        std::lock_guard lock(mutex_);
        haltRequested_ = false;
        running_ = true;
        rebase_ = true;
        wake_.notify_all();
        return KV_MMSYSERR_NOERROR;
    }

    void Halt() override
    {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable())
            return;
        haltRequested_ = true;
        wake_.notify_all();
        wake_.wait(lock, [this] { return parked_; });
        // The page that holds the end of the file comes back through the reset
        // or stop that follows: the file has been delivered all the same.
        if (lastPagePending_) {
            lastPagePending_ = false;
            ended_ = true;
            SetInputEnded();
        }
    }

    void Resume() override
    {
        std::lock_guard lock(mutex_);
        haltRequested_ = false;
        rebase_ = true;
        wake_.notify_all();
    }

    void Wake() override
    {
        std::lock_guard lock(mutex_);
        wake_.notify_all();
    }

    void Close() override
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
            wake_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
    }

private:
    void Run();
    // One page: fill or play the buffer in progress and hand it back. False when
    // a halt or close came first (the buffer then stays in progress).
    bool Step(std::unique_lock<std::mutex>& lock, KvWaveHeader* header);

    BufferQueue& queue_;
    const std::string path_;
    const Pace pace_;
    const bool capture_;
    const uint32_t rawRate_; // [Hz] of raw PCM on standard input; 0: a file or silence
    uint32_t rate_ = 0; // [Hz]
    std::unique_ptr<FileSource> source_; // capture from a file; null for silence
    WavWriter writer_; // playback into a file, when path_ is set
    std::vector<int16_t> scaled_; // a playback page with the gain applied
    bool writeFailed_ = false;

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_.
    bool quit_ = false;
    bool haltRequested_ = false;
    bool parked_ = false;
    bool running_ = false;
    bool rebase_ = true;
    bool ended_ = false;
    bool lastPagePending_ = false;
    Clock::time_point nextStart_ {};
};

void PacedDevice::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        KvWaveHeader* header = nullptr;
        wake_.wait(lock, [&] {
            if (quit_ || haltRequested_)
                return true;
            if (!running_ || ended_)
                return false;
            header = queue_.Acquire();
            return header != nullptr;
        });
        if (quit_)
            return;
        if (haltRequested_) {
            parked_ = true;
            wake_.notify_all();
            wake_.wait(lock, [this] { return quit_ || !haltRequested_; });
            parked_ = false;
            continue;
        }
        Step(lock, header);
    }
}

bool PacedDevice::Step(std::unique_lock<std::mutex>& lock, KvWaveHeader* header)
{
    const uint32_t capacity = queue_.CurrentCapacity();
    lock.unlock();
    if (capture_ && queue_.position() < capacity) {
        const uint32_t want = capacity - queue_.position();
        int16_t* at = header->data + queue_.position();
        const size_t got = source_ != nullptr ? source_->Read(at, want) : 0;
        if (source_ != nullptr && source_->Interrupted()) {
            // A halt or close while a live stream kept us waiting: the page
            // stays in progress, filled as far as it got.
            queue_.Advance(got);
            lock.lock();
            return false;
        }
        // The end of the file falls in this page: the rest is silence.
        std::fill(at + got, at + want, int16_t { 0 });
        queue_.Advance(want);
        // (A live stream's end shows only when it comes: no look ahead.)
        if (source_ != nullptr && (got < want || (!source_->Live() && source_->AtEnd()))) {
            lock.lock();
            lastPagePending_ = true;
            lock.unlock();
        }
    }
    lock.lock();
    // Silence has no end to hurry to: it comes at the pace of the air, as
    // from a quiet sound card, so a receiver idling on it does not spin.
    if (pace_ == Pace::Realtime || (capture_ && source_ == nullptr)) {
        const auto now = Clock::now();
        if (rebase_ || now > nextStart_ + kLateness)
            nextStart_ = now;
        rebase_ = false;
        const auto deadline
            = nextStart_ + std::chrono::nanoseconds(uint64_t { capacity } * 1000000000u / rate_);
        if (wake_.wait_until(lock, deadline, [this] { return quit_ || haltRequested_; }))
            return false;
        nextStart_ = deadline;
    }
    const bool last = lastPagePending_;
    lastPagePending_ = false;
    if (last)
        ended_ = true;
    lock.unlock();

    if (!capture_ && !path_.empty() && !writeFailed_) {
        const uint32_t gain = OutputVolume() & 0xFFFFu; // a file is mono: the left gain
        scaled_.resize(capacity);
        for (uint32_t i = 0; i < capacity; ++i)
            scaled_[i] = ApplyGain(header->data[i], gain);
        if (!writer_.Append(scaled_.data(), capacity)) {
            writeFailed_ = true;
            std::fprintf(stderr, "korvane: cannot write to \"%s\"; the recording ends here.\n",
                path_.c_str());
        }
    }
    // Set before the last page's callback, so whoever handles that page sees the end.
    if (last)
        SetInputEnded();
    queue_.Complete();
    lock.lock();
    return true;
}

} // namespace

std::unique_ptr<Backend> MakeFileCapture(BufferQueue& queue, const std::string& path, Pace pace)
{
    return std::make_unique<PacedDevice>(queue, path, pace);
}

std::unique_ptr<Backend> MakeStdinCapture(BufferQueue& queue, uint32_t rate)
{
    return std::make_unique<PacedDevice>(queue, std::string {}, Pace::Fast, rate);
}

std::unique_ptr<Backend> MakeFilePlayback(BufferQueue& queue, const std::string& path, Pace pace)
{
    return std::make_unique<PacedDevice>(queue, path, pace);
}

} // namespace korvane::wave
