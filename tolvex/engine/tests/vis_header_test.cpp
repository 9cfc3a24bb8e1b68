// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/mode_table.h"
#include "engine/tests/engine_fixture.h"
#include "engine/vis_header.h"

#include <gtest/gtest.h>
#include <vector>

namespace tolvex {
namespace {

using testing::FakeDsp;
using testing::StartRecorder;
using testing::TestEngine;
using testing::Tone;

/// Data tones of a header [Hz]: one, zero.
struct DataTones {
    uint16_t one;
    uint16_t zero;
};
constexpr DataTones kStandardTones { 1100, 1300 };
constexpr DataTones kOlderTones { 1075, 1325 }; // what our older headers sent

/// The tones of `count` headers for `code`, built from the header's format:
/// even parity, odd for code 6.
std::vector<uint16_t> ExpectedHeaders(const EngineState& s, uint8_t code, int count,
    bool flipParity = false, DataTones tones = kStandardTones)
{
    std::vector<uint16_t> t;
    const int bit = s.VisBitTicks;
    for (int h = 0; h < count; ++h) {
        Tone(t, 1900, (h == 0 ? 30 : 10) * bit);
        Tone(t, 1200, s.IdBitTicks);
        Tone(t, 1900, 10 * bit);
        Tone(t, 1200, bit);
        int ones = 0;
        for (int k = 0; k < 7; ++k) {
            const bool one = ((code >> k) & 1) != 0;
            ones += one ? 1 : 0;
            Tone(t, one ? tones.one : tones.zero, bit);
        }
        const bool odd = code == 6;
        const bool parityOne = (((ones & 1) != 0) != odd) != flipParity;
        Tone(t, parityOne ? tones.one : tones.zero, bit);
        Tone(t, 1200, bit);
    }
    return t;
}

// Returns what the encoder sends at the engine's present clock, so a mode has to be selected
// before the call. This sink refuses nothing; a count of 0 gives an empty list.
std::vector<uint16_t> Encode(TestEngine& e, uint8_t code, uint8_t count)
{
    VisEncoder encoder;
    BeginVisHeaders(encoder, e.State, code, count);
    FakeDsp sink;
    while (!SendVisHeaders(encoder, sink, e.Ui)) { }
    return sink.Tones;
}

/// Feeds ticks to the VIS decoder; returns the codes completed.
std::vector<uint8_t> Decode(TestEngine& e, const std::vector<uint16_t>& ticks, VisStartSink& start)
{
    std::vector<uint8_t> codes;
    for (const uint16_t f : ticks) {
        // True comes only on the tick that completes a code, and VisNumber is taken there, before
        // a later header can replace it.
        if (VisDecodeTick(e.Ctx, f, start)) {
            codes.push_back(e.State.VisNumber);
        }
    }
    return codes;
}

// Adds 200 ticks of 1500 Hz at both ends, a frequency the header itself does not use. Tests that
// address a tick from the end have to allow for the last 200.
std::vector<uint16_t> WithSilence(std::vector<uint16_t> ticks)
{
    ticks.insert(ticks.begin(), 200, 1500);
    ticks.insert(ticks.end(), 200, 1500);
    return ticks;
}

TEST(SendVisHeaders, ToneSequenceOfOneAndOfThreeHeaders)
{
    for (const uint8_t count : { 1, 3 }) {
        SCOPED_TRACE(static_cast<int>(count));
        TestEngine e;
        EXPECT_EQ(Encode(e, 76, count), ExpectedHeaders(e.State, 76, count));
    }
    TestEngine e;
    EXPECT_TRUE(Encode(e, 76, 0).empty());
}

// Even parity, except for code 6 (BW12-S), which receivers expect with odd
// parity; data tones 1100 Hz for a one and 1300 Hz for a zero.
TEST(SendVisHeaders, ParityToneIsEvenExceptForCode6)
{
    TestEngine e;
    const int bit = e.State.VisBitTicks;
    const std::size_t parityAt = static_cast<std::size_t>(41 * bit + e.State.IdBitTicks + 7 * bit);
    struct Case {
        uint8_t code;
        uint16_t parity;
    };
    for (const Case c : { Case { 76, 1100 }, Case { 0x7F, 1100 }, Case { 0, 1300 },
             Case { 60, 1300 }, Case { 6, 1100 }, Case { 2, 1100 }, Case { 10, 1300 } }) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(Encode(e, c.code, 1).at(parityAt), c.parity);
    }
}

// When the output refuses a tone, the encoder keeps its place: the tones
// taken are exactly those of an uninterrupted run, none lost or repeated.
TEST(SendVisHeaders, ResumesAtTheRefusedTone)
{
    for (const uint32_t every : { 2u, 3u, 7u, 1000u }) {
        SCOPED_TRACE(every);
        TestEngine e;
        VisEncoder encoder;
        BeginVisHeaders(encoder, e.State, 80, 3);
        FakeDsp sink;
        sink.RefuseEvery = every;
        int calls = 1;
        while (!SendVisHeaders(encoder, sink, e.Ui)) {
            ++calls;
        }
        EXPECT_EQ(sink.Tones, ExpectedHeaders(e.State, 80, 3));
        // Each refusal ends one call with false, and one last call finishes. With 10 offers and
        // every third refused, that is 3 refusals and 4 calls.
        EXPECT_EQ(calls, static_cast<int>(sink.Offers / every) + 1);
        EXPECT_TRUE(SendVisHeaders(encoder, sink, e.Ui)); // finished stays finished
    }
}

TEST(VisDecodeTick, DecodesEveryCodeOfTheTableAtItsModesClock)
{
    const std::vector<uint16_t> rows = testing::RowsOfEveryVisCode();
    for (const uint16_t row : rows) {
        const ModeInfo& mode = ModeTable[row];
        SCOPED_TRACE(mode.Name);
        TestEngine e;
        if (mode.Selectable()) {
            // The mode is selected before encoding, so encoder and decoder work with the same bit
            // length.
            ASSERT_TRUE(SelectMode(e.Ctx, row));
        } // a placeholder's code is heard at the clock in force
        // A level well above the limit of 10, below which the decoder resets itself and would
        // report nothing.
        e.State.InputLevel = 60;
        StartRecorder start(e.Ctx);
        const uint8_t count = mode.VisCount;
        const auto codes = Decode(e, WithSilence(Encode(e, mode.VisCode, count)), start);
        EXPECT_EQ(codes, std::vector<uint8_t>(count, mode.VisCode));
        EXPECT_TRUE(e.State.VisNumberChanged);
        ASSERT_FALSE(start.Rows.empty());
        // For the two shared codes this holds because the current mode is preferred: with row 17
        // selected, code 76 gives 17 and not the earlier row 4.
        EXPECT_EQ(start.Rows[0], row);
    }
    EXPECT_EQ(rows.size(), 30u);
}

// A receiver off tune by up to +-50 Hz still reads the bits: the start bit
// sets the offset.
TEST(VisDecodeTick, FollowsAMistunedSignal)
{
    // The shift moves every tone alike, so the distances remain: at +60 the start bit is at 1260
    // Hz, with the bit tones at 1135 and 1385, still 125 Hz to either side.
    for (const int shift : { -60, -30, 30, 60 }) {
        SCOPED_TRACE(shift);
        TestEngine e;
        e.State.InputLevel = 60;
        StartRecorder start(e.Ctx);
        auto ticks = Encode(e, 44, 1);
        for (auto& f : ticks) {
            f = static_cast<uint16_t>(f + shift);
        }
        EXPECT_EQ(Decode(e, WithSilence(ticks), start), std::vector<uint8_t> { 44 });
    }
}

TEST(VisDecodeTick, ParityOptionBothWays)
{
    struct Case {
        const char* name;
        bool parityOn;
        bool flip;
        std::vector<uint8_t> decoded;
    };
    const Case cases[] = {
        { "on, right parity", true, false, { 44 } },
        { "on, wrong parity", true, true, {} },
        { "off, wrong parity", false, true, { 44 } },
        { "off, right parity", false, false, { 44 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        e.State.InputLevel = 60;
        e.Settings.OptionFlags = c.parityOn ? kOptionVisParity : 0;
        StartRecorder start(e.Ctx);
        // The ticks come from ExpectedHeaders, because the encoder has no way to send a wrong
        // parity bit. Code 44 has three ones, so the flipped bit is a zero.
        EXPECT_EQ(
            Decode(e, WithSilence(ExpectedHeaders(e.State, 44, 1, c.flip)), start), c.decoded);
    }
}

// Headers of both data tone pairs, ours of old and the standard, are read,
// and code 6 passes "VIS PARITY" with either parity.
TEST(VisDecodeTick, ReadsBothDataTonePairsAndCode6WithEitherParity)
{
    struct Case {
        const char* name;
        uint8_t code;
        bool flip;
        DataTones tones;
        std::vector<uint8_t> decoded;
    };
    const Case cases[] = {
        { "standard tones", 44, false, kStandardTones, { 44 } },
        { "older tones", 44, false, kOlderTones, { 44 } },
        { "code 6 odd, standard tones", 6, false, kStandardTones, { 6 } },
        { "code 6 even, older tones", 6, true, kOlderTones, { 6 } },
        { "code 6 even, standard tones", 6, true, kStandardTones, { 6 } },
        { "code 2 odd is refused", 2, true, kStandardTones, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        e.State.InputLevel = 60;
        e.Settings.OptionFlags = kOptionVisParity;
        StartRecorder start(e.Ctx);
        EXPECT_EQ(
            Decode(e, WithSilence(ExpectedHeaders(e.State, c.code, 1, c.flip, c.tones)), start),
            c.decoded);
    }
}

TEST(VisParity, SentAndAcceptedBits)
{
    EXPECT_FALSE(VisParityBit(60)); // 0111100: four ones
    EXPECT_TRUE(VisParityBit(44)); // 0101100: three ones
    EXPECT_TRUE(VisParityBit(6)); // two ones, odd parity
    EXPECT_TRUE(VisParityAccepted(44 | 0x80));
    EXPECT_FALSE(VisParityAccepted(44));
    EXPECT_TRUE(VisParityAccepted(6));
    EXPECT_TRUE(VisParityAccepted(6 | 0x80));
    EXPECT_TRUE(VisParityAccepted(0x80));
}

// Seven zero data bits pass the parity check whatever the parity bit, and name
// no mode.
TEST(VisDecodeTick, AllZeroCodePassesParityAndStartsNothing)
{
    for (const bool flip : { false, true }) {
        SCOPED_TRACE(flip);
        TestEngine e;
        e.State.InputLevel = 60;
        e.Settings.OptionFlags = kOptionVisParity | kOptionAutoStart;
        StartRecorder start(e.Ctx);
        // The code still counts as received and is reported; it is only the start that does not
        // happen.
        EXPECT_EQ(Decode(e, WithSilence(ExpectedHeaders(e.State, 0, 1, flip)), start),
            std::vector<uint8_t> { 0 });
        EXPECT_TRUE(start.Rows.empty());
    }
}

TEST(VisDecodeTick, BreakIsTooShortForAStartBit)
{
    TestEngine e;
    e.State.InputLevel = 60;
    StartRecorder start(e.Ctx);
    std::vector<uint16_t> ticks;
    // A run of 1200 Hz that stays one tick short of a bit less half of QuarterTicks. It alternates
    // with the normal break, and neither may be taken for a start bit.
    const int longest = e.State.VisBitTicks - e.State.QuarterTicks / 2 - 1;
    for (int i = 0; i < 20; ++i) {
        Tone(ticks, 1900, 3 * e.State.VisBitTicks);
        Tone(ticks, 1200, i % 2 == 0 ? e.State.IdBitTicks : longest);
    }
    Tone(ticks, 1900, 100);
    EXPECT_TRUE(Decode(e, ticks, start).empty());
    // The decoder must still be looking for a header, not sitting in the data bits of one it
    // believed it had found.
    EXPECT_TRUE(e.State.Vis.Searching);
}

TEST(VisDecodeTick, ResetsOnZeroAndOnALowInputLevel)
{
    TestEngine e;
    StartRecorder start(e.Ctx);
    auto ticks = WithSilence(Encode(e, 60, 1));

    // 9 is too low and 10 is enough, which places the limit exactly. The same engine is used for
    // all three runs, so each one also shows that the run before left nothing harmful behind.
    e.State.InputLevel = 9;
    EXPECT_TRUE(Decode(e, ticks, start).empty());

    e.State.InputLevel = 10;
    auto broken = ticks;
    // Counted back from the trailing silence, the last four bits are data bits 5 and 6, parity and
    // stop, so this is the first tick of data bit 5. One zero there loses the whole code.
    broken[broken.size() - 200 - 4 * e.State.VisBitTicks] = 0; // in the data bits
    EXPECT_TRUE(Decode(e, broken, start).empty());

    // No data (kNoFreq) in the middle of a code changes nothing.
    auto gaps = ticks;
    // Each insertion lengthens the list by one while the index moves on by 50, so the loop does
    // end.
    for (std::size_t i = 300; i < gaps.size(); i += 50) {
        gaps.insert(gaps.begin() + static_cast<std::ptrdiff_t>(i), kNoFreq);
    }
    EXPECT_EQ(Decode(e, gaps, start), std::vector<uint8_t> { 60 });
}

TEST(VisDisplayText, RepeatHyphenAndTheCodeInThreeCharacters)
{
    // Only the code is padded, to three characters and from the left; the repeat count takes as
    // many digits as it needs.
    EXPECT_EQ(VisDisplayText(2, 76), "2- 76");
    EXPECT_EQ(VisDisplayText(0, 8), "0-  8");
    EXPECT_EQ(VisDisplayText(12, 100), "12-100");
}

// The code handling with "Auto Start" on and nothing pending, for the three
// VIS headers of an AVT188-L transmission (code 76).
TEST(VisCodeHandling, ThreeHeadersOfAvt188MoveToTheAvtRow)
{
    TestEngine e;
    e.State.InputLevel = 60;
    e.Settings.OptionFlags = kOptionAutoStart;
    StartRecorder start(e.Ctx);
    start.StartPictures = true;
    const auto header = Encode(e, 76, 1); // at SC1-S's clock, like the decoder
    std::vector<uint16_t> seenRepeat;
    for (int h = 0; h < 3; ++h) {
        Decode(e, WithSilence(header), start);
        seenRepeat.push_back(e.State.VisRepeat);
        if (h < 2) {
            // The next header arrives at the clock of the mode now in force.
            ASSERT_EQ(e.State.CurrentMode, 4);
            // The ticks were encoded once, at the clock of row 0. Starting row 4 changed the
            // clock, so it is set back here; the mode itself remains row 4.
            ApplyPixelTime(e.Ctx, ModeTable[0].PixelTime);
        }
    }
    // The first header finds nothing pending and leaves the count at 0, and the next two raise it
    // to 1 and 2. At 2 the search goes on from row 4 to the second holder of code 76, row 17.
    EXPECT_EQ(start.Rows, (std::vector<uint16_t> { 4, 4, 17 }));
    EXPECT_EQ(seenRepeat, (std::vector<uint16_t> { 0, 1, 2 }));
    EXPECT_EQ(e.State.CurrentMode, 17);
    EXPECT_TRUE(e.State.AvtHeaderActive);
}

TEST(VisCodeHandling, AfterADeferredStartTheSecondHeaderSelectsTheAvtRow)
{
    TestEngine e;
    e.State.InputLevel = 60;
    e.Settings.OptionFlags = kOptionAutoStart;
    // With a start pending, the first header already counts, so the second brings the count to 2
    // and selects the AVT row one header earlier than in the test above.
    e.State.DeferredStart = true;
    StartRecorder start(e.Ctx);
    start.StartPictures = true;
    const auto header = WithSilence(Encode(e, 80, 1));
    Decode(e, header, start);
    EXPECT_EQ(e.State.VisRepeat, 1);
    ApplyPixelTime(e.Ctx, ModeTable[0].PixelTime);
    Decode(e, header, start);
    EXPECT_EQ(start.Rows, (std::vector<uint16_t> { 5, 16 }));
    EXPECT_EQ(e.State.VisRepeat, 2);
}

TEST(VisCodeHandling, RepeatCounting)
{
    struct Case {
        const char* name;
        bool autoStart, receiving, deferred;
        uint16_t rxRow;
        uint16_t before, after;
    };
    // The count is cleared when neither Auto Start nor a reception is on, kept when idle with
    // nothing pending, and raised for a pending start. During a reception it rises up to picture
    // row 4 and starts again at 1 from row 5.
    const Case cases[] = {
        { "neither Auto Start nor a reception", false, false, false, 0, 5, 0 },
        { "idle, deferred start pending", true, false, true, 0, 1, 2 },
        { "idle, nothing pending", true, false, false, 0, 3, 3 },
        { "receiving, first lines", false, true, false, 4, 1, 2 },
        { "receiving, later lines", true, true, false, 5, 4, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        e.State.InputLevel = 60;
        e.Settings.OptionFlags = c.autoStart ? kOptionAutoStart : 0;
        e.State.Receiving = c.receiving;
        e.State.DeferredStart = c.deferred;
        e.State.RxRow = c.rxRow;
        e.State.VisRepeat = c.before;
        StartRecorder start(e.Ctx);
        Decode(e, WithSilence(Encode(e, 60, 1)), start);
        EXPECT_EQ(e.State.VisRepeat, c.after);
        // Code 60 belongs to row 0 alone, so the count has no influence on the row. The sink is
        // told of it in every case, even with Auto Start off.
        EXPECT_EQ(start.Rows, std::vector<uint16_t> { 0 });
    }
}

TEST(VisCodeHandling, TheCurrentModeWinsForItsOwnCode)
{
    TestEngine e;
    e.State.InputLevel = 60;
    // A plain lookup of code 76 would give row 4, so the selected mode has to be considered before
    // the table is searched.
    ASSERT_TRUE(SelectMode(e.Ctx, 17)); // AVT188-L, code 76
    StartRecorder start(e.Ctx);
    Decode(e, WithSilence(Encode(e, 76, 1)), start);
    EXPECT_EQ(start.Rows, std::vector<uint16_t> { 17 });

    // A code no mode has is shown but starts nothing.
    Decode(e, WithSilence(Encode(e, 1, 1)), start);
    EXPECT_EQ(e.State.VisNumber, 1);
    // The same recorder is still in use, so a size of 1 means that the second code added no start.
    EXPECT_EQ(start.Rows.size(), 1u);
}

} // namespace
} // namespace tolvex
