// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// WRITEFREQ: one requested tone per pixel period, synthesised phase-continuously
// into the free playback pages of the ring and handed to the device page by page.
#ifndef SONDRA_SYNTH_TONE_SYNTH_H
#define SONDRA_SYNTH_TONE_SYNTH_H

#include <cstdint>

namespace sondra {

struct SondraState;

/** Value of hz that flushes the page in progress. */
inline constexpr int16_t kFlushRequest = -1;

/**
 * Requests the tone hz [Hz] for the next pixel period. Returns 1 when accepted:
 * the previously accepted tone has sounded for one full pixel period and hz now
 * sounds. Returns 0 when no free page is left (the pixel in progress is kept; the
 * caller repeats the request after the next page-done notification). Tones
 * outside 800..2500 Hz sound as the nearer limit. hz = -1 flushes: the rest of a
 * started page is filled with silence and sent; returns 1.
 *
 * Free pages are taken only while playback is open. Main thread only.
 */
uint8_t WriteFreq(SondraState& state, int16_t hz);

} // namespace sondra

#endif
