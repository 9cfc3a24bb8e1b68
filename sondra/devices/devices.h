// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Opening and closing the wave device in one direction at a time, and the
// device's completion callback, which only moves the page ring and posts the
// notification (960 for a filled capture page, 957 for a played page).
#ifndef SONDRA_DEVICES_DEVICES_H
#define SONDRA_DEVICES_DEVICES_H

#include "korvane/wave.h"

#include <cstdint>

namespace sondra {

struct SondraState;

/** Notification numbers posted to NotifyWindow. */
inline constexpr uint32_t kCapturePageFull = KV_MM_WIM_DATA; // 960
inline constexpr uint32_t kPlaybackPageDone = KV_MM_WOM_DONE; // 957
/** The page parameter of a 957 that returns no page (a device loss). */
inline constexpr uint32_t kNoPage = 12;
/** AUDIOINON's result when capture is not open or playback is. */
inline constexpr uint16_t kNotCapturing = 65535;

/**
 * Rebuilds the tone and estimator tables from the rates, resets the oscillator
 * phase, fills in the wave format and refills the page headers (both opens).
 */
void PrepareOpen(SondraState& state);

/**
 * Opens capture (closing playback first) and queues the 12 pages; recording
 * starts with AudioInOn. 0, or the device's code (kept in LastOpenError). A
 * device whose open succeeded but whose pages could not be queued is reset and
 * closed again. While capture is open a second call returns 0 and does nothing.
 */
uint16_t OpenRx(SondraState& state, KvWindow window);

/**
 * Opens playback (closing capture first); all 12 pages start out free in the
 * ring. 0 or the device's code, as OpenRx.
 */
uint16_t OpenTx(SondraState& state, KvWindow window);

/** Closes capture if it is open: pending pages are returned and dropped. */
void CloseRx(SondraState& state);

/**
 * Closes playback if it is open. Pages still in the device (a stop or an
 * abort) are dropped and playback stops at once; when every page has come
 * back (the end of a transmission), the device first plays out what it has
 * taken, so the last samples are heard (the platform bounds the wait).
 */
void CloseTx(SondraState& state);

/**
 * The code of a device loss not yet taken (then cleared), or 0. The callback
 * sets it when the open device stops working.
 */
uint16_t TakeDeviceLoss(SondraState& state);

/** Starts recording: the device's result, or 65535 unless capture alone is open. */
uint16_t AudioInOn(SondraState& state);

/**
 * The completion callback; instance is the SondraState. Runs on the device
 * thread for filled and played pages: it pushes the page index into the ring
 * and posts the notification, nothing else. When the device is lost it keeps
 * the loss for DEVICELOST and posts the notification of the open direction
 * without a page (960, or 957 with page kNoPage), so the handler runs.
 */
void WaveCallback(KvWaveDevice* device, uint32_t event, void* instance, KvWaveHeader* header);

} // namespace sondra

#endif
