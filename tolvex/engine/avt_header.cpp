// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/avt_header.h"

#include "engine/mode_select.h"
#include "engine/segment_sender.h"
#include "engine/vis_header.h"

namespace tolvex {

// The bases must agree with those in LockCountdown, or a header sent with them would not lock the
// receiver.
std::optional<uint8_t> AvtHeaderBase(uint8_t visCode)
{
    switch (visCode) {
    case 64:
        return 160;
    case 68:
        return 64;
    case 72:
    case 76:
    case 80:
        return 128;
    default:
        return std::nullopt;
    }
}

// Needs n in 0..31. With base 160 and n = 0, hi is 191 and lo is 64, giving 0xBF40; n = 31 gives
// hi = 160.
uint16_t AvtHeaderWord(uint8_t base, uint16_t n)
{
    const auto hi = static_cast<uint8_t>(base + 31 - n);
    const auto lo = static_cast<uint8_t>(255 - hi);
    return static_cast<uint16_t>((hi << 8) | lo);
}

namespace {

void LoadSegment(AvtHeaderEncoder& e)
{
    e.Remaining = kAvtTicksPerBit;
    if (e.Segment == 0) {
        e.Tone = kAvtMarkerFreq;
        return;
    }
    const uint16_t word = AvtHeaderWord(e.Base, e.WordIndex);
    // Segment 1 reads bit 15 and segment 16 reads bit 0; segment 0, the marker, has already
    // returned.
    const bool one = ((word >> (16 - e.Segment)) & 1) != 0;
    e.Tone = one ? kAvtOneFreq : kAvtZeroFreq;
}

bool NextSegment(AvtHeaderEncoder& e)
{
    if (++e.Segment > 16) {
        e.Segment = 0;
        if (++e.WordIndex >= kAvtWordCount) {
            e.Done = true;
            return false;
        }
    }
    LoadSegment(e);
    return true;
}

} // namespace

bool BeginAvtHeader(AvtHeaderEncoder& e, uint8_t visCode)
{
    // The fresh state has Done set, so a refused code leaves nothing to send, even if an earlier
    // header was half out.
    e = AvtHeaderEncoder {};
    const auto base = AvtHeaderBase(visCode);
    if (!base) {
        return false;
    }
    e.Base = *base;
    e.Done = false;
    LoadSegment(e);
    return true;
}

bool SendAvtHeader(AvtHeaderEncoder& e, ToneSink& sink, Services& ui)
{
    return SendSegments(e, sink, NextSegment, [&ui](uint16_t) { ui.ProcessPendingMessages(); });
}

void ResetAvtWordDecoder(AvtWordDecoderState& d)
{
    d = AvtWordDecoderState {};
}

std::optional<uint16_t> AvtWordTick(AvtWordDecoderState& d, uint16_t f)
{
    if (f == 0) {
        ResetAvtWordDecoder(d);
        return std::nullopt;
    }
    if (f == kNoFreq) {
        return std::nullopt;
    }
    // Each tick halves the distance to the input: from 1900, one tick of 1600 gives 1750 and one
    // of 2200 gives 2050, both already inside their bit bands.
    d.Average = (static_cast<int32_t>(f) + d.Average) / 2;
    const int32_t a = d.Average;
    const bool marker = a >= 1769 && a <= 2038;
    // Once a bit is decided, marker-range ticks no longer restart the word, since a change between
    // bit tones passes through that range.
    if (marker && !(d.InWord && d.BitsDecided > 0)) {
        // A marker (re)opens a word; the first bit is decided 24 ticks after it ends.
        d.InWord = true;
        d.BitsDecided = 0;
        d.Word = 0;
        d.Mask = 0x8000;
        d.OneTicks = 0;
        d.ZeroTicks = 0;
        d.TickCount = 8;
        return std::nullopt;
    }
    if (!d.InWord) {
        return std::nullopt;
    }
    // A marker-range tick inside a word (a 1600 / 2200 Hz transition) counts for neither.
    if (a >= 2045 && a <= 2300) {
        ++d.ZeroTicks;
    } else if (a >= 1512 && a <= 1767) {
        ++d.OneTicks;
    }
    // Starting at 8 puts the first decision 24 ticks into its bit, and every later one 32 ticks
    // on, at the same place. A vote thus spans 8 ticks of the previous bit and 24 of its own:
    // going from one to zero gives about 8 against 23.
    if (++d.TickCount < kAvtTicksPerBit) {
        return std::nullopt;
    }
    const bool one = d.OneTicks >= d.ZeroTicks;
    // Fewer than 8 votes for the winner drops the whole word, and decoding waits for the next
    // marker.
    if ((one ? d.OneTicks : d.ZeroTicks) < 8) {
        ResetAvtWordDecoder(d);
        return std::nullopt;
    }
    if (one) {
        d.Word = static_cast<uint16_t>(d.Word | d.Mask);
    }
    d.OneTicks = 0;
    d.ZeroTicks = 0;
    d.TickCount = 0;
    ++d.BitsDecided;
    d.Mask = static_cast<uint16_t>(d.Mask >> 1);
    if (d.BitsDecided < 16) {
        return std::nullopt;
    }
    const uint16_t word = d.Word;
    // Eight ticks of the last bit are still to come; with InWord cleared they are ignored.
    ResetAvtWordDecoder(d);
    return word;
}

void AvtHeaderStart(EngineContext& ctx)
{
    ApplyPixelTime(ctx, kAvtHeaderPixelTime);
    ResetAvtWordDecoder(ctx.State.AvtWord);
    // A full header is 32 * 544 = 17408 ticks, so without a lock the phase outlasts it by 10
    // ticks.
    ctx.State.AvtPhase.Countdown = kAvtHeaderCountdown;
    ctx.State.AvtPhase.Locked = false;
}

namespace {

/// The countdown a header word fixes for the current mode, or none when the
/// word does not belong to its header.
std::optional<uint16_t> LockCountdown(uint8_t modeVisCode, uint16_t word)
{
    const int hi = word >> 8;
    const int lo = word & 0xFF;
    int base = 0;
    switch (modeVisCode) {
    case 68:
        base = 64;
        if (!(hi >= 64 && hi <= 95 && lo >= 160 && lo <= 192)) {
            return std::nullopt;
        }
        break;
    case 64:
        base = 160;
        if (!(hi >= 160 && hi <= 191 && lo >= 64 && lo <= 95)) {
            return std::nullopt;
        }
        break;
    case 72:
    case 76:
    case 80:
        base = 128;
        if (!(hi >= 128 && hi <= 159 && lo >= 96 && lo <= 127)) {
            return std::nullopt;
        }
        break;
    default:
        return std::nullopt;
    }
    // hi - base is the number of words still to follow, and 8 is the rest of the current word
    // after its last bit is decided. For base 160 and hi 191 this is 31 * 544 + 8 = 16872.
    return static_cast<uint16_t>((hi - base) * kAvtTicksPerWord + 8);
}

void EndAvtHeaderPhase(EngineContext& ctx)
{
    EngineState& s = ctx.State;
    ApplyPixelTime(ctx, s.ModePixelTime);
    s.AvtHeaderActive = false;
    // A zero countdown makes AvtHeaderTicks hand frequencies straight back.
    s.AvtPhase.Countdown = 0;
    s.ComponentPos = 0;
    s.RxRow = 0;
}

} // namespace

uint16_t AvtHeaderTicks(EngineContext& ctx, uint16_t f, FreqSource& source, VisStartSink& start)
{
    EngineState& s = ctx.State;
    for (;;) {
        if (!s.AvtHeaderActive || !s.Receiving || s.AvtPhase.Countdown == 0) {
            return f;
        }
        // After the lock neither decoder runs, so later words cannot move the countdown.
        if (!s.AvtPhase.Locked) {
            VisDecodeTick(ctx, f, start);
        }
        start.HeaderPhaseTick(f);
        if (!s.AvtHeaderActive) {
            // A VIS header of another mode has ended the phase.
            EndAvtHeaderPhase(ctx);
            return f;
        }
        // Counted before the word decoder runs, because a countdown from LockCountdown already
        // leaves out the current tick.
        --s.AvtPhase.Countdown;
        if (!s.AvtPhase.Locked) {
            if (const auto word = AvtWordTick(s.AvtWord, f)) {
                ResetAvtWordDecoder(s.AvtWord);
                if (*word != 0) {
                    if (const auto countdown = LockCountdown(s.ModeVisCode, *word)) {
                        s.AvtPhase.Countdown = *countdown;
                        s.AvtPhase.Locked = true;
                        ctx.Ui.Beep();
                    }
                }
            }
        }
        if (s.AvtPhase.Countdown == 0) {
            EndAvtHeaderPhase(ctx);
            return f;
        }
        f = source.ReadFreq();
        // Leaves before the tick is counted, so an empty source does not shorten the countdown;
        // the next call resumes from the kept state.
        if (f == kNoFreq) {
            return kNoFreq;
        }
    }
}

} // namespace tolvex
