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
// noise alone twice that. A clean picture's envelope is not quite constant
// either (the band's edges pass white and sync a few decibels down, and every
// change of tone rings), which reads as a share of about 15 dB; that part is
// taken as the signal's, so that clean pictures and those at 10 dB keep their
// detail.
//
// Nothing but the means is kept per sample: the flanks are summed from the
// estimator's ring of steps when a value is due, and only when the signal
// calls for them.
#ifndef SONDRA_ESTIMATOR_NOISE_WINDOW_H
#define SONDRA_ESTIMATOR_NOISE_WINDOW_H

#include "estimator/band_pass.h"

#include <cstdint>

namespace sondra {

struct NoiseWindow {
    uint32_t LongestFlank = 0; // [samples]
    uint32_t Flank = 0; // [samples] of the last value
    // Running means of |z|^2 and |z|^4 over a few tens of milliseconds.
    double MeanPower = 0.0;
    double MeanPower2 = 0.0;
};

struct WindowSum {
    double re = 0.0;
    double im = 0.0;
};

/** Empties the running means; the longest flank stays. */
void ClearNoiseWindow(NoiseWindow& window);

/**
 * The signal's share of the band's power [dB] from the running means, the
 * share of a clean picture's envelope counted as the signal's; 30 dB at most.
 */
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
    double Power = 0.0; // sum of |z|^2 over its samples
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
