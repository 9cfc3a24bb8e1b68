// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/dsp_controls.h"

#include "engine/busy_guard.h"
#include "engine/engine_texts.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"

#include <cstdio>

namespace tolvex {

namespace {

/// Sets or clears `bit` of the audio library's filter flags and stores them.
void ApplyFilterBit(EngineContext& ctx, uint16_t bit, bool on)
{
    constexpr uint16_t kReadOnly = 32768; // bit 15: only read the flags
    // The present flags are read first because the library takes the whole word at once; writing
    // `bit` alone would clear the other filters.
    const uint16_t flags = ctx.Dsp.SETDSPFILTER(kReadOnly);
    ctx.Dsp.SETDSPFILTER(
        on ? static_cast<uint16_t>(flags | bit) : static_cast<uint16_t>(flags & ~bit));
    // Reading back stores the flags the library reports, not the word that was asked for.
    ctx.Settings.DspFlags = ctx.Dsp.SETDSPFILTER(kReadOnly);
}

} // namespace

std::string TimingTextFor(double rate)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%5.1f", rate);
    std::string text(texts::kTimingPrefix);
    text += buf;
    text += texts::kTimingSuffix;
    return text;
}

std::string TxOffsetTextFor(uint16_t position)
{
    // The number counts tenths of a hertz, since TxSampleRate divides the same difference by 10:
    // position 5100 shows 100 and means 10 Hz, and 4990 shows -10.
    std::string text(texts::kTxOffsetPrefix);
    text += std::to_string(static_cast<int>(position) - 5000);
    return text;
}

LeWord& TimingSlotFor(SettingsRecord& settings, uint16_t baseRate)
{
    // Ranges rather than exact rates give every base rate a slot: 11025 falls in the first, 22050
    // in the second and 44100 in the last. The result is a reference into the settings record, so
    // assigning to it changes the stored value.
    if (baseRate < 20000) {
        return settings.PcmTimingLow;
    }
    if (baseRate < 30000) {
        return settings.PcmTiming22k;
    }
    return settings.PcmTiming44k;
}

void ScrollBar1Change(EngineContext& ctx, uint16_t position)
{
    EngineState& s = ctx.State;
    if (s.ScrollBar1Busy) {
        return;
    }
    // The flag covers the message box and ControlsChanged below, either of which may bring another
    // slider event back here.
    BusyGuard busy(s.ScrollBar1Busy);
    const uint16_t base = ctx.Dsp.GETBASESAMPLERATE();
    LeWord& slot = TimingSlotFor(ctx.Settings, base);
    // This test stands before the slot is written, so the slot still holds the old position for
    // the slider to return to. Modes without a sync pulse are not refused.
    if (s.SyncLock && s.Receiving && s.SyncLen != 0) {
        ctx.Ui.ShowMessage(MessageKind::Error, texts::kTurnOffSyncLock, MessageButtons::Ok);
        s.Panel.TimingBarPosition = slot;
        ctx.Ui.ControlsChanged();
        return;
    }
    slot = position;
    // One slider step is 0.1 Hz. With base 22050, position 15010 gives 22051.0 Hz and position
    // 14990 gives 22049.0 Hz.
    const double rate = base + (static_cast<double>(position) - 15000.0) / 10.0;
    s.Panel.TimingBarPosition = position;
    s.Panel.TimingText = TimingTextFor(rate);
    ctx.Dsp.SETSAMPLERATE(rate);
    // The slot remembers the position for this base rate, while PcmTiming is the one in force,
    // from which RxSampleRate works.
    ctx.Settings.PcmTiming = position;
    ctx.Ui.ControlsChanged();
}

void ApplyBaseRate(EngineContext& ctx, uint16_t rate, const std::function<void()>& startSound)
{
    ctx.Dsp.CLOSETX();
    ctx.Dsp.CLOSERX();
    ctx.Settings.SampleRateChoice = rate;
    ctx.Dsp.SETBASESAMPLERATE(rate);
    // The slot is chosen by the new rate, and its value is copied because ScrollBar1Change writes
    // to that same slot.
    const uint16_t kept = TimingSlotFor(ctx.Settings, rate);
    ctx.State.Panel.TimingBarPosition = kept;
    // Set here too because ScrollBar1Change leaves PcmTiming alone when it refuses or is already
    // running.
    ctx.Settings.PcmTiming = kept;
    // Explicitly, so it also runs when the slider's position did not change.
    ScrollBar1Change(ctx, kept);
    // An empty function is accepted; the input then stays closed.
    if (startSound) {
        startSound();
    }
    ctx.Ui.ControlsChanged(); // the rate lamps beside the buttons
}

void Sample22kClick(EngineContext& ctx, const std::function<void()>& startSound)
{
    ApplyBaseRate(ctx, 22050, startSound);
}

void sample44kClick(EngineContext& ctx, const std::function<void()>& startSound)
{
    ApplyBaseRate(ctx, 44100, startSound);
}

void sample11kClick(EngineContext& ctx, const std::function<void()>& startSound)
{
    ApplyBaseRate(ctx, 11025, startSound);
}

void DefultTimeClick(EngineContext& ctx)
{
    std::string text(texts::kResetFrequencyTo);
    text += std::to_string(static_cast<unsigned>(ctx.Settings.SampleRateChoice));
    if (ctx.Ui.ShowMessage(MessageKind::Warning, text, MessageButtons::OkCancel)
        != MessageResult::Ok) {
        return;
    }
    // Setting the slider fires its change event only when the position changes.
    if (ctx.State.Panel.TimingBarPosition != 15000) {
        ScrollBar1Change(ctx, 15000);
    }
}

void ScrollBar3Change(EngineContext& ctx, uint16_t position)
{
    // No library call is needed, as TxSampleRate reads TxOffset when it is asked for the rate.
    ctx.Settings.TxOffset = position;
    ctx.State.Panel.TxOffsetBarPosition = position;
    ctx.State.Panel.TxOffSetText = TxOffsetTextFor(position);
    ctx.Ui.ControlsChanged();
}

void ScrollBar2Change(EngineContext& ctx, uint16_t position)
{
    // Position 250 gives 1500, and 1000 gives 0. Beyond the middle the difference would be
    // negative and wrap, 1001 becoming 65534, so the range is tested first.
    const uint16_t threshold
        = position <= 1000 ? static_cast<uint16_t>(2000 - 2 * position) : uint16_t { 0 };
    ctx.Dsp.SETSHARPNESS(threshold);
    ctx.Settings.Sharpness = position;
}

void WindowFilterClick(EngineContext& ctx, bool checked)
{
    ApplyFilterBit(ctx, kDspWidthNoise, checked);
}

void AutoSharpClick(EngineContext& ctx, bool checked)
{
    ApplyFilterBit(ctx, kDspAutoSoften, checked);
}

bool CheckBox1Click(EngineState& state)
{
    // The new state takes effect when ResetLineState next decides whether to search for sync from
    // row 4 on.
    state.SyncLock = !state.SyncLock;
    return state.SyncLock;
}

bool CheckBox1Enter(const EngineState& state)
{
    return state.SyncLock;
}

void LineCapatableClick(EngineContext& ctx, bool checked)
{
    ctx.Settings.StandardLineCount = checked ? 1 : 0;
}

void SencebarChange(EngineContext& ctx, uint16_t position)
{
    ctx.Settings.Squelch = position;
    // Recomputed at once, so the new level applies without selecting the mode again.
    UpdateAutoStartThresholds(ctx.State, position);
}

void ModesBoxClick(EngineContext& ctx, uint16_t item, std::string_view itemText)
{
    EngineState& s = ctx.State;
    const uint16_t remembered = s.CurrentMode;
    if (item == 0) {
        return; // "~MODES"
    }
    if (itemText.empty()) {
        ctx.Ui.Beep();
        return;
    }
    s.Panel.ModeBoxText = " ";
    s.Panel.ModeBoxText += itemText;
    s.Panel.ModesBoxItem = item;
    ctx.Settings.ModeIndex = item;
    // List items count from 1 and table rows from 0. Item 0 has already returned, so the
    // subtraction cannot wrap.
    if (SelectMode(ctx, static_cast<uint16_t>(item - 1))) {
        if (s.Receiving && s.SyncLen != 0) {
            // Look for the next sync pulse in the new mode.
            s.SyncSearch = true;
            s.SyncCount = 0;
        } else {
            s.SyncSearch = false;
        }
    } else {
        // A refused SelectMode has changed nothing, so the engine still runs the remembered row
        // and only the list, setting and text written above need undoing.
        s.Panel.ModesBoxItem = static_cast<uint16_t>(remembered + 1);
        ctx.Settings.ModeIndex = static_cast<uint16_t>(remembered + 1);
        s.Panel.ModeBoxText = " ";
        s.Panel.ModeBoxText += ModeTable[remembered].Name;
    }
    ctx.Ui.ControlsChanged();
}

} // namespace tolvex
