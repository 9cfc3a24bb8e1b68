// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The line timing of the receiver, tick by tick through the receive session:
// the length of a line as the decoder counts it, a sender's clock error
// measured and followed (the slant), lines that begin at their pulses' ends
// after a false start, noisy pulses that line up by chance moving nothing,
// a fade that neither holds nor tears the picture, and the first lines
// placed from the header's time where their pulses are lost.
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "receiver/line_timing.h"
#include "receiver/tests/air_signal.h"
#include "receiver/tests/rx_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <utility>

namespace tolvex {
namespace {

using testing::RxEngine;

constexpr uint16_t kSc1 = 0;
constexpr uint16_t kM1 = 7;
constexpr uint16_t kRc36 = 19;
constexpr uint16_t kPd120 = 33;

PictureBuffer TestPicture(uint16_t row)
{
    const bool large = ModeTable[row].IsLarge();
    return testing::ColourTestPicture(large ? 640 : 320, large ? 496 : 256);
}

/// Ticks of one line of M1-S, sync to sync.
constexpr std::size_t kM1Line = 975;

/// The fraction of a period M1-S lines begin late at (the published porch).
double M1Lag()
{
    RxEngine rx;
    rx.Mode(kM1);
    return PublishedPorchLag(rx.State);
}

TEST(LineTiming, NominalLineTicksAreThoseTheDecoderCounts)
{
    // Free running, a line takes exactly its nominal ticks, whatever the tone;
    // Scottie lines carry a fraction and take the ticks next to it, their
    // mean the nominal.
    for (uint16_t row = 0; row < kModeCount; ++row) {
        const ModeInfo& mode = ModeTable[row];
        if (!mode.Selectable() || mode.SyncPixels == 0) {
            continue;
        }
        SCOPED_TRACE(std::string(mode.Name));
        RxEngine rx;
        rx.Mode(row);
        EngineState& s = rx.State;
        s.Receiving = true;
        s.RxRow = 10; // past the tracked lines
        s.SyncLock = false;
        ResetLineState(s);
        s.SyncSearch = false;
        const double nominal = NominalLineTicks(s);
        PictureBuffer picture(640, 496);
        RowRange changed;
        constexpr std::size_t kLines = 9;
        std::vector<uint32_t> ends;
        for (uint32_t t = 0; t < (kLines + 2) * nominal && ends.size() < kLines + 1; ++t) {
            const uint16_t before = s.SyncCount;
            if (PixelTick(rx.Ctx, rx.Session.Histogram, 1900)) {
                WriteLine(s, picture, changed);
            }
            if (before >= s.SyncLen && s.SyncCount == 0) {
                ends.push_back(t);
            }
        }
        ASSERT_EQ(ends.size(), kLines + 1);
        for (std::size_t k = 2; k <= kLines; ++k) {
            EXPECT_LT(std::fabs(ends[k] - ends[k - 1] - nominal), 1.0) << "line " << k;
        }
        EXPECT_LT(std::fabs(ends[kLines] - ends[1] - (kLines - 1) * nominal), 1.0);
    }
}

struct ClockCase {
    uint16_t Row;
    double Ppm;
};

class ClockError : public ::testing::TestWithParam<ClockCase> { };

TEST_P(ClockError, IsMeasuredAndTheLinesStayStraight)
{
    const ClockCase c = GetParam();
    const PictureBuffer picture = TestPicture(c.Row);
    RxEngine rx;
    rx.Mode(c.Row);
    const double rate = RxSampleRate(rx.Ctx);
    rx.Dsp.ReferenceRate = rate;
    rx.Dsp.ClockPpm = c.Ppm;
    rx.Feed(testing::Transmission(c.Row, picture));
    rx.Feed(1500, 2000);
    rx.Run();
    ASSERT_EQ(rx.Ui.HandOffs.size(), 1u);
    EXPECT_EQ(rx.Ui.HandOffs[0].Mode, c.Row);
    ASSERT_TRUE(rx.State.RxClockMeasured);
    // These ticks hold the sender's values at whole ticks: a pulse's end is
    // known to a tick. Once the clock is nearly right the ends step by a tick
    // once in the picture, which tilts the fitted line by up to 1.5 ticks over
    // the lines fitted (about 12 ppm in Robot 36).
    EXPECT_NEAR(rx.State.RxClockPpm, c.Ppm, 20.0);

    const PictureBuffer& got = rx.Ui.Pictures[0];
    const int h = picture.Height();
    const PictureBuffer sent = testing::AsReceivable(c.Row, picture);
    const int top = testing::BestShift(sent, got, 1, 16, h / 4);
    const int bottom = testing::BestShift(sent, got, 1, 3 * h / 4, h - 2);
    EXPECT_LE(std::abs(bottom - top), 1) << "slant: " << top << " to " << bottom;
    EXPECT_LE(std::abs(top), 2);
    // Moved by its offset, the picture matches: no row is torn or slanted.
    const int shift = testing::BestShift(sent, got, 1, 16, h - 2);
    PictureBuffer moved(got.Width(), h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < got.Width(); ++x) {
            moved.SetPixel(x, y, got.Pixel(std::clamp(x + shift, 0, got.Width() - 1), y));
        }
    }
    EXPECT_GT(testing::Psnr(sent, moved, 16, h - 2), 15.0);

    // The clock followed the sender while the picture came, and returned to
    // the calibrated rate at its end.
    const double wanted = rate * (1.0 + c.Ppm * 1e-6);
    const bool followed = std::any_of(rx.Dsp.SampleRates.begin(), rx.Dsp.SampleRates.end(),
        [&](double r) { return std::fabs(r / wanted - 1.0) < 20e-6; });
    EXPECT_TRUE(followed);
    ASSERT_FALSE(rx.Dsp.SampleRates.empty());
    EXPECT_DOUBLE_EQ(rx.Dsp.SampleRates.back(), rate);
}

INSTANTIATE_TEST_SUITE_P(Senders, ClockError,
    ::testing::Values(ClockCase { kM1, 500.0 }, ClockCase { kM1, -500.0 },
        ClockCase { kPd120, 1000.0 }, ClockCase { kSc1, -1000.0 }, ClockCase { kRc36, 700.0 }));

TEST(LineTiming, AnExactSenderMovesNeitherTheClockNorTheLines)
{
    const PictureBuffer picture = TestPicture(kM1);
    RxEngine rx;
    rx.Mode(kM1);
    const std::size_t ratesBefore = rx.Dsp.SampleRates.size();
    rx.Feed(testing::Transmission(kM1, picture));
    rx.Run();
    ASSERT_EQ(rx.Ui.HandOffs.size(), 1u);
    EXPECT_TRUE(rx.State.RxClockMeasured);
    EXPECT_NEAR(rx.State.RxClockPpm, 0.0, 5.0);
    EXPECT_EQ(rx.Dsp.SampleRates.size(), ratesBefore) << "no correction asked for";
    EXPECT_GT(testing::PsnrReadLate(picture, rx.Ui.Pictures[0], 0, 255, M1Lag()), 40.0);
}

TEST(LineTiming, ALineBegunOnAFalsePulseIsBroughtBackToItsSync)
{
    // The last tracked line loses its pulse and takes a false one a quarter
    // of the way into the line: without the fit the rest of the picture
    // would be shifted by a quarter of its width, the line ends wrapped in
    // at the left.
    const PictureBuffer picture = TestPicture(kM1);
    std::vector<uint16_t> lines = testing::PictureLines(kM1, picture);
    const std::size_t line3 = 3 * kM1Line;
    std::fill_n(lines.begin() + static_cast<std::ptrdiff_t>(line3), 11, 1500);
    std::fill_n(lines.begin() + static_cast<std::ptrdiff_t>(line3 + kM1Line / 4), 11, 1200);
    RxEngine rx;
    rx.Mode(kM1);
    rx.Session.StartRX();
    rx.Feed(lines);
    rx.Feed(1500, 3 * static_cast<int>(kM1Line));
    rx.Run();
    ASSERT_FALSE(rx.Ui.Pictures.empty());
    const PictureBuffer& got = rx.Ui.Pictures[0];
    // A row may be given up where the lines are brought back.
    const int rows = testing::BestRowShift(picture, got, 40, 250);
    EXPECT_LE(std::abs(rows), 1);
    PictureBuffer moved(320, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 320; ++x) {
            moved.SetPixel(x, y, got.Pixel(x, std::clamp(y + rows, 0, 255)));
        }
    }
    EXPECT_EQ(testing::BestShift(picture, moved, 1, 40, 250), 0);
    EXPECT_GT(testing::PsnrReadLate(picture, moved, 40, 250, M1Lag()), 30.0);
}

/// M1-S lines whose lines `first` .. `last` are noise (pulses and picture).
std::vector<uint16_t> FadedLines(const PictureBuffer& picture, int first, int last)
{
    std::vector<uint16_t> lines = testing::PictureLines(kM1, picture);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> tone(600, 2500);
    const auto from = static_cast<std::size_t>(first) * kM1Line;
    const auto to = static_cast<std::size_t>(last + 1) * kM1Line;
    for (std::size_t i = from; i < to && i < lines.size(); ++i) {
        lines[i] = static_cast<uint16_t>(tone(random));
    }
    return lines;
}

TEST(LineTiming, AFadeGivesNoisyRowsNotATornPicture)
{
    const PictureBuffer picture = TestPicture(kM1);
    const std::vector<uint16_t> lines = FadedLines(picture, 80, 120);
    for (const bool lock : { false, true }) {
        SCOPED_TRACE(lock ? "Sync Lock" : "free running");
        RxEngine rx;
        rx.Mode(kM1);
        rx.State.SyncLock = lock;
        rx.Session.StartRX();
        rx.Feed(lines);
        rx.Feed(1500, 2 * static_cast<int>(kM1Line));
        rx.Run();
        ASSERT_EQ(rx.Ui.HandOffs.size(), 1u) << "the picture ends once, after its last row";
        const PictureBuffer& got = rx.Ui.Pictures[0];
        EXPECT_GT(testing::PsnrReadLate(picture, got, 0, 78, M1Lag()), 40.0);
        EXPECT_EQ(testing::BestRowShift(picture, got, 125, 250), 0);
        EXPECT_EQ(testing::BestShift(picture, got, 1, 125, 250), 0);
        // The pulses found in the noise move the fit by a little: the rows
        // after the fade lie within a tenth of a pixel of their place.
        EXPECT_GT(testing::PsnrReadLate(picture, got, 125, 250, M1Lag()), 30.0);
    }
}

TEST(LineTiming, NoisyPulsesDoNotHoldTheFirstRows)
{
    // Every pulse broken twice by noise, and a spread on every tick: no pulse
    // comes through as a run of sync tone, as in deep noise. The first rows,
    // which wait for their pulses, must find them all the same.
    const PictureBuffer picture = TestPicture(kM1);
    std::vector<uint16_t> lines = testing::PictureLines(kM1, picture);
    for (std::size_t line = 0; line * kM1Line < lines.size(); ++line) {
        lines[line * kM1Line + 3] = 1900;
        lines[line * kM1Line + 7] = 1900;
    }
    std::mt19937 random(3);
    std::normal_distribution<double> jitter(0.0, 50.0);
    for (uint16_t& f : lines) {
        f = static_cast<uint16_t>(std::clamp(f + jitter(random), 600.0, 2500.0));
    }
    RxEngine rx;
    rx.Mode(kM1);
    rx.Session.StartRX();
    rx.Feed(lines);
    rx.Feed(1500, 2 * static_cast<int>(kM1Line));
    rx.Run();
    ASSERT_EQ(rx.Ui.HandOffs.size(), 1u);
    const PictureBuffer& got = rx.Ui.Pictures[0];
    EXPECT_EQ(testing::BestRowShift(picture, got, 0, 250), 0);
    // The lines begin where the pulses' fit says, to a fraction of a pixel,
    // which the spread moves by a few tenths.
    EXPECT_EQ(testing::BestShift(testing::ReadLate(picture, M1Lag()), got, 1, 0, 250), 0);
    // What the spread leaves of the picture (50 Hz is 16 levels).
    EXPECT_GT(testing::PsnrReadLate(picture, got, 0, 250, M1Lag()), 22.0);
}

/// M1-S lines whose sync pulses end `shifts[n]` ticks late (to a fraction,
/// by a tick between sync and porch), pulse n of line n.
std::vector<uint16_t> ShiftedPulses(const PictureBuffer& picture, const std::vector<double>& shifts)
{
    std::vector<uint16_t> lines = testing::PictureLines(kM1, picture);
    RxEngine rx;
    rx.Mode(kM1);
    const std::size_t sync = rx.State.SyncLen;
    for (std::size_t n = 0; n < shifts.size(); ++n) {
        const double end = static_cast<double>(n * kM1Line + sync) + shifts[n];
        const auto whole = static_cast<std::size_t>(std::floor(end));
        const double into = end - static_cast<double>(whole);
        for (std::size_t i = n * kM1Line; i < n * kM1Line + sync + 3; ++i) {
            if (i < whole) {
                lines[i] = 1200;
            } else if (i == whole) {
                lines[i] = static_cast<uint16_t>(std::lround(1500.0 - 300.0 * into));
            } else if (i < n * kM1Line + sync + 2) {
                lines[i] = 1500;
            }
        }
    }
    return lines;
}

TEST(LineTiming, NoisyPulsesThatLineUpByChanceMoveNeitherTheClockNorTheLines)
{
    // An exact sender whose first five pulses after the start (lines 5 to 9),
    // shaken by half a tick, lie on a line 1000 ppm steep (as a few noisy ones
    // may by chance), the rest in place with the same shake: the clock is
    // left as it is, and the rows stay straight.
    const PictureBuffer picture = TestPicture(kM1);
    std::vector<double> shifts;
    for (int n = 0; n < 256; ++n) {
        const double shake = n % 2 == 0 ? 0.5 : -0.5;
        const bool steep = n >= 5 && n < 10;
        shifts.push_back((steep ? (n - 5) * 1e-3 * kM1Line : 0.0) + shake);
    }
    RxEngine rx;
    rx.Mode(kM1);
    const double rate = RxSampleRate(rx.Ctx);
    rx.Session.StartRX();
    rx.Feed(ShiftedPulses(picture, shifts));
    rx.Feed(1500, 2 * static_cast<int>(kM1Line));
    rx.Run();
    ASSERT_EQ(rx.Ui.HandOffs.size(), 1u);
    for (const double r : rx.Dsp.SampleRates) {
        EXPECT_LT(std::fabs(r / rate - 1.0), 100e-6)
            << "a correction of " << (r / rate - 1.0) * 1e6;
    }
    const PictureBuffer& got = rx.Ui.Pictures[0];
    const PictureBuffer late = testing::ReadLate(picture, M1Lag());
    EXPECT_EQ(testing::BestShift(late, got, 1, 16, 80), testing::BestShift(late, got, 1, 170, 250));
}

/// The least-squares gain of the received levels on the sent ones, over rows
/// `first` .. `last` and every colour.
double LevelGain(const PictureBuffer& sent, const PictureBuffer& got, int first, int last)
{
    double sx = 0.0;
    double sy = 0.0;
    double sxx = 0.0;
    double sxy = 0.0;
    int n = 0;
    for (int y = first; y <= last; ++y) {
        for (int x = 8; x < sent.Width() - 8; ++x) {
            const Colour a = sent.Pixel(x, y);
            const Colour b = got.Pixel(x, y);
            for (const auto& [u, v] : { std::pair { RedOf(a), RedOf(b) },
                     std::pair { GreenOf(a), GreenOf(b) }, std::pair { BlueOf(a), BlueOf(b) } }) {
                sx += u;
                sy += v;
                sxx += static_cast<double>(u) * u;
                sxy += static_cast<double>(u) * v;
                ++n;
            }
        }
    }
    return (sxy - sx * sy / n) / (sxx - sx * sx / n);
}

TEST(LineTiming, TheNoisesPullOnTheTonesIsTakenBack)
{
    // Deep noise pulls every estimate towards the middle of the band: here
    // all tones read at 70 % of their distance from 1700 Hz, with a wide
    // spread. The sync pulses, whose tone is known, tell the share; with the
    // noise-robust estimator the levels come back to their own contrast.
    // Wide bars of grey from black to white, which a pixel or two of
    // misplacement does not blur.
    PictureBuffer picture(320, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 320; ++x) {
            const auto v = static_cast<uint8_t>(255 * (x / 40) / 7);
            picture.SetPixel(x, y, MakeColour(v, v, v));
        }
    }
    std::vector<uint16_t> lines = testing::PictureLines(kM1, picture);
    std::mt19937 random(8);
    std::normal_distribution<double> jitter(0.0, 90.0);
    for (uint16_t& f : lines) {
        const double v = 1700.0 + 0.7 * (f - 1700.0) + jitter(random);
        f = static_cast<uint16_t>(std::clamp(v, 600.0, 2500.0));
    }
    for (const bool robust : { true, false }) {
        SCOPED_TRACE(robust ? "noise-robust estimator" : "classic estimator");
        RxEngine rx;
        rx.Mode(kM1);
        if (!robust) {
            rx.Settings.DspFlags &= static_cast<uint16_t>(~kDspWidthNoise);
        }
        rx.Session.StartRX();
        rx.Feed(lines);
        rx.Feed(1500, 2 * static_cast<int>(kM1Line));
        rx.Run();
        ASSERT_EQ(rx.Ui.HandOffs.size(), 1u);
        const double gain = LevelGain(picture, rx.Ui.Pictures[0], 40, 250);
        // What the clamp at black and white leaves of the spread's ends.
        if (robust) {
            EXPECT_GT(gain, 0.85);
        } else {
            EXPECT_LT(gain, 0.75);
        }
    }
}

/// Ticks of M1-S's header's 30 ms stop bit, which runs into the first pulse.
int StopBitTicks()
{
    return static_cast<int>(std::lround(0.030 / ModeTable[kM1].PixelTime));
}

/// M1-S received from `ticks` (the stop bit, then the lines), told by the
/// header where the stop bit ends or not: the picture.
std::optional<PictureBuffer> ReceiveAfterStopBit(const std::vector<uint16_t>& ticks, bool told)
{
    RxEngine rx;
    rx.Mode(kM1);
    rx.Session.StartRX();
    if (told) {
        rx.Session.Timing.ExpectFirstPulse(rx.State, StopBitTicks() * ModeTable[kM1].PixelTime);
    }
    rx.Feed(ticks);
    rx.Feed(1500, 2 * static_cast<int>(kM1Line));
    rx.Run();
    if (rx.Ui.Pictures.empty()) {
        return std::nullopt;
    }
    return rx.Ui.Pictures[0];
}

/// Rows first..last of the picture received from `ticks` come out right
/// (above 30 dB) where the header's stop bit is told, and wrong (below
/// `untold` dB, for `why`) where it is not.
void ExpectOnlyTheHeaderPlacesThem(const std::vector<uint16_t>& ticks, const PictureBuffer& picture,
    int first, int last, double untold, const char* why)
{
    for (const bool told : { true, false }) {
        SCOPED_TRACE(told ? "told by the header" : "not told");
        const auto got = ReceiveAfterStopBit(ticks, told);
        ASSERT_TRUE(got);
        const double psnr = testing::Psnr(picture, *got, first, last);
        if (told) {
            EXPECT_GT(psnr, 30.0);
        } else {
            EXPECT_LT(psnr, untold) << why;
        }
    }
}

TEST(LineTiming, AHeadersStopBitTellsWhereTheFirstPulseEnds)
{
    // The header's 30 ms stop bit runs into the first pulse, and noise puts a
    // click into it: the click is no end of the pulse, the first line begins
    // where the header says it does.
    const PictureBuffer picture = TestPicture(kM1);
    std::vector<uint16_t> ticks(static_cast<std::size_t>(StopBitTicks()), 1200);
    ticks[static_cast<std::size_t>(StopBitTicks() / 2)] = 1900;
    const std::vector<uint16_t> lines = testing::PictureLines(kM1, picture);
    ticks.insert(ticks.end(), lines.begin(), lines.end());
    ExpectOnlyTheHeaderPlacesThem(
        ticks, picture, 0, 3, 20.0, "the click ends the pulse without the header");
}

TEST(LineTiming, LinesWhosePulsesAreLostBeforeAFitGoOnWhereTheHeaderPlacesThem)
{
    // Noise takes the pulses of the second and third lines, before the fit
    // has pulses enough to bridge them: with the header's time, the lines go
    // on a line apart from its first pulse and none is lost; without it, the
    // picture waits for the next pulse it finds, a line late. Every four
    // rows have a grey of their own, so that a row out of place shows.
    PictureBuffer picture(320, 256);
    for (int y = 0; y < picture.Height(); ++y) {
        const auto grey = static_cast<uint8_t>((y / 4 * 97) % 256);
        picture.FillRect(0, y, picture.Width(), y + 1, MakeColour(grey, grey, grey));
    }
    std::vector<uint16_t> ticks(static_cast<std::size_t>(StopBitTicks()), 1200);
    std::vector<uint16_t> lines = testing::PictureLines(kM1, picture);
    RxEngine probe;
    probe.Mode(kM1);
    for (const std::size_t line : { 1u, 2u }) {
        std::fill_n(lines.begin() + static_cast<std::ptrdiff_t>(line * kM1Line),
            probe.State.SyncLen, uint16_t { 1500 });
    }
    ticks.insert(ticks.end(), lines.begin(), lines.end());
    ExpectOnlyTheHeaderPlacesThem(ticks, picture, 3, 250, 15.0, "a line lost");
}

} // namespace
} // namespace tolvex
