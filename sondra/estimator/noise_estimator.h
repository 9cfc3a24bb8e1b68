// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The noise-robust estimator that READFREQ runs with bit 1 of DspFlags ("Width
// Noise") set: the DC removed (liquid-dsp's DC blocker), the SSTV band cut out
// as an analytic signal (band_pass.h), and the frequency of a pixel taken from
// the phase steps z[n] conj(z[n-1]) summed over the pixel period. Summing the
// products before taking their angle weights each step by the signal's
// strength, which holds far better in noise than averaging angles.
//
// The samples are counted on the pixel clock only once they have come out of
// the filters (the first Latency samples after a start are not counted), so
// that a pixel's value is the signal within that pixel, and an edge in the
// signal falls where it is in the pixel grid. When the signal is weak, a value
// also takes in steps on either side of its pixel (noise_window.h): the clock
// counts the longest flank's samples later again, whatever the signal, so
// that they have come in when the pixel ends and the grid never moves.
//
// The band-pass is long, to hold in noise, and smooths a clean picture's fine
// detail. Beside it a wide, short band (band_pass.h, WideBand) runs over the
// same samples with the same delay; a strong signal's values are read from its
// phase steps, a weak one's from the long band's, blended in between by the
// signal's share of the band's power (noise_window.h). The latency, the edge
// detector and the pixel grid are the long band's whatever the blend.
//
// Where the signal is strong enough for the wide band but noise still shows,
// each value weighs what the wide band reads beyond the long one against what
// the noise alone would make of that difference: a difference well above it
// (fine detail), or a step in the long band's values from the pixel before (an
// edge), is kept; one within the noise is drawn back towards the long band's
// value, which holds the steadier tone.
#ifndef SONDRA_ESTIMATOR_NOISE_ESTIMATOR_H
#define SONDRA_ESTIMATOR_NOISE_ESTIMATOR_H

#include "estimator/band_pass.h"
#include "estimator/noise_window.h"
#include "estimator/tone_bank.h"

#include <cmath>
#include <cstdint>

namespace sondra {

struct SondraState;

/** DspFlags bit that selects the noise-robust estimator. */
inline constexpr uint16_t kWidthNoise = 1u << 1;

/** Phase steps kept for the edge detector and the flanks [samples]; a power of two. */
inline constexpr uint32_t kStepRing = 512;

/**
 * The filters. The band holds sync (1200 Hz), video (1500..2300 Hz) and the
 * VIS tones (1100..1300 Hz), with room for a transmitter 50 Hz off: the half
 * width is the prototype's cut-off (half gain), so at 63 taps 1500..1900 Hz
 * pass within 0.2 dB, 1200 Hz loses 2.3 dB, 1100 and 2300 Hz 3.9 dB, 1000 and
 * 2400 Hz 6 dB; DC is 63 dB down even before the DC blocker. A tone's
 * frequency reads true wherever it lies in the band; only its share of the
 * noise grows towards the edges. Width and length were chosen by measuring
 * the error per pixel in white noise against the detail kept
 * (bench_estimator_accuracy compares the candidates).
 */
struct NoiseDesign {
    double Centre = 1700.0; // [Hz]
    double HalfWidth = 700.0; // [Hz]
    double Attenuation = 60.0; // [dB] stop band
    double Length = 2.85e-3; // [s] of the band-pass: 63 taps at 22050 Hz
    // The DC blocker's corner [Hz]: far below the band, and settled within
    // about ten milliseconds of a jump of the DC level.
    double DcCorner = 17.5;
    // The edge detector sums the phase steps of this long a stretch, centred
    // on the sample the pixel clock is at [s]. Longer ones place the edge no
    // better in noise and later when clean (bench_estimator_accuracy).
    double EdgeLength = 1.1e-3;
    // Where the wide band runs, the edge detector sums its steps instead,
    // over this long a stretch [s] (at most EdgeLength): the wide band's flat
    // response places the edge within a sample or so whatever tone follows
    // the porch, where the long band's placed it up to half a pixel early.
    double WideEdgeLength = 0.55e-3;
    // The longest flank of phase steps a value takes in on either side of its
    // pixel at the weakest signals [s] (noise_window.h); 0 reads every pixel
    // on its own. Longer ones smooth steady tones further but blur a
    // picture's detail more than they take its noise away (bench_reference).
    double FlankLength = 1e-3;
    // The wide band that strong signals are read through, on a centre of its
    // own and the same stop band: at 31 taps it passes 1100..2500 Hz within
    // 0.4 dB and 800..2800 Hz within 1.3 dB, the sidebands of a clean
    // picture's fine detail, with the long band's delay its own; its image of
    // the lowest VIS tone lies far enough down that pixels of four samples
    // read that tone within a few hertz. WideLength 0 reads every value
    // through the long band. Chosen by the detail of clean pictures against
    // their noise at 10 dB SNR (bench_reference, bench_estimator_accuracy).
    double WideCentre = 1800.0; // [Hz]
    double WideHalfWidth = 1600.0; // [Hz]
    double WideLength = 1.4e-3; // [s]
    // The variance noise alone gives the wide band's value less the long
    // band's, per unit of the noise's share of the band's power (the share
    // above what a clean picture's own ringing reads), in (radians of phase
    // per pixel)^2. 0 takes the wide band's part of each value as the share
    // gives it. Chosen on the reference pictures at 10 dB SNR (bench_reference).
    double WideSpread = 4.0;
};

/**
 * The DC blocker: a first-order high-pass y(n) = g (x(n) - x(n-1)) + p y(n-1),
 * its coefficients taken from liquid-dsp's design, run here (liquid's filter
 * object runs a first-order section through its general dot product, at a
 * fraction of the speed). Its output decays into nothing in silence; the
 * smallest values are cut to zero, so that no denormal numbers slow the
 * filters down.
 */
struct DcBlocker {
    float Gain = 0.0f; // g
    float Pole = 0.0f; // p
    float LastIn = 0.0f; // x(n-1)
    float LastOut = 0.0f; // y(n-1)
};

/** Below this the DC blocker's output is cut to zero (far above the denormals). */
inline constexpr float kDcQuiet = 1e-6f;

/** One sample through the DC blocker. */
inline float RunDcBlocker(DcBlocker& dc, float x)
{
    float y = dc.Gain * (x - dc.LastIn) + dc.Pole * dc.LastOut;
    if (std::fabs(y) < kDcQuiet)
        y = 0.0f;
    dc.LastIn = x;
    dc.LastOut = y;
    return y;
}

/**
 * Designs the DC blocker from liquid-dsp's for a corner [Hz] at a sample rate
 * [Hz]; false when liquid makes none of first order.
 */
bool DesignDcBlocker(DcBlocker& dc, double corner, double sampleRate);

struct NoiseEstimator {
    NoiseEstimator() = default;
    NoiseEstimator(const NoiseEstimator&) = delete;
    NoiseEstimator& operator=(const NoiseEstimator&) = delete;

    double Rate = 0.0; // [Hz] the filters are designed for; 0 = not designed
    bool Running = false; // fed since the last start
    DcBlocker Dc;
    BandPass Band;
    WideBand Wide;
    uint32_t EdgeWindow = 0; // [samples] phase steps the edge detector sums
    uint32_t WideEdgeWindow = 0; // [samples] of the wide band's, where it runs
    uint32_t Ahead = 0; // [samples] phase steps in beyond the one the clock is at
    uint32_t Latency = 0; // [samples] from input to the pixel clock
    uint32_t Priming = 0; // samples still to pass before the clock counts
    ComplexSample EdgeStep; // the phase step of the sync end (cos, sin)
    ComplexSample BelowStep; // of the sync end less the margin
    ComplexSample Previous; // last band-pass output
    ComplexSample WidePrevious; // last output of the wide band
    uint32_t Quiet = 0; // DC blocker outputs of exactly 0 in a row (at most kStepRing)
    ComplexSample Steps[kStepRing]; // newest at StepHead - 1
    float Powers[kStepRing] {}; // |z|^2 of the sample of each step
    ComplexSample Samples[kStepRing]; // z of each step, for the header's tones
    ComplexSample WideSteps[kStepRing]; // the wide band's, at the same counters
    uint32_t StepHead = 0;
    NoiseWindow Window; // the stretch each value sums
    ToneBank Tones; // each pixel's correlations with the header's tones (READTONES)
    // The pixel in progress.
    double SumRe = 0.0; // sum of the phase steps
    double SumIm = 0.0;
    double WideRe = 0.0; // sum of the wide band's phase steps
    double WideIm = 0.0;
    double Power = 0.0; // sum of |z|^2 of the newest samples
    double StepPower = 0.0; // sum of |z|^2 of the samples of the pixel's steps
    double StepPower2 = 0.0; // sum of |z|^4 of them
    uint32_t Count = 0; // samples summed
    float WideWeight = 0.0f; // the wide band's part in the last value by the share, 0..1
    double WideSpread = 0.0; // NoiseDesign::WideSpread
    double LastLong = 0.0; // [Hz] the long band's frequency of the last value
    double LastDifference = 0.0; // [Hz^2] the square of the wide less the long band's in it
};

/**
 * Designs the filters for a sample rate [Hz] and starts the estimator afresh. Called when the rate
 * changes, never per sample. False when the rate cannot be served; the estimator is then not
 * designed.
 */
bool PrepareNoiseEstimator(
    NoiseEstimator& noise, double sampleRate, const NoiseDesign& design = NoiseDesign {});

/**
 * How far the trimmed rate may move from the rate the filters were designed
 * for before they are designed anew [fraction]. The filters belong to the
 * capture rate: the calibration of the card's clock and the receiver's slant
 * correction (at most a few thousandths) only trim it and keep the filters'
 * state; the next rate a card captures at (44100 after 48000) lies 8 % away.
 */
inline constexpr double kTrimRange = 0.02;

/** True when the estimator is designed for this rate [Hz], or a trim of it. */
inline bool NoiseEstimatorReady(const NoiseEstimator& noise, double sampleRate)
{
    return noise.Rate > 0.0 && std::fabs(sampleRate - noise.Rate) <= kTrimRange * noise.Rate;
}

/**
 * After a change of the trimmed rate (SETSAMPLERATE): with bit 1 of DspFlags
 * set, the filters are designed anew when the rate is a new capture rate; a
 * trim keeps them, with the samples they hold.
 */
void FollowSampleRate(SondraState& state);

/** Empties the filters and the pixel sums; the next Latency samples prime them. */
void RestartNoiseEstimator(NoiseEstimator& noise);

/**
 * READTONES: the last value's correlations with the header's tones, re and im
 * of each in turn, into at most `count` floats; the number of tones given. 0
 * while the noise-robust estimator is not running.
 */
uint8_t ReadTones(const SondraState& state, float* values, uint8_t count);

/**
 * READFREQ with the noise-robust estimator: the same contract as ReadFreq
 * (one value per pixel period, 65535 when the page runs out inside a pixel,
 * ForcedOutput and the sync re-phasing, the clamp, the drive level).
 */
uint16_t ReadFreqNoise(SondraState& state);

} // namespace sondra

#endif
