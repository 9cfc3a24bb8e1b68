// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The AVT digital header: 32 words after the three VIS headers of an AVT mode,
// counting down to the first picture line, so modes without line sync start at
// the right moment.
//
// It runs on its own pixel clock of 0.00030514375 s per tick. A word is a
// 1900 Hz marker of 32 ticks and 16 bits of 32 ticks, most significant first,
// 1600 Hz for a one and 2200 Hz for a zero (544 ticks). The word is
// hi * 256 + lo with lo = 255 - hi; hi falls from base + 31 to base, with base
// 160 for VIS code 64, 64 for VIS code 68 and 128 for VIS codes 72, 76, 80.
#ifndef TOLVEX_ENGINE_AVT_HEADER_H
#define TOLVEX_ENGINE_AVT_HEADER_H

#include "engine/dsp_port.h"
#include "engine/engine_context.h"
#include "engine/vis_start_sink.h"

#include <cstdint>
#include <optional>

namespace tolvex {

/// Pixel time of the AVT header [s]: 32 ticks = 9.7646 ms per bit.
inline constexpr double kAvtHeaderPixelTime = 0.00030514375;
inline constexpr uint16_t kAvtWordCount = 32;
inline constexpr uint16_t kAvtTicksPerBit = 32;
inline constexpr uint16_t kAvtTicksPerWord = 544; ///< marker and 16 bits
/// Header ticks the receiver waits for a matching word before it starts the picture anyway.
inline constexpr uint16_t kAvtHeaderCountdown = 17418;
inline constexpr uint16_t kAvtMarkerFreq = 1900; ///< [Hz]
inline constexpr uint16_t kAvtOneFreq = 1600; ///< [Hz]
inline constexpr uint16_t kAvtZeroFreq = 2200; ///< [Hz]

/// The lowest hi byte of the header of an AVT VIS code; none for other codes.
std::optional<uint8_t> AvtHeaderBase(uint8_t visCode);

/// Word n (0..31) of the header for an AVT VIS code (the first word is n = 0).
uint16_t AvtHeaderWord(uint8_t base, uint16_t n);

/// Position of an AVT header transmission; resumable (see SendAvtHeader).
struct AvtHeaderEncoder {
    uint8_t Base = 0;
    uint16_t WordIndex = 0; ///< word being sent, 0..31
    uint8_t Segment = 0; ///< 0 marker, 1..16 the bits
    uint16_t Tone = 0; ///< [Hz]
    uint16_t Remaining = 0; ///< ticks of the segment still to send
    bool Done = true;
};

/// Prepares the 32 words for the AVT row with this VIS code. False (and
/// nothing to send) for a code that is not an AVT code. The caller sets the
/// pixel clock to kAvtHeaderPixelTime before and back to the mode's after.
bool BeginAvtHeader(AvtHeaderEncoder& encoder, uint8_t visCode);

/// Sends tones until the header is out (true) or the sink refuses one (false;
/// the next call offers the same tone again). Lets pending messages run after
/// every tone taken.
bool SendAvtHeader(AvtHeaderEncoder& encoder, ToneSink& sink, Services& ui);

/// The header word decoder, one call per tick with f [Hz]: 0 resets it,
/// kNoFreq does nothing. Returns a complete 16-bit word.
std::optional<uint16_t> AvtWordTick(AvtWordDecoderState& decoder, uint16_t f);

/// Resets the word decoder.
void ResetAvtWordDecoder(AvtWordDecoderState& decoder);

/// Enters the AVT header phase of a reception: the pixel clock goes to the
/// header tick (tick counts recomputed), the word decoder is reset and a
/// countdown of 17418 ticks begins, not yet locked.
void AvtHeaderStart(EngineContext& ctx);

/// The AVT header phase of the receive loop, from the frequency f [Hz] just read
/// on. It takes further frequencies from `source` itself while the phase lasts,
/// a reception is active and the countdown is not over. While not locked each
/// tick also goes to the VIS decoder (a new header may change the mode or end
/// the phase) and to the word decoder; a word that matches the current mode
/// locks the countdown to the first line and beeps. Every tick goes to
/// start.HeaderPhaseTick as well. When the countdown ends, or
/// a VIS header has ended the phase, the pixel clock returns to the mode's
/// pixel time, `ComponentPos` and `RxRow` are 0 and line decoding begins.
/// Returns kNoFreq when the source ran dry (the phase goes on with the next
/// buffer), else the frequency it processed last.
uint16_t AvtHeaderTicks(EngineContext& ctx, uint16_t f, FreqSource& source, VisStartSink& start);

} // namespace tolvex

#endif
