// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/sync_tracking.h"

#include "engine/mode_select.h"
#include "receiver/receiver_texts.h"

#include <algorithm>

namespace tolvex {

namespace {

/// The SYNC lamp shows whether the line is tracked; ask for a refresh when it
/// shows something else. The lamp is marked at once, so the request is made
/// once per change and not on every tick.
void ShowSyncLamp(EngineContext& ctx, bool tracking)
{
    if (ctx.State.SyncLampLit != tracking) {
        ctx.State.SyncLampLit = tracking;
        ctx.Ui.StatusHook();
    }
}

bool IsSyncTone(uint16_t f)
{
    return f >= kSyncToneLow && f <= kSyncToneHigh;
}

/// Columns of a line's first component that may be given up when its start
/// has passed already (a mode without porch).
constexpr uint16_t kMaxSkippedColumns = 4;

/// The sync of a line is over, and `past` ticks after its end have gone by
/// already: they are taken off the porch, and what the porch cannot take off
/// the first columns (which keep what they held).
void LineStartsLate(EngineState& s, uint16_t past)
{
    s.SyncCount = s.SyncLen;
    s.PorchCount = std::min(past, s.PorchLen);
    const auto columns = static_cast<uint16_t>(past - s.PorchCount);
    if (s.ComponentPos == 0 && s.LineWidth > kMaxSkippedColumns) {
        s.ComponentPos = std::min(columns, kMaxSkippedColumns);
    }
}

} // namespace

bool SyncGate(EngineContext& ctx, SyncHistogram& histogram, uint16_t f, LineTiming* timing)
{
    EngineState& s = ctx.State;
    if (s.GapCount < s.GapLen) {
        ++s.GapCount;
        return false;
    }
    if (s.SyncLen == 0) {
        // No line sync: the line runs on time alone.
        s.SyncSearch = false;
        s.SyncFound = false;
        s.SyncCount = 0;
        ShowSyncLamp(ctx, false);
        return true;
    }
    if (s.SyncCount >= s.SyncLen) {
        return true;
    }
    uint16_t porchDone = 0;
    if (!s.SyncSearch) {
        // Free running: exactly SyncLen ticks are the pulse, whatever they hold,
        // unless the line timing places the pulse's end.
        ShowSyncLamp(ctx, false);
        s.PorchCount = 0;
        s.SyncFound = false;
        s.GapCount = s.GapLen;
        const LineTiming::SyncStep step
            = timing != nullptr ? timing->FreeRunStep(ctx, porchDone) : LineTiming::SyncStep::Count;
        if (step == LineTiming::SyncStep::Over) {
            LineStartsLate(s, porchDone);
            return true;
        }
        if (step == LineTiming::SyncStep::Count) {
            ++s.SyncCount;
        }
        return false;
    }

    ShowSyncLamp(ctx, true);
    s.PorchCount = 0;
    s.SyncFound = false;
    if (timing != nullptr && timing->NoisyPulseEnded(s, porchDone)) {
        // Noise broke the run of sync tone, but the pulse was there: the line
        // begins at its end.
        LineStartsLate(s, porchDone);
        s.GapCount = s.GapLen;
        s.SyncFound = true;
        s.SyncSearch = false;
        ctx.Dsp.SETCONTROLFLAGS(0);
        timing->Disarmed();
        timing->SyncEnded();
        return true;
    }
    if (timing != nullptr && timing->TrackedSyncOverdue(ctx, porchDone)) {
        // The pulse is lost: the line goes on where it should have ended.
        LineStartsLate(s, porchDone);
        s.GapCount = s.GapLen;
        s.SyncSearch = false;
        ctx.Dsp.SETCONTROLFLAGS(0);
        timing->Disarmed();
        return true;
    }
    if (IsSyncTone(f)) {
        // The count never reaches SyncLen here: only the end of the pulse does.
        if (s.SyncCount + 1 < s.SyncLen) {
            ++s.SyncCount;
        }
        // Re-phase the pixel clock on the pulse's end. With the line timing,
        // only once half a pulse of sync tone has come: the end is not
        // accepted before, and in deep noise a clock armed on every stray
        // sync tick re-phases on stray edges, again and again, so that the
        // ticks run ahead of the air.
        if (timing == nullptr || 2 * s.SyncCount >= s.SyncLen) {
            ctx.Dsp.SETCONTROLFLAGS(1);
            if (timing != nullptr) {
                timing->Rephasing();
            }
        }
        // The last three periods may already hold the edge: not measured.
        if (s.SyncLen > s.SyncCount + 3) {
            if (s.SyncCount <= 1) {
                histogram.Clear();
                s.AfcCentre = f;
                s.AfcOffset = 0;
            } else {
                if (f < kSyncToneHigh) {
                    histogram.Add(f);
                }
                s.AfcCentre = static_cast<uint16_t>((s.AfcCentre + histogram.Peak()) / 2);
                s.AfcOffset = static_cast<int16_t>(1200 - static_cast<int>(s.AfcCentre));
            }
        }
        return false;
    }
    if (s.SyncCount >= s.SyncLen / 2 && f > kSyncToneHigh && timing != nullptr
        && timing->EarlyEnd(s)) {
        // Noise inside the header's stop bit and the first pulse: the pulse
        // goes on.
        return false;
    }
    if (s.SyncCount >= s.SyncLen / 2 && f > kSyncToneHigh) {
        // The end of the pulse: this tick already belongs to the porch.
        s.SyncCount = s.SyncLen;
        s.PorchCount = 0;
        s.GapCount = s.GapLen;
        s.SyncFound = true;
        s.SyncSearch = false;
        ctx.Dsp.SETCONTROLFLAGS(0);
        if (timing != nullptr) {
            timing->Disarmed();
            timing->SyncEnded();
        }
        return true;
    }
    // Too short a pulse, or a tone below 1000 Hz: start again.
    s.SyncCount = 0;
    return false;
}

bool PorchGate(EngineState& s)
{
    if (s.PorchCount >= s.PorchLen) {
        return true;
    }
    ++s.PorchCount;
    return false;
}

void NextLineSync(EngineState& s)
{
    s.SyncSearch = s.RxRow < 4 ? true : s.SyncLock;
}

void ResyncClick(EngineContext& ctx)
{
    EngineState& s = ctx.State;
    if (!s.Receiving || s.SyncLen == 0) {
        return;
    }
    ResetLineState(s);
    s.SyncSearch = true;
    ctx.Ui.StatusHook();
}

void YcLockClick(EngineContext& ctx, bool checked)
{
    ctx.Settings.YcLock = checked ? 1 : 0;
    ctx.State.AfcOffset = 0;
    ctx.Ui.ShowMessage(MessageKind::Information, checked ? texts::kYcLockOn : texts::kYcLockOff,
        MessageButtons::Ok);
}

void AfcVideoClick(EngineContext& ctx, bool checked)
{
    ctx.Settings.AfcVideo = checked ? 1 : 0;
}

} // namespace tolvex
