// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "buffer_queue.h"

#include <algorithm>
#include <cstring>

namespace korvane::wave {

// Marks the header and counts it before pushing, since the device side may pop and complete it
// before Push returns. If the ring is full, the count and the INQUEUE flag are taken back.
uint32_t BufferQueue::Add(KvWaveHeader* header)
{
    header->flags = (header->flags & ~KV_WHDR_DONE) | KV_WHDR_INQUEUE;
    if (direction_ == Direction::Capture)
        header->bytesRecorded = 0;
    // Counting after the push could let Complete subtract first and wrap held_ from 0 to
    // 4294967295.
    held_.fetch_add(1, std::memory_order_acq_rel);
    if (!ring_.Push(header)) {
        held_.fetch_sub(1, std::memory_order_acq_rel);
        header->flags &= ~KV_WHDR_INQUEUE;
        return KV_MMSYSERR_NOMEM;
    }
    return KV_MMSYSERR_NOERROR;
}

// Runs until the ring is empty, so a header queued again from inside the callback is returned as
// well.
void BufferQueue::ReturnAll()
{
    if (current_ != nullptr)
        Complete();
    while (Acquire() != nullptr)
        Complete();
}

// A buffer still at position 0 stays in progress and is the first to fill when capture goes on.
void BufferQueue::ReturnPartial()
{
    if (current_ != nullptr && position_ > 0)
        Complete();
}

void BufferQueue::Notify(uint32_t event)
{
    if (callback_ != nullptr)
        callback_(device_, event, instance_, nullptr);
}

// Repeated calls give the same header until Complete clears current_; position_ restarts at 0 for
// each header popped.
KvWaveHeader* BufferQueue::Acquire()
{
    if (current_ == nullptr) {
        current_ = ring_.Pop();
        position_ = 0;
    }
    return current_;
}

// Needs a buffer in progress. The queue's own state is settled before the callback runs, so a
// callback for the last held buffer already finds Idle() true.
void BufferQueue::Complete()
{
    KvWaveHeader* header = current_;
    current_ = nullptr;
    // Samples are 16-bit, so 100 samples are recorded as 200 bytes.
    if (direction_ == Direction::Capture)
        header->bytesRecorded = position_ * 2;
    header->flags = (header->flags & ~KV_WHDR_INQUEUE) | KV_WHDR_DONE;
    position_ = 0;
    held_.fetch_sub(1, std::memory_order_acq_rel);
    // The caller may queue the header again at once: nothing here touches it after this.
    if (callback_ != nullptr)
        callback_(device_, direction_ == Direction::Capture ? KV_WIM_DATA : KV_WOM_DONE, instance_,
            header);
}

void BufferQueue::Capture(const int16_t* samples, size_t count)
{
    while (count > 0) {
        KvWaveHeader* header = Acquire();
        if (header == nullptr)
            return; // no buffer queued: the samples are lost, as on a sound card
        // With 100 samples of room and 300 to store, 100 go here and 200 go on to the next buffer.
        // A buffer of no capacity completes at once, so the loop still moves on.
        const uint32_t room = CurrentCapacity() - position_;
        const auto n = static_cast<uint32_t>(std::min<size_t>(room, count));
        std::memcpy(header->data + position_, samples, n * sizeof(int16_t));
        position_ += n;
        samples += n;
        count -= n;
        if (position_ >= CurrentCapacity())
            Complete();
    }
}

size_t BufferQueue::Render(int16_t* out, size_t count)
{
    size_t done = 0;
    while (done < count) {
        KvWaveHeader* header = Acquire();
        if (header == nullptr)
            break;
        // position_ outlives the call, so a buffer larger than the request continues where the
        // last call stopped.
        const uint32_t left = CurrentCapacity() - position_;
        const auto n = static_cast<uint32_t>(std::min<size_t>(left, count - done));
        std::memcpy(out + done, header->data + position_, n * sizeof(int16_t));
        position_ += n;
        done += n;
        if (position_ >= CurrentCapacity())
            Complete();
    }
    std::fill(out + done, out + count, int16_t { 0 });
    return done;
}

} // namespace korvane::wave
