/* SPDX-FileCopyrightText: 2026 Korvane developers
 * SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * Window handles and window messages: our stand-in for the message queue the
 * station was designed around.
 *
 * A window handle is a small integer (1..KV_MAX_WINDOWS); 0 is never a window.
 * Each window has an owner handler and a preallocated message queue. Any
 * thread may post (the audio device thread does): posting never allocates,
 * never locks and never blocks. Everything else (create, destroy, send, peek,
 * wait, process) belongs to the thread that owns the window, the main thread.
 *
 * Posting to a handle that no window owns, 0 included, does nothing, so a
 * program that uses only libsondra can open, write and read without a window.
 */
#ifndef KORVANE_MESSAGES_H
#define KORVANE_MESSAGES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KORVANE_PLATFORM_BUILD)
#define KV_API __attribute__((visibility("default")))
#else
#define KV_API
#endif

/** Most windows that can exist at once. */
#define KV_MAX_WINDOWS 64
/** Messages one window's queue holds; a post to a full queue is dropped. */
#define KV_QUEUE_CAPACITY 256

/** Message numbers the audio devices use (the old platform's numbers). */
#define KV_MM_WOM_OPEN 955
#define KV_MM_WOM_CLOSE 956
#define KV_MM_WOM_DONE 957
#define KV_MM_WIM_OPEN 958
#define KV_MM_WIM_CLOSE 959
#define KV_MM_WIM_DATA 960

typedef uint16_t KvWindow;

typedef struct KvMessage {
    KvWindow window;
    uint32_t message;
    uint32_t wparam;
    int32_t lparam;
} KvMessage;

/** The owner's handler; returns the result that kv_send_message passes back. */
typedef int32_t (*KvHandler)(void* context, const KvMessage* message);

/** Creates a window with its handler; returns its handle, or 0 when all are in use. */
KV_API KvWindow kv_window_create(KvHandler handler, void* context);

/** Destroys a window; its pending messages are dropped. Unknown handles are ignored. */
KV_API void kv_window_destroy(KvWindow window);

/** 1 when the handle names a live window. */
KV_API int kv_window_exists(KvWindow window);

/**
 * Queues a message for the window and wakes its owner. Safe from any thread,
 * including a real-time audio callback: no allocation, no lock, no blocking.
 * Returns 1 when queued, 0 when there is no such window or its queue is full.
 */
KV_API int kv_post_message(KvWindow window, uint32_t message, uint32_t wparam, int32_t lparam);

/** Calls the window's handler at once and returns its result (0 without a window). */
KV_API int32_t kv_send_message(KvWindow window, uint32_t message, uint32_t wparam, int32_t lparam);

/** 1 when a message with this number is waiting for the window; nothing is removed. */
KV_API int kv_peek_message(KvWindow window, uint32_t message);

/** Number of messages waiting for the window. */
KV_API uint32_t kv_pending_messages(KvWindow window);

/**
 * Removes the oldest waiting message into *out without dispatching it.
 * Returns 1 when there was one.
 */
KV_API int kv_get_message(KvWindow window, KvMessage* out);

/**
 * Waits until a message is waiting for the window or timeout_ms has passed
 * (negative: no limit). Returns 1 when a message waits, 0 on timeout.
 */
KV_API int kv_wait_message(KvWindow window, int timeout_ms);

/**
 * Dispatches every message waiting for the window, oldest first, to its handler
 * (messages posted by the handlers themselves included). Returns how many.
 */
KV_API uint32_t kv_process_messages(KvWindow window);

/**
 * The eventfd that becomes readable when a message is posted to the window, for
 * a QSocketNotifier or poll(). Read it (8 bytes) to clear it. -1 without a window.
 */
KV_API int kv_window_event_fd(KvWindow window);

#ifdef __cplusplus
}
#endif

#endif
