// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "estimator/estimator.h"

#include "estimator/noise_estimator.h"
#include "sondra_state.h"

namespace sondra {

namespace {

constexpr uint16_t kLowestEstimate = 600; // [Hz]
constexpr uint16_t kHighestEstimate = 2500; // [Hz]
constexpr uint16_t kMidJump = 400; // mid-level change that starts the softening
constexpr uint16_t kAgreement = 30; // [Hz] three estimates this close agree
constexpr uint16_t kSyncEnd = 1350; // [Hz] output that ends a sync pulse

inline uint16_t AbsDiff(uint16_t a, uint16_t b)
{
    return static_cast<uint16_t>(a > b ? a - b : b - a);
}

inline uint16_t Half(uint32_t v)
{
    return static_cast<uint16_t>(v / 2);
}

// s1 was a turning point: correct it by the part of the peak the samples missed,
// and move the mid level.
void TurningPoint(Estimator& est, uint16_t u)
{
    const uint32_t c = RoundDivTwoPi(AbsDiff(est.s2, u));
    if (est.Rising) {
        est.Trough = c > est.s1 ? 0 : static_cast<uint16_t>(est.s1 - c);
    } else {
        const uint32_t peak = est.s1 + c;
        est.Peak = peak > 65535 ? 65535 : static_cast<uint16_t>(peak);
    }
    est.Amplitude = static_cast<uint16_t>(static_cast<uint16_t>(est.Peak - est.Trough) / 2);
    const uint16_t mid = Half(uint32_t { est.Peak } + est.Trough);
    if (AbsDiff(mid, est.MidLevel) > kMidJump)
        est.SoftenCount = 2;
    est.MidLevel = mid;
}

// Distance of a level from a mid level, in 127ths of the amplitude (at most 127),
// as the exact integer quotient distance * 127 / (amplitude + 1). Dividing the
// distance by the floating scale (amplitude + 1) / 127 instead gives the same
// step everywhere but at a distance of exactly amplitude + 1: there the rounded
// scale leaves the quotient just short of 127 for 4031 of the 32768 amplitudes
// (the first is 16), and it truncates to 126.
inline uint32_t InAmplitudeSteps(uint16_t level, uint16_t mid, uint32_t amplitudePlusOne)
{
    const uint32_t steps = uint32_t { AbsDiff(level, mid) } * 127u / amplitudePlusOne;
    return steps > 127 ? 127 : steps;
}

void CrossingEstimate(Estimator& est, const EstimatorTables& tables, uint16_t u)
{
    const uint32_t amplitudePlusOne = uint32_t { est.AmplitudeAtCrossing } + 1;
    const uint32_t a
        = InAmplitudeSteps(est.FirstAfterCrossing, est.MidAtCrossing, amplitudePlusOne);
    const uint32_t b = InAmplitudeSteps(est.LastBeforeCrossing, est.MidLevel, amplitudePlusOne);
    uint32_t frac = uint32_t { tables.ArcsinTable[a] } + tables.ArcsinTable[b];
    if (frac > kPeriodSteps - 1)
        frac = kPeriodSteps - 1;

    const uint16_t k = est.HalfPeriod;
    uint16_t raw = HasPeriodRow(tables, k) ? PeriodRow(tables, k)[frac] : est.F0;
    if (raw < kLowestEstimate)
        raw = kLowestEstimate;
    if (raw > kHighestEstimate)
        raw = kHighestEstimate;
    if ((est.DspFlags & kAutoSoften) != 0 && est.SoftenCount > 0) {
        raw = Half(uint32_t { raw } + est.F0);
        --est.SoftenCount;
    }
    est.F2 = est.F1;
    est.F1 = est.F0;
    est.F0 = raw;
    est.PrevOutput = est.Output;
    if (AbsDiff(est.F1, est.F2) <= kAgreement && AbsDiff(est.F1, est.F0) <= kAgreement)
        est.F2 = Half(uint32_t { est.F2 } + est.F1);
    // Two half cycles behind the newest crossing.
    est.Output = est.F2;
    const uint16_t d = AbsDiff(est.Output, est.PrevOutput);
    if (!est.SyncRestartArmed
        && (est.CrossingsThisPixel > 0 || (est.Output > 1500 && d < est.SharpnessThreshold)))
        est.Output = Half(uint32_t { est.Output } + est.PrevOutput);

    est.HalfPeriod = 1;
    est.FirstAfterCrossing = u;
    est.LastBeforeCrossing = u;
    est.MidAtCrossing = est.MidLevel;
    ++est.CrossingsThisPixel;
}

} // namespace

bool TakeFilledPage(SondraState& state)
{
    if (!state.device.InputOpen.load(std::memory_order_relaxed))
        return false;
    int16_t* address = nullptr;
    const uint8_t page = GetNextPagePointer(state, &address);
    if (page == 0)
        return false;
    state.current.page = page;
    state.current.samples = address;
    state.current.position = 0;
    return true;
}

void ProcessSample(Estimator& est, const EstimatorTables& tables, uint16_t u)
{
    const bool wasRising = est.Rising;
    if (u > est.s1)
        est.Rising = true;
    else if (u < est.s1)
        est.Rising = false;
    if (est.Rising != wasRising)
        TurningPoint(est, u);
    est.s2 = est.s1;
    est.s1 = u;

    const uint16_t mid = est.MidLevel;
    if ((est.PrevSample < mid && mid <= u) || (est.PrevSample >= mid && mid > u)) {
        est.AmplitudeAtCrossing = est.Amplitude;
        est.DriveLevel = Half(uint32_t { est.DriveLevel } + est.Amplitude);
        CrossingEstimate(est, tables, u);
    } else {
        ++est.HalfPeriod;
        est.LastBeforeCrossing = u;
    }
    est.PrevSample = u;
}

uint16_t ReadFreq(SondraState& state)
{
    if ((state.estimator.DspFlags & kWidthNoise) != 0
        && (NoiseEstimatorReady(state.noise, state.clock.SampleRate)
            || PrepareNoiseEstimator(state.noise, state.clock.SampleRate)))
        return ReadFreqNoise(state);
    // The next switch to the noise-robust estimator starts it afresh.
    state.noise.Running = false;

    CurrentPage& current = state.current;
    if (PageUsedUp(current) && !TakeFilledPage(state))
        return kNoFrequency;

    PixelClock& clock = state.clock;
    Estimator& est = state.estimator;
    const EstimatorTables& tables = state.estimatorTables;
    while (!PageUsedUp(current) && !PixelComplete(clock)) {
        CountSample(clock);
        // Offset binary: the sign bit inverted.
        const uint16_t u = static_cast<uint16_t>(
            static_cast<uint16_t>(current.samples[current.position]) ^ 0x8000u);
        ProcessSample(est, tables, u);
        ++current.position;
        if (PageUsedUp(current))
            RequeueCapturePage(state, static_cast<uint8_t>(current.page - 1));
        if (est.SyncRestartArmed && est.Output > kSyncEnd) {
            // Restart the pixel three quarters of a pixel before its end, so the
            // receiver's pixel grid aligns with the edge.
            est.ForcedOutput = est.Output;
            clock.PixelAccumulator = clock.PixelPeriod / 4;
            est.SyncRestartArmed = false;
        }
    }
    if (!PixelComplete(clock))
        return kNoFrequency;

    est.CrossingsThisPixel = 0;
    const uint16_t result = est.ForcedOutput != kNoForcedOutput ? est.ForcedOutput : est.Output;
    est.ForcedOutput = kNoForcedOutput;
    EndPixel(clock);
    return result;
}

} // namespace sondra
