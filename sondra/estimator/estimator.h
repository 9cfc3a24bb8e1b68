// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// READFREQ: one frequency estimate per pixel period from the captured pages.
// Crossings of an adaptive mid level are timed, both crossing instants refined
// to a fraction of a sample through the arcsine table, and the half period is
// turned into hertz through the period table; a clamp, the "Auto Soften"
// averaging and two smoothers steady the value.
#ifndef SONDRA_ESTIMATOR_ESTIMATOR_H
#define SONDRA_ESTIMATOR_ESTIMATOR_H

#include "estimator/estimator_tables.h"

#include <cstdint>

namespace sondra {

struct SondraState;

/** READFREQ's "no captured samples left for the pixel in progress". */
inline constexpr uint16_t kNoFrequency = 65535;
/** ForcedOutput's "none". */
inline constexpr uint16_t kNoForcedOutput = 65535;
/** DspFlags bit that enables the averaging after a mid-level jump (crossing estimator). */
inline constexpr uint16_t kAutoSoften = 1u << 2;
/** SETDSPFILTER bit that makes the call only read. */
inline constexpr uint16_t kReadOnlyFilterFlag = 1u << 15;

/**
 * Estimator state. Levels are offset binary (sample + 32768), so silence is
 * 32768; frequencies are in hertz. It lives as long as the library and carries
 * over between capture sessions.
 */
struct Estimator {
    uint16_t s1 = 0; // previous sample
    uint16_t s2 = 0; // the one before it
    bool Rising = false; // direction of the last change between samples
    uint16_t Peak = 0; // latest corrected maximum
    uint16_t Trough = 0; // latest corrected minimum
    uint16_t Amplitude = 0; // (Peak - Trough) / 2
    uint16_t MidLevel = 0; // the level whose crossings are timed
    uint16_t PrevSample = 0; // for the crossing test
    uint16_t HalfPeriod = 0; // [samples] since the last crossing, crossing sample = 1
    uint16_t FirstAfterCrossing = 0; // the sample at the last crossing
    uint16_t MidAtCrossing = 0; // MidLevel at the last crossing
    uint16_t LastBeforeCrossing = 0; // the latest sample that did not cross
    uint16_t AmplitudeAtCrossing = 0;
    uint16_t DriveLevel = 0; // running average of the amplitude at crossings
    uint16_t F0 = 0; // newest raw estimate [Hz]
    uint16_t F1 = 0;
    uint16_t F2 = 0;
    uint16_t Output = 0; // smoothed estimate [Hz]: what READFREQ returns
    uint16_t PrevOutput = 0; // Output before the last crossing [Hz]
    uint16_t SoftenCount = 0; // raw estimates still to average after a mid jump
    uint16_t CrossingsThisPixel = 0;
    uint16_t ForcedOutput = kNoForcedOutput; // [Hz] returned at the pixel's end instead
    bool SyncRestartArmed = false; // re-align the pixel clock at the next sync end
    // [periods] The noise-robust estimator's pixel restarted at a sync end
    // begins this long after the edge (SETREPHASEDELAY).
    double RephaseDelay = 0.0;
    uint16_t SharpnessThreshold = 0; // [Hz]
    uint16_t DspFlags = 1;
    uint8_t CombFilterValue = 1; // stored only
    uint8_t DecodeBufferValue = 0; // stored only
};

/** Feeds one sample u (offset binary) through the estimator. */
void ProcessSample(Estimator& est, const EstimatorTables& tables, uint16_t u);

/**
 * The frequency [Hz] of the next pixel period, or 65535 when the captured
 * samples ran out first (the pixel then continues with the next page). Pages
 * are taken from the ring only while capture is open, and each one goes back to
 * the device's input queue as soon as its last sample has been read.
 */
uint16_t ReadFreq(SondraState& state);

/** Makes the next filled capture page current at position 0; false when there is none. */
bool TakeFilledPage(SondraState& state);

/** GETINPUTDRIVE: upper byte of DriveLevel. */
inline uint8_t InputDrive(const Estimator& est)
{
    return static_cast<uint8_t>(est.DriveLevel >> 8);
}

/** SETDSPFILTER: sets the flags unless bit 15 is set; returns them without bit 15. */
inline uint16_t SetDspFilter(Estimator& est, uint16_t flags)
{
    if ((flags & kReadOnlyFilterFlag) == 0)
        est.DspFlags = flags;
    return static_cast<uint16_t>(est.DspFlags & ~kReadOnlyFilterFlag);
}

/** SETCONTROLFLAGS: bit 0 arms the one-shot pixel-clock restart. */
inline void SetControlFlags(Estimator& est, uint8_t flags)
{
    est.SyncRestartArmed = (flags & 1u) != 0;
}

/**
 * c = round(d / 2 pi) for a level difference d: the correction a turning
 * sample gets for the peak it missed. Half is added and the result truncated;
 * no d in 0..65535 lies on a tie, so this is the same as round to nearest.
 */
inline uint32_t RoundDivTwoPi(uint32_t d)
{
    constexpr double kTwoPi = 6.283185307179586476925286766559;
    return static_cast<uint32_t>(static_cast<double>(d) / kTwoPi + 0.5);
}

} // namespace sondra

#endif
