// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Mode selection, the pixel clock and the calibrated sample rates.
#ifndef TOLVEX_ENGINE_MODE_SELECT_H
#define TOLVEX_ENGINE_MODE_SELECT_H

#include "engine/engine_context.h"

#include <cstdint>

namespace tolvex {

/// Pixel time the engine starts with before the first mode is selected [s].
inline constexpr double kStartPixelTime = 0.003125;

/// Prepares the engine when the program starts, before any window exists:
/// mode 0, idle, tables ready, sync-pulse start off (thresholds 65535) until
/// the squelch bar or a mode selection sets them. The owner closes capture
/// (CLOSERX) when the program ends.
void EngineStartUp(EngineContext& ctx);

/// Makes mode table row `row` the current mode: copies its parameters, sets the
/// pixel clock, the tick counts, the auto-start thresholds, the pictures, the
/// line state and the line layout; enters the AVT header phase when receiving
/// in an AVT mode. A full restart of the line timing even for the current mode.
/// False for a row above 38 or a placeholder: then nothing changes.
bool SelectMode(EngineContext& ctx, uint16_t row);

/// SETPIXELTIMER(pixelTime) and the tick counts `IdBitTicks`, `VisBitTicks`,
/// `QuarterTicks` for it [s].
void ApplyPixelTime(EngineContext& ctx, double pixelTime);

/// Prepares the receiver for the start of a line.
void ResetLineState(EngineState& state);

/// Sets `LineOffset`, `StretchPeriod`, `StretchCount` for "Use Standard Line
/// Count" and the current mode.
void ApplyLineLayout(EngineState& state, const SettingsRecord& settings);

/// Sets `VideoNeeded` (squelch milliseconds of video tone) and
/// `SyncTicksNeeded` (squelch / 300 of 200 ms of sync tone) in pixel periods of
/// the current mode; squelch 0..300.
void UpdateAutoStartThresholds(EngineState& state, uint16_t squelch);

/// Calibrated receive rate [Hz]: base rate + (PcmTiming - 15000) / 10.
double RxSampleRate(EngineContext& ctx);
/// Calibrated transmit rate [Hz]: receive rate + (TxOffset - 5000) / 10.
double TxSampleRate(EngineContext& ctx);

/// "~" followed by the call sign, at most 11 characters: the digital ID text.
std::string MakeDigitalIdText(std::string_view callSign);

} // namespace tolvex

#endif
