// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The reference sender itself, so that what it measures can be trusted: the
// published line timings held to a fraction of a sample over whole pictures
// at several rates, phase continuity, the VIS header's tones and bits, the
// Robot separators, the impairments, and the scores.
#include "engine/mode_table.h"
#include "receiver/tests/reference/reference_audio.h"
#include "receiver/tests/reference/reference_modes.h"
#include "receiver/tests/reference/reference_probe.h"
#include "receiver/tests/reference/reference_score.h"
#include "receiver/tests/reference/reference_sender.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace tolvex::reference {
namespace {

// Times below are written in milliseconds and multiplied by this, so that they can be compared
// with the schedule's seconds.
constexpr double kMs = 1e-3;
// 300 ms of leader, 10 ms of break, 300 ms of second leader and ten 30 ms bits (start, seven data,
// parity, stop) make 910 ms. Each expected time in a picture is counted from here, so a test that
// sends another first leader cannot use it.
constexpr double kHeader = 0.910; // [s] the standard VIS header with a 300 ms first leader

// An unknown name fails the test but still gives a valid reference, to the table's first mode, so
// the caller runs on instead of dereferencing null.
const ReferenceMode& ModeNamed(const char* name)
{
    const ReferenceMode* m = FindReferenceMode(name);
    EXPECT_NE(m, nullptr) << name;
    return m != nullptr ? *m : ReferenceModes()[0];
}

// Send needs a picture of the mode's own width, so the card is made to the mode's size.
PictureBuffer CardFor(const ReferenceMode& m)
{
    return ReferenceCard(m.Width, m.Height);
}

// The published line periods and where in the line the sync ends, typed in
// apart from the sender's table.
struct LineCase {
    const char* Mode;
    double Rate; // [Hz]
    double Line; // [s]
    double SyncEnd; // [s] from the start of the line
    // Transmitted lines, not picture rows: a PD line carries two rows, so the 496 rows of PD120
    // are 248 lines here.
    int Lines;
};

class LineTiming : public ::testing::TestWithParam<LineCase> { };

// Sends the whole card with its header and measures the end of each line's sync in the rendered
// audio, where the tone goes from 1200 to 1500 Hz. The table's times must therefore belong to
// modes with 1500 Hz right after the sync.
TEST_P(LineTiming, EverySyncEndsWhereThePublishedTimingsPutIt)
{
    const LineCase& c = GetParam();
    const ReferenceMode& mode = ModeNamed(c.Mode);
    const Schedule s = Send(mode, CardFor(mode));
    EXPECT_NEAR(s.PictureStart, kHeader, 1e-12);
    EXPECT_NEAR(s.End, kHeader + c.Lines * c.Line, 1e-9) << "the last line ends on time";
    const std::vector<double> x = Render(s, { .Rate = c.Rate });
    EXPECT_NEAR(static_cast<double>(x.size()), s.End * c.Rate, 1.0) << "samples up to the end";
    double worst = 0.0;
    for (int n = 0; n < c.Lines; ++n) {
        // Multiplied out from the line number, not summed line by line, so the expected time
        // gathers no rounding error of its own.
        const double expected = kHeader + n * c.Line + c.SyncEnd;
        const double got = ToneChange(x, c.Rate, 1200.0, 1500.0, expected, 0.4 * kMs);
        worst = std::max(worst, std::abs(got - expected) * c.Rate);
        // The limit does not grow with the line number, so it also bounds drift: 0.01 sample at
        // 22050 Hz is 0.45 us, which over 255 line periods leaves less than 2 ns of error in each.
        // The first bad line ends the test.
        ASSERT_LT(std::abs(got - expected) * c.Rate, 0.01) << "line " << n << " [samples]";
    }
    RecordProperty("worst_samples", std::to_string(worst));
}

// A Scottie line has its sync after two of its three colour scans, hence the large offsets. For S1
// this is 6 + 273.48 + 9 = 288.48 ms; the 1.5 ms gap and the last 138.24 ms after it complete the
// 428.22 ms line.
constexpr double kScottieS1SyncEnd = (4 * 1.5 + 2 * (138.24 - 1.5) + 9.0) * kMs;
constexpr double kScottieS2SyncEnd = (4 * 1.5 + 2 * (88.064 - 1.5) + 9.0) * kMs;
constexpr double kScottieDxSyncEnd = (4 * 1.5 + 2 * (345.6 - 1.5) + 9.0) * kMs;

INSTANTIATE_TEST_SUITE_P(PublishedModes, LineTiming,
    ::testing::Values(LineCase { "M1-S", 22050, 446.446 * kMs, 4.862 * kMs, 256 },
        LineCase { "M1-S", 8000, 446.446 * kMs, 4.862 * kMs, 256 },
        LineCase { "M1-S", 44100, 446.446 * kMs, 4.862 * kMs, 256 },
        LineCase { "M2-S", 22050, 226.798 * kMs, 4.862 * kMs, 256 },
        LineCase { "SC1-S", 22050, 428.22 * kMs, kScottieS1SyncEnd, 256 },
        LineCase { "SC1-S", 11025, 428.22 * kMs, kScottieS1SyncEnd, 256 },
        LineCase { "SC2-S", 22050, 277.692 * kMs, kScottieS2SyncEnd, 256 },
        LineCase { "SDX-S", 22050, 1050.3 * kMs, kScottieDxSyncEnd, 256 },
        LineCase { "RC36-S", 22050, 150.0 * kMs, 9.0 * kMs, 240 },
        LineCase { "RC36-S", 48000, 150.0 * kMs, 9.0 * kMs, 240 },
        LineCase { "RC72-S", 22050, 300.0 * kMs, 9.0 * kMs, 240 },
        LineCase { "PD90-S", 22050, 703.04 * kMs, 20.0 * kMs, 128 },
        LineCase { "PD120-L", 22050, 508.48 * kMs, 20.0 * kMs, 248 },
        LineCase { "PD180-L", 22050, 754.24 * kMs, 20.0 * kMs, 248 },
        LineCase { "PD240-L", 22050, 1000.0 * kMs, 20.0 * kMs, 248 },
        LineCase { "P3-L", 22050, 409.375 * kMs, 25.0 / 4800.0, 496 },
        LineCase { "P5-L", 22050, 614.0625 * kMs, 25.0 / 3200.0, 496 },
        LineCase { "P7-L", 22050, 818.75 * kMs, 25.0 / 2400.0, 496 },
        LineCase { "SC180-S", 22050, 711.0225 * kMs, 5.5225 * kMs, 256 }),
    [](const auto& info) {
        // The rate is part of the name because test names in a suite must be unique and M1-S
        // occurs three times, for example as M1_S_22050 and M1_S_8000.
        std::string name = std::string(info.param.Mode) + "_"
            + std::to_string(static_cast<int>(info.param.Rate));
        // GoogleTest accepts only letters, digits and underscores in these names.
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(ReferenceSender, PixelsStartAtTheirOwnFractionalTimes)
{
    // PD120's pixel (0.19 ms) is 4.19 samples at 22050 Hz: every pixel of a
    // scan starts at i * 0.19 ms from the scan, none rounded to a sample.
    const ReferenceMode& mode = ModeNamed("PD120-L");
    PictureBuffer picture(640, 496, kBlack);
    for (int x = 1; x < 640; x += 2) {
        // Both rows of the first PD line are filled, so its two luminance scans carry the same
        // pattern. Even columns stay black.
        picture.FillRect(x, 0, x + 1, 2, kWhite); // black and white pixels in turn
    }
    const Schedule s = Send(mode, picture, { .Lines = 1 });
    const std::vector<double> x = Render(s, { .Rate = 22050 });
    // 20 ms of sync and 2.08 ms of porch come before the scan.
    const double scan = kHeader + 22.08 * kMs; // the first Y scan
    double worst = 0.0;
    // The boundary before pixel px is measured. An odd px is white after black, so the tone rises
    // from 1500 to 2300 Hz; an even one falls back. Pixel 1 is expected at 0.910 + 0.02208 +
    // 0.00019 = 0.93227 s, about sample 20556.55, well between two samples.
    for (int px = 1; px < 639; ++px) {
        const double expected = scan + px * 0.19 * kMs;
        const double from = px % 2 == 0 ? 2300.0 : 1500.0;
        const double to = px % 2 == 0 ? 1500.0 : 2300.0;
        // The span is shorter than in the other tests because the 0.4 ms used there is longer than
        // two of these pixels.
        const double got = ToneChange(x, 22050, from, to, expected, 0.05 * kMs);
        worst = std::max(worst, std::abs(got - expected) * 22050);
    }
    EXPECT_LT(worst, 0.01) << "[samples]";
}

TEST(ReferenceSender, TonesArePhaseContinuous)
{
    // A sine of at most 2300 Hz moves by at most 2 sin(pi f / rate) from one
    // sample to the next; a phase jump at a tone change would move it further.
    const ReferenceMode& mode = ModeNamed("M1-S");
    const Schedule s = Send(mode, CardFor(mode), { .Lines = 16 });
    for (const double rate : { 8000.0, 22050.0, 48000.0 }) {
        const std::vector<double> x = Render(s, { .Rate = rate, .ShiftHz = 37.0 });
        // The highest tone is white's 2300 Hz plus the 37 Hz shift. The bound is for a sine of
        // amplitude 1: about 1.59 at 8000 Hz but only 0.30 at 48000 Hz, where a phase jump shows
        // far more clearly.
        const double bound = 2.0 * std::sin(std::numbers::pi * 2337.0 / rate) + 1e-9;
        double worst = 0.0;
        for (std::size_t n = 1; n < x.size(); ++n) {
            worst = std::max(worst, std::abs(x[n] - x[n - 1]));
        }
        EXPECT_LE(worst, bound) << rate << " Hz";
        // Keeps the upper bound meaningful: audio that is too quiet, or that never reaches the
        // highest tone, would pass the first check without proving anything.
        EXPECT_GT(worst, 0.95 * bound) << rate << " Hz: white is sent";
    }
}

TEST(ReferenceSender, VisHeaderOfEveryMode)
{
    for (const ReferenceMode& mode : ReferenceModes()) {
        SCOPED_TRACE(std::string(mode.Name));
        // The same name carries the same code in the receiver's mode table.
        const auto row = ModeByVisCode(mode.Vis);
        // Must stop the test here, as the next line dereferences the optional.
        ASSERT_TRUE(row);
        EXPECT_EQ(ModeTable[*row].Name, mode.Name);
        for (const double leader : { 0.100, 0.300 }) {
            const Schedule s = VisHeader(mode.Vis, leader);
            // All but the first leader is fixed: 10 + 300 + 10 * 30 = 610 ms.
            EXPECT_NEAR(s.End, leader + 0.610, 1e-12);
            const VisReading r = ReadVisHeader(Render(s, { .Rate = 22050 }), 22050, 0.0, leader);
            EXPECT_TRUE(r.TonesRight);
            EXPECT_TRUE(r.BitsClean);
            EXPECT_EQ(r.Code, mode.Vis);
            EXPECT_TRUE(r.EvenParity);
        }
    }
}

TEST(ReferenceSender, RobotSeparatorsTellTheChroma)
{
    const ReferenceMode& r36 = ModeNamed("RC36-S");
    // No rate is given to Render here, while the measurements below count in samples at 22050 Hz;
    // the two have to agree.
    const std::vector<double> x36 = Render(Send(r36, CardFor(r36), { .Lines = 4 }));
    const ReferenceMode& r72 = ModeNamed("RC72-S");
    const std::vector<double> x72 = Render(Send(r72, CardFor(r72), { .Lines = 2 }));
    // Measures the middle of a tone, leaving out 0.3 ms at either end so that the neighbouring
    // tones do not pull the reading. The 1.5 ms porch still leaves 0.9 ms, 20 samples.
    auto hz = [](const std::vector<double>& x, double from, double length) {
        return ToneHz(x, 22050, std::lround((from + 0.3 * kMs) * 22050),
            std::lround((length - 0.6 * kMs) * 22050));
    };
    for (int line = 0; line < 4; ++line) {
        // The separator follows 9 ms of sync, 3 ms of porch and 88 ms of luminance. Even lines
        // announce R-Y with 1500 Hz and odd ones B-Y with 2300 Hz.
        const double separator = kHeader + line * 0.150 + 100.0 * kMs;
        EXPECT_NEAR(hz(x36, separator, 4.5 * kMs), line % 2 == 0 ? 1500.0 : 2300.0, 1.0) << line;
        EXPECT_NEAR(hz(x36, separator + 4.5 * kMs, 1.5 * kMs), 1900.0, 1.0) << line;
        EXPECT_NEAR(hz(x36, kHeader + line * 0.150 + 9.0 * kMs, 3.0 * kMs), 1500.0, 1.0) << line;
    }
    for (int line = 0; line < 2; ++line) {
        // Robot 72 sends both colour differences in every line, so the separators do not alternate
        // by line: the second always comes 75 ms after the first, which is 6 ms of gap and 69 ms
        // of scan.
        const double first = kHeader + line * 0.300 + 150.0 * kMs;
        const double second = first + 75.0 * kMs;
        EXPECT_NEAR(hz(x72, first, 4.5 * kMs), 1500.0, 1.0);
        EXPECT_NEAR(hz(x72, first + 4.5 * kMs, 1.5 * kMs), 1900.0, 1.0);
        EXPECT_NEAR(hz(x72, second, 4.5 * kMs), 2300.0, 1.0);
        EXPECT_NEAR(hz(x72, second + 4.5 * kMs, 1.5 * kMs), 1900.0, 1.0);
    }
}

TEST(ReferenceSender, ColourDifferenceIsFullRangeItu601)
{
    // A PD line of one colour: Y, Cr, Cb, Y at the levels of the standard.
    const ReferenceMode& mode = ModeNamed("PD90-S");
    const Colour c = MakeColour(200, 40, 90);
    const std::vector<double> x
        = Render(Send(mode, PictureBuffer(320, 256, c), { .Lines = 1 }), { .Rate = 22050 });
    const double y = 0.299 * 200 + 0.587 * 40 + 0.114 * 90;
    // In the order the scans are sent. Here Y = 93.54, Cr = 203.9 and Cb = 126.0.
    const double want[] = { y, 128 + 0.713 * (200 - y), 128 + 0.564 * (90 - y), y };
    for (int scan = 0; scan < 4; ++scan) {
        // A scan lasts 170.24 ms; the 160 ms measured from 5 ms into it stay clear of both
        // neighbours.
        const double from = kHeader + 22.08 * kMs + scan * 170.24 * kMs;
        const double hz = ToneHz(
            x, 22050, std::lround((from + 5 * kMs) * 22050), std::lround(160 * kMs * 22050));
        // One level is 3.14 Hz, so the tolerance also shows that levels are not rounded: Y sent as
        // 94 instead of 93.54 would be 1.4 Hz off.
        EXPECT_NEAR(hz, LevelHz(want[scan]), 0.5) << "scan " << scan;
    }
}

TEST(ReferenceSender, ClockErrorAndMistuning)
{
    const ReferenceMode& mode = ModeNamed("M1-S");
    const Schedule s = Send(mode, CardFor(mode), { .Lines = 40 });
    for (const double ppm : { -1000.0, 500.0 }) {
        const std::vector<double> x = Render(s, { .Rate = 22050, .ClockPpm = ppm });
        // A fast clock raises every tone by this factor and shortens every time by it. At -1000
        // ppm the tones fall to 0.999 of their value and the sync measured below, nominally at
        // 18.326 s, comes 18.3 ms later.
        const double scale = 1.0 + ppm * 1e-6;
        // The last of the 40 lines is taken, where the clock error has added up the most.
        const double expected = (kHeader + 39 * 446.446 * kMs + 4.862 * kMs) / scale;
        EXPECT_NEAR(ToneChange(x, 22050, 1200.0 * scale, 1500.0 * scale, expected, 0.4 * kMs),
            expected, 0.01 / 22050)
            << ppm;
        // Samples 1000 to 5000 lie inside the first leader, which is 6615 samples long.
        EXPECT_NEAR(ToneHz(x, 22050, 1000, 4000), 1900.0 * scale, 0.01) << ppm;
    }
    // Mistuning adds the same number of hertz to every tone, where a clock error multiplies them.
    const std::vector<double> x = Render(s, { .Rate = 22050, .ShiftHz = -50.0 });
    EXPECT_NEAR(ToneHz(x, 22050, 1000, 4000), 1850.0, 0.01);

    // The same on a recording made elsewhere: resampled, and moved in frequency.
    const std::vector<double> plain = Render(s, { .Rate = 22050 });
    const std::vector<double> fast = ChangeClock(plain, 500.0);
    const double scale = 1.0005;
    const double expected = (kHeader + 39 * 446.446 * kMs + 4.862 * kMs) / scale;
    EXPECT_NEAR(ToneChange(fast, 22050, 1200.0 * scale, 1500.0 * scale, expected, 0.4 * kMs),
        expected, 0.05 / 22050);
    EXPECT_NEAR(static_cast<double>(fast.size()), static_cast<double>(plain.size()) / scale, 1.0);
    const std::vector<double> low = ShiftTones(plain, 22050, -50.0);
    EXPECT_NEAR(ToneHz(low, 22050, 1000, 4000), 1850.0, 0.1);
    // Starts 10 samples into the first sync and ends before its 107 samples are over. So short a
    // stretch is held to 1 Hz instead of 0.1 Hz.
    EXPECT_NEAR(ToneHz(low, 22050, std::lround(kHeader * 22050) + 10, 80), 1150.0, 1.0) << "sync";
}

TEST(ReferenceSender, Impairments)
{
    const ReferenceMode& mode = ModeNamed("RC36-S");
    const std::vector<double> x = Render(Send(mode, CardFor(mode), { .Lines = 20 }));
    // Mean square over samples `from` up to but not including `to`; the range must not be empty.
    const auto power = [](const std::vector<double>& v, std::size_t from, std::size_t to) {
        double p = 0.0;
        for (std::size_t n = from; n < to; ++n) {
            p += v[n] * v[n];
        }
        return p / static_cast<double>(to - from);
    };
    const auto asDouble = [](const std::vector<int16_t>& v) {
        std::vector<double> d(v.size());
        for (std::size_t n = 0; n < v.size(); ++n) {
            d[n] = v[n] / 32767.0;
        }
        return d;
    };
    const std::vector<double> clean = asDouble(Impair(x, 22050, { .LevelDbfs = -20.0 }));
    // -20 dBFS is an amplitude of 0.1, and a sine's power is half its amplitude squared: 0.005.
    EXPECT_NEAR(power(clean, 0, clean.size()), 0.5 * 0.01, 0.0001) << "a -20 dBFS sine";

    // White noise at 0 dB SNR over the signal, and before it.
    const std::vector<double> noisy = asDouble(
        Impair(x, 22050, { .LevelDbfs = -20.0, .SnrDb = 0.0, .LeadSeconds = 1.0, .Seed = 7 }));
    // The second of lead is 22050 samples. The loop below indexes by that offset, so a wrong
    // length has to end the test first.
    ASSERT_EQ(noisy.size(), clean.size() + 22050);
    std::vector<double> noise(clean.size());
    for (std::size_t n = 0; n < clean.size(); ++n) {
        // The signal is the same in both, so the difference leaves the noise, apart from the
        // rounding to 16 bits.
        noise[n] = noisy[n + 22050] - clean[n];
    }
    EXPECT_NEAR(
        10 * std::log10(power(clean, 0, clean.size()) / power(noise, 0, noise.size())), 0.0, 0.1);
    EXPECT_NEAR(power(noisy, 0, 22050), power(clean, 0, clean.size()), 0.0005) << "noise first";
    // One seed has to give the same samples each time, or a failing test could not be repeated;
    // another seed has to give other noise.
    EXPECT_EQ(Impair(x, 22050, { .SnrDb = 0.0, .Seed = 7 }),
        Impair(x, 22050, { .SnrDb = 0.0, .Seed = 7 }));
    EXPECT_NE(Impair(x, 22050, { .SnrDb = 0.0, .Seed = 7 }),
        Impair(x, 22050, { .SnrDb = 0.0, .Seed = 8 }));

    // DC of 3 x RMS; clipping above full scale.
    const std::vector<double> dc
        = asDouble(Impair(x, 22050, { .LevelDbfs = -20, .DcTimesRms = 3 }));
    double mean = 0.0;
    for (double v : dc) {
        mean += v;
    }
    // The sine averages out to nearly nothing, which leaves the offset: 3 * 0.1 / sqrt(2) = 0.212.
    EXPECT_NEAR(mean / static_cast<double>(dc.size()), 3 * 0.1 / std::sqrt(2.0), 0.002);
    // 6 dB over full scale is an amplitude of about 2, so the peaks must stop at the 16-bit limits
    // instead of wrapping round.
    const std::vector<int16_t> hot = Impair(x, 22050, { .LevelDbfs = 6.0 });
    EXPECT_EQ(*std::max_element(hot.begin(), hot.end()), 32767);
    EXPECT_EQ(*std::min_element(hot.begin(), hot.end()), -32768);

    // A 20 dB fade of half a second from 1 s on.
    const std::vector<double> faded = asDouble(
        Impair(x, 22050, { .LevelDbfs = -20.0, .Fades = { { .Start = 1.0, .Length = 0.5 } } }));
    // The fade covers samples 22050 to 33075; both windows keep over 900 samples away from its
    // ends. Its depth is not set above, so the 20 dB is the default. Comparing the same samples of
    // both signals cancels what the picture itself does.
    EXPECT_NEAR(
        10 * std::log10(power(faded, 23000, 32000) / power(clean, 23000, 32000)), -20.0, 0.1);
    EXPECT_NEAR(power(faded, 34000, 40000), power(clean, 34000, 40000), 1e-9) << "after it";

    const std::vector<int16_t> idle = Dither(100000, 3);
    // Idle noise stays within one step of zero, and both signs occur.
    EXPECT_EQ(*std::max_element(idle.begin(), idle.end()), 1);
    EXPECT_EQ(*std::min_element(idle.begin(), idle.end()), -1);
}

TEST(ReferenceScore, OffsetsGainsAndSlant)
{
    const PictureBuffer sent = ReferenceCard(320, 256);
    PictureScore same = ScorePicture(sent, sent);
    // Identical pictures have no error, for which the ratio would be infinite; 99 is the finite
    // score given instead.
    EXPECT_EQ(same.Psnr, 99.0);
    EXPECT_EQ(same.Dx, 0);

    // Moved 2 right and 1 up: found, and perfect once moved back.
    PictureBuffer moved(320, 256, kBlack);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The target runs to column 321 and row -1, so this relies on SetPixel passing over
            // points outside the picture.
            moved.SetPixel(x + 2, y - 1, sent.Pixel(x, y));
        }
    }
    const PictureScore m = ScorePicture(sent, moved);
    EXPECT_EQ(m.Dx, 2);
    EXPECT_EQ(m.Dy, -1);
    // The move leaves two black columns at the left and a black row at the bottom. A perfect score
    // shows that they are not counted.
    EXPECT_EQ(m.Psnr, 99.0);

    const ColourGain unity = ColourDifferenceGain(sent, sent, 0, 0);
    EXPECT_NEAR(unity.Cr, 1.0, 1e-9);
    EXPECT_NEAR(unity.Cb, 1.0, 1e-9);
    // Red and blue exchanged: Cr and Cb run against each other.
    PictureBuffer swapped(320, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 320; ++x) {
            const Colour c = sent.Pixel(x, y);
            // Pure red has Cr = 128 + 127.5, but as pure blue it has 128 - 20.7, so the received
            // difference no longer follows the sent one.
            swapped.SetPixel(x, y, MakeColour(BlueOf(c), GreenOf(c), RedOf(c)));
        }
    }
    const ColourGain bad = ColourDifferenceGain(sent, swapped, 0, 0);
    EXPECT_LT(bad.Cr, 0.5);
    EXPECT_LT(bad.Cb, 0.5);

    // Sheared by 10 pixels from the first row to the last.
    PictureBuffer sheared(320, 256, kBlack);
    for (int y = 0; y < 256; ++y) {
        // The shift grows in whole pixels: none up to row 12, one from row 13, 5 at row 128 and 10
        // at row 255. These steps are why the slant is held only to half a pixel.
        const int s = static_cast<int>(std::lround(10.0 * y / 255.0));
        for (int x = 0; x < 320; ++x) {
            sheared.SetPixel(x + s, y, sent.Pixel(x, y));
        }
    }
    EXPECT_NEAR(Slant(sent, sheared), 10.0, 0.5);
    // The picture moved as a whole is 2 pixels off in every row, which is an offset and not a
    // slant. The -1 is its vertical shift found above.
    EXPECT_NEAR(Slant(sent, moved, -1), 0.0, 0.1);
}

} // namespace
} // namespace tolvex::reference
