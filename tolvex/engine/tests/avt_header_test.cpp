// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/avt_header.h"
#include "engine/mode_table.h"
#include "engine/tests/engine_fixture.h"
#include "engine/vis_header.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace tolvex {
namespace {

using testing::FakeDsp;
using testing::StartRecorder;
using testing::TestEngine;
using testing::Tone;

// Runs the AVT header encoder into a fake sink and feeds the recorded tones, one frequency per
// tick, to the word decoder and to the receiver's header phase. `AvtHeaderWord` supplies the
// expected words for both directions. `EncodeHeader` produces the tones, `DecodeWords` drives the
// decoder alone, and `PhaseEngine` drives the whole phase on an engine already receiving in an AVT
// mode. The tests cover refused tones, damaged or missing data, a source that runs dry and a VIS
// header that interrupts the phase.
std::vector<uint16_t> EncodeHeader(TestEngine& e, uint8_t visCode, uint32_t refuseEvery = 0)
{
    AvtHeaderEncoder encoder;
    EXPECT_TRUE(BeginAvtHeader(encoder, visCode));
    FakeDsp sink;
    sink.RefuseEvery = refuseEvery;
    // False means the sink refused a tone; the encoder keeps its place, so calling again goes on
    // from there.
    while (!SendAvtHeader(encoder, sink, e.Ui)) { }
    return sink.Tones;
}

std::vector<uint16_t> DecodeWords(const std::vector<uint16_t>& ticks)
{
    // One decoder state serves the whole run, because a word builds up over hundreds of ticks.
    AvtWordDecoderState decoder;
    std::vector<uint16_t> words;
    for (const uint16_t f : ticks) {
        if (const auto word = AvtWordTick(decoder, f)) {
            words.push_back(*word);
        }
    }
    return words;
}

TEST(AvtHeader, BasesAndFirstWords)
{
    struct Case {
        uint8_t code;
        uint8_t base;
        uint8_t firstHi, firstLo;
    };
    // The high byte counts down from base + 31 to base over the 32 words, and the low byte is its
    // complement: for base 160 the first word is 191 and 255 - 191 = 64. Codes 72, 76 and 80 share
    // base 128, so their headers carry the same words.
    const Case cases[] = { { 64, 160, 191, 64 }, { 68, 64, 95, 160 }, { 72, 128, 159, 96 },
        { 76, 128, 159, 96 }, { 80, 128, 159, 96 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        ASSERT_EQ(AvtHeaderBase(c.code), c.base);
        EXPECT_EQ(AvtHeaderWord(c.base, 0), c.firstHi * 256 + c.firstLo);
        EXPECT_EQ(AvtHeaderWord(c.base, 31) >> 8, c.base);
    }
    EXPECT_EQ(AvtHeaderBase(60), std::nullopt);
}

TEST(SendAvtHeader, ThirtyTwoWordsOfMarkerAndBits)
{
    TestEngine e;
    const auto tones = EncodeHeader(e, 64);
    // A word is a 32-tick marker and 16 bits of 32 ticks each, 544 ticks in all; the whole header
    // is 17408 ticks.
    ASSERT_EQ(tones.size(), 32u * 544u);
    std::vector<uint16_t> expected;
    for (uint16_t n = 0; n < 32; ++n) {
        const uint16_t word = AvtHeaderWord(160, n);
        Tone(expected, 1900, 32);
        // The highest bit goes first. Word 0 for base 160 is 0xBF40, so its bits begin 1, 0 and
        // its tones 1600, 2200.
        for (int bit = 15; bit >= 0; --bit) {
            Tone(expected, ((word >> bit) & 1) != 0 ? 1600 : 2200, 32);
        }
    }
    EXPECT_EQ(tones, expected);
}

TEST(SendAvtHeader, ResumesAtTheRefusedTone)
{
    TestEngine e;
    const auto plain = EncodeHeader(e, 76);
    // Two of the spacings are shorter than a 32-tick segment and one is just longer.
    for (const uint32_t every : { 2u, 5u, 33u }) {
        SCOPED_TRACE(every);
        EXPECT_EQ(EncodeHeader(e, 76, every), plain);
    }
}

TEST(SendAvtHeader, NotAnAvtCodeSendsNothing)
{
    TestEngine e;
    AvtHeaderEncoder encoder;
    EXPECT_FALSE(BeginAvtHeader(encoder, 44));
    FakeDsp sink;
    // True means there is nothing left to send, not that something was sent; the offer count shows
    // that the sink was never asked.
    EXPECT_TRUE(SendAvtHeader(encoder, sink, e.Ui));
    EXPECT_EQ(sink.Offers, 0u);
}

TEST(AvtWordTick, DecodesTheWordsOfEveryAvtRow)
{
    for (uint16_t row = 13; row <= 17; ++row) {
        SCOPED_TRACE(ModeTable[row].Name);
        TestEngine e;
        const uint8_t code = ModeTable[row].VisCode;
        auto ticks = EncodeHeader(e, code);
        // The lead-in makes the decoder find the first marker by itself instead of starting in
        // step with it.
        ticks.insert(ticks.begin(), 100, 1500);
        std::vector<uint16_t> expected;
        for (uint16_t n = 0; n < 32; ++n) {
            expected.push_back(AvtHeaderWord(*AvtHeaderBase(code), n));
        }
        EXPECT_EQ(DecodeWords(ticks), expected);
    }
}

TEST(AvtWordTick, TooLittleEvidenceResets)
{
    std::vector<uint16_t> ticks;
    Tone(ticks, 1900, 32);
    Tone(ticks, 1000, 32 * 16); // neither a one nor a zero
    EXPECT_TRUE(DecodeWords(ticks).empty());

    TestEngine e;
    auto header = EncodeHeader(e, 68);
    // Ticks 0 to 31 are the marker, so index 40 lies inside the first data bit. The value is
    // overwritten, not inserted, which keeps the later words at their places.
    header[40] = 0; // resets in the first word's first bit
    std::vector<uint16_t> expected;
    for (uint16_t n = 0; n < 32; ++n) {
        expected.push_back(AvtHeaderWord(64, n));
    }
    // A bit edge (1600 / 2200 Hz averages to a marker tone) reopens a word out
    // of step, so the first word is lost; the next marker brings the decoder back.
    const auto words = DecodeWords(header);
    ASSERT_EQ(words.size(), 32u);
    EXPECT_NE(words[0], expected[0]);
    EXPECT_TRUE(std::equal(words.begin() + 1, words.end(), expected.begin() + 1));
    auto gaps = EncodeHeader(e, 68);
    // Inserted rather than overwritten, so all the real ticks are still there and all 32 words
    // must come out.
    gaps.insert(gaps.begin() + 40, kNoFreq); // no data: nothing happens
    EXPECT_EQ(DecodeWords(gaps).size(), 32u);
}

/// An engine receiving in an AVT mode, in its header phase.
struct PhaseEngine : TestEngine {
    explicit PhaseEngine(uint16_t row)
    {
        State.InputLevel = 60;
        // Has to be set before `SelectMode`, which enters the header phase only when the engine is
        // receiving.
        State.Receiving = true;
        EXPECT_TRUE(SelectMode(Ctx, row));
        EXPECT_TRUE(State.AvtHeaderActive);
    }
    /// Runs the phase on ticks; returns how many it consumed.
    std::size_t Run(const std::vector<uint16_t>& ticks, VisStartSink& start)
    {
        // The first tick goes in as the argument and the rest wait in the source, so `ticks` must
        // not be empty. What is left in the source afterwards gives the number consumed.
        Dsp.Freqs.assign(ticks.begin() + 1, ticks.end());
        AvtHeaderTicks(Ctx, ticks.front(), Dsp, start);
        return ticks.size() - Dsp.Freqs.size();
    }
};

// The first word locks the countdown, which then ends the phase where the
// header ends, within the two ticks of the decoder's averaging.
TEST(AvtHeaderTicks, LocksOnTheFirstWordAndEndsWithTheHeader)
{
    PhaseEngine e(17); // AVT188-L
    StartRecorder start(e.Ctx);
    auto ticks = EncodeHeader(e, 76);
    const std::size_t headerTicks = ticks.size();
    // Extra ticks behind the header let the phase end by its countdown, not because the source ran
    // dry, and would reveal an end that comes too late.
    Tone(ticks, 1500, 1000);
    const std::size_t consumed = e.Run(ticks, start);
    EXPECT_NEAR(static_cast<double>(consumed), static_cast<double>(headerTicks), 2.0);
    EXPECT_TRUE(e.State.AvtPhase.Locked);
    EXPECT_EQ(e.Ui.Beeps, 1u);
    EXPECT_FALSE(e.State.AvtHeaderActive);
    EXPECT_EQ(e.Dsp.PixelTimes.back(), ModeTable[17].PixelTime);
    // Leaving the phase restores the mode's own timing: 0.030 / 0.2441416666e-3 is about 122.9,
    // cut to 122 ticks.
    EXPECT_EQ(e.State.VisBitTicks, static_cast<uint8_t>(0.030 / ModeTable[17].PixelTime));
    EXPECT_EQ(e.State.RxRow, 0);
    EXPECT_EQ(e.State.ComponentPos, 0);
    EXPECT_TRUE(start.Rows.empty());
}

TEST(AvtHeaderTicks, WithoutAMatchingWordThePictureStartsAfterTheCountdown)
{
    struct Case {
        const char* name;
        uint16_t row;
        std::vector<uint16_t> ticks;
    };
    TestEngine encoderEngine;
    std::vector<uint16_t> silence;
    Tone(silence, 1500, 20000);
    // Code 76 sends high bytes 159 to 128, while AVT24-S expects 191 to 160, so no word can match.
    auto otherHeader = EncodeHeader(encoderEngine, 76); // not AVT24-S's words
    Tone(otherHeader, 1500, 3000);
    const Case cases[]
        = { { "silence", 14, silence }, { "another mode's header", 13, otherHeader } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhaseEngine e(c.row);
        StartRecorder start(e.Ctx);
        EXPECT_EQ(e.Run(c.ticks, start), kAvtHeaderCountdown);
        EXPECT_FALSE(e.State.AvtPhase.Locked);
        EXPECT_FALSE(e.State.AvtHeaderActive);
        EXPECT_EQ(e.Ui.Beeps, 0u);
    }
}

// A word with hi = base (the last one) locks with a countdown of 8 ticks.
TEST(AvtHeaderTicks, LastWordLocksForEightTicks)
{
    PhaseEngine e(16); // AVT125-L, base 128
    StartRecorder start(e.Ctx);
    TestEngine encoderEngine;
    auto header = EncodeHeader(encoderEngine, 80);
    std::vector<uint16_t> ticks(100, 1500);
    ticks.insert(ticks.end(), header.end() - 544, header.end()); // word hi = 128
    Tone(ticks, 1500, 100);

    std::size_t i = 0;
    for (; i < ticks.size() && !e.State.AvtPhase.Locked; ++i) {
        AvtHeaderTicks(e.Ctx, ticks[i], e.Dsp, start); // the source is empty: one tick per call
    }
    ASSERT_TRUE(e.State.AvtPhase.Locked);
    EXPECT_EQ(e.State.AvtPhase.Countdown, 8);
    // The loop above has already moved `i` past the locking tick. Seven more ticks leave the phase
    // active; the eighth ends it and is handed back to the caller.
    for (int n = 0; n < 7; ++n, ++i) {
        AvtHeaderTicks(e.Ctx, ticks[i], e.Dsp, start);
        ASSERT_TRUE(e.State.AvtHeaderActive) << n;
    }
    EXPECT_EQ(AvtHeaderTicks(e.Ctx, ticks[i], e.Dsp, start), ticks[i]);
    EXPECT_FALSE(e.State.AvtHeaderActive);
}

TEST(AvtHeaderTicks, SourceRunningDryKeepsThePhase)
{
    PhaseEngine e(14);
    StartRecorder start(e.Ctx);
    e.Dsp.Freqs.assign(99, 1500);
    EXPECT_EQ(AvtHeaderTicks(e.Ctx, 1500, e.Dsp, start), kNoFreq);
    EXPECT_TRUE(e.State.AvtHeaderActive);
    // The tick passed as the argument counts too: 1 + 99 = 100.
    EXPECT_EQ(e.State.AvtPhase.Countdown, kAvtHeaderCountdown - 100);
}

// A VIS header of a mode without the AVT header ends the phase in that mode.
TEST(AvtHeaderTicks, AnotherModesVisHeaderEndsThePhase)
{
    PhaseEngine e(14); // AVT90-S
    StartRecorder start(e.Ctx);
    start.StartPictures = true;
    VisEncoder vis;
    BeginVisHeaders(vis, e.State, 60, 1); // SC1-S, at the header tick in force
    FakeDsp sink;
    ASSERT_TRUE(SendVisHeaders(vis, sink, e.Ui));
    std::vector<uint16_t> ticks(50, 1500);
    ticks.insert(ticks.end(), sink.Tones.begin(), sink.Tones.end());
    Tone(ticks, 1500, 100);

    const std::size_t consumed = e.Run(ticks, start);
    EXPECT_EQ(start.Rows, std::vector<uint16_t> { 0 });
    EXPECT_FALSE(e.State.AvtHeaderActive);
    EXPECT_EQ(e.State.CurrentMode, 0);
    EXPECT_EQ(e.Dsp.PixelTimes.back(), ModeTable[0].PixelTime);
    // 100 ticks follow the VIS header, so the phase has to end fewer than 10 ticks after it.
    EXPECT_LT(consumed, ticks.size() - 90);
}

} // namespace
} // namespace tolvex
