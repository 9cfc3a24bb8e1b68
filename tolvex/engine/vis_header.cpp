// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/vis_header.h"

#include "engine/mode_table.h"
#include "engine/segment_sender.h"

#include <cstdio>

namespace tolvex {

namespace {

// Segments of one header.
constexpr uint8_t kSegLeader = 0;
constexpr uint8_t kSegBreak = 1;
constexpr uint8_t kSegLeader2 = 2;
constexpr uint8_t kSegStart = 3;
constexpr uint8_t kSegData0 = 4; // 4..10: data bits 0..6
constexpr uint8_t kSegParity = 11;
constexpr uint8_t kSegStop = 12;
constexpr uint8_t kSegCount = 13;

// Each pass clears the lowest one bit: 44 (0101100) goes to 40, 32 and 0, flipping odd three
// times, so the result is true.
bool OddOnes(uint8_t v)
{
    bool odd = false;
    for (; v != 0; v = static_cast<uint8_t>(v & (v - 1))) {
        odd = !odd;
    }
    return odd;
}

/// Loads tone and length of the encoder's current segment.
void LoadSegment(VisEncoder& e)
{
    const uint16_t bit = e.VisBitTicks;
    switch (e.Segment) {
    case kSegLeader:
        e.Tone = kVisLeaderFreq;
        e.Remaining = static_cast<uint16_t>((e.Header == 0 ? 30 : 10) * bit);
        break;
    case kSegBreak:
        e.Tone = kVisSyncFreq;
        e.Remaining = e.IdBitTicks;
        break;
    case kSegLeader2:
        e.Tone = kVisLeaderFreq;
        e.Remaining = static_cast<uint16_t>(10 * bit);
        break;
    case kSegStart:
    case kSegStop:
        e.Tone = kVisSyncFreq;
        e.Remaining = bit;
        break;
    case kSegParity:
        e.Tone = VisParityBit(e.Code) ? kVisOneFreq : kVisZeroFreq;
        e.Remaining = bit;
        break;
    // Segments 4 to 10 send bits 0 to 6: code 76 (1001100) gives 1300, 1300, 1100, 1100, 1300,
    // 1300, 1100 Hz.
    default: {
        const int k = e.Segment - kSegData0;
        e.Tone = ((e.Code >> k) & 1) != 0 ? kVisOneFreq : kVisZeroFreq;
        e.Remaining = bit;
        break;
    }
    }
}

/// Moves to the next segment; false when every header is out.
bool NextSegment(VisEncoder& e)
{
    // Both counters move on before LoadSegment, which picks the shorter leader once Header is
    // above 0. After the last header no segment is loaded.
    if (++e.Segment == kSegCount) {
        e.Segment = 0;
        if (++e.Header >= e.Count) {
            e.Done = true;
            return false;
        }
    }
    LoadSegment(e);
    return true;
}

} // namespace

bool VisParityBit(uint8_t code)
{
    const auto data = static_cast<uint8_t>(code & 0x7F);
    return OddOnes(data) != (data == kVisOddParityCode);
}

bool VisParityAccepted(uint8_t bits)
{
    const auto data = static_cast<uint8_t>(bits & 0x7F);
    // OddOnes covers all eight bits here: 44 | 0x80 has four ones and passes, 44 alone has three
    // and fails.
    return data == 0 || data == kVisOddParityCode || !OddOnes(bits);
}

void BeginVisHeaders(VisEncoder& e, const EngineState& state, uint8_t code, uint8_t count)
{
    e = VisEncoder {};
    e.Code = code;
    e.Count = count;
    // The tick counts are copied, so a clock change during the transmission does not alter the
    // segments still to come.
    e.VisBitTicks = state.VisBitTicks;
    e.IdBitTicks = state.IdBitTicks;
    e.Done = count == 0;
    if (!e.Done) {
        LoadSegment(e);
    }
}

bool SendVisHeaders(VisEncoder& e, ToneSink& sink, Services& ui)
{
    return SendSegments(e, sink, NextSegment, [&ui](uint16_t) { ui.ProcessPendingMessages(); });
}

void ResetVisDecoder(VisDecoderState& v)
{
    VisDecoderState fresh;
    fresh.CodesDecoded = v.CodesDecoded;
    fresh.RepeatBefore = v.RepeatBefore;
    v = fresh;
}

void HandleVisCode(EngineContext& ctx, uint8_t code, VisStartSink& start)
{
    EngineState& s = ctx.State;
    uint16_t row = 0;
    // Codes can be shared: 76 belongs to rows 4 and 17, and a receiver already in row 17 must not
    // fall back to row 4.
    if (ModeTable[s.CurrentMode].VisCode == code) {
        row = s.CurrentMode;
    } else if (const auto first = ModeByVisCode(code)) {
        row = *first;
    } else {
        return;
    }
    if (ModeTable[row].VisCode == 0) {
        return;
    }
    const bool autoStart = (ctx.Settings.OptionFlags & kOptionAutoStart) != 0;
    // VisRepeat is cleared when idle without Auto Start, rises while a deferred start is pending
    // or a reception has RxRow below 5, and restarts at 1 from RxRow 5 on. Idle with Auto Start
    // and nothing deferred leaves it alone. Stopping at 65535 avoids a wrap to 0, below the
    // threshold of 2 used further down.
    if (!autoStart && !s.Receiving) {
        s.VisRepeat = 0;
    } else if (!s.Receiving && s.DeferredStart) {
        if (s.VisRepeat < 65535) {
            ++s.VisRepeat;
        }
    } else if (s.Receiving) {
        if (s.RxRow < 5) {
            if (s.VisRepeat < 65535) {
                ++s.VisRepeat;
            }
        } else {
            s.VisRepeat = 1;
        }
    }
    // An AVT transmission repeats its VIS header three times; the Scottie row
    // with the same code sends it once.
    if ((code == 76 || code == 80) && s.VisRepeat >= 2 && !ModeTable[row].IsAvt()) {
        // If the first code 76 header starts a reception in row 4 with Auto Start on, VisRepeat
        // goes 0, 1, 2 and the third header moves to row 17.
        if (const auto next = NextModeWithVisCode(row, code)) {
            row = *next;
        }
    }
    start.VisStartPicture(row);
}

bool VisDecodeTick(EngineContext& ctx, uint16_t f, VisStartSink& start)
{
    EngineState& s = ctx.State;
    VisDecoderState& v = s.Vis;
    if (f == 0 || s.InputLevel < 10) {
        ResetVisDecoder(v);
        return false;
    }
    if (f == kNoFreq) {
        return false;
    }
    // The average lags at a tone change: from 1300 to 1100 Hz it goes 1200, 1150, 1125, so with no
    // offset the first tick still counts as a zero.
    v.Average = (static_cast<int32_t>(f) + v.Average) / 2;
    const int32_t a = v.Average;

    if (v.Searching) {
        if (a < 1000 || a > 1400) {
            ResetVisDecoder(v);
            return false;
        }
        // The offset is set anew on each tick, so the value from the end of the start bit holds
        // for the data bits. A start bit heard at 1230 Hz gives -30, and a one at 1130 Hz then
        // reads as 1100.
        v.Offset = 1200 - a;
        ++v.StartTicks;
        // An average outside 1000 to 1400 Hz resets StartTicks, so the run must be unbroken.
        if (v.StartTicks >= s.VisBitTicks - s.QuarterTicks / 2) {
            v.Searching = false;
            v.ErrorTicks = 0;
            v.Mask = 1;
            v.BitTicks = 0;
            v.OneTicks = 0;
            v.ZeroTicks = 0;
        }
        return false;
    }

    ++v.BitTicks;
    if (v.BitTicks < s.VisBitTicks) {
        const int32_t c = a + v.Offset;
        if (c >= 1020 && c <= 1199) {
            ++v.OneTicks;
        } else if (c >= 1200 && c <= 1380) {
            ++v.ZeroTicks;
        } else if (++v.ErrorTicks >= s.VisBitTicks) {
            // ErrorTicks is not cleared between bits, so stray ticks add up over the whole code.
            ResetVisDecoder(v);
        }
        return false;
    }

    // The VisBitTicks-th tick decides the bit; its own frequency is not counted.
    const bool one = v.OneTicks >= v.ZeroTicks;
    if ((one ? v.OneTicks : v.ZeroTicks) < s.QuarterTicks) {
        ResetVisDecoder(v);
        return false;
    }
    const bool parityOn = (ctx.Settings.OptionFlags & kOptionVisParity) != 0;
    if (one) {
        v.Code = static_cast<uint8_t>(v.Code | v.Mask);
        // The parity bit of a code whose seven data bits are all zero is not counted.
        const bool parityBit = v.Mask == 0x80;
        if (parityOn && !(parityBit && (v.Code & 0x7F) == 0)) {
            ++v.ParityCount;
        }
    }
    v.OneTicks = 0;
    v.ZeroTicks = 0;
    v.BitTicks = 0;
    if (v.Mask != 0x80) {
        v.Mask = static_cast<uint8_t>(v.Mask << 1);
        return false;
    }
    // Code 6 comes with odd parity from most senders and with even parity from
    // our older ones: both are taken.
    if (parityOn && (v.ParityCount & 1) != 0 && (v.Code & 0x7F) != kVisOddParityCode) {
        ResetVisDecoder(v);
        return false;
    }
    const auto code = static_cast<uint8_t>(v.Code & 0x7F);
    s.VisNumber = code;
    s.VisNumberChanged = true;
    // The code was copied out first because this reset clears v.Code. RepeatBefore must be stored
    // before HandleVisCode, which may change VisRepeat.
    ResetVisDecoder(v);
    ++v.CodesDecoded;
    v.RepeatBefore = s.VisRepeat;
    HandleVisCode(ctx, code, start);
    return true;
}

std::string VisDisplayText(uint16_t visRepeat, uint8_t visNumber)
{
    // The longest text, such as 65535-255, needs 9 characters and the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u-%3u", static_cast<unsigned>(visRepeat),
        static_cast<unsigned>(visNumber));
    return buf;
}

} // namespace tolvex
