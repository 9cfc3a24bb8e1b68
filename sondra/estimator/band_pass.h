// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The complex band-pass of the noise-robust estimator: a real input in, the
// analytic signal of the SSTV band out. Its taps are a Kaiser low-pass
// prototype (liquid-dsp's design) shifted up to the band's centre, so the
// output keeps the positive frequencies only and is linear in phase: its delay
// is half its length, whatever the tone.
//
// A second, shorter set of taps of a wider band (WideBand) may run over the
// same window of samples: its taps sit about the long set's middle, so its
// delay is the long one's and the two outputs line up sample for sample.
#ifndef SONDRA_ESTIMATOR_BAND_PASS_H
#define SONDRA_ESTIMATOR_BAND_PASS_H

#include <cstdint>

namespace sondra {

/** Longest band-pass [taps]: the band's span at rates up to about 88 kHz. */
inline constexpr uint32_t kMaxBandPassTaps = 256;

struct ComplexSample {
    float re = 0.0f;
    float im = 0.0f;
};

struct BandPass {
    uint32_t Taps = 0; // odd length of the design [taps]
    uint32_t Span = 0; // Taps rounded up to a whole number of vector steps
    uint32_t Position = 0; // next slot of the window buffer
    // Taps in window order (oldest sample first), zero beyond the design.
    alignas(32) float TapRe[kMaxBandPassTaps] {};
    alignas(32) float TapIm[kMaxBandPassTaps] {};
    // Every sample is stored twice, Span apart, so the last Span samples always
    // lie in one piece at Window + Position.
    alignas(32) float Window[2 * kMaxBandPassTaps] {};
};

/**
 * Designs the band-pass for a sample rate [Hz]: centre and half width of the
 * pass band [Hz], stop-band attenuation [dB] and length [taps, odd, at most
 * kMaxBandPassTaps - 1]. Clears the window. False when the design fails.
 */
bool DesignBandPass(BandPass& bp, double sampleRate, double centre, double halfWidth,
    double attenuation, uint32_t taps);

/**
 * Taps of a wider, shorter band over the window of a BandPass. They cover the
 * window's slots First .. First + Span - 1, zero beyond the design.
 */
struct WideBand {
    uint32_t Taps = 0; // odd length of the design [taps]; 0 = none
    uint32_t Span = 0; // Taps rounded up to a whole number of vector steps
    uint32_t First = 0; // the window slot of the oldest tap held
    alignas(32) float TapRe[kMaxBandPassTaps] {};
    alignas(32) float TapIm[kMaxBandPassTaps] {};
};

/**
 * Designs the wide taps for a designed band-pass: centre and half width [Hz],
 * stop-band attenuation [dB] and length [taps, odd, at most the band-pass's].
 * Its delay is the band-pass's. False (and no taps) when the design fails.
 */
bool DesignWideBand(WideBand& wide, const BandPass& bp, double sampleRate, double centre,
    double halfWidth, double attenuation, uint32_t taps);

/** Clears the samples held, keeping the design. */
void ClearBandPass(BandPass& bp);

/** Delay of the output behind the input [samples]. */
inline uint32_t BandPassDelay(const BandPass& bp)
{
    return (bp.Taps - 1) / 2;
}

/** Feeds one sample and returns the analytic band-passed output. */
ComplexSample FilterSample(BandPass& bp, float x);

/** The wide band's output for the sample FilterSample took last. */
ComplexSample FilterWide(const BandPass& bp, const WideBand& wide);

} // namespace sondra

#endif
