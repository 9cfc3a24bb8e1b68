// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// State of the three header decoders, kept in the engine state. The decoders
// themselves are in vis_decoder.h, avt_header.h and call_id.h.
#ifndef TOLVEX_ENGINE_DECODER_STATES_H
#define TOLVEX_ENGINE_DECODER_STATES_H

#include <array>
#include <cstdint>

namespace tolvex {

/// VIS decoder: a start bit of 1200 Hz, then eight bits of 1100 / 1300 Hz
/// (1075 / 1325 Hz from older senders).
struct VisDecoderState {
    int32_t Average = 1200; ///< [Hz] two-tap average of the input
    int32_t Offset = 0; ///< [Hz] 1200 minus the average seen in the start bit
    bool Searching = true; ///< looking for the start bit
    uint16_t StartTicks = 0; ///< ticks of start-bit tone so far
    uint16_t BitTicks = 0; ///< ticks of the current bit so far
    uint16_t OneTicks = 0; ///< ticks of the current bit that read as a one
    uint16_t ZeroTicks = 0; ///< ... as a zero
    uint16_t ErrorTicks = 0; ///< ticks out of both bands over the whole code
    uint8_t Code = 0; ///< bits received, least significant first
    uint8_t Mask = 1; ///< bit of `Code` being received
    uint8_t ParityCount = 0; ///< one bits counted for "VIS PARITY"
    // Kept across resets, for the receiver's second VIS detector:
    uint32_t CodesDecoded = 0; ///< codes completed since start-up (wraps)
    uint16_t RepeatBefore = 0; ///< `VisRepeat` before the last code's handling
};

/// AVT digital header word decoder: a 1900 Hz marker, then 16 bits of
/// 1600 Hz (one) / 2200 Hz (zero), 32 ticks each, most significant first.
struct AvtWordDecoderState {
    int32_t Average = 1900; ///< [Hz]
    bool InWord = false; ///< a marker has opened a word
    uint8_t BitsDecided = 0; ///< bits of the word decided so far
    uint16_t Word = 0;
    uint16_t Mask = 0x8000; ///< bit of `Word` being received
    uint8_t TickCount = 8; ///< ticks of the current bit; decided at 32
    uint8_t OneTicks = 0;
    uint8_t ZeroTicks = 0;
};

/// The AVT header phase of a reception in an AVT mode.
struct AvtPhaseState {
    uint16_t Countdown = 0; ///< [header ticks] left until the first picture line
    bool Locked = false; ///< a header word has fixed the countdown
};

/// Call-sign ID decoder: a 2100 Hz leader, then characters of a 2100 Hz start
/// tone and eight bits of 1600 Hz (one) / 1800 Hz (zero).
struct CallIdDecoderState {
    static constexpr uint8_t kMaxCharacters = 10;

    int32_t Average = 2100; ///< [Hz] never reset
    uint16_t LeaderCount = 0; ///< ticks of leader / start tone
    bool LeaderSeen = false;
    bool InCharacter = false;
    uint8_t CharCount = 0; ///< characters collected (0..10)
    std::array<char, kMaxCharacters> Text {}; ///< characters collected
    uint8_t Character = 0; ///< the character being built
    uint8_t Mask = 1; ///< its bit being received
    uint8_t OneCount = 0; ///< one bits of the character (even parity)
    uint16_t BitTicks = 0; ///< ticks left until the next bit decision
    uint16_t ErrorTicks = 0;
    uint16_t OneVote = 0;
    uint16_t ZeroVote = 0;
};

} // namespace tolvex

#endif
