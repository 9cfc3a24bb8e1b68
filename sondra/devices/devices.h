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

/** Closes playback if it is open: playback stops at once, queued pages are dropped. */
void CloseTx(SondraState& state);

/** Starts recording: the device's result, or 65535 unless capture alone is open. */
uint16_t AudioInOn(SondraState& state);

/**
 * The completion callback; instance is the SondraState. Runs on the device
 * thread for filled and played pages: it pushes the page index into the ring
 * and posts the notification, nothing else.
 */
void WaveCallback(KvWaveDevice* device, uint32_t event, void* instance, KvWaveHeader* header);

} // namespace sondra

#endif
