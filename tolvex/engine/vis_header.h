// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The VIS header: the 7-bit mode code sent before a picture.
//
// One header, in ticks of the mode's pixel clock: leader 1900 Hz (30 VIS bits
// the first time, 10 for each repetition), break 1200 Hz (one ID bit), leader
// 1900 Hz (10 VIS bits), start bit 1200 Hz, seven data bits least significant
// first (1100 Hz one, 1300 Hz zero, the tones receivers on the air expect),
// parity bit, stop bit 1200 Hz; one VIS bit each. The parity is even, except
// for code 6 (BW12-S), which receivers and other senders give odd parity. AVT
// modes send it three times. The decoder takes 1075 / 1325 Hz data tones (our
// older headers) as well as 1100 / 1300 Hz.
#ifndef TOLVEX_ENGINE_VIS_HEADER_H
#define TOLVEX_ENGINE_VIS_HEADER_H

#include "engine/dsp_port.h"
#include "engine/engine_context.h"
#include "engine/vis_start_sink.h"

#include <cstdint>
#include <string>

namespace tolvex {

inline constexpr uint16_t kVisLeaderFreq = 1900; ///< [Hz]
inline constexpr uint16_t kVisSyncFreq = 1200; ///< [Hz] break, start and stop bits
inline constexpr uint16_t kVisOneFreq = 1100; ///< [Hz]
inline constexpr uint16_t kVisZeroFreq = 1300; ///< [Hz]
/// The one VIS code sent with odd parity (BW12-S); received with either.
inline constexpr uint8_t kVisOddParityCode = 6;

/// The parity bit sent after the seven data bits of `code`: even parity, odd
/// for kVisOddParityCode.
bool VisParityBit(uint8_t code);

/// Whether the eight received bits (parity in bit 7) pass the parity check:
/// even parity, either parity for kVisOddParityCode, and any parity bit when
/// the seven data bits are all zero.
bool VisParityAccepted(uint8_t bits);

/// Position of a VIS header transmission; resumable (see SendVisHeaders).
struct VisEncoder {
    uint8_t Code = 0;
    uint8_t Count = 0; ///< headers to send
    uint8_t VisBitTicks = 0;
    uint8_t IdBitTicks = 0;
    uint8_t Header = 0; ///< header being sent
    uint8_t Segment = 0; ///< segment of that header (leader, break, ..., stop)
    uint16_t Tone = 0; ///< [Hz] of the segment
    uint16_t Remaining = 0; ///< ticks of the segment still to send
    bool Done = true;
};

/// Prepares `count` headers carrying `code`, with the tick counts in force.
void BeginVisHeaders(VisEncoder& encoder, const EngineState& state, uint8_t code, uint8_t count);

/// Sends tones until all headers are out (true) or the sink refuses one
/// (false; the next call offers the same tone again). Lets pending messages
/// run after every tone taken.
bool SendVisHeaders(VisEncoder& encoder, ToneSink& sink, Services& ui);

/// The VIS decoder, one call per tick with the frequency f [Hz]: 0 resets it,
/// kNoFreq does nothing. Stays reset while `InputLevel` is below 10. On a
/// complete code: `VisNumber`, `VisNumberChanged`, the code handling
/// (`VisRepeat`, the move to the AVT row for codes 76 and 80), then the row
/// goes to start.VisStartPicture. Returns true when a code was completed.
bool VisDecodeTick(EngineContext& ctx, uint16_t f, VisStartSink& start);

/// The code handling of a complete VIS code, shared by the receiver's second
/// VIS detector: the row for the code (the current mode's row if it has the
/// code, else the first row with it; nothing for no row or a row without a
/// code), `VisRepeat`, the move to the AVT row for codes 76 and 80 heard
/// again, then start.VisStartPicture with the row.
void HandleVisCode(EngineContext& ctx, uint8_t code, VisStartSink& start);

/// Resets the VIS decoder to search for a start bit (the decoded-code count
/// and `RepeatBefore` stay).
void ResetVisDecoder(VisDecoderState& vis);

/// `VisDisplayBox` text: `VisRepeat` in decimal, "-", the code right-aligned in
/// three characters ("2- 76").
std::string VisDisplayText(uint16_t visRepeat, uint8_t visNumber);

} // namespace tolvex

#endif
