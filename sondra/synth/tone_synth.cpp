// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "synth/tone_synth.h"

#include "sondra_state.h"

#include <algorithm>
#include <cstring>

namespace sondra {

namespace {

// Makes the next free page current at position 0; without one, the current page
// number becomes 0 and the position stays where it was (used up).
void TakeFreePage(SondraState& state)
{
    CurrentPage& current = state.current;
    int16_t* address = nullptr;
    const uint8_t page = state.device.OutputOpen.load(std::memory_order_relaxed)
        ? GetNextPagePointer(state, &address)
        : 0;
    if (page != 0) {
        current.page = page;
        current.samples = address;
        current.position = 0;
    } else {
        current.page = 0;
    }
}

uint8_t Flush(SondraState& state)
{
    CurrentPage& current = state.current;
    if (current.position == 0 || PageUsedUp(current) || current.page == 0)
        return 1;
    std::memset(
        current.samples + current.position, 0, (kPageSamples - current.position) * sizeof(int16_t));
    current.position = kPageSamples;
    SendBuffer(state, current.page);
    current.page = 0;
    return 1;
}

} // namespace

uint8_t WriteFreq(SondraState& state, int16_t hz)
{
    if (hz == kFlushRequest)
        return Flush(state);

    CurrentPage& current = state.current;
    PixelClock& clock = state.clock;
    Oscillator& osc = state.osc;
    const ToneTables& tables = state.toneTables;

    if (PageUsedUp(current))
        TakeFreePage(state);
    // Finish the pixel in progress with the tone now sounding, in runs that end
    // at the pixel's last sample or the page's end, whichever comes first.
    while (!PageUsedUp(current)) {
        const uint32_t run = std::min(SamplesLeftInPixel(clock), kPageSamples - current.position);
        if (run == 0)
            break;
        int16_t* out = current.samples + current.position;
        for (uint32_t i = 0; i < run; ++i)
            out[i] = OscStep(osc, tables);
        current.position += run;
        clock.PixelAccumulator += static_cast<int32_t>(run) * kOneSample;
        if (PageUsedUp(current)) {
            SendBuffer(state, current.page);
            TakeFreePage(state);
        }
    }
    if (!PixelComplete(clock))
        return 0;

    EndPixel(clock);
    // The phase runs on: the new tone continues the old waveform.
    const uint16_t tone = ClampTone(hz);
    osc.ToneFrequency = tone;
    osc.PendingFrequency = tone;
    osc.OscIncrement = IncrementFor(tables, tone);
    return 1;
}

} // namespace sondra
