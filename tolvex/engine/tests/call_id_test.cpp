// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/call_id.h"
#include "engine/tests/engine_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tolvex {
namespace {

using testing::FakeDsp;
using testing::TestEngine;
using testing::Tone;

/// Tones of one character frame: start tone, seven data bits, even parity.
void CharFrame(std::vector<uint16_t>& t, const EngineState& s, uint8_t ch, bool flipParity = false)
{
    // Each of the nine elements lasts IdBitTicks, and the data bits go out lowest first, 1600 for
    // a one and 1800 for a zero. 'A' (0x41) therefore gives 2100, then 1600, five times 1800,
    // 1600, and the parity element.
    Tone(t, 2100, s.IdBitTicks);
    int ones = 0;
    for (int k = 0; k < 7; ++k) {
        const bool one = ((ch >> k) & 1) != 0;
        ones += one ? 1 : 0;
        Tone(t, one ? 1600 : 1800, s.IdBitTicks);
    }
    // Even parity counts the data bits and the parity bit together. '~' (0x7E) has six ones and
    // gets 1800; '\r' (0x0D) has three and gets 1600. flipParity swaps the two, which makes the
    // frame invalid without touching its data.
    Tone(t, ((ones & 1) != 0) != flipParity ? 1600 : 1800, s.IdBitTicks);
}

// The length follows the current mode's clock, so the mode has to be selected before this is
// called. In SC1-S, with 68 ticks per VIS bit, the leader is 30 * 68 = 2040 ticks.
std::vector<uint16_t> Leader(const EngineState& s)
{
    std::vector<uint16_t> t;
    Tone(t, 2100, 30 * s.VisBitTicks);
    return t;
}

/// Feeds ticks to the ID decoder; returns the messages completed.
std::vector<std::string> Decode(EngineState& s, const std::vector<uint16_t>& ticks)
{
    std::vector<std::string> messages;
    for (const uint16_t f : ticks) {
        if (CallIdTick(s, f)) {
            // The text is copied before the zero tick below, because a zero resets the decoder.
            messages.push_back(s.CallText);
            CallIdTick(s, 0); // as the idle receive loop does
        }
    }
    return messages;
}

// The call as entered, the characters expected on the air, and the text the receiver ends up with,
// which is padded with blanks to ten characters.
struct CallCase {
    const char* name;
    std::string call;
    std::string sent; // characters after the leader
    std::string shown; // CallText
};

const CallCase kCalls[] = {
    { "empty", "", "~\r", "~         " },
    { "six", "DL0ABC", "~DL0ABC\r", "~DL0ABC   " },
    { "nine", "ABCDEFGHI", "~ABCDEFGHI\r", "~ABCDEFGHI" },
    // Ten characters lose the carriage return; the receiver keeps the first nine.
    { "ten", "ABCDEFGHIJ", "~ABCDEFGHIJ", "~ABCDEFGHI" },
};

TEST(SendCallId, ToneSequenceOfTheText)
{
    for (const auto& c : kCalls) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        CallIdEncoder encoder;
        BeginCallId(encoder, e.Ctx, MakeDigitalIdText(c.call));
        FakeDsp sink;
        // SendCallId returns true once the whole ID is out. Comparing the complete tone list then
        // catches a missing, extra or misplaced tick anywhere in it.
        while (!SendCallId(encoder, e.Ctx, sink)) { }
        auto expected = Leader(e.State);
        for (const char ch : c.sent) {
            CharFrame(expected, e.State, static_cast<uint8_t>(ch));
        }
        EXPECT_EQ(sink.Tones, expected);
    }
}

// The station hears its own ID: every tone sent also goes to the decoder.
TEST(SendCallId, TheDecoderHearsTheIdBeingSent)
{
    for (const auto& c : kCalls) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        CallIdEncoder encoder;
        BeginCallId(encoder, e.Ctx, MakeDigitalIdText(c.call));
        FakeDsp sink;
        // Every third offer is refused, so the decoder must hear a tone once only, when it is
        // accepted. Hearing refused offers as well would stretch the elements and spoil the text.
        sink.RefuseEvery = 3;
        while (!SendCallId(encoder, e.Ctx, sink)) { }
        EXPECT_EQ(e.State.CallText, c.shown);
        EXPECT_EQ(e.State.PendingCall, c.shown);
    }
}

// A refused tone has to be offered again, neither skipped nor sent twice, so the accepted tones
// are the same whatever the refusal pattern.
TEST(SendCallId, ResumesAtTheRefusedTone)
{
    TestEngine e;
    std::vector<uint16_t> plain;
    // Zero must come first, since that pass records the reference the others are compared with. A
    // value of 1 would refuse every offer, and the sending loop could not finish.
    for (const uint32_t every : { 0u, 2u, 9u, 101u }) {
        SCOPED_TRACE(every);
        CallIdEncoder encoder;
        BeginCallId(encoder, e.Ctx, "~DL0ABC");
        FakeDsp sink;
        sink.RefuseEvery = every;
        while (!SendCallId(encoder, e.Ctx, sink)) { }
        if (every == 0) {
            plain = sink.Tones;
        } else {
            EXPECT_EQ(sink.Tones, plain);
        }
    }
}

TEST(CallIdTick, DecodesAtTheClockOfEveryMode)
{
    for (const uint16_t row : { 0, 4, 19, 21, 29, 33, 38 }) {
        SCOPED_TRACE(row);
        TestEngine e;
        // Selecting the mode comes before any tone is built, because Leader and CharFrame read
        // their tick counts from the state.
        ASSERT_TRUE(SelectMode(e.Ctx, row));
        auto ticks = Leader(e.State);
        for (const char ch : std::string("~K1ABC\r")) {
            CharFrame(ticks, e.State, static_cast<uint8_t>(ch));
        }
        Tone(ticks, 1500, 50);
        EXPECT_EQ(Decode(e.State, ticks), std::vector<std::string> { "~K1ABC    " });
    }
}

// 'A' has two ones, so its correct parity element is 1800; the flipped frame sends 1600. The valid
// carriage return after it must not complete the message.
TEST(CallIdTick, ParityErrorDropsTheMessage)
{
    TestEngine e;
    auto ticks = Leader(e.State);
    CharFrame(ticks, e.State, '~');
    CharFrame(ticks, e.State, 'A', true);
    CharFrame(ticks, e.State, '\r');
    EXPECT_TRUE(Decode(e.State, ticks).empty());
}

// Seventeen characters arrive with no carriage return, so the first message has to complete on its
// tenth character alone.
TEST(CallIdTick, NeverMoreThanTenCharacters)
{
    TestEngine e;
    auto ticks = Leader(e.State);
    for (const char ch : std::string("~ABCDEFGHIJKLMNOP")) {
        CharFrame(ticks, e.State, static_cast<uint8_t>(ch));
    }
    const auto messages = Decode(e.State, ticks);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "~ABCDEFGHI");
    for (const auto& m : messages) {
        EXPECT_EQ(m.size(), 10u);
    }
    EXPECT_LE(e.State.CallId.CharCount, 10);
}

// The zero tick drops the '~' already taken and the effect of the leader, so the valid frames
// after it cannot finish a message.
TEST(CallIdTick, ZeroResetsAndNoLeaderNoMessage)
{
    TestEngine e;
    auto ticks = Leader(e.State);
    CharFrame(ticks, e.State, '~');
    ticks.push_back(0);
    CharFrame(ticks, e.State, 'A');
    CharFrame(ticks, e.State, '\r');
    EXPECT_TRUE(Decode(e.State, ticks).empty());

    // Characters without a leader: nothing.
    std::vector<uint16_t> bare;
    Tone(bare, 1500, 100);
    for (const char ch : std::string("~AB\r")) {
        CharFrame(bare, e.State, static_cast<uint8_t>(ch));
    }
    EXPECT_TRUE(Decode(e.State, bare).empty());
}

} // namespace
} // namespace tolvex
