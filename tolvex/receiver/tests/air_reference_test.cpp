// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// `korvane decode` on recordings from the reference sender, a sender built
// from the published timings rather than from our transmitter: what a
// receiver on the air must do with other stations' signals. The VIS header
// wherever it lies in the recording and whatever its first leader; the header
// through mistuning, DC, a weak or clipped level and noise; no picture from
// noise or near-silence; no slant from a sender's clock 500 ppm off; every
// Scottie scan in place; Robot 36 colours the right way round.
#include "receiver/tests/air_wav.h"
#include "receiver/tests/cli_support.h"
#include "receiver/tests/reference/reference_audio.h"
#include "receiver/tests/reference/reference_decode.h"
#include "receiver/tests/reference/reference_score.h"
#include "receiver/tests/reference/reference_sender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace tolvex::reference {
namespace {

constexpr int kRate = 22050; // [Hz]

const ReferenceMode& ModeNamed(const std::string& name)
{
    const ReferenceMode* m = FindReferenceMode(name);
    EXPECT_NE(m, nullptr) << name;
    return m != nullptr ? *m : ReferenceModes()[0];
}

/// The top `rows` rows of a picture.
PictureBuffer TopOf(const PictureBuffer& p, int rows)
{
    PictureBuffer top(p.Width(), rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < p.Width(); ++x) {
            top.SetPixel(x, y, p.Pixel(x, y));
        }
    }
    return top;
}

/// The middle half [first, last) of the run of `colour` on row `y`, if any.
std::optional<std::pair<int, int>> MiddleOf(const PictureBuffer& p, int y, Colour colour)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < p.Width(); ++x) {
        if (p.Pixel(x, y) == colour) {
            first = first < 0 ? x : first;
            last = x + 1;
        }
    }
    if (first < 0 || last - first < 8) {
        return std::nullopt;
    }
    const int quarter = (last - first) / 4;
    return std::make_pair(first + quarter, last - quarter);
}

/// The one line of a decode that found one picture, "" otherwise.
std::string OnlyPicture(const Decoded& d)
{
    EXPECT_EQ(d.Lines.size(), 1u) << d.Err;
    return d.Lines.size() == 1 ? WhatWasDecoded(d.Lines[0]) : std::string();
}

/// "MODE, VIS n" as `korvane decode` reports a picture started by its header.
std::string StartedByVis(const ReferenceMode& m)
{
    return std::string(m.Name) + ", VIS " + std::to_string(m.Vis);
}

// ---- The VIS header wherever it lies ----

struct SweepCase {
    double Lead; // [s] of silence before the header
    double FirstLeader; // [s]
};

void PrintTo(const SweepCase& c, std::ostream* os)
{
    *os << c.Lead << " s of silence, first leader " << c.FirstLeader << " s";
}

class VisSweep : public ::testing::TestWithParam<SweepCase> { };

TEST_P(VisSweep, HeaderIsFoundAndThePictureStartsOnItsFirstRow)
{
    const SweepCase& c = GetParam();
    const ReferenceMode& m1 = ModeNamed("M1-S");
    const PictureBuffer card = ReferenceCard(320, 256);
    constexpr int kLines = 24;
    const auto signal = Render(Send(m1, card, { .FirstLeader = c.FirstLeader, .Lines = kLines }));
    testing::TempFolder dir;
    const Decoded d = DecodeSamples(dir.Path(), "sweep",
        Impair(signal, kRate, { .LeadSeconds = c.Lead, .TailSeconds = 0.5 }), kRate);
    EXPECT_EQ(OnlyPicture(d).rfind(StartedByVis(m1), 0), 0u) << OnlyPicture(d);
    ASSERT_TRUE(d.Picture);
    const PictureScore s = ScorePicture(TopOf(card, kLines - 2), *d.Picture);
    EXPECT_EQ(s.Dy, 0) << "first row";
    EXPECT_GT(s.Psnr, 15.0);
}

INSTANTIATE_TEST_SUITE_P(LeadingSilence, VisSweep,
    ::testing::Values(SweepCase { 0.0, 0.3 }, SweepCase { 0.05, 0.3 }, SweepCase { 0.2, 0.3 },
        SweepCase { 0.5, 0.3 }, SweepCase { 1.0, 0.3 }, SweepCase { 1.5, 0.3 },
        SweepCase { 0.0, 0.1 }, SweepCase { 0.05, 0.1 }, SweepCase { 0.2, 0.1 },
        SweepCase { 0.5, 0.1 }, SweepCase { 1.0, 0.1 }, SweepCase { 1.5, 0.1 }),
    [](const auto& info) {
        return "lead_" + std::to_string(static_cast<int>(std::lround(info.param.Lead * 1000)))
            + "ms_leader_"
            + std::to_string(static_cast<int>(std::lround(info.param.FirstLeader * 1000))) + "ms";
    });

class VisAtTheVeryStart : public ::testing::TestWithParam<const char*> { };

TEST_P(VisAtTheVeryStart, EveryModeStartsByItsHeader)
{
    // A recording trimmed by hand: the first leader at its first sample.
    const ReferenceMode& m = ModeNamed(GetParam());
    const int lines = std::max(2, static_cast<int>(std::ceil(3.0 / m.Line)));
    const auto signal = Render(Send(m, ReferenceCard(m.Width, m.Height), { .Lines = lines }));
    testing::TempFolder dir;
    const Decoded d
        = DecodeSamples(dir.Path(), "start", Impair(signal, kRate, { .TailSeconds = 0.5 }), kRate);
    EXPECT_EQ(OnlyPicture(d).rfind(StartedByVis(m), 0), 0u) << OnlyPicture(d);
}

INSTANTIATE_TEST_SUITE_P(PublishedModes, VisAtTheVeryStart,
    ::testing::Values("M1-S", "M2-S", "SC1-S", "SC2-S", "SDX-S", "RC36-S", "RC72-S", "PD90-S",
        "PD120-L", "PD180-L", "PD240-L", "P3-L", "P5-L", "P7-L", "SC180-S"),
    [](const auto& info) {
        std::string name = info.param;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

struct ConditionCase {
    const char* Name;
    RenderOptions Render;
    Impairments How;
};

void PrintTo(const ConditionCase& c, std::ostream* os)
{
    *os << c.Name;
}

class VisThrough : public ::testing::TestWithParam<ConditionCase> { };

TEST_P(VisThrough, HeaderIsFound)
{
    const ConditionCase& c = GetParam();
    const ReferenceMode& m1 = ModeNamed("M1-S");
    const auto signal = Render(Send(m1, ReferenceCard(320, 256), { .Lines = 8 }), c.Render);
    Impairments how = c.How;
    how.LeadSeconds = 0.5;
    how.TailSeconds = 0.5;
    testing::TempFolder dir;
    const Decoded d = DecodeSamples(dir.Path(), "vis", Impair(signal, kRate, how), kRate);
    EXPECT_EQ(OnlyPicture(d).rfind(StartedByVis(m1), 0), 0u) << OnlyPicture(d);
}

INSTANTIATE_TEST_SUITE_P(Conditions, VisThrough,
    ::testing::Values(ConditionCase { "tones_50Hz_high", { .ShiftHz = 50.0 }, {} },
        ConditionCase { "tones_50Hz_low", { .ShiftHz = -50.0 }, {} },
        ConditionCase { "dc_3_times_rms", {}, { .LevelDbfs = -20.0, .DcTimesRms = 3.0 } },
        ConditionCase { "level_minus_40_dBFS", {}, { .LevelDbfs = -40.0 } },
        ConditionCase { "clipped_6_dB", {}, { .LevelDbfs = 6.0 } },
        ConditionCase { "snr_0_dB", {}, { .SnrDb = 0.0, .Seed = 11 } },
        ConditionCase { "snr_minus_5_dB", {}, { .SnrDb = -5.0, .Seed = 11 } },
        ConditionCase { "snr_minus_5_dB_other_noise", {}, { .SnrDb = -5.0, .Seed = 12 } }),
    [](const auto& info) { return std::string(info.param.Name); });

/// Whether `sent`, heard `shift` [Hz] off through white noise at `snr` [dB]
/// (noise `seed`), gives one picture, started by its header in `mode`; what
/// was decoded goes into `said`.
bool StartsItsPicture(const Schedule& sent, const ReferenceMode& mode, double shift, double snr,
    uint32_t seed, std::string& said)
{
    const Impairments how { .SnrDb = snr, .LeadSeconds = 0.3, .TailSeconds = 0.5, .Seed = seed };
    testing::TempFolder dir;
    const Decoded d = DecodeSamples(
        dir.Path(), "vis", Impair(Render(sent, { .ShiftHz = shift }), kRate, how), kRate);
    EXPECT_LE(d.Lines.size(), 1u) << d.Err;
    said = d.Lines.empty() ? "no picture" : d.Lines[0];
    return d.Lines.size() == 1 && WhatWasDecoded(d.Lines[0]).rfind(StartedByVis(mode), 0) == 0;
}

// At -5 dB SNR over many noises and tunings: the header is read nearly every
// time, and each transmission gives one picture (a misread header, or a start
// on the lines after it, would give another mode, or two pictures). M1-S,
// whose lines still make a picture this far down.
TEST(VisAtMinus5Db, NearlyEveryHeaderOfManyIsRead)
{
    const ReferenceMode& m1 = ModeNamed("M1-S");
    const Schedule sent = Send(m1, ReferenceCard(320, 256), { .Lines = 16 });
    int read = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        const double shift = 12.5 * static_cast<double>(seed) - 50.0; // [Hz] -37.5 .. +50
        std::string said;
        read += StartsItsPicture(sent, m1, shift, -5.0, seed, said) ? 1 : 0;
    }
    EXPECT_GE(read, 7);
}

// Far below the point where the estimates' votes read a header, its tones
// are still heard: at -10 dB SNR, over several noises and tunings, in three
// modes, each header starts its picture in its own mode.
TEST(VisAtMinus10Db, EveryHeaderIsHeard)
{
    int read = 0;
    int tried = 0;
    for (const char* name : { "M1-S", "RC36-S", "PD120-L" }) {
        const ReferenceMode& mode = ModeNamed(name);
        const Schedule sent = Send(mode, ReferenceCard(mode.Width, mode.Height), { .Lines = 8 });
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(name) + " seed " + std::to_string(seed));
            const double shift = 20.0 * static_cast<double>(seed) - 70.0; // [Hz] -50 .. +50
            std::string said;
            const bool right = StartsItsPicture(sent, mode, shift, -10.0, seed, said);
            EXPECT_TRUE(right) << said;
            read += right ? 1 : 0;
            ++tried;
        }
    }
    EXPECT_EQ(read, tried);
}

// Our own transmitter's header at -5 dB SNR, over several noises: its code is
// read nearly every time, not a code a bit or two away that an alignment a
// few milliseconds off may tell (M1-S read as M4-S, PD120-L as PD90-S). The
// first seconds of the recording are enough: the header and the first lines.
TEST(VisAtMinus5Db, OurOwnHeaderReadsItsCode)
{
    int read = 0;
    int tried = 0;
    for (const char* name : { "M1-S", "PD120-L" }) {
        SCOPED_TRACE(name);
        testing::TempFolder dir;
        const ReferenceMode& mode = ModeNamed(name);
        ASSERT_TRUE(testing::SavePng(ReferenceCard(320, 256), dir.File("sent.png")));
        ASSERT_EQ(testing::Korvane(
                      { "encode", "--mode", name, dir.File("sent.png"), dir.File("ours.wav") })
                      .Status,
            0);
        std::vector<double> signal = ReadSound(dir.File("ours.wav"));
        signal.resize(std::min(signal.size(), static_cast<std::size_t>(5 * kRate)));
        double peak = 0.0;
        for (const double v : signal) {
            peak = std::max(peak, std::fabs(v));
        }
        ASSERT_GT(peak, 0.0);
        for (double& v : signal) {
            v /= peak;
        }
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            const Impairments how { .SnrDb = -5.0, .TailSeconds = 0.5, .Seed = seed };
            const Decoded d = DecodeSamples(dir.Path(), "noisy", Impair(signal, kRate, how), kRate);
            EXPECT_LE(d.Lines.size(), 1u) << d.Err;
            const bool right = d.Lines.size() == 1
                && WhatWasDecoded(d.Lines[0]).rfind(StartedByVis(mode), 0) == 0;
            read += right ? 1 : 0;
            ++tried;
        }
    }
    EXPECT_GE(read, tried - 1);
}

// The first lines of a picture at -5 dB SNR, before the pulses found are
// enough for the fit: the header's time places them, none is lost, and the
// picture starts on its first row (pulses of noise in the header's stop bit,
// or a lost pulse, once put it a line late).
TEST(VisAtMinus5Db, TheFirstRowsLieOnTheirRows)
{
    for (const char* name : { "M1-S", "PD120-L" }) {
        const ReferenceMode& mode = ModeNamed(name);
        const bool pd = mode.Kind == Layout::Pd;
        const int lines = pd ? 12 : 24;
        const int rows = pd ? 2 * lines : lines;
        const PictureBuffer card = ReferenceCard(mode.Width, mode.Height);
        const Schedule sent = Send(mode, card, { .Lines = lines });
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(name) + " seed " + std::to_string(seed));
            const Impairments how {
                .SnrDb = -5.0, .LeadSeconds = 0.3, .TailSeconds = 0.5, .Seed = seed
            };
            testing::TempFolder dir;
            const Decoded d
                = DecodeSamples(dir.Path(), "weak", Impair(Render(sent), kRate, how), kRate);
            ASSERT_TRUE(d.Picture) << d.Err;
            EXPECT_EQ(ScorePicture(TopOf(card, rows - 2), *d.Picture).Dy, 0);
        }
    }
}

// A PD120 picture whose pulses are lost after its second line (as in noise
// too deep for any pulse to be found) runs on by the count of its periods:
// it stays in place to its last row. Each scan moves the pixel clock to where
// the published scan times put it; unless the next line takes those steps
// back, the rows drift by a seventh of a pixel each, 22 pixels by row 440.
TEST(LinesByTheCount, StayInPlaceToTheLastRow)
{
    const ReferenceMode& mode = ModeNamed("PD120-L");
    const PictureBuffer card = ReferenceCard(mode.Width, mode.Height);
    Schedule sent = Send(mode, card);
    for (ToneRun& run : sent.Runs) {
        if (run.Hz == 1200.0 && run.Start > sent.PictureStart + 2 * mode.Line) {
            run.Hz = 1500.0; // the pulse is gone: black
        }
    }
    testing::TempFolder dir;
    const Decoded d = DecodeSamples(dir.Path(), "no_pulses",
        Impair(Render(sent), kRate, { .LeadSeconds = 0.3, .TailSeconds = 0.5 }), kRate);
    ASSERT_TRUE(d.Picture) << d.Err;
    EXPECT_EQ(testing::BestShift(card, *d.Picture, 1, 400, 480, 40), 0);
    EXPECT_GT(testing::Psnr(card, *d.Picture, 400, 480), 15.0);
}

// Deep in the noise (-10 dB SNR) no pulse is told from the noise, and none
// lies on a line, but the sync tone's power folded over the lines shows where
// they end: a sender whose clock runs 300 ppm fast keeps its lines in place
// from the top of the picture to the bottom (counted on, they drifted by more
// than 30 pixels each way).
TEST(LinesInDeepNoise, FollowTheSyncTonesPowerFromTopToBottom)
{
    const ReferenceMode& mode = ModeNamed("PD120-L");
    const PictureBuffer card = ReferenceCard(mode.Width, mode.Height);
    testing::TempFolder dir;
    const Decoded d = DecodeSamples(dir.Path(), "deep",
        Impair(Render(Send(mode, card), { .ClockPpm = 300.0 }), kRate,
            { .SnrDb = -10.0, .LeadSeconds = 0.5, .TailSeconds = 0.5, .Seed = 1 }),
        kRate);
    ASSERT_TRUE(d.Picture) << d.Err;
    for (const int top : { 40, 200, 400 }) {
        SCOPED_TRACE(top);
        EXPECT_LE(std::abs(testing::BestShift(card, *d.Picture, 1, top, top + 80, 40)), 5);
    }
}

/// How much greener than its red and blue a picture is on average [levels].
double GreenExcess(const PictureBuffer& p)
{
    double excess = 0.0;
    int n = 0;
    for (int y = 8; y < p.Height() - 8; ++y) {
        for (int x = 8; x < p.Width() - 8; ++x) {
            const Colour c = p.Pixel(x, y);
            excess += GreenOf(c) - 0.5 * (RedOf(c) + BlueOf(c));
            ++n;
        }
    }
    return n > 0 ? excess / n : 0.0;
}

// At -10 dB SNR the noise pulls every tone towards the middle of the band
// (1700 Hz, a quarter of the way from black to white), the colour
// differences of a PD picture too, which turns it green. Where the lines
// are placed by the sync tone's power, the sync tone's own reading there
// tells how far, and the colour keeps its balance (it was 62 levels green).
TEST(ColourInDeepNoise, KeepsItsBalance)
{
    const ReferenceMode& mode = ModeNamed("PD120-L");
    const PictureBuffer card = ReferenceCard(mode.Width, mode.Height);
    testing::TempFolder dir;
    const Decoded d = DecodeSamples(dir.Path(), "deep",
        Impair(Render(Send(mode, card)), kRate,
            { .SnrDb = -10.0, .LeadSeconds = 0.5, .TailSeconds = 0.5, .Seed = 1 }),
        kRate);
    ASSERT_TRUE(d.Picture) << d.Err;
    EXPECT_NEAR(GreenExcess(*d.Picture), GreenExcess(card), 30.0);
}

// ---- No picture from noise or near-silence ----

struct QuietCase {
    const char* Name;
    int Rate; // [Hz] of the recording
    std::vector<std::string> Options;
};

void PrintTo(const QuietCase& c, std::ostream* os)
{
    *os << c.Name << " at " << c.Rate << " Hz";
}

class NoStart : public ::testing::TestWithParam<QuietCase> { };

TEST_P(NoStart, OnAMinuteWithoutSignal)
{
    const QuietCase& c = GetParam();
    const auto count = static_cast<std::size_t>(60 * c.Rate);
    std::vector<int16_t> samples;
    const std::string name = c.Name;
    if (name == "white_noise") {
        const std::vector<double> noise = GaussianNoise(count, 0.1, 5);
        samples.resize(count);
        for (std::size_t n = 0; n < count; ++n) {
            samples[n] = static_cast<int16_t>(std::lround(std::clamp(noise[n], -1.0, 1.0) * 32767));
        }
    } else if (name.rfind("dither", 0) == 0) {
        samples = Dither(count, 6);
    } else {
        samples.assign(count, 0);
    }
    testing::TempFolder dir;
    const Decoded d = DecodeSamples(dir.Path(), "quiet", samples, c.Rate, c.Options);
    EXPECT_TRUE(d.Lines.empty()) << d.Lines.size()
                                 << " pictures, the first: " << (d.Lines.empty() ? "" : d.Lines[0]);
    EXPECT_EQ(d.Status, 1) << d.Err;
}

INSTANTIATE_TEST_SUITE_P(Recordings, NoStart,
    ::testing::Values(QuietCase { "white_noise", 22050, {} }, QuietCase { "dither", 22050, {} },
        QuietCase { "dither_bw8", 8000, { "--rate", "44100", "--mode", "BW8-S" } },
        QuietCase { "zeros_8000", 8000, {} },
        QuietCase { "zeros_bw8", 8000, { "--rate", "44100", "--mode", "BW8-S" } }),
    [](const auto& info) { return std::string(info.param.Name); });

// A picture's own lines never make a header, clean or in noise: a grey half
// (1900 Hz, the leaders' tone, for a minute) above a black one, whose sync
// pulses fall where a header's break and start bit might lie, starts no
// picture by a VIS code.
TEST(NoStart, ByAHeaderOnPictureLinesWithoutOne)
{
    const ReferenceMode& m1 = ModeNamed("M1-S");
    PictureBuffer picture(m1.Width, m1.Height, kBlack);
    picture.FillRect(0, 0, m1.Width, m1.Height / 2, Colour { 0x00808080 });
    const std::vector<double> signal = Render(Send(m1, picture, { .Vis = false }));
    for (const double snr : { 99.0, 10.0, 0.0, -10.0 }) {
        SCOPED_TRACE(snr);
        Impairments how { .LeadSeconds = 0.3, .TailSeconds = 0.5, .Seed = 3 };
        if (snr < 90.0) {
            how.SnrDb = snr;
        }
        testing::TempFolder dir;
        const Decoded d = DecodeSamples(dir.Path(), "lines", Impair(signal, kRate, how), kRate);
        for (const std::string& line : d.Lines) {
            EXPECT_EQ(line.find(", VIS "), std::string::npos) << line;
        }
    }
}

// ---- A sender's clock off: no slant ----

struct ClockCase {
    const char* Mode;
    double Ppm;
};

void PrintTo(const ClockCase& c, std::ostream* os)
{
    *os << c.Mode << " " << c.Ppm << " ppm";
}

class ClockError : public ::testing::TestWithParam<ClockCase> { };

TEST_P(ClockError, PictureIsStraight)
{
    const ClockCase& c = GetParam();
    const ReferenceMode& m = ModeNamed(c.Mode);
    const PictureBuffer card = ReferenceCard(m.Width, m.Height);
    const auto signal = Render(Send(m, card), { .ClockPpm = c.Ppm });
    testing::TempFolder dir;
    const Decoded d = DecodeSamples(dir.Path(), "clock",
        Impair(signal, kRate, { .LeadSeconds = 0.5, .TailSeconds = 0.5 }), kRate);
    EXPECT_EQ(OnlyPicture(d).rfind(StartedByVis(m), 0), 0u) << OnlyPicture(d);
    ASSERT_TRUE(d.Picture);
    const PictureScore s = ScorePicture(card, *d.Picture);
    const double slant = Slant(card, *d.Picture, s.Dy);
    EXPECT_LT(std::abs(slant), 1.0) << "[pixels] over the picture";
    EXPECT_GT(s.Psnr, 15.0);
    // ... and in place to a fraction of a pixel, as the published layout has
    // it (the first rows, tracked on their own pulses, left out).
    std::vector<double> shifts;
    for (const RowOffset& r : RowOffsets(card, *d.Picture, s.Dy)) {
        if (r.Row >= 8) {
            shifts.push_back(r.Shift);
        }
    }
    ASSERT_FALSE(shifts.empty());
    const auto middle = shifts.begin() + static_cast<std::ptrdiff_t>(shifts.size() / 2);
    std::nth_element(shifts.begin(), middle, shifts.end());
    std::printf("%s %+.0f ppm: columns %+.2f off\n", c.Mode, c.Ppm, *middle);
    EXPECT_NEAR(*middle, 0.0, 0.2) << "[pixels] the median row";
}

INSTANTIATE_TEST_SUITE_P(Ppm500, ClockError,
    ::testing::Values(ClockCase { "M1-S", 500.0 }, ClockCase { "M1-S", -500.0 },
        ClockCase { "PD120-L", 500.0 }, ClockCase { "PD120-L", -500.0 }, ClockCase { "M1-S", 0.0 },
        ClockCase { "PD120-L", 0.0 }, ClockCase { "RC36-S", 0.0 }),
    [](const auto& info) {
        std::string name = std::string(info.param.Mode)
            + (info.param.Ppm > 0 ? "_fast" : (info.param.Ppm < 0 ? "_slow" : "_exact"));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// Deep in the noise (-10 dB SNR) the few pulses found over a Robot 36
// picture, and those of noise that line up with them, tell no clock: none is
// claimed, or one near the sender's (a handful of pulses over two hundred
// lines once told 140 ppm and slanted the picture by 40 pixels).
TEST(ClockError, NoneIsToldFromAHandfulOfPulses)
{
    const ReferenceMode& m = ModeNamed("RC36-S");
    const auto signal = Render(Send(m, ReferenceCard(m.Width, m.Height)));
    for (const uint32_t seed : { 1u, 7u }) {
        SCOPED_TRACE(seed);
        testing::TempFolder dir;
        const Decoded d = DecodeSamples(dir.Path(), "weak",
            Impair(signal, kRate,
                { .SnrDb = -10.0, .LeadSeconds = 0.5, .TailSeconds = 0.5, .Seed = seed }),
            kRate);
        ASSERT_EQ(d.Lines.size(), 1u) << d.Err;
        if (d.ClockPpm) {
            EXPECT_LT(std::abs(*d.ClockPpm), 30.0) << "[ppm] told";
        }
    }
}

// ---- Scottie scans where the published gaps put them ----

/// The shift [pixels, to a twentieth] of colour `k` of `received` against
/// `sent` (interpolated) that fits best over rows 8 .. height - 8: positive
/// when the received colour lies right of its place.
double ColourShift(const PictureBuffer& sent, const PictureBuffer& received, int k, int dy)
{
    const auto channel = [k](Colour c) { return static_cast<int>((c >> (8 * k)) & 0xFF); };
    double best = 0.0;
    double least = 1e300;
    for (int step = -20; step <= 20; ++step) {
        const double shift = step / 20.0;
        const int whole = static_cast<int>(std::floor(shift));
        const double part = shift - whole;
        double se = 0.0;
        for (int y = 8; y < sent.Height() - 8; ++y) {
            if (!received.Contains(0, y + dy)) {
                continue;
            }
            for (int x = 8; x < sent.Width() - 8; ++x) {
                // Where the received column x took its value from.
                const double v = (1.0 - part) * channel(sent.Pixel(x - whole, y))
                    + part * channel(sent.Pixel(x - whole - 1, y));
                const double d = v - channel(received.Pixel(x, y + dy));
                se += d * d;
            }
        }
        if (se < least) {
            least = se;
            best = shift;
        }
    }
    return best;
}

class ScottieScans : public ::testing::TestWithParam<const char*> { };

TEST_P(ScottieScans, EveryColourLiesInPlace)
{
    // Each scan of a Scottie line lies a fraction of a period from the whole
    // periods a receiver counts the gaps in (Scottie DX's red 0.49 early):
    // a sender that keeps the published gaps has every colour read in place.
    const ReferenceMode& m = ModeNamed(GetParam());
    const PictureBuffer card = ReferenceCard(m.Width, m.Height);
    testing::TempFolder dir;
    const Decoded d = DecodeSamples(dir.Path(), "scottie",
        Impair(Render(Send(m, card)), kRate, { .LeadSeconds = 0.5, .TailSeconds = 0.5 }), kRate);
    ASSERT_TRUE(d.Picture);
    const PictureScore score = ScorePicture(card, *d.Picture);
    ASSERT_EQ(score.Dx, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(ColourShift(card, *d.Picture, k, score.Dy), 0.0, 0.15) << "colour " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PublishedGaps, ScottieScans, ::testing::Values("SC1-S", "SDX-S"), [](const auto& info) {
        std::string name(info.param);
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// ---- A fade holds the picture ----

TEST(Fade, GivesNoisyRowsNotATornOrRestartedPicture)
{
    // Three seconds (about seven lines) of M1 sink 40 dB into the noise, from
    // line 100 on: their syncs are lost. The picture goes on at the same
    // place, in one piece, and is complete.
    const ReferenceMode& m1 = ModeNamed("M1-S");
    const PictureBuffer card = ReferenceCard(m1.Width, m1.Height);
    const auto signal = Render(Send(m1, card));
    const double header = 0.61; // [s] of VIS header before the first line
    const double fadeStart = header + 100 * m1.Line;
    testing::TempFolder dir;
    const Decoded d = DecodeSamples(dir.Path(), "fade",
        Impair(signal, kRate,
            { .SnrDb = 15.0,
                .Fades = { { .Start = fadeStart, .Length = 3.0, .DepthDb = 40.0 } },
                .LeadSeconds = 0.5,
                .TailSeconds = 0.5,
                .Seed = 3 }),
        kRate);
    const std::string what = OnlyPicture(d);
    EXPECT_EQ(what.rfind(StartedByVis(m1), 0), 0u) << what;
    EXPECT_NE(what.find("256 rows"), std::string::npos) << what;
    ASSERT_TRUE(d.Picture);
    // The rows before the fade and after it sit at the same place.
    std::vector<double> before;
    std::vector<double> after;
    for (const RowOffset& r : RowOffsets(card, *d.Picture)) {
        if (r.Row >= 40 && r.Row < 98) {
            before.push_back(r.Shift);
        } else if (r.Row >= 112) {
            after.push_back(r.Shift);
        }
    }
    ASSERT_GT(before.size(), 20u);
    ASSERT_GT(after.size(), 40u);
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    EXPECT_LT(std::abs(median(after) - median(before)), 1.5)
        << "[pixels] before the fade " << median(before) << ", after it " << median(after);
}

// ---- Robot 36 colours the right way round ----

struct RobotCase {
    const char* Name;
    Impairments How;
    double ShiftHz = 0.0;
};

void PrintTo(const RobotCase& c, std::ostream* os)
{
    *os << c.Name;
}

class Robot36Colours : public ::testing::TestWithParam<RobotCase> { };

TEST_P(Robot36Colours, RedStaysRedAndBlueStaysBlue)
{
    const ReferenceMode& r36 = ModeNamed("RC36-S");
    const PictureBuffer card = ReferenceCard(320, 240);
    const auto signal = Render(Send(r36, card), { .ShiftHz = GetParam().ShiftHz });
    Impairments how = GetParam().How;
    how.TailSeconds = 0.5;
    testing::TempFolder dir;
    const Decoded d = DecodeSamples(dir.Path(), "r36", Impair(signal, kRate, how), kRate);
    EXPECT_EQ(OnlyPicture(d).rfind(StartedByVis(r36), 0), 0u) << OnlyPicture(d);
    ASSERT_TRUE(d.Picture);
    const PictureScore s = ScorePicture(card, *d.Picture);
    // Every row with red and blue in it: the middle of each bar, as received.
    int rows = 0;
    int exchanged = 0;
    for (int y = 4; y < 236; ++y) {
        const auto red = MiddleOf(card, y, MakeColour(255, 0, 0));
        const auto blue = MiddleOf(card, y, MakeColour(0, 0, 255));
        if (!red || !blue) {
            continue;
        }
        ++rows;
        const MeanColour r
            = MeanOf(*d.Picture, red->first + s.Dx, y + s.Dy, red->second + s.Dx, y + 1 + s.Dy);
        const MeanColour b
            = MeanOf(*d.Picture, blue->first + s.Dx, y + s.Dy, blue->second + s.Dx, y + 1 + s.Dy);
        if (r.R < r.B + 60.0 || b.B < b.R + 60.0) {
            ++exchanged;
            if (exchanged <= 5) {
                ADD_FAILURE() << "row " << y << ": red came as " << r.R << ", " << r.G << ", "
                              << r.B << "; blue as " << b.R << ", " << b.G << ", " << b.B;
            }
        }
    }
    EXPECT_GT(rows, 100);
    EXPECT_EQ(exchanged, 0) << "rows whose red or blue came in the other colour";
    const ColourGain gain = ColourDifferenceGain(card, *d.Picture, s.Dx, s.Dy);
    EXPECT_GT(gain.Cr, 0.6);
    EXPECT_GT(gain.Cb, 0.6);
}

INSTANTIATE_TEST_SUITE_P(Recordings, Robot36Colours,
    ::testing::Values(RobotCase { "clean", { .LeadSeconds = 0.5 } },
        RobotCase { "at_the_very_start", {} },
        RobotCase { "snr_10_dB", { .SnrDb = 10.0, .LeadSeconds = 0.5, .Seed = 1 } },
        RobotCase { "snr_10_dB_other_noise", { .SnrDb = 10.0, .LeadSeconds = 0.5, .Seed = 21 } },
        RobotCase { "tuned_50Hz_low", { .LeadSeconds = 0.5 }, -50.0 }),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tolvex::reference
