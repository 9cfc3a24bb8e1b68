// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/call_id.h"

#include "engine/segment_sender.h"

#include <algorithm>

namespace tolvex {

namespace {

// Sends a short text as tones and decodes the same format back into text. The encoder steps
// through a leader and then nine segments per character; tones sent also pass through CallIdTick,
// so sending uses the same decoder state as reception. The decoder waits for a long leader, then
// for a start tone before each character, and decides bits by voting. A finished message lands in
// CallText and PendingCall; a parity error or too many stray ticks discard what was collected.
bool OddOnes(uint8_t v)
{
    bool odd = false;
    // Each step clears the lowest set bit: 0x43 goes to 0x42, 0x40 and 0, three steps, so odd.
    for (; v != 0; v = static_cast<uint8_t>(v & (v - 1))) {
        odd = !odd;
    }
    return odd;
}

void LoadSegment(CallIdEncoder& e)
{
    if (e.InLeader) {
        e.Tone = kIdLeaderFreq;
        e.Remaining = static_cast<uint16_t>(30 * e.VisBitTicks);
        return;
    }
    e.Remaining = e.IdBitTicks;
    const auto ch = static_cast<uint8_t>(static_cast<uint8_t>(e.Text[e.CharIndex]) & 0x7F);
    if (e.Segment == 0) {
        e.Tone = kIdLeaderFreq;
    } else if (e.Segment <= 7) {
        e.Tone = ((ch >> (e.Segment - 1)) & 1) != 0 ? kIdOneFreq : kIdZeroFreq;
    } else {
        e.Tone = OddOnes(ch) ? kIdOneFreq : kIdZeroFreq;
    }
}

bool NextSegment(CallIdEncoder& e)
{
    if (e.InLeader) {
        e.InLeader = false;
        e.CharIndex = 0;
        e.Segment = 0;
    } else if (++e.Segment > 8) {
        e.Segment = 0;
        ++e.CharIndex;
    }
    if (e.CharIndex >= e.Length) {
        e.Done = true;
        return false;
    }
    LoadSegment(e);
    return true;
}

/// Makes the decoder ready for the next start tone. True when ten
/// characters are collected, which ends the message as a carriage return would.
bool Rearm(CallIdDecoderState& d, uint8_t quarterTicks)
{
    d.ErrorTicks = 0;
    // Equal votes favour neither value, and the short BitTicks puts the first decision a quarter
    // VIS bit into the character; later ones follow one ID bit apart.
    d.OneVote = quarterTicks;
    d.ZeroVote = quarterTicks;
    d.BitTicks = quarterTicks;
    d.InCharacter = false;
    d.Character = 0;
    d.OneCount = 0;
    d.Mask = 1;
    return d.CharCount >= CallIdDecoderState::kMaxCharacters;
}

bool EndMessage(EngineState& s)
{
    CallIdDecoderState& d = s.CallId;
    // Clearing this demands a new full leader before further characters are decoded.
    d.LeaderSeen = false;
    s.CallText.assign(d.Text.data(), d.CharCount);
    s.CallText.resize(CallIdDecoderState::kMaxCharacters, ' ');
    s.PendingCall = s.CallText;
    return true;
}

/// Counts an error tick; true when the decoder had to reset.
bool ErrorTick(EngineState& s)
{
    if (++s.CallId.ErrorTicks >= s.VisBitTicks) {
        ResetCallIdDecoder(s);
        return true;
    }
    return false;
}

} // namespace

void BeginCallId(CallIdEncoder& e, EngineContext& ctx, std::string_view idText)
{
    e = CallIdEncoder {};
    const std::size_t n = std::min<std::size_t>(idText.size(), kIdMaxSent);
    std::copy_n(idText.begin(), n, e.Text.begin());
    e.Length = static_cast<uint8_t>(n);
    // Ten characters or fewer leave room for the carriage return; a longer text goes out without
    // it, and the decoder then ends on its count of ten.
    if (e.Length < kIdMaxSent) {
        e.Text[e.Length++] = '\r';
    }
    e.VisBitTicks = ctx.State.VisBitTicks;
    e.IdBitTicks = ctx.State.IdBitTicks;
    e.InLeader = true;
    e.Done = false;
    LoadSegment(e);
    ResetCallIdDecoder(ctx.State);
}

bool SendCallId(CallIdEncoder& e, EngineContext& ctx, ToneSink& sink)
{
    return SendSegments(e, sink, NextSegment, [&ctx](uint16_t tone) {
        CallIdTick(ctx.State, tone);
        ctx.Ui.ProcessPendingMessages();
    });
}

void ResetCallIdDecoder(EngineState& s)
{
    CallIdDecoderState& d = s.CallId;
    d.LeaderCount = 0;
    d.LeaderSeen = false;
    d.InCharacter = false;
    d.CharCount = 0;
    d.Text.fill(' ');
    Rearm(d, s.QuarterTicks);
}

bool CallIdTick(EngineState& s, uint16_t f)
{
    CallIdDecoderState& d = s.CallId;
    if (f == 0) {
        ResetCallIdDecoder(s);
        return false;
    }
    if (f == kNoFreq) {
        return false;
    }
    d.Average = (static_cast<int32_t>(f) + d.Average) / 2;
    const int32_t a = d.Average;

    if (a >= 1925) { // leader or start tone
        if (d.LeaderCount < 65535) {
            ++d.LeaderCount;
        }
        // A full VIS bit of this tone is a leader and clears the text. Start tones must therefore
        // stay shorter than that; they are counted from zero after each character.
        if (d.LeaderCount >= s.VisBitTicks) {
            d.LeaderSeen = true;
            d.CharCount = 0;
            d.Text.fill(' ');
            return Rearm(d, s.QuarterTicks) && EndMessage(s);
        }
        // LeaderCount stays up during a character, so a tick in this range also abandons a
        // half-read one.
        if (d.LeaderCount >= s.QuarterTicks) {
            return Rearm(d, s.QuarterTicks) && EndMessage(s);
        }
        return false;
    }
    if (!d.LeaderSeen) {
        if (d.LeaderCount == 0) {
            ResetCallIdDecoder(s);
        } else {
            // Counting down instead of clearing lets a leader survive a few stray ticks.
            --d.LeaderCount;
        }
        return false;
    }
    if (!d.InCharacter) {
        // Right after a character LeaderCount is 0, so this also skips the rest of its parity bit.
        if (d.LeaderCount < s.QuarterTicks) {
            // A start tone shorter than a quarter VIS bit opens no character.
            return Rearm(d, s.QuarterTicks) && EndMessage(s);
        }
        if (a > 1920) {
            return false;
        }
        if (a < 1480) {
            ErrorTick(s);
            return false;
        }
        d.InCharacter = true;
    }

    if (a >= 1701 && a <= 1920) {
        ++d.ZeroVote;
        // The floor at zero lets late ticks win: from zero, ten one ticks give 10 to 0, then six
        // zero ticks give 4 to 6, and the bit is a zero.
        d.OneVote = d.OneVote > 0 ? static_cast<uint16_t>(d.OneVote - 1) : uint16_t { 0 };
    } else if (a >= 1480 && a <= 1700) {
        ++d.OneVote;
        d.ZeroVote = d.ZeroVote > 0 ? static_cast<uint16_t>(d.ZeroVote - 1) : uint16_t { 0 };
    } else if (ErrorTick(s)) {
        return false;
    }
    if (d.BitTicks > 0) {
        --d.BitTicks;
    }
    if (d.BitTicks != 0) {
        return false;
    }
    // Decide the bit on the votes of the most recent half bit.
    if (d.OneVote >= d.ZeroVote) {
        d.Character = static_cast<uint8_t>(d.Character | d.Mask);
        ++d.OneCount;
    }
    d.ErrorTicks = 0;
    d.OneVote = 0;
    d.ZeroVote = 0;
    d.BitTicks = s.IdBitTicks;
    const bool lastBit = d.Mask == 0x80;
    d.Mask = static_cast<uint8_t>(d.Mask << 1);
    if (!lastBit) {
        return false;
    }
    if ((d.OneCount & 1) != 0) { // even parity required
        // One bad character discards the whole text, and decoding waits for a new leader.
        ResetCallIdDecoder(s);
        return false;
    }
    const auto ch = static_cast<char>(d.Character & 0x7F);
    if (ch == '\r') {
        return EndMessage(s);
    }
    if (d.CharCount < CallIdDecoderState::kMaxCharacters) {
        d.Text[d.CharCount++] = ch;
    }
    d.LeaderCount = 0;
    d.InCharacter = false;
    return false;
}

} // namespace tolvex
