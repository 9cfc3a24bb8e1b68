// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The logic behind the main window's mode list and the controls of its "MAIN"
// and "DSP CTRL" pages. The Qt window forwards each control event here with
// the control's position or check state, then shows what the engine left in
// `EngineState::Panel` (setting positions without firing change events again).
// Refusals reach the operator through `Services`.
#ifndef TOLVEX_ENGINE_DSP_CONTROLS_H
#define TOLVEX_ENGINE_DSP_CONTROLS_H

#include "engine/engine_context.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tolvex {

/// `TimingText` for a sample rate [Hz]: "DSP/PCM FREQ 22050.0 HZ".
std::string TimingTextFor(double rate);

/// `TxOffSetText` for the TX offset slider: "Tx_Offset(DFLT= 0)   " and
/// position - 5000.
std::string TxOffsetTextFor(uint16_t position);

/// The timing slider kept for a base rate [Hz] (`PcmTimingLow`, `PcmTiming22k`
/// or `PcmTiming44k`).
LeWord& TimingSlotFor(SettingsRecord& settings, uint16_t baseRate);

/// "PCM RX and TX TIMING" slider moved to `position` (0..30000): the receive
/// rate becomes base + (position - 15000) / 10 Hz. Refused with an error box
/// while "Sync Lock" is on and a picture with sync is being received; the
/// slider then goes back to the value kept for the base rate. A call made while
/// one runs returns at once.
void ScrollBar1Change(EngineContext& ctx, uint16_t position);

/// Base-rate buttons: close both directions, make `rate` [Hz] the base rate,
/// restore the timing kept for it, apply it, reopen the input through
/// `startSound` (the receiver's `StartSound`), and ask for the rate lamps.
void ApplyBaseRate(EngineContext& ctx, uint16_t rate, const std::function<void()>& startSound);
void Sample22kClick(EngineContext& ctx, const std::function<void()>& startSound);
void sample44kClick(EngineContext& ctx, const std::function<void()>& startSound);
void sample11kClick(EngineContext& ctx, const std::function<void()>& startSound);

/// "Default Freq": asks, as a warning with OK and Cancel, before putting the
/// timing slider back to 15000 (through ScrollBar1Change, refusal included).
void DefultTimeClick(EngineContext& ctx);

/// "TX offset from PCM Timing" slider moved (1..10000); takes effect at the
/// next transmission.
void ScrollBar3Change(EngineContext& ctx, uint16_t position);

/// SOFT..SHARP slider moved (0..2000): the estimator's sharpness threshold is
/// 2000 - 2p up to the middle and 0 to the right of it.
void ScrollBar2Change(EngineContext& ctx, uint16_t position);

/// "Width Noise" and "Auto Soften" clicked, with the box's new check state.
void WindowFilterClick(EngineContext& ctx, bool checked);
void AutoSharpClick(EngineContext& ctx, bool checked);

/// "Sync Lock" clicked: inverts `SyncLock`; returns the state the box shows.
bool CheckBox1Click(EngineState& state);
/// "Sync Lock" entered: returns the state the box shows.
bool CheckBox1Enter(const EngineState& state);

/// "Use Standard Line Count" clicked; takes effect at the next mode selection,
/// picture or transmission.
void LineCapatableClick(EngineContext& ctx, bool checked);

/// "Squelch" bar moved (0..300).
void SencebarChange(EngineContext& ctx, uint16_t position);

/// Mode list double click (or Enter) on `item` whose text is `itemText`.
/// "~MODES" does nothing; an empty text beeps; a placeholder row is refused and
/// the list, `ModeIndex` and `ModeBox` return to the mode in force.
void ModesBoxClick(EngineContext& ctx, uint16_t item, std::string_view itemText);

} // namespace tolvex

#endif
