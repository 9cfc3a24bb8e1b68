// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The stretch of phase steps a value of the noise-robust estimator sums. A
// clean signal is read pixel by pixel. As the signal's share of the band's
// power falls, each value also takes in flanks of steps on either side of its
// pixel, weighted down linearly away from it, up to a longest flank at the
// weakest signals: a longer post-detection average, symmetric about the
// pixel, so that an edge in the signal stays where it is.
//
// The signal's share is measured from the running means of |z|^2 and |z|^4 of
// the band-passed samples: a tone of constant envelope has |z|^4 = (|z|^2)^2,
// noise alone twice that. The band's edges pass white and sync a few decibels
// down: each pixel's powers are taken back to the band's centre by the gain at
// the pixel's tone, and so is each part of a widened value (the pixel, the
// flank before and the one after), or the stronger tones would pull an edge
// towards them. A clean picture's envelope still rings at every change of
// tone, but reads above 20 dB.
//
// Noise through the band turns about the band's centre: on average it adds
// its power times the band's own phase step to every sum, which pulls each
// value towards the centre. In noise, half of that step, by the noise's power
// the means tell, is taken off each sum (never past the centre).
//
// Nothing but the means is kept per sample: the flanks are summed from the
// estimator's ring of steps when a value is due, and only when the signal
// calls for them.
#ifndef SONDRA_ESTIMATOR_NOISE_WINDOW_H
#define SONDRA_ESTIMATOR_NOISE_WINDOW_H

#include "estimator/band_pass.h"

#include <cstdint>

namespace sondra {

/** The band-pass's power gain is kept from this frequency [Hz] up ... */
inline constexpr double kGainLowest = 600.0;
/** ... in steps of this [Hz] ... */
inline constexpr double kGainStep = 20.0;
/** ... at this many points, to 2500 Hz. */
inline constexpr uint32_t kGainPoints = 96;

struct NoiseWindow {
    float Gain[kGainPoints] {}; // |H(f)|^2 of the band-pass, 1 at its centre
    uint32_t LongestFlank = 0; // [samples]
    uint32_t Flank = 0; // [samples] of the last value
    // The phase step noise alone gives through the band-pass, per unit of its
    // power there: its autocorrelation one sample apart over that at none.
    double NoiseStepRe = 0.0;
    double NoiseStepIm = 0.0;
    // Running means of |z|^2 and |z|^4 over a few tens of milliseconds.
    double MeanPower = 0.0;
    double MeanPower2 = 0.0;
    double MeanInverseGain = 0.0; // of 1 / the gain each pixel's powers were taken back by
    double MeanSamples = 0.0; // the samples they span, up to their time
};

struct WindowSum {
    double re = 0.0;
    double im = 0.0;
};

/**
 * Takes the band-pass's gain from its taps and the longest flank [samples];
 * empties the running means.
 */
void DesignNoiseWindow(
    NoiseWindow& window, const BandPass& band, double sampleRate, uint32_t longestFlank);

/** Empties the running means; the design stays. */
void ClearNoiseWindow(NoiseWindow& window);

/**
 * The noise's power over the signal's from the running means (the inverse of
 * the share, as a ratio); 0 for a constant envelope or before any signal.
 */
double NoiseShare(const NoiseWindow& window);

/** The signal's share of the band's power [dB] from the running means; 30 dB at most. */
double SignalShare(const NoiseWindow& window);

/**
 * The phase steps, newest at Head - 1, in a ring of Size (a power of two),
 * and the pixel whose value is due: its sums and where its steps lie.
 */
struct PixelSteps {
    const ComplexSample* Ring = nullptr;
    uint32_t Size = 0;
    uint32_t Head = 0;
    uint32_t Last = 0; // the counter of the pixel's last step
    uint32_t Count = 0; // its steps
    WindowSum Own; // their sum
    double Power = 0.0; // sum of |z|^2 over the samples of its steps
    double Power2 = 0.0; // sum of |z|^4
};

/**
 * The sum of phase steps for the value of a pixel at a sample rate [Hz]: its
 * own, widened by flanks as far as the signal's share calls for and the ring
 * allows. Updates the running means with the pixel's powers first.
 */
WindowSum SumForPixel(NoiseWindow& window, const PixelSteps& pixel, double sampleRate);

} // namespace sondra

#endif
