// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The digital call-sign ID, sent before the VIS header of every transmission.
//
// The text is the digital ID text ("~" and the call sign) and a carriage
// return, cut to 11 characters. In ticks of the mode's pixel clock: a 2100 Hz
// leader of 30 VIS bits, then per character a 2100 Hz start tone and seven
// data bits least significant first and an even parity bit, 1600 Hz for a one
// and 1800 Hz for a zero, one ID bit each.
#ifndef TOLVEX_ENGINE_CALL_ID_H
#define TOLVEX_ENGINE_CALL_ID_H

#include "engine/dsp_port.h"
#include "engine/engine_context.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tolvex {

inline constexpr uint16_t kIdLeaderFreq = 2100; ///< [Hz] leader and start tones
inline constexpr uint16_t kIdOneFreq = 1600; ///< [Hz]
inline constexpr uint16_t kIdZeroFreq = 1800; ///< [Hz]
/// Characters sent at most (with the "~" and the carriage return).
inline constexpr uint8_t kIdMaxSent = 11;

/// Position of a call-sign ID transmission; resumable (see SendCallId).
struct CallIdEncoder {
    std::array<char, kIdMaxSent> Text {}; ///< the characters to send
    uint8_t Length = 0;
    uint8_t VisBitTicks = 0;
    uint8_t IdBitTicks = 0;
    uint8_t CharIndex = 0; ///< character being sent
    uint8_t Segment = 0; ///< 0 start tone, 1..8 its bits; leader while `InLeader`
    bool InLeader = true;
    uint16_t Tone = 0; ///< [Hz]
    uint16_t Remaining = 0; ///< ticks of the segment still to send
    bool Done = true;
};

/// Prepares the ID for the digital ID text `idText` ("~" and the call sign;
/// the carriage return is added here, and the whole cut to 11 characters) with
/// the tick counts in force, and resets the ID decoder, which hears every tone
/// sent so the station decodes its own ID.
void BeginCallId(CallIdEncoder& encoder, EngineContext& ctx, std::string_view idText);

/// Sends tones until the ID is out (true) or the sink refuses one (false; the
/// next call offers the same tone again). Every tone taken also goes to the ID
/// decoder, then pending messages may run.
bool SendCallId(CallIdEncoder& encoder, EngineContext& ctx, ToneSink& sink);

/// The ID decoder, one call per tick with f [Hz]; 0 resets it (kNoFreq is
/// ignored). True when a message is complete: `CallText` (10 characters,
/// padded with spaces) and `PendingCall` hold it.
bool CallIdTick(EngineState& state, uint16_t f);

/// Resets the ID decoder (its input average is kept).
void ResetCallIdDecoder(EngineState& state);

} // namespace tolvex

#endif
