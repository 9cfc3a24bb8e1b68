// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/start_detection.h"

#include "engine/avt_header.h"
#include "engine/dsp_port.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"

#include <algorithm>
#include <cstdlib>

namespace tolvex {

namespace {

void Rise(uint16_t& v)
{
    if (v < 65535) {
        ++v;
    }
}

void Fall(uint16_t& v, uint16_t by = 1)
{
    v = v > by ? static_cast<uint16_t>(v - by) : uint16_t { 0 };
}

void SetOption(EngineContext& ctx, uint16_t bit, bool on)
{
    if (on) {
        ctx.Settings.OptionFlags |= bit;
    } else {
        ctx.Settings.OptionFlags &= static_cast<uint16_t>(~bit);
    }
}

void ForgetSyncTones(FaxStartCounters& fax)
{
    fax.LastSync = 0;
    fax.SyncSteps = 0;
    fax.SyncTones = 0;
}

bool IsFax480Row(uint16_t row)
{
    return ModeTable[row].VisCount == 1 && ModeTable[row].VisCode == 0;
}

} // namespace

bool AutoStartOn(const SettingsRecord& settings)
{
    return (settings.OptionFlags & kOptionAutoStart) != 0;
}

void NotifyRxStart(EngineContext& ctx)
{
    ctx.Ui.StatusHook();
    ctx.Ui.RxStartedHook();
}

void BeginPicture(EngineContext& ctx, bool notify)
{
    EngineState& s = ctx.State;
    s.Receiving = true;
    s.RxRow = 0;
    s.WriteColumn = 0;
    s.PendingCall.clear();
    ResetLineState(s);
    if (notify) {
        NotifyRxStart(ctx);
    }
    ApplyLineLayout(s, ctx.Settings);
}

void VisStartPicture(EngineContext& ctx, uint16_t row)
{
    EngineState& s = ctx.State;
    const bool start = s.DeferredStart || s.Receiving
        || (AutoStartOn(ctx.Settings)
            && (ModeTable[s.CurrentMode].IsAvt() || ModeTable[row].VisCode > 1));
    if (!start) {
        s.DeferredStart = false;
        return;
    }
    const bool deferred = s.DeferredStart;
    // A placeholder row is refused: the picture starts in the mode in force.
    s.ModeChanged = SelectMode(ctx, row);
    s.AvtHeaderActive = ModeTable[s.CurrentMode].IsAvt();
    s.Receiving = true;
    if (s.AvtHeaderActive) {
        AvtHeaderStart(ctx);
    }
    s.WriteColumn = 0;
    s.RxRow = 0;
    s.PendingCall.clear();
    ResetLineState(s);
    s.SyncSearch = s.SyncLen != 0;
    ApplyLineLayout(s, ctx.Settings);
    ctx.Ui.StatusHook();
    if (deferred) {
        NotifyRxStart(ctx);
    }
    s.DeferredStart = false;
}

void SyncStartTick(EngineContext& ctx, FaxStartCounters& fax, uint16_t f)
{
    EngineState& s = ctx.State;
    if (IsFax480Row(s.CurrentMode)) {
        FaxStartTick(ctx, fax, f);
    }
    if (f == kNoFreq || s.Receiving) {
        return;
    }
    const uint16_t squelch = ctx.Settings.Squelch;
    const bool video = (f >= squelch + 1500 && f < 2050) || (f >= 2200 && f <= 2400);
    if (video) {
        Rise(s.VideoCount);
        Fall(s.SyncTickCount);
        if (s.SyncTickCount == 0) {
            ForgetSyncTones(fax);
        }
        return;
    }
    if (s.VideoCount < s.VideoNeeded) {
        // Not enough video tone yet: sync tones do not count.
        s.SyncTickCount = 0;
        ForgetSyncTones(fax);
        Fall(s.VideoCount, 25);
        return;
    }
    if (f < 1000 || f > 1400) {
        Fall(s.VideoCount, 25);
        return;
    }
    Rise(s.SyncTickCount);
    if (fax.LastSync != 0 && fax.SyncTones < 0x10000) {
        fax.SyncSteps += static_cast<uint32_t>(std::abs(f - fax.LastSync));
        ++fax.SyncTones;
    }
    fax.LastSync = f;
    if (s.SyncTickCount < s.SyncTicksNeeded) {
        return;
    }
    // Sync tones that jump about are no tone: nothing is received.
    const bool steady = fax.SyncSteps <= kSyncStartMaxStep * fax.SyncTones;
    ForgetSyncTones(fax);
    if (!steady) {
        s.SyncTickCount = 0;
        return;
    }
    s.RyLine = true;
    s.SyncCount = 0;
    s.SyncTickCount = 0;
    s.VideoCount = 0;
    s.AfcOffset = 0;
    s.DeferredStart = true;
    if (ModeTable[s.CurrentMode].IsAvt() || (ctx.Settings.OptionFlags & kOptionIncludeVis) != 0) {
        return; // the start waits for a VIS header
    }
    s.DeferredStart = false;
    BeginPicture(ctx, true);
}

void FaxStartTick(EngineContext& ctx, FaxStartCounters& fax, uint16_t f)
{
    if (f == kNoFreq) {
        fax = FaxStartCounters {};
        return;
    }
    if (f > 2100) {
        Rise(fax.White);
        Fall(fax.Other);
        return;
    }
    if (f > 1400 && f < 1600) {
        Rise(fax.Black);
        Fall(fax.Other);
        return;
    }
    if (f >= 1050 && f <= 1400) {
        Rise(fax.Sync);
    } else {
        Fall(fax.Sync);
        Fall(fax.White);
        Fall(fax.Black);
        Rise(fax.Other);
    }
    // Net sync ticks of three quarters of a pulse, after a signal that was
    // mostly white and black.
    EngineState& s = ctx.State;
    if (fax.Sync * 4 >= s.SyncLen * 3 && 2 * fax.Other < fax.White && 2 * fax.Other < fax.Black) {
        s.DeferredStart = false;
        BeginPicture(ctx, true);
        // The detector fires inside the first line's sync pulse: the periods
        // of it already heard (this one is counted by the sync gate) count
        // towards the pulse, so the first line is received and not lost.
        s.SyncCount = static_cast<uint16_t>(std::min<int>(fax.Sync - 1, s.SyncLen - 1));
        FaxStartTick(ctx, fax, kNoFreq);
    }
}

void SyncStartClick(EngineContext& ctx, bool checked)
{
    SetOption(ctx, kOptionAutoStart, checked);
}

void VisStartClick(EngineContext& ctx, bool checked)
{
    SetOption(ctx, kOptionIncludeVis, checked);
}

void VisParityClick(EngineContext& ctx, bool checked)
{
    SetOption(ctx, kOptionVisParity, checked);
}

} // namespace tolvex
