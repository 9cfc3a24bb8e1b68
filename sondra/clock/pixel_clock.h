// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The pixel clock: how many samples one pixel period lasts, metered by a 32-bit
// accumulator with 24 fractional bits, so that a fractional number of samples
// per pixel holds on average without drift. Also the base (device) rate and the
// trimmed rate that all timing and tone arithmetic uses.
#ifndef SONDRA_CLOCK_PIXEL_CLOCK_H
#define SONDRA_CLOCK_PIXEL_CLOCK_H

#include <cstdint>

namespace sondra {

/** One sample in accumulator units (24 fractional bits). */
inline constexpr int32_t kOneSample = 1 << 24;
/**
 * Longest pixel period [samples]: the accumulator runs up to one sample past
 * the period, and 128 samples would leave the signed 32-bit range.
 */
inline constexpr int32_t kMaxSamplesPerPixel = 127;
inline constexpr int32_t kMaxPixelPeriod = kMaxSamplesPerPixel * kOneSample;
/** Base rates above this analyse at half the trimmed rate [Hz]. */
inline constexpr uint16_t kHalfRateAnalysisAbove = 15000;

struct PixelClock {
    uint16_t BaseSampleRate = 11025; // [Hz] the device opens at
    double SampleRate = 11025.0; // [Hz] trimmed rate
    double SamplePeriod = 1.0 / 11025.0; // [s]
    double PixelTime = 50.0; // [s] as last given to SETPIXELTIMER
    // [samples << 24] The initial pixel time is beyond the limit; until the first
    // SETPIXELTIMER the period is the longest allowed, so that nothing that
    // meters samples can run away.
    int32_t PixelPeriod = kMaxPixelPeriod;
    int32_t PixelAccumulator = 0; // [samples << 24] elapsed part of the pixel
    uint16_t WholeSamplesPerPixel = 0; // [samples]
    double AnalysisRate = 11025.0; // [Hz] rate the estimator tables are built for
};

/**
 * Sets the pixel period from a pixel time [s] and restarts the pixel in
 * progress. The samples per pixel are held within 1..127 (a pixel time outside
 * that, or not a number, gives the nearer limit). Returns WholeSamplesPerPixel
 * in the upper 16 bits.
 */
uint32_t SetPixelTimer(PixelClock& clock, double pixelTime);

/**
 * Sets the trimmed rate [Hz] and re-applies the stored pixel time (restarting
 * the pixel). A rate that is not a positive finite number is ignored.
 */
void SetSampleRate(PixelClock& clock, double rate);

/** Rates derived at every device open: SamplePeriod and AnalysisRate. */
void PrepareClockForOpen(PixelClock& clock);

/** True when the pixel in progress has had all its samples. */
inline bool PixelComplete(const PixelClock& clock)
{
    return clock.PixelAccumulator >= clock.PixelPeriod;
}

/** Counts one sample into the pixel in progress. */
inline void CountSample(PixelClock& clock)
{
    clock.PixelAccumulator += kOneSample;
}

/** Ends a complete pixel, keeping the fractional remainder for the next one. */
inline void EndPixel(PixelClock& clock)
{
    clock.PixelAccumulator -= clock.PixelPeriod;
}

/**
 * Moves the phase of the pixel clock: the pixel in progress lasts `periods`
 * pixel periods longer (held within -1..1; a negative value shortens it, but
 * never below one sample still to come). The pixels after it keep their
 * period, so every later pixel boundary moves by as much.
 */
void ShiftPixelPhase(PixelClock& clock, double periods);

/** Samples still to come in the pixel in progress (0 when it is complete). */
inline uint32_t SamplesLeftInPixel(const PixelClock& clock)
{
    if (PixelComplete(clock))
        return 0;
    const int64_t left = int64_t { clock.PixelPeriod } - clock.PixelAccumulator;
    return static_cast<uint32_t>((left + kOneSample - 1) >> 24);
}

} // namespace sondra

#endif
