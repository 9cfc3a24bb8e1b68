// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/mode_select.h"

#include "engine/avt_header.h"
#include "engine/call_id.h"
#include "engine/mode_table.h"
#include "engine/scottie_layout.h"

#include <cassert>
#include <cmath>

namespace tolvex {

namespace {

/// Truncated tick count of a duration [s] at pixel time t [s], held in a byte.
uint8_t TicksOf(double duration, double t)
{
    // Whole pixel periods are counted, the fraction dropped: 0.030 s at the 0.4273 ms of "SC1-S"
    // is 70.2 periods, kept as 70. Clamping comes before the cast, since converting a double
    // beyond the byte's range is undefined.
    const double ticks = std::trunc(duration / t);
    return ticks >= 255.0 ? uint8_t { 255 } : static_cast<uint8_t>(ticks);
}

uint16_t Trunc16(double v)
{
    // Written as a negated test so that NaN also ends as 0, along with zero and negative values.
    if (!(v > 0.0)) {
        return 0;
    }
    return v >= 65535.0 ? uint16_t { 65535 } : static_cast<uint16_t>(v);
}

} // namespace

void EngineStartUp(EngineContext& ctx)
{
    EngineState& s = ctx.State;
    s.CurrentMode = 0;
    ctx.Dsp.SETPIXELTIMER(kStartPixelTime);
    SelectMode(ctx, 0);
    s.ModeChanged = false;
    s.Transmitting = false;
    s.Receiving = false;
    s.AvtHeaderActive = false;
    ResetLineState(s);
    s.VideoCount = 0;
    s.SyncTickCount = 0;
    // Both thresholds must be set after SelectMode, which has just computed them from the squelch
    // setting and would overwrite 65535.
    s.VideoNeeded = 65535;
    s.SyncTicksNeeded = 65535;
    ResetCallIdDecoder(s);
    s.DigitalIdText = MakeDigitalIdText({});
}

bool SelectMode(EngineContext& ctx, uint16_t row)
{
    const ModeInfo* mode = ModeByRow(row);
    if (mode == nullptr || !mode->Selectable()) {
        return false;
    }
    EngineState& s = ctx.State;
    s.AfcOffset = 0;
    s.ModeVisCode = mode->VisCode;
    s.ModeVisCount = mode->VisCount;
    s.AvtHeaderActive = s.Receiving && s.ModeVisCount == 3;
    s.ModePixelTime = mode->PixelTime;
    // Divides by ModePixelTime, so the new mode's value has to be stored first.
    UpdateAutoStartThresholds(s, ctx.Settings.Squelch);
    ApplyPixelTime(ctx, mode->PixelTime);

    s.SyncLen = mode->SyncPixels;
    s.SyncCount = 0;
    s.ChromaGapLen = mode->ChromaGapPixels;
    s.ChromaGapCount = 0;
    // The two low flag bits are the index of the last component, not the count: 0x82 gives 2, for
    // components 0, 1 and 2.
    s.LastComponent = static_cast<uint16_t>(mode->ModeFlags & kComponentCountMask);
    s.AltChroma = (mode->ModeFlags & kAltChroma) != 0;
    s.ColourDifference = (mode->ModeFlags & kColourDifference) != 0;
    s.HalfHeight = (mode->ModeFlags & kHalfHeight) != 0;
    s.Luminance = (mode->ModeFlags & kLuminance) != 0;
    s.GbrOrder = (mode->ModeFlags & kGbrOrder) != 0;
    s.SyncBeforeLast = (mode->ModeFlags & kSyncBeforeLast) != 0;
    s.PorchLen = mode->PorchPixels;
    s.GapLen = mode->GapPixels;
    s.GapCount = mode->GapPixels;

    s.CurrentMode = row;
    s.VideoCount = 0;
    s.ModeLineCount = mode->LineCount;
    if (mode->IsLarge()) {
        s.LineWidth = 640;
        s.ImageHeight = 496;
        s.RxTarget = PictureId::Limage;
        s.TxSource = PictureId::Limage;
    } else {
        // TxSource stays: the transmit picture, or the receive picture in a replay.
        s.LineWidth = 320;
        s.ImageHeight = 256;
        s.RxTarget = PictureId::RXBox;
    }
    // Needs the mode's flags, lengths, pixel time and LineWidth in place; for SyncBeforeLast modes
    // it replaces the PorchLen copied above.
    ResetLineState(s);
    ApplyLineLayout(s, ctx.Settings);
    if (s.AvtHeaderActive) {
        AvtHeaderStart(ctx);
    }
    return true;
}

void ApplyPixelTime(EngineContext& ctx, double pixelTime)
{
    assert(pixelTime > 0.0);
    ctx.Dsp.SETPIXELTIMER(pixelTime);
    EngineState& s = ctx.State;
    s.IdBitTicks = TicksOf(0.015, pixelTime);
    s.VisBitTicks = TicksOf(0.030, pixelTime);
    s.QuarterTicks = TicksOf(0.0075, pixelTime);
}

void ResetLineState(EngineState& s)
{
    s.SyncCount = 0;
    s.ComponentPos = 0;
    s.PorchCount = 0;
    s.ChromaGapCount = 0;
    s.ChromaPairOpen = false;
    s.GapCount = s.GapLen; // no gap is skipped before the first component
    // The first line of a SyncBeforeLast picture begins, after the header's
    // stop bit (its sync), with the G component.
    s.ComponentIndex = (s.SyncBeforeLast && s.RxRow == 0) ? 1 : 0;
    // Runs after ComponentIndex is chosen, because that decides whether PorchLen becomes the gap
    // before G or before R.
    if (s.SyncBeforeLast) {
        ScottieLineReset(s);
    }
    if (s.SyncLen == 0) {
        s.SyncSearch = false;
    } else {
        // Rows 0 to 3 search for sync whatever SyncLock says; from row 4 on SyncLock decides.
        s.SyncSearch = s.RxRow < 4 ? true : s.SyncLock;
    }
}

void ApplyLineLayout(EngineState& s, const SettingsRecord& settings)
{
    s.StretchPeriod = kNoStretch;
    s.StretchCount = kNoStretch;
    if (settings.StandardLineCount == 0) {
        s.LineOffset = 0;
        return;
    }
    const ModeInfo* mode = ModeByRow(s.CurrentMode);
    // Modes without a header band start 16 rows down. With the stretch below, 200 lines fill 240 +
    // 16 = 256 rows and 400 lines fill 480 + 16 = 496, the full picture heights.
    s.LineOffset = (mode != nullptr && mode->HeaderLines == 0) ? 16 : 0;
    if (s.ModeLineCount == 200 || s.ModeLineCount == 400) {
        // One extra row after every fifth line: 200 lines fill 240 rows, 400 fill 480.
        s.StretchPeriod = 5;
        s.StretchCount = 5;
    }
}

void UpdateAutoStartThresholds(EngineState& s, uint16_t squelch)
{
    const double t = s.ModePixelTime;
    // Without a valid pixel time the previous thresholds stay, and the divisions below are
    // avoided.
    if (!(t > 0.0)) {
        return;
    }
    // Squelch 150 in "SC1-S" gives 0.15 s / 0.4273 ms = 351 periods of video and 0.1 s, or 234
    // periods, of sync. Squelch 0 makes both 0.
    s.VideoNeeded = Trunc16(squelch * 0.001 / t);
    s.SyncTicksNeeded = Trunc16((squelch / 300.0) * 0.2 / t);
}

double RxSampleRate(EngineContext& ctx)
{
    const double base = ctx.Dsp.GETBASESAMPLERATE();
    // A setting of 15000 is neutral and each step is 0.1 Hz: 15025 adds 2.5 Hz. Casting before the
    // subtraction lets lower settings go negative.
    return base + (static_cast<double>(ctx.Settings.PcmTiming) - 15000.0) / 10.0;
}

double TxSampleRate(EngineContext& ctx)
{
    // Builds on the receive rate, so a change of PcmTiming moves both rates; TxOffset 4990 sends 1
    // Hz below it.
    return RxSampleRate(ctx) + (static_cast<double>(ctx.Settings.TxOffset) - 5000.0) / 10.0;
}

std::string MakeDigitalIdText(std::string_view callSign)
{
    std::string text = "~";
    text += callSign;
    // The limit includes the "~", leaving ten characters of call sign. Shorter texts skip resize,
    // which would pad them with null characters.
    if (text.size() > 11) {
        text.resize(11);
    }
    return text;
}

} // namespace tolvex
