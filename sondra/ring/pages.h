// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The twelve audio pages, their device headers and the page in progress, shared
// by the synthesizer (playback) and the estimator (capture).
#ifndef SONDRA_RING_PAGES_H
#define SONDRA_RING_PAGES_H

#include "korvane/wave.h"

#include <cstdint>

namespace sondra {

struct SondraState;

inline constexpr uint8_t kPageCount = 12;
/** Bytes per page, also the buffer length declared to the device [bytes]. */
inline constexpr uint32_t kPageLength = 32768;
/** 16-bit mono samples per page. */
inline constexpr uint32_t kPageSamples = kPageLength / 2;
/** Current position meaning "no current page" (capture) [samples]. */
inline constexpr uint32_t kNoPagePosition = 65535;
/** Current position meaning "past the end of a page" (playback) [samples]. */
inline constexpr uint32_t kPastPagePosition = 32768;

/**
 * The page memory. It is part of the library-wide state, so it exists from the
 * moment the library is loaded and is never allocated again.
 */
struct PageStore {
    alignas(64) int16_t samples[kPageCount][kPageSamples] {};
    KvWaveHeader headers[kPageCount] {};
};

/**
 * The page being read or written. Any position at or beyond kPageSamples means
 * there is no current page or that it has been used up.
 */
struct CurrentPage {
    uint8_t page = 0; // page number 1..12, 0 = none
    int16_t* samples = nullptr;
    uint32_t position = kNoPagePosition; // [samples]
};

/** True when the current page has no sample left (or there is none). */
inline bool PageUsedUp(const CurrentPage& current)
{
    return current.position >= kPageSamples;
}

/** Clears the twelve headers and points each at its page (user data = index). */
void RefillHeaders(PageStore& pages);

/**
 * Pops the next page of the ring: *address := its samples, result its page
 * number 1..12; 0 (and *address untouched) when the ring is empty.
 */
uint8_t GetNextPagePointer(SondraState& state, int16_t** address);

/**
 * Hands page 1..12 to the playback device. 1 when it did so; 0 for a page number
 * out of range or when playback is not open. The device's own result is not
 * looked at: a page it refuses would be returned by no callback either way.
 */
uint8_t SendBuffer(SondraState& state, uint8_t page);

/** Gives capture page index 0..11 back to the device's input queue. */
void RequeueCapturePage(SondraState& state, uint8_t index);

} // namespace sondra

#endif
