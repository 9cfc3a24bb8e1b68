// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The synthesizer's tables and its table-driven oscillator.
#ifndef SONDRA_SYNTH_TONE_TABLES_H
#define SONDRA_SYNTH_TONE_TABLES_H

#include <cstdint>

namespace sondra {

/** Phase steps per cycle: the oscillator phase runs 0..4095. */
inline constexpr uint16_t kSineEntries = 4096;
inline constexpr uint16_t kHalfCycle = kSineEntries / 2;
/** Tones the increment table covers [Hz]. */
inline constexpr uint16_t kLowestTone = 800;
inline constexpr uint16_t kHighestTone = 2500;
/** Highest tone the half-cycle latch re-reads an increment for [Hz]. */
inline constexpr uint16_t kHighestLatchedTone = 2300;
/**
 * Largest increment kept in the table: below half a cycle, so that every
 * half-cycle boundary is seen and the phase stays inside the sine table. Only a
 * trimmed rate below twice the tone reaches it.
 */
inline constexpr uint16_t kMaxIncrement = kHalfCycle - 1;

struct ToneTables {
    /** sin(2 pi i / 4096) * 127 + 128, rounded (ties to even): 1..255. */
    uint8_t SineTable[kSineEntries] {};
    /** Index f - 800: round(4096 f / SampleRate) for f = 800..2500 Hz. */
    uint16_t ToneIncrement[kHighestTone - kLowestTone + 1] {};
};

/** Rebuilds both tables for a trimmed rate [Hz] (done at every device open). */
void BuildToneTables(ToneTables& tables, double sampleRate);

/** The increment of a tone [Hz] within 800..2500. */
inline uint16_t IncrementFor(const ToneTables& tables, uint16_t hz)
{
    return tables.ToneIncrement[hz - kLowestTone];
}

/** A requested tone held to the range the increment table covers [Hz]. */
inline uint16_t ClampTone(int32_t hz)
{
    if (hz < kLowestTone)
        return kLowestTone;
    if (hz > kHighestTone)
        return kHighestTone;
    return static_cast<uint16_t>(hz);
}

struct Oscillator {
    uint16_t OscPhase = 0; // 0..4095 between samples
    uint16_t OscIncrement = 0; // phase steps per sample
    uint16_t ToneFrequency = 0; // [Hz] sounding now
    uint16_t PendingFrequency = 0; // [Hz] latched at each half-cycle boundary
};

/** At a device open: phase 0 and the 800 Hz increment. The tones are kept. */
inline void ResetOscillator(Oscillator& osc, const ToneTables& tables)
{
    osc.OscPhase = 0;
    osc.OscIncrement = IncrementFor(tables, kLowestTone);
}

/** At a half-cycle boundary: the pending tone becomes the sounding one. */
inline void LatchPendingTone(Oscillator& osc, const ToneTables& tables)
{
    osc.ToneFrequency = osc.PendingFrequency;
    if (osc.ToneFrequency >= kLowestTone && osc.ToneFrequency <= kHighestLatchedTone)
        osc.OscIncrement = IncrementFor(tables, osc.ToneFrequency);
}

/** Produces one sample, (SineTable entry - 128) * 256, and advances the phase. */
inline int16_t OscStep(Oscillator& osc, const ToneTables& tables)
{
    const uint16_t previous = osc.OscPhase;
    const int sine = tables.SineTable[previous];
    uint16_t phase = static_cast<uint16_t>(previous + osc.OscIncrement);
    if (previous < kHalfCycle && phase >= kHalfCycle) {
        LatchPendingTone(osc, tables);
    } else if (phase >= kSineEntries) {
        LatchPendingTone(osc, tables);
        phase = static_cast<uint16_t>(phase - kSineEntries);
    }
    osc.OscPhase = phase;
    return static_cast<int16_t>((sine - 128) * 256);
}

} // namespace sondra

#endif
