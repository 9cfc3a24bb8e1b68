// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// libFuzzer target: arbitrary sequences of frequency estimates through the
// line decoder of a picture being received, its sync tracking and its line
// timing (the pulse fit, the clock correction, the steered and overdue lines),
// with the completed lines written into the picture, in every mode. The first
// bytes choose the mode and the options ("Sync Lock", "AFC VIDEO", "YC LOCK",
// "Width Noise", "Use Standard Line Count", the SOFT..SHARP bar); then every
// three bytes are a frequency (0..2699 Hz, or "no data") and how many periods
// it lasts, so that pulses and long lines are cheap to reach. A picture that
// ends starts again. Checks that no input crashes them and that the line state,
// the rows and the clock correction stay within their bounds.
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "image/picture_buffer.h"
#include "receiver/line_decoder.h"
#include "receiver/line_timing.h"
#include "receiver/tests/tick_dsp.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace tolvex;

void Check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

void StartPicture(EngineContext& ctx, LineTiming& timing)
{
    EngineState& s = ctx.State;
    s.Receiving = true;
    s.RxRow = 0;
    s.WriteColumn = 0;
    ApplyLineLayout(s, ctx.Settings);
    ResetLineState(s);
    s.SyncSearch = s.SyncLen != 0;
    timing.Start(ctx);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    uint16_t row = static_cast<uint16_t>(data[0] % kModeCount);
    while (!ModeTable[row].Selectable()) {
        row = static_cast<uint16_t>((row + 1) % kModeCount);
    }
    const uint8_t options = data[1];
    EngineState state;
    SettingsRecord settings {};
    settings.SampleRateChoice = 22050;
    settings.PcmTiming = 15000;
    settings.AfcVideo = (options & 0x02) != 0 ? 1 : 0;
    settings.YcLock = (options & 0x04) != 0 ? 1 : 0;
    settings.DspFlags = (options & 0x08) != 0 ? kDspWidthNoise : 0;
    settings.StandardLineCount = (options & 0x10) != 0 ? 1 : 0;
    settings.Sharpness = static_cast<uint16_t>((data[2] % 11) * 200);
    testing::TickDsp dsp;
    HeadlessServices ui(nullptr); // nothing shown, nothing printed
    EngineContext ctx { state, settings, dsp, ui };
    SelectMode(ctx, row);
    state.SyncLock = (options & 0x01) != 0;
    PictureBuffer picture(640, 496);
    SyncHistogram histogram;
    LineTiming timing;
    RowRange changed;
    StartPicture(ctx, timing);
    const double rate = RxSampleRate(ctx);

    for (size_t i = 3; i + 2 < size; i += 3) {
        const uint16_t raw = static_cast<uint16_t>(data[i] | (data[i + 1] << 8));
        const uint16_t f = raw == 0xFFFF ? kNoFreq : static_cast<uint16_t>(raw % 2700);
        const int run = 1 + data[i + 2] % 64;
        for (int k = 0; k < run; ++k) {
            if (PixelTick(ctx, histogram, f, &timing)) {
                if (WriteLine(state, picture, changed)) {
                    timing.Finish(ctx, true);
                    StartPicture(ctx, timing);
                }
            }
            Check(state.ComponentPos <= state.LineWidth);
            Check(state.ComponentIndex <= state.LastComponent);
            Check(state.ChromaGapCount <= state.ChromaGapLen + 1);
            Check(state.RxRow + state.LineOffset <= state.ImageHeight + 2);
            Check(state.PorchCount <= state.PorchLen || state.PorchLen == 0);
        }
    }
    // The clock correction stays within what the receiver asks for.
    for (const double r : dsp.SampleRates) {
        Check(std::isfinite(r)
            && std::fabs(r / rate - 1.0) <= LineTiming::kMaxCorrectionPpm * 1e-6 + 1e-9);
    }
    if (state.RxClockMeasured) {
        Check(std::isfinite(state.RxClockPpm) && std::fabs(state.RxClockPpm) < 5000.0);
    }
    return 0;
}
