// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/devices.h"
#include "synth/tone_synth.h"
#include "synth/tone_tables.h"
#include "testing/sondra_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace sondra {
namespace {

using testing::FakeStation;

constexpr double kM1SPixel = 0.0004578923745; // [s] 10.0965 samples at 22050 Hz

// The samples a transmission must contain, derived from the rules alone: pixel
// j sounds increments[j] (pixel 0 is the tone left in the oscillator) for
// ceil((j + 1) P / 2^24) - ceil(j P / 2^24) samples, and the phase never resets.
std::vector<int16_t> ExpectedSamples(
    const ToneTables& tables, const std::vector<uint16_t>& increments, int32_t period)
{
    std::vector<int16_t> out;
    uint32_t phase = 0;
    for (size_t j = 0; j < increments.size(); ++j) {
        const auto end
            = static_cast<size_t>((static_cast<int64_t>(j + 1) * period + kOneSample - 1) >> 24);
        while (out.size() < end) {
            out.push_back(static_cast<int16_t>((tables.SineTable[phase] - 128) * 256));
            phase = (phase + increments[j]) % kSineEntries;
        }
    }
    return out;
}

// Everything the fake device was handed, page after page.
std::vector<int16_t> Played(const testing::FakeWave& fake)
{
    std::vector<int16_t> all;
    for (const auto& page : fake.writtenSamples)
        all.insert(all.end(), page.begin(), page.end());
    return all;
}

void WriteUntilAccepted(SondraState& state, int16_t hz)
{
    ASSERT_EQ(WriteFreq(state, hz), 1);
}

TEST(ToneTables, SineTableIsTheRoundedSine)
{
    ToneTables tables;
    BuildToneTables(tables, 22050.0);
    EXPECT_EQ(tables.SineTable[0], 128);
    EXPECT_EQ(tables.SineTable[1024], 255);
    EXPECT_EQ(tables.SineTable[2048], 128);
    EXPECT_EQ(tables.SineTable[3072], 1);
    for (int i = 0; i < kSineEntries; ++i) {
        const double exact = std::sin(2.0 * std::numbers::pi * i / kSineEntries) * 127.0 + 128.0;
        ASSERT_LE(std::fabs(tables.SineTable[i] - exact), 0.5) << "entry " << i;
        ASSERT_GE(tables.SineTable[i], 1);
    }
}

TEST(ToneTables, IncrementsAreTheRoundedPhaseStepsPerSample)
{
    struct Case {
        double rate;
        uint16_t hz;
        uint16_t increment;
    };
    const Case cases[] = {
        { 22050.0, 800, 149 },
        { 22050.0, 1200, 223 },
        { 22050.0, 1500, 279 },
        { 22050.0, 2300, 427 },
        { 22050.0, 2500, 464 },
        { 11025.0, 1500, 557 },
        { 44100.0, 1200, 111 },
        { 44100.0, 2300, 214 },
        { 22047.3, 1900, 353 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.hz << " Hz tone");
        ToneTables tables;
        BuildToneTables(tables, c.rate);
        EXPECT_EQ(IncrementFor(tables, c.hz), c.increment);
    }
}

TEST(ToneTables, IncrementsStayBelowHalfACycleAtAbsurdRates)
{
    // A trimmed rate below twice the tone would step past a half cycle and out
    // of the sine table; such increments are held just below half a cycle.
    ToneTables tables;
    BuildToneTables(tables, 1000.0);
    for (uint16_t f = kLowestTone; f <= kHighestTone; ++f)
        ASSERT_LE(IncrementFor(tables, f), kMaxIncrement);
    Oscillator osc;
    ResetOscillator(osc, tables);
    osc.PendingFrequency = 2500;
    for (int i = 0; i < 10000; ++i) {
        OscStep(osc, tables);
        ASSERT_LT(osc.OscPhase, kSineEntries);
    }
}

class ToneSynth : public ::testing::Test {
protected:
    void Open(uint16_t base, double rate, double pixelTime)
    {
        station.SetRates(base, rate, pixelTime);
        ASSERT_EQ(OpenTx(*station, 1), 0);
        ASSERT_EQ(RingCount(station->ring), kPageCount);
    }
    FakeStation station;
};

TEST_F(ToneSynth, FirstSampleAfterAnOpenIsZero)
{
    Open(22050, 22050.0, kM1SPixel);
    WriteUntilAccepted(*station, 1500);
    ASSERT_EQ(station->current.page, 1);
    EXPECT_EQ(station->current.position, 11u);
    EXPECT_EQ(station->current.samples[0], 0);
    EXPECT_NE(station->current.samples[1], 0);
}

TEST_F(ToneSynth, PhaseRunsOnAcrossToneChangesWithTheClockRulePixelLengths)
{
    Open(22050, 22050.0, kM1SPixel);
    const ToneTables& t = station->toneTables;
    // A tone sequence with many changes, over about five pages.
    std::vector<int16_t> tones;
    for (int i = 0; i < 8000; ++i)
        tones.push_back(static_cast<int16_t>(i % 7 == 0 ? 1200 : 1500 + (i * 37) % 800));
    for (int16_t hz : tones)
        WriteUntilAccepted(*station, hz);
    WriteUntilAccepted(*station, 1600); // the last tone sounds for its pixel
    ASSERT_EQ(WriteFreq(*station, kFlushRequest), 1);

    std::vector<uint16_t> increments = { IncrementFor(t, 800) };
    for (int16_t hz : tones)
        increments.push_back(IncrementFor(t, static_cast<uint16_t>(hz)));
    const std::vector<int16_t> expected
        = ExpectedSamples(t, increments, station->clock.PixelPeriod);
    const std::vector<int16_t> played = Played(station.fake);
    ASSERT_EQ(played.size() % kPageSamples, 0u);
    ASSERT_GE(played.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n)
        ASSERT_EQ(played[n], expected[n]) << "sample " << n;
    for (size_t n = expected.size(); n < played.size(); ++n)
        ASSERT_EQ(played[n], 0) << "the flush pads with silence, sample " << n;
    // 8001 pixels of 10.0965 samples: 80783 samples, no drift.
    EXPECT_EQ(expected.size(), 80783u);
}

TEST_F(ToneSynth, TwelveHundredHertzAdvances223PerSampleWithoutReset)
{
    Open(22050, 22050.0, kM1SPixel);
    WriteUntilAccepted(*station, 1500);
    WriteUntilAccepted(*station, 1200); // the 1500 Hz pixel has sounded
    const uint16_t phaseAtChange = station->osc.OscPhase;
    const uint32_t before = station->current.position;
    WriteUntilAccepted(*station, 1900); // the 1200 Hz pixel
    const uint32_t samples = station->current.position - before;
    EXPECT_EQ(samples, 10u);
    EXPECT_EQ(station->osc.OscPhase, (phaseAtChange + samples * 223) % kSineEntries);
}

TEST_F(ToneSynth, AllPagesInTheDeviceRefusesUntilOneComesBack)
{
    Open(22050, 22050.0, kM1SPixel);
    int16_t hz = 1500;
    int accepted = 0;
    while (WriteFreq(*station, hz) == 1) {
        ++accepted;
        hz = static_cast<int16_t>(hz == 1500 ? 2300 : 1500);
    }
    ASSERT_EQ(station.fake.written.size(), kPageCount);
    EXPECT_EQ(RingCount(station->ring), 0);
    EXPECT_EQ(station->current.page, 0);
    // Refused again and again: no sample is produced, nothing is lost.
    const Oscillator osc = station->osc;
    const int32_t accumulator = station->clock.PixelAccumulator;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(WriteFreq(*station, hz), 0);
    EXPECT_EQ(station->osc.OscPhase, osc.OscPhase);
    EXPECT_EQ(station->clock.PixelAccumulator, accumulator);
    EXPECT_EQ(station.fake.written.size(), kPageCount);

    // The device plays the first page: 957 with its index, and it is free again.
    ASSERT_TRUE(station.fake.CompleteOldest());
    ASSERT_EQ(station.fake.posts.size(), 1u);
    EXPECT_EQ(station.fake.posts[0].message, 957u);
    EXPECT_EQ(station.fake.posts[0].wparam, 0u);
    EXPECT_EQ(station.fake.posts[0].window, 1);
    EXPECT_EQ(RingCount(station->ring), 1);
    ASSERT_EQ(WriteFreq(*station, hz), 1);
    ++accepted;
    EXPECT_EQ(station->current.page, 1);

    // The resumed page continues the stream exactly where the full pages ended.
    std::vector<int16_t> tones;
    for (int i = 0, f = 1500; i < accepted; ++i, f = f == 1500 ? 2300 : 1500)
        tones.push_back(static_cast<int16_t>(f));
    const ToneTables& t = station->toneTables;
    std::vector<uint16_t> increments = { IncrementFor(t, 800) };
    for (int16_t f : tones)
        increments.push_back(IncrementFor(t, static_cast<uint16_t>(f)));
    increments.pop_back(); // the tone just accepted has not sounded yet
    ASSERT_EQ(WriteFreq(*station, kFlushRequest), 1);
    std::vector<int16_t> played = Played(station.fake);
    const std::vector<int16_t> expected
        = ExpectedSamples(t, increments, station->clock.PixelPeriod);
    ASSERT_GT(played.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n)
        ASSERT_EQ(played[n], expected[n]) << "sample " << n;
}

TEST_F(ToneSynth, FlushSendsOnlyAStartedPageAndPadsExactlyTheRest)
{
    Open(22050, 22050.0, kM1SPixel);
    // Nothing written yet (no page): nothing is sent.
    EXPECT_EQ(WriteFreq(*station, kFlushRequest), 1);
    EXPECT_TRUE(station.fake.written.empty());

    for (int i = 0; i < 100; ++i)
        WriteUntilAccepted(*station, 1700);
    const uint32_t used = station->current.position;
    ASSERT_GT(used, 0u);
    ASSERT_LT(used, kPageSamples);
    std::fill(
        station->current.samples + used, station->current.samples + kPageSamples, int16_t { 7 });
    EXPECT_EQ(WriteFreq(*station, kFlushRequest), 1);
    ASSERT_EQ(station.fake.written.size(), 1u);
    const std::vector<int16_t>& page = station.fake.writtenSamples[0];
    for (uint32_t n = used; n < kPageSamples; ++n)
        ASSERT_EQ(page[n], 0) << "sample " << n;
    EXPECT_NE(page[used - 1], 7);
    // A second flush right after has nothing to send.
    EXPECT_EQ(WriteFreq(*station, kFlushRequest), 1);
    EXPECT_EQ(station.fake.written.size(), 1u);

    // The next request starts on a fresh page.
    WriteUntilAccepted(*station, 1700);
    EXPECT_NE(station->current.page, 0);
    EXPECT_LE(station->current.position, 11u);
    EXPECT_EQ(station.fake.written.size(), 1u);
}

TEST_F(ToneSynth, FlushAtPositionZeroOfAFreshPageSendsNothing)
{
    // One-sample pixels fill a page exactly; the page after it is taken at once
    // and stays at position 0.
    Open(22050, 22050.0, 1.0 / 22050.0);
    for (uint32_t i = 0; i < kPageSamples; ++i)
        WriteUntilAccepted(*station, 1500);
    ASSERT_EQ(station.fake.written.size(), 1u);
    ASSERT_EQ(station->current.position, 0u);
    ASSERT_NE(station->current.page, 0);
    EXPECT_EQ(WriteFreq(*station, kFlushRequest), 1);
    EXPECT_EQ(station.fake.written.size(), 1u);
}

TEST_F(ToneSynth, TonesOutsideTheTableSoundAsTheNearerLimit)
{
    Open(22050, 22050.0, kM1SPixel);
    const struct {
        int16_t hz;
        uint16_t sounds;
    } cases[] = { { 300, 800 }, { 0, 800 }, { -2, 800 }, { -32768, 800 }, { 2501, 2500 },
        { 32767, 2500 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(WriteFreq(*station, c.hz), 1);
        EXPECT_EQ(station->osc.OscIncrement, IncrementFor(station->toneTables, c.sounds));
        EXPECT_EQ(station->osc.ToneFrequency, c.sounds);
    }
}

struct ReopenCase {
    const char* name;
    int16_t lastTone; // [Hz] of the previous transmission
    uint16_t afterHalfCycle; // [Hz] the first pixel sounds after its first half cycle
};

class ToneSynthReopen : public ::testing::TestWithParam<ReopenCase> { };

// The first pixel after an open sounds the 800 Hz increment of the open until the
// first half cycle, then the previous transmission's last tone if it lies within
// 800..2300 Hz.
TEST_P(ToneSynthReopen, FirstPixelLatchesThePreviousToneAtTheHalfCycle)
{
    const ReopenCase& c = GetParam();
    FakeStation station;
    station.SetRates(22050, 22050.0, 0.004); // 88.2 samples per pixel
    ASSERT_EQ(OpenTx(*station, 1), 0);
    WriteUntilAccepted(*station, c.lastTone);
    CloseTx(*station);
    station.fake = testing::FakeWave {};
    SetPixelTimer(station->clock, 0.004);
    ASSERT_EQ(OpenTx(*station, 1), 0);
    WriteUntilAccepted(*station, 1500);
    WriteUntilAccepted(*station, kFlushRequest);
    ASSERT_EQ(station.fake.writtenSamples.size(), 1u);
    const std::vector<int16_t>& page = station.fake.writtenSamples[0];

    const ToneTables& t = station->toneTables;
    std::vector<int16_t> expected;
    uint32_t phase = 0;
    uint32_t increment = IncrementFor(t, 800);
    for (int n = 0; n < 89; ++n) {
        expected.push_back(static_cast<int16_t>((t.SineTable[phase] - 128) * 256));
        const uint32_t next = phase + increment;
        if (phase < 2048 && next >= 2048)
            increment = IncrementFor(t, c.afterHalfCycle);
        phase = next % kSineEntries;
    }
    for (int n = 0; n < 89; ++n)
        ASSERT_EQ(page[static_cast<size_t>(n)], expected[static_cast<size_t>(n)]) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P(LastTones, ToneSynthReopen,
    ::testing::Values(ReopenCase { "Fax1900", 1900, 1900 }, ReopenCase { "White2300", 2300, 2300 },
        ReopenCase { "Above2300Ignored", 2400, 800 }, ReopenCase { "Low800", 800, 800 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToneSynthClosed, TakesNoPageWhilePlaybackIsClosed)
{
    // A capture session's filled pages are not the synthesizer's to take.
    FakeStation station;
    station.SetRates(22050, 22050.0, kM1SPixel);
    ASSERT_EQ(OpenRx(*station, 1), 0);
    RingPush(station->ring, 3);
    EXPECT_EQ(WriteFreq(*station, 1500), 0);
    EXPECT_EQ(RingCount(station->ring), 1);
    EXPECT_EQ(WriteFreq(*station, kFlushRequest), 1);
    EXPECT_TRUE(station.fake.written.empty());
}

} // namespace
} // namespace sondra
