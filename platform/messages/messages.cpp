// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Window handles and their message queues.
//
// Every window lives in one of KV_MAX_WINDOWS static slots, so a handle that a
// device thread still holds after the window is gone points at memory that is
// never freed. Each slot's queue is a bounded multi-producer, single-consumer
// ring with a sequence number per cell: a producer claims a cell with one
// compare-and-swap and publishes it with a release store, the owner consumes in
// order.
//
// A slot's state word holds its generation and whether a window lives in it.
// A producer tags its message with the generation it saw; the owner drops
// messages of any other generation. So destroy never waits for a producer that
// is still on its way (it cannot block, but it can be slow): what it publishes
// after the window went away is never delivered to the slot's next window. The
// slot's eventfd is made once and kept, so a late wake-up writes to a live
// descriptor and at worst wakes the next owner for nothing.
#include "korvane/messages.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace {

static_assert(
    (KV_QUEUE_CAPACITY & (KV_QUEUE_CAPACITY - 1)) == 0, "queue capacity must be a power of two");

// State word: generation << 1 | live.
constexpr uint32_t kLive = 1;

struct Cell {
    std::atomic<uint64_t> sequence;
    uint32_t generation;
    KvMessage message;
};

struct Slot {
    std::atomic<uint32_t> state { 0 };
    std::atomic<uint64_t> enqueuePos { 0 };
    uint64_t dequeuePos = 0; // owner only
    std::atomic<int> eventFd { -1 };
    KvHandler handler = nullptr; // owner only
    void* context = nullptr; // owner only
    std::array<Cell, KV_QUEUE_CAPACITY> cells;

    Slot()
    {
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i].sequence.store(i, std::memory_order_relaxed);
    }
};

std::array<Slot, KV_MAX_WINDOWS> gSlots;
// Where the search for a free slot starts, so a handle is not handed out again at once.
unsigned gNextSlot = 0;

Slot* Find(KvWindow window)
{
    if (window == 0 || window > KV_MAX_WINDOWS)
        return nullptr;
    return &gSlots[window - 1u];
}

// The slot of a live window, and its state word (owner side).
Slot* FindLive(KvWindow window, uint32_t* state = nullptr)
{
    Slot* slot = Find(window);
    if (slot == nullptr)
        return nullptr;
    const uint32_t word = slot->state.load(std::memory_order_acquire);
    if ((word & kLive) == 0)
        return nullptr;
    if (state != nullptr)
        *state = word;
    return slot;
}

bool Enqueue(Slot& slot, uint32_t generation, const KvMessage& message)
{
    uint64_t pos = slot.enqueuePos.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = slot.cells[pos & (KV_QUEUE_CAPACITY - 1)];
        const uint64_t seq = cell.sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<int64_t>(seq - pos);
        if (diff == 0) {
            if (slot.enqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                break;
        } else if (diff < 0) {
            return false; // full
        } else {
            pos = slot.enqueuePos.load(std::memory_order_relaxed);
        }
    }
    Cell& cell = slot.cells[pos & (KV_QUEUE_CAPACITY - 1)];
    cell.generation = generation;
    cell.message = message;
    cell.sequence.store(pos + 1, std::memory_order_release);
    return true;
}

// The cell at the head of the queue when it holds a published message.
Cell* Head(Slot& slot)
{
    const uint64_t pos = slot.dequeuePos;
    Cell& cell = slot.cells[pos & (KV_QUEUE_CAPACITY - 1)];
    if (cell.sequence.load(std::memory_order_acquire) != pos + 1)
        return nullptr;
    return &cell;
}

void Release(Slot& slot)
{
    const uint64_t pos = slot.dequeuePos;
    slot.cells[pos & (KV_QUEUE_CAPACITY - 1)].sequence.store(
        pos + KV_QUEUE_CAPACITY, std::memory_order_release);
    slot.dequeuePos = pos + 1;
}

// Drops messages of earlier windows at the head; true when one of ours waits there.
bool SkipStale(Slot& slot, uint32_t generation)
{
    while (Cell* cell = Head(slot)) {
        if (cell->generation == generation)
            return true;
        Release(slot);
    }
    return false;
}

bool Dequeue(Slot& slot, uint32_t generation, KvMessage* out)
{
    if (!SkipStale(slot, generation))
        return false;
    *out = Head(slot)->message;
    Release(slot);
    return true;
}

// Calls visit for each waiting message of this generation, oldest first, until it returns false.
template<typename Visit> void Scan(Slot& slot, uint32_t generation, Visit visit)
{
    for (uint64_t i = 0; i < KV_QUEUE_CAPACITY; ++i) {
        const uint64_t pos = slot.dequeuePos + i;
        const Cell& cell = slot.cells[pos & (KV_QUEUE_CAPACITY - 1)];
        if (cell.sequence.load(std::memory_order_acquire) != pos + 1)
            return;
        if (cell.generation == generation && !visit(cell.message))
            return;
    }
}

void ClearEvent(int fd)
{
    uint64_t value = 0;
    while (read(fd, &value, sizeof value) < 0 && errno == EINTR) { }
}

} // namespace

extern "C" {

KvWindow kv_window_create(KvHandler handler, void* context)
{
    for (unsigned n = 0; n < KV_MAX_WINDOWS; ++n) {
        const unsigned index = (gNextSlot + n) % KV_MAX_WINDOWS;
        Slot& slot = gSlots[index];
        const uint32_t word = slot.state.load(std::memory_order_acquire);
        if ((word & kLive) != 0)
            continue;
        int fd = slot.eventFd.load(std::memory_order_relaxed);
        if (fd < 0) {
            fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            if (fd < 0)
                return 0;
            slot.eventFd.store(fd, std::memory_order_relaxed);
        } else {
            ClearEvent(fd);
        }
        slot.handler = handler;
        slot.context = context;
        slot.state.store(word | kLive, std::memory_order_release);
        gNextSlot = (index + 1) % KV_MAX_WINDOWS;
        return static_cast<KvWindow>(index + 1);
    }
    return 0;
}

void kv_window_destroy(KvWindow window)
{
    uint32_t word = 0;
    Slot* slot = FindLive(window, &word);
    if (slot == nullptr)
        return;
    // The next generation, not live: from here on a post is refused, and a
    // message of this window that is still being published is dropped later.
    const uint32_t next = (word & ~kLive) + 2;
    slot->state.store(next, std::memory_order_release);
    SkipStale(*slot, next);
    slot->handler = nullptr;
    slot->context = nullptr;
}

int kv_window_exists(KvWindow window)
{
    return FindLive(window) != nullptr ? 1 : 0;
}

int kv_post_message(KvWindow window, uint32_t message, uint32_t wparam, int32_t lparam)
{
    Slot* slot = Find(window);
    if (slot == nullptr)
        return 0;
    const uint32_t word = slot->state.load(std::memory_order_acquire);
    if ((word & kLive) == 0 || !Enqueue(*slot, word, KvMessage { window, message, wparam, lparam }))
        return 0;
    const uint64_t one = 1;
    // A non-blocking eventfd only refuses at a counter of 2^64 - 2; the owner
    // reads the queue, not the counter, so nothing is lost then either.
    while (write(slot->eventFd.load(std::memory_order_relaxed), &one, sizeof one) < 0
        && errno == EINTR) { }
    return 1;
}

int32_t kv_send_message(KvWindow window, uint32_t message, uint32_t wparam, int32_t lparam)
{
    Slot* slot = FindLive(window);
    if (slot == nullptr || slot->handler == nullptr)
        return 0;
    const KvMessage msg { window, message, wparam, lparam };
    return slot->handler(slot->context, &msg);
}

int kv_peek_message(KvWindow window, uint32_t message)
{
    uint32_t word = 0;
    Slot* slot = FindLive(window, &word);
    if (slot == nullptr)
        return 0;
    int found = 0;
    Scan(*slot, word, [&](const KvMessage& m) {
        found = m.message == message ? 1 : 0;
        return found == 0;
    });
    return found;
}

uint32_t kv_pending_messages(KvWindow window)
{
    uint32_t word = 0;
    Slot* slot = FindLive(window, &word);
    if (slot == nullptr)
        return 0;
    uint32_t count = 0;
    Scan(*slot, word, [&](const KvMessage&) {
        ++count;
        return true;
    });
    return count;
}

int kv_get_message(KvWindow window, KvMessage* out)
{
    uint32_t word = 0;
    Slot* slot = FindLive(window, &word);
    if (slot == nullptr || out == nullptr)
        return 0;
    return Dequeue(*slot, word, out) ? 1 : 0;
}

int kv_wait_message(KvWindow window, int timeout_ms)
{
    uint32_t word = 0;
    Slot* slot = FindLive(window, &word);
    if (slot == nullptr)
        return 0;
    const int fd = slot->eventFd.load(std::memory_order_relaxed);
    struct timespec start { };
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (SkipStale(*slot, word))
            return 1;
        int remaining = -1;
        if (timeout_ms >= 0) {
            struct timespec now { };
            clock_gettime(CLOCK_MONOTONIC, &now);
            const int64_t elapsed
                = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (elapsed >= timeout_ms)
                return 0;
            remaining = static_cast<int>(timeout_ms - elapsed);
        }
        struct pollfd pfd {
            fd, POLLIN, 0
        };
        const int ready = poll(&pfd, 1, remaining);
        if (ready < 0 && errno != EINTR)
            return SkipStale(*slot, word) ? 1 : 0;
        if (ready > 0)
            ClearEvent(fd);
        // A wake-up can come before the producer's message is visible (another
        // producer claimed an earlier cell and has not published yet): look again.
    }
}

uint32_t kv_process_messages(KvWindow window)
{
    uint32_t word = 0;
    Slot* slot = FindLive(window, &word);
    if (slot == nullptr)
        return 0;
    uint32_t count = 0;
    KvMessage message;
    // A handler may destroy its own window (or destroy it and create another in
    // the same slot): stop as soon as the slot no longer holds our window.
    while (slot->state.load(std::memory_order_acquire) == word && Dequeue(*slot, word, &message)) {
        ++count;
        if (slot->handler != nullptr)
            slot->handler(slot->context, &message);
    }
    return count;
}

int kv_window_event_fd(KvWindow window)
{
    const Slot* slot = FindLive(window);
    return slot != nullptr ? slot->eventFd.load(std::memory_order_relaxed) : -1;
}

} // extern "C"
