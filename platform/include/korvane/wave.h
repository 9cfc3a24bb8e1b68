/* SPDX-FileCopyrightText: 2026 Korvane developers
 * SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * Wave audio devices: our stand-in for the old platform's waveIn / waveOut
 * services, with the same contract.
 *
 *  - A device is opened for capture or playback as 16-bit mono PCM at a rate.
 *  - The caller queues buffers (kv_wave_in_add_buffer, kv_wave_out_write); the
 *    device fills or plays them in the order queued.
 *  - The completion callback is called once per buffer (KV_WIM_DATA when a
 *    capture buffer is full, KV_WOM_DONE when a playback buffer has played),
 *    on the device's own thread. It also receives the open and close events.
 *  - Reset returns every queued buffer at once (through the callback) and stops.
 *
 * Backends, chosen at open from the selection (kv_wave_select, or the
 * variables SONDRA_CAPTURE, SONDRA_PLAYBACK, SONDRA_PACE):
 *   capture:  "default" | "portaudio:NAME" | "file:PATH" | "silence"
 *   playback: "default" | "portaudio:NAME" | "file:PATH" | "null"
 *   pace:     "realtime" | "fast"
 *
 * Results are the old platform's multimedia numbers (KV_MMSYSERR_*, 0 success);
 * no PortAudio or libsndfile number ever reaches the caller. No call blocks
 * for long on a device that went away: a sound card call that does not return
 * within a few seconds gives the device up (KV_WAVE_LOST).
 *
 * "portaudio:NAME" takes the first device whose name contains NAME, letters
 * compared without regard to case.
 */
#ifndef KORVANE_WAVE_H
#define KORVANE_WAVE_H

#include "korvane/messages.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
#define KV_MMSYSERR_NOERROR 0
#define KV_MMSYSERR_ERROR 1 /* unspecified error */
#define KV_MMSYSERR_BADDEVICEID 2 /* no such device */
#define KV_MMSYSERR_ALLOCATED 4 /* device busy */
#define KV_MMSYSERR_INVALHANDLE 5 /* not an open device */
#define KV_MMSYSERR_NODRIVER 6 /* no sound card / no driver */
#define KV_MMSYSERR_NOMEM 7 /* out of memory */
#define KV_MMSYSERR_INVALPARAM 11 /* bad argument */
#define KV_WAVERR_BADFORMAT 32 /* unsupported format */
#define KV_WAVERR_STILLPLAYING 33 /* buffers still queued */
#define KV_WAVERR_UNPREPARED 34 /* buffer queued without kv_wave_*_prepare */
#define KV_WAVERR_DEVICELOST 40 /* the device stopped working while open */
#define KV_WAVERR_BADRATE 41 /* an audio file's rate is outside 8000..384000 Hz */

/* Callback events (the old platform's message numbers). */
#define KV_WOM_OPEN KV_MM_WOM_OPEN
#define KV_WOM_CLOSE KV_MM_WOM_CLOSE
#define KV_WOM_DONE KV_MM_WOM_DONE
#define KV_WIM_OPEN KV_MM_WIM_OPEN
#define KV_WIM_CLOSE KV_MM_WIM_CLOSE
#define KV_WIM_DATA KV_MM_WIM_DATA
/*
 * A sound card device (either direction) stopped working while open: its
 * stream ended on its own (a sound server that went away, a sink unloaded, a
 * card unplugged) or its callback stopped running. Sent once, with a NULL
 * header, from the device's own thread (or from the thread of a call that gave
 * the device up). A lost playback device plays nothing more: a reset returns
 * its queued buffers, and close ends it without waiting. A lost capture device
 * is reopened about every second, its buffers staying queued; KV_WAVE_BACK
 * says that it records again.
 */
#define KV_WAVE_LOST 970
#define KV_WAVE_BACK 971

/* KvWaveHeader.flags */
#define KV_WHDR_DONE 0x01u /* the device has finished with the buffer */
#define KV_WHDR_PREPARED 0x02u /* kv_wave_*_prepare has been called */
#define KV_WHDR_INQUEUE 0x10u /* the device holds the buffer */

/** One buffer of 16-bit mono samples, owned by the caller. */
typedef struct KvWaveHeader {
    int16_t* data; /* the samples */
    uint32_t bufferLength; /* [bytes] */
    uint32_t bytesRecorded; /* capture: bytes filled [bytes] */
    uintptr_t user; /* caller's value, preserved */
    uint32_t flags; /* KV_WHDR_* */
    uint32_t reserved;
} KvWaveHeader;

/** The 16-bit mono PCM format a device is opened with. */
typedef struct KvWaveFormat {
    uint16_t formatTag; /* 1 = PCM; anything else is refused with KV_WAVERR_BADFORMAT */
    uint16_t channels; /* 1 */
    uint32_t samplesPerSec; /* [Hz] */
    uint32_t avgBytesPerSec; /* samplesPerSec * 2 */
    uint16_t blockAlign; /* 2 */
    uint16_t bitsPerSample; /* 16 */
} KvWaveFormat;

typedef struct KvWaveDevice KvWaveDevice;

/**
 * Completion callback. Runs on the device thread (or, for the open, close and
 * reset events, on the thread that called open, close or reset): it may only
 * touch lock-free state and post messages. header is NULL for open and close.
 */
typedef void (*KvWaveCallback)(
    KvWaveDevice* device, uint32_t event, void* instance, KvWaveHeader* header);

/* ---- selection ---- */

/**
 * Sets the capture, playback and pace selection; NULL keeps a value. Takes
 * effect at the next open. Returns 0, or KV_MMSYSERR_INVALPARAM for a value
 * that is not one of the forms above (nothing is changed then).
 */
KV_API uint32_t kv_wave_select(const char* capture, const char* playback, const char* pace);

/** The selection in force (static strings, valid until the next kv_wave_select). */
KV_API const char* kv_wave_capture_selection(void);
KV_API const char* kv_wave_playback_selection(void);
KV_API const char* kv_wave_pace_selection(void);

/**
 * 1 once a file capture has delivered the last page of its file (padded with
 * silence); 0 otherwise, and for every other capture. Set before that page's
 * KV_WIM_DATA callback; cleared by the next capture open.
 */
KV_API int kv_wave_in_ended(void);

/** Copies an error text of our own for a result code into buf (always terminated). */
KV_API void kv_wave_error_text(uint32_t code, char* buf, size_t size);

/* ---- capture ---- */

KV_API uint32_t kv_wave_in_open(
    KvWaveDevice** device, const KvWaveFormat* format, KvWaveCallback callback, void* instance);
KV_API uint32_t kv_wave_in_prepare(KvWaveDevice* device, KvWaveHeader* header);
KV_API uint32_t kv_wave_in_add_buffer(KvWaveDevice* device, KvWaveHeader* header);
KV_API uint32_t kv_wave_in_start(KvWaveDevice* device);
KV_API uint32_t kv_wave_in_stop(KvWaveDevice* device);
/**
 * Stops and returns every queued buffer through the callback (KV_WIM_DATA, with
 * bytesRecorded as far as it was filled).
 */
KV_API uint32_t kv_wave_in_reset(KvWaveDevice* device);
/** Closes; the buffers must have been returned (reset) first, else KV_WAVERR_STILLPLAYING. */
KV_API uint32_t kv_wave_in_close(KvWaveDevice* device);

/* ---- playback ---- */

KV_API uint32_t kv_wave_out_open(
    KvWaveDevice** device, const KvWaveFormat* format, KvWaveCallback callback, void* instance);
KV_API uint32_t kv_wave_out_prepare(KvWaveDevice* device, KvWaveHeader* header);
KV_API uint32_t kv_wave_out_write(KvWaveDevice* device, KvWaveHeader* header);
/** Stops at once and returns every queued buffer through the callback (KV_WOM_DONE). */
KV_API uint32_t kv_wave_out_reset(KvWaveDevice* device);
/**
 * Closes; the buffers must have come back first, else KV_WAVERR_STILLPLAYING.
 * Without a reset before, what the device took is played out first (within a
 * few seconds); after a reset, nothing more sounds.
 */
KV_API uint32_t kv_wave_out_close(KvWaveDevice* device);

/**
 * The output volume word: low 16 bits left gain, high 16 bits right gain
 * (0xFFFF = full). A software gain in the playback backend; a stereo device gets
 * the mono signal with the two gains, a file gets the left gain. Applies to
 * every later playback, and at once to one that plays.
 */
KV_API uint32_t kv_wave_out_get_volume(void);
KV_API void kv_wave_out_set_volume(uint32_t volume);

#ifdef __cplusplus
}
#endif

#endif
