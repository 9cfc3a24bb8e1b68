// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The message layer as the owning thread sees it: handles, queue order, peek,
// dispatch, send, waiting and the wake-up descriptor.
#include "korvane/messages.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

// Records what reached a handler and can act on the window from inside it.
struct Recorder {
    // Messages are stored as copies: the pointer a handler receives refers to a local of
    // kv_process_messages or kv_send_message and is dead once that call returns.
    std::vector<KvMessage> seen;
    // Returned for every message, but only kv_send_message passes it on; kv_process_messages
    // discards it.
    int32_t result = 0;
    // Message numbers that make the handler post a follow-up (number + 1).
    uint32_t repostOn = 0;
    // Message number that makes the handler destroy its own window.
    uint32_t destroyOn = 0;

    // Static so that it fits KvHandler; the recorder arrives through the context pointer. It
    // records first, reposts next and destroys last, because a post made after the destroy would
    // be refused.
    static int32_t Handle(void* context, const KvMessage* message)
    {
        auto* self = static_cast<Recorder*>(context);
        self->seen.push_back(*message);
        if (self->repostOn != 0 && message->message == self->repostOn)
            kv_post_message(
                message->window, message->message + 1, message->wparam, message->lparam);
        if (self->destroyOn != 0 && message->message == self->destroyOn)
            kv_window_destroy(message->window);
        // Still valid after the window was destroyed above: the recorder belongs to the test, and
        // the window only held a pointer to it.
        return self->result;
    }
};

// A window that is destroyed at the end of the test, whatever happens.
class Window {
public:
    // The recorder must outlive the window, so tests declare it first. When no slot is free the
    // handle is 0, which later calls simply ignore.
    explicit Window(Recorder* recorder)
        : handle_(kv_window_create(&Recorder::Handle, recorder))
    { }
    // Harmless when the handle is 0 or already dead. A handle is only a slot number, though: if
    // the window was destroyed earlier and its slot given out again, this would destroy the new
    // window.
    ~Window() { kv_window_destroy(handle_); }
    // A copy would destroy the same handle twice, and the second destroy could hit a newer window
    // in that slot.
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    KvWindow handle() const { return handle_; }

private:
    KvWindow handle_;
};

TEST(Messages, HandlesAreSmallDistinctAndLiveUntilDestroyed)
{
    Recorder r;
    const KvWindow a = kv_window_create(&Recorder::Handle, &r);
    const KvWindow b = kv_window_create(&Recorder::Handle, &r);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_LE(a, KV_MAX_WINDOWS);
    EXPECT_LE(b, KV_MAX_WINDOWS);
    EXPECT_EQ(kv_window_exists(a), 1);
    kv_window_destroy(a);
    EXPECT_EQ(kv_window_exists(a), 0);
    EXPECT_EQ(kv_window_exists(b), 1);
    // Ignored because the slot's live bit is already clear; this holds only while no create has
    // reused the slot in between.
    kv_window_destroy(a); // a second destroy is ignored
    kv_window_destroy(b);
    EXPECT_EQ(kv_window_exists(b), 0);
}

TEST(Messages, NoWindowMeansNothingHappens)
{
    Recorder r;
    KvWindow gone = kv_window_create(&Recorder::Handle, &r);
    ASSERT_NE(gone, 0);
    kv_window_destroy(gone);
    // Two ways of being no window: 0, 65 and 0xFFFF fall outside 1..64 and are rejected before the
    // slot array is indexed, while the destroyed handle is in range and is stopped by its cleared
    // live bit.
    const KvWindow handles[] = { 0, gone, KV_MAX_WINDOWS + 1, 0xFFFF };
    for (KvWindow h : handles) {
        SCOPED_TRACE(h);
        EXPECT_EQ(kv_window_exists(h), 0);
        EXPECT_EQ(kv_post_message(h, 960, 1, 2), 0);
        EXPECT_EQ(kv_send_message(h, 960, 1, 2), 0);
        EXPECT_EQ(kv_peek_message(h, 960), 0);
        EXPECT_EQ(kv_pending_messages(h), 0u);
        KvMessage m {};
        EXPECT_EQ(kv_get_message(h, &m), 0);
        EXPECT_EQ(kv_wait_message(h, 0), 0);
        EXPECT_EQ(kv_process_messages(h), 0u);
        EXPECT_EQ(kv_window_event_fd(h), -1);
        kv_window_destroy(h);
    }
    EXPECT_TRUE(r.seen.empty());
}

TEST(Messages, AllWindowsInUseGivesZeroUntilOneIsFreed)
{
    Recorder r;
    std::vector<KvWindow> all;
    // Needs all 64 slots free at the start, so a window leaked by an earlier test would make this
    // loop fail.
    for (int i = 0; i < KV_MAX_WINDOWS; ++i) {
        const KvWindow w = kv_window_create(&Recorder::Handle, &r);
        ASSERT_NE(w, 0) << "window " << i;
        all.push_back(w);
    }
    EXPECT_EQ(kv_window_create(&Recorder::Handle, &r), 0);
    kv_window_destroy(all[10]);
    const KvWindow again = kv_window_create(&Recorder::Handle, &r);
    // Handles are normally handed out in turn, but with a single free slot the search wraps round
    // to it wherever it begins.
    EXPECT_EQ(again, all[10]);
    all[10] = again;
    for (KvWindow w : all)
        kv_window_destroy(w);
}

TEST(Messages, GetReturnsMessagesOldestFirstWithTheirParameters)
{
    Recorder r;
    Window w(&r);
    // The negative lparam shows that the sign survives: the fourth post carries wparam 3 and
    // lparam -3.
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_EQ(kv_post_message(w.handle(), 957, static_cast<uint32_t>(i), -i), 1);
    EXPECT_EQ(kv_pending_messages(w.handle()), 5u);
    for (int32_t i = 0; i < 5; ++i) {
        KvMessage m {};
        ASSERT_EQ(kv_get_message(w.handle(), &m), 1);
        EXPECT_EQ(m.window, w.handle());
        EXPECT_EQ(m.message, 957u);
        EXPECT_EQ(m.wparam, static_cast<uint32_t>(i));
        EXPECT_EQ(m.lparam, -i);
    }
    KvMessage m {};
    EXPECT_EQ(kv_get_message(w.handle(), &m), 0);
    EXPECT_EQ(kv_pending_messages(w.handle()), 0u);
    EXPECT_TRUE(r.seen.empty()) << "get must not dispatch";
}

TEST(Messages, FullQueueDropsThePostAndRecoversAfterARemoval)
{
    Recorder r;
    Window w(&r);
    // Go round the ring more than once, so the wrap of the cell sequence is exercised too.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (uint32_t i = 0; i < KV_QUEUE_CAPACITY; ++i)
            ASSERT_EQ(kv_post_message(w.handle(), 960, i, 0), 1) << i;
        // The 257th post lands on the cell of the oldest unread message. On a fresh ring that is
        // position 256 on cell 0, whose sequence is 1; the difference of -255 means full.
        EXPECT_EQ(kv_post_message(w.handle(), 960, 9999, 0), 0);
        EXPECT_EQ(kv_pending_messages(w.handle()), static_cast<uint32_t>(KV_QUEUE_CAPACITY));
        KvMessage m {};
        ASSERT_EQ(kv_get_message(w.handle(), &m), 1);
        EXPECT_EQ(m.wparam, 0u);
        // The removal set that cell's sequence 256 ahead, so the position refused before can now
        // be claimed.
        EXPECT_EQ(kv_post_message(w.handle(), 961, 7, 0), 1);
        // 255 messages of the fill plus the 961. Each round thus posts and removes 257, so the
        // next one starts one cell further along the ring.
        EXPECT_EQ(kv_process_messages(w.handle()), static_cast<uint32_t>(KV_QUEUE_CAPACITY));
        ASSERT_EQ(r.seen.size(), static_cast<size_t>(KV_QUEUE_CAPACITY));
        EXPECT_EQ(r.seen.front().wparam, 1u);
        EXPECT_EQ(r.seen.back().message, 961u) << "the post after the removal is last";
        r.seen.clear();
    }
}

TEST(Messages, PeekFindsAMessageByNumberWithoutRemovingIt)
{
    Recorder r;
    Window w(&r);
    kv_post_message(w.handle(), 957, 3, 0);
    kv_post_message(w.handle(), 960, 0, 0);
    kv_post_message(w.handle(), 957, 4, 0);
    EXPECT_EQ(kv_peek_message(w.handle(), 960), 1);
    EXPECT_EQ(kv_peek_message(w.handle(), 957), 1);
    EXPECT_EQ(kv_peek_message(w.handle(), 958), 0);
    EXPECT_EQ(kv_pending_messages(w.handle()), 3u);
    KvMessage m {};
    // Two removals take the 957 with wparam 3 and then the 960, leaving the 957 with wparam 4 for
    // the last peek.
    kv_get_message(w.handle(), &m);
    kv_get_message(w.handle(), &m);
    ASSERT_EQ(m.message, 960u);
    EXPECT_EQ(kv_peek_message(w.handle(), 960), 0) << "the only 960 has been taken";
    EXPECT_EQ(kv_peek_message(w.handle(), 957), 1);
}

TEST(Messages, ProcessDispatchesOldestFirstIncludingWhatHandlersPost)
{
    Recorder r;
    r.repostOn = 100; // 100 posts 101
    Window w(&r);
    kv_post_message(w.handle(), 100, 1, 0);
    kv_post_message(w.handle(), 200, 2, 0);
    // The queue is read again after each handler call, so the 101 posted during 100 is dispatched
    // in the same run, behind the 200 already waiting. The 101 triggers no further post, which
    // lets the loop end.
    EXPECT_EQ(kv_process_messages(w.handle()), 3u);
    ASSERT_EQ(r.seen.size(), 3u);
    EXPECT_EQ(r.seen[0].message, 100u);
    EXPECT_EQ(r.seen[1].message, 200u);
    EXPECT_EQ(r.seen[2].message, 101u);
    EXPECT_EQ(kv_pending_messages(w.handle()), 0u);
    EXPECT_EQ(kv_process_messages(w.handle()), 0u);
}

TEST(Messages, AHandlerThatDestroysItsWindowEndsTheDispatch)
{
    Recorder r;
    r.destroyOn = 2;
    // A bare handle, since the handler itself destroys the window.
    const KvWindow w = kv_window_create(&Recorder::Handle, &r);
    ASSERT_NE(w, 0);
    for (uint32_t i = 1; i <= 4; ++i)
        kv_post_message(w, i, 0, 0);
    // Message 2 is counted before its handler runs. The destroy then changes the slot's state
    // word, so the loop stops and 3 and 4 are never delivered.
    EXPECT_EQ(kv_process_messages(w), 2u);
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(kv_window_exists(w), 0);
    EXPECT_EQ(kv_pending_messages(w), 0u);
}

// Long handlers let pending messages be handled in their middle.
TEST(Messages, AHandlerCanProcessPendingMessagesItself)
{
    struct Nested {
        std::vector<uint32_t> order;
        uint32_t inner = 0;
        // Re-entering the dispatch works because a message is copied out and its cell released
        // before its handler is called; the inner run therefore begins at 2.
        static int32_t Handle(void* context, const KvMessage* message)
        {
            auto* self = static_cast<Nested*>(context);
            self->order.push_back(message->message);
            if (message->message == 1)
                self->inner = kv_process_messages(message->window);
            return 0;
        }
    } nested;
    const KvWindow w = kv_window_create(&Nested::Handle, &nested);
    ASSERT_NE(w, 0);
    for (uint32_t i = 1; i <= 3; ++i)
        kv_post_message(w, i, 0, 0);
    // The outer run counts only message 1: the inner one has emptied the queue by the time it
    // looks again.
    EXPECT_EQ(kv_process_messages(w), 1u);
    EXPECT_EQ(nested.inner, 2u);
    EXPECT_EQ(nested.order, (std::vector<uint32_t> { 1, 2, 3 }));
    kv_window_destroy(w);
}

TEST(Messages, SendCallsTheHandlerAtOnceAndLeavesTheQueueAlone)
{
    Recorder r;
    r.result = 42;
    Window w(&r);
    kv_post_message(w.handle(), 960, 0, 0);
    // The handler runs inside this call, ahead of the 960 posted earlier, which stays queued.
    EXPECT_EQ(kv_send_message(w.handle(), 957, 5, -6), 42);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].message, 957u);
    EXPECT_EQ(r.seen[0].wparam, 5u);
    EXPECT_EQ(r.seen[0].lparam, -6);
    EXPECT_EQ(kv_pending_messages(w.handle()), 1u);
}

TEST(Messages, DestroyDropsPendingMessagesSoAReusedHandleStartsEmpty)
{
    // Both windows share this recorder, so a message leaking from the first into the second would
    // show up in it.
    Recorder r;
    const KvWindow first = kv_window_create(&Recorder::Handle, &r);
    ASSERT_NE(first, 0);
    for (uint32_t i = 0; i < 10; ++i)
        kv_post_message(first, 960, i, 0);
    kv_window_destroy(first);
    // Handles are handed out in turn; go round until the same slot comes back.
    std::vector<KvWindow> made;
    KvWindow reused = 0;
    // The search resumes after the slot last handed out, so 64 creates are enough to come back to
    // the first one.
    for (int i = 0; i < KV_MAX_WINDOWS && reused == 0; ++i) {
        const KvWindow w = kv_window_create(&Recorder::Handle, &r);
        ASSERT_NE(w, 0);
        made.push_back(w);
        if (w == first)
            reused = w;
    }
    ASSERT_EQ(reused, first);
    EXPECT_EQ(kv_pending_messages(reused), 0u);
    EXPECT_EQ(kv_peek_message(reused, 960), 0);
    EXPECT_EQ(kv_process_messages(reused), 0u);
    EXPECT_TRUE(r.seen.empty());
    for (KvWindow w : made)
        kv_window_destroy(w);
}

TEST(Messages, WaitReturnsAtOnceWithAMessageAndAfterTheTimeoutWithout)
{
    Recorder r;
    Window w(&r);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kv_wait_message(w.handle(), 60), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The wait counts elapsed time in whole milliseconds and may end slightly early; the wide
    // upper bound tolerates a busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(55));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));

    kv_post_message(w.handle(), 960, 0, 0);
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(kv_wait_message(w.handle(), 5000), 1);
    // Without a limit this would block forever had the previous wait consumed the message. The
    // queue is checked before polling, so it returns at once.
    EXPECT_EQ(kv_wait_message(w.handle(), -1), 1) << "the message is still waiting";
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(500));
    EXPECT_EQ(kv_pending_messages(w.handle()), 1u) << "wait removes nothing";
}

TEST(Messages, EventDescriptorBecomesReadableOnPost)
{
    Recorder r;
    Window w(&r);
    const int fd = kv_window_event_fd(w.handle());
    ASSERT_GE(fd, 0);
    struct pollfd pfd {
        fd, POLLIN, 0
    };
    // A new window starts unreadable even in a reused slot, because create clears wake-ups left on
    // the kept descriptor.
    EXPECT_EQ(poll(&pfd, 1, 0), 0);
    kv_post_message(w.handle(), 957, 0, 0);
    EXPECT_EQ(poll(&pfd, 1, 0), 1);
    uint64_t count = 0;
    ASSERT_EQ(read(fd, &count, sizeof count), static_cast<ssize_t>(sizeof count));
    // The counter adds up posts since the last read, so one post gives 1.
    EXPECT_EQ(count, 1u);
    // Reading clears only the wake-up: the 957 is still queued. An owner woken by the descriptor
    // must therefore drain the queue as well, or the message waits unnoticed until another post.
    EXPECT_EQ(poll(&pfd, 1, 0), 0);
}

} // namespace
