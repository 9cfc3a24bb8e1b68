// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// `korvane decode` on recordings that test the receiver as a whole: several
// pictures one after another, a call-sign ID, the FAX480 start signal and a
// FAX120 picture started by hand, the Robot 36 line pairs, white noise, pure
// noise, a transmit clock that runs off, and a recording cut short.
#include "engine/mode_table.h"
#include "receiver/tests/air_signal.h"
#include "receiver/tests/air_wav.h"
#include "receiver/tests/cli_support.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace tolvex {
namespace {

using namespace testing;

// The tests that put a WAV file together write it at this rate, and samples read back from an
// encoded recording go in without resampling. The encoder's output therefore has to be at 22050 Hz
// too, or every tone and line time would be off.
constexpr int kRate = 22050; // [Hz]

/// Records the colour test picture in a mode with `korvane encode`.
std::string Encode(const TempFolder& dir, const std::string& mode, const std::string& name,
    const std::vector<std::string>& extra = {})
{
    // The name must match exactly. An unknown one falls back to row 0, which here only settles the
    // picture size; the encoder still gets the name as written, and its exit status decides.
    const uint16_t row = [&] {
        for (uint16_t r = 0; r < kModeCount; ++r) {
            if (ModeTable[r].Name == mode) {
                return r;
            }
        }
        return uint16_t { 0 };
    }();
    // MeasureFile builds its reference with the same two sizes, 640 x 496 and 320 x 256. Change
    // both places together, or the sent and decoded pictures no longer correspond.
    const bool large = ModeTable[row].IsLarge();
    const std::string picture = dir.File(large ? "large.png" : "small.png");
    SavePng(ColourTestPicture(large ? 640 : 320, large ? 496 : 256), picture);
    std::vector<std::string> args { "encode", "--mode", mode };
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), { picture, dir.File(name) });
    const RunResult r = Korvane(args);
    // ASSERT_EQ needs a function returning void, so a failed encode is only recorded and the path
    // is returned all the same. Callers notice a missing recording by their own checks.
    EXPECT_EQ(r.Status, 0) << r.Err;
    return dir.File(name);
}

/// The decoded picture against the sent one, for row `row`.
Geometry MeasureFile(uint16_t row, const std::string& path)
{
    const ModeInfo& mode = ModeTable[row];
    const auto got = LoadPicture(path);
    EXPECT_TRUE(got) << path;
    // The failure is already recorded above. The default Geometry only lets the caller's test run
    // on to its end, and its values say nothing about the picture.
    if (!got) {
        return {};
    }
    // The reference goes through AsReceivable for this row first, so the decoder is not measured
    // against the raw test picture.
    const PictureBuffer sent = AsReceivable(
        row, ColourTestPicture(mode.IsLarge() ? 640 : 320, mode.IsLarge() ? 496 : 256));
    return Measure(sent, *got);
}

void ExpectInPlace(const Geometry& g, double leastPsnr)
{
    // The shift may be up to four to one side but only one to the other, while rows must match
    // exactly. All checks are EXPECTs, so one bad picture shows every deviation at once. The PSNR
    // limit comes from the caller because modes differ in how much of the picture they keep.
    EXPECT_LE(g.Shift, 1);
    EXPECT_GE(g.Shift, -4);
    EXPECT_LE(std::abs(g.Slant), 1) << "slant";
    EXPECT_EQ(g.Rows, 0);
    EXPECT_GT(g.AlignedPsnr, leastPsnr);
}

TEST(DecodeSignals, SeveralPicturesInDifferentModesOneAfterAnother)
{
    TempFolder dir;
    const std::vector<std::pair<std::string, uint16_t>> modes { { "M1-S", 7 }, { "RC36-S", 19 },
        { "SC2-S", 1 } };
    std::vector<int16_t> all(kRate, 0); // a second of silence first
    for (const auto& [name, row] : modes) {
        const auto samples = ReadWav(Encode(dir, name, name + ".wav"));
        ASSERT_FALSE(samples.empty());
        all.insert(all.end(), samples.begin(), samples.end());
        // Half as much again as the leading silence, 33075 samples or 1.5 s, follows each picture,
        // the last one included. It separates one transmission from the next header.
        all.insert(all.end(), 3 * kRate / 2, int16_t { 0 });
    }
    ASSERT_TRUE(WriteWav(dir.File("three.wav"), all, kRate));
    const RunResult r = Korvane({ "decode", dir.File("three.wav"), dir.File("pic.png") });
    ASSERT_EQ(r.Status, 0) << r.Err;
    // No mode is given, so each line also proves that the VIS code selected the mode anew after
    // the picture before. The first picture takes the given name, and later ones get -2 and -3
    // before the extension, in the order heard.
    EXPECT_EQ(Lines(r.Out),
        (std::vector<std::string> { dir.File("pic.png") + ": M1-S, VIS 44, 256 rows",
            dir.File("pic-2.png") + ": RC36-S, VIS 8, 256 rows",
            dir.File("pic-3.png") + ": SC2-S, VIS 56, 256 rows" }));
    ExpectInPlace(MeasureFile(7, dir.File("pic.png")), 18.0);
    // Robot 36 sends its chroma once for two rows, so even a clean decode loses colour detail. Its
    // limit is lower than that of the two RGB modes.
    ExpectInPlace(MeasureFile(19, dir.File("pic-2.png")), 12.0);
    ExpectInPlace(MeasureFile(1, dir.File("pic-3.png")), 18.0);
}

TEST(DecodeSignals, CallSignIdIsReportedWithThePicture)
{
    TempFolder dir;
    const std::string rec = Encode(dir, "M1-S", "call.wav", { "--call", "DL0ABC" });
    const RunResult r = Korvane({ "decode", rec, dir.File("pic.bmp") });
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The report shows the bare call sign, without the leading ~ and the padding that the
    // receiver's own call text carries.
    EXPECT_EQ(Lines(r.Out),
        std::vector<std::string> { dir.File("pic.bmp") + ": M1-S, VIS 44, 256 rows, call DL0ABC" });
    ExpectInPlace(MeasureFile(7, dir.File("pic.bmp")), 18.0);
}

TEST(DecodeSignals, Fax480StartIsRecognisedOnlyInItsMode)
{
    TempFolder dir;
    const std::string rec = Encode(dir, "FAX480-L", "fax.wav");
    // Without the mode no picture starts: the exit status is 1 and no report line is printed.
    // Status 1 is thus the answer for a readable recording without a picture.
    const RunResult without = Korvane({ "decode", rec, dir.File("a.png") });
    EXPECT_EQ(without.Status, 1) << without.Err;
    EXPECT_TRUE(Lines(without.Out).empty());
    // The mode is given in small letters here on purpose of the check below: the option ignores
    // case, and the report prints the table's spelling.
    const RunResult with = Korvane({ "decode", "--mode", "fax480-l", rec, dir.File("b.png") });
    ASSERT_EQ(with.Status, 0) << with.Err;
    EXPECT_EQ(Lines(with.Out),
        std::vector<std::string> { dir.File("b.png") + ": FAX480-L, no VIS, 496 rows" });
    ExpectInPlace(MeasureFile(38, dir.File("b.png")), 25.0);
}

TEST(DecodeSignals, Fax120StartedByHand)
{
    // FAX120-L can only be received: its lines as a sender lays them out,
    // played through SONDRA into the recording.
    constexpr uint16_t kFax120 = 35;
    TempFolder dir;
    const PictureBuffer sent = ColourTestPicture(640, 496);
    ASSERT_TRUE(PlayIntoWav(dir.File("fax120.wav"),
        { { ModeTable[kFax120].PixelTime, PictureLines(kFax120, sent) } }, kRate));
    const RunResult without
        = Korvane({ "decode", "--mode", "FAX120-L", dir.File("fax120.wav"), dir.File("a.png") });
    EXPECT_EQ(without.Status, 1) << "neither VIS nor sync: nothing starts by itself";
    const RunResult r = Korvane(
        { "decode", "--mode", "FAX120-L", "--start", dir.File("fax120.wav"), dir.File("b.png") });
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Lines(r.Out),
        std::vector<std::string> { dir.File("b.png") + ": FAX120-L, no VIS, 496 rows" });
    // Started by hand, the picture begins where the recording does, so the
    // delay of the input filter (about 1.6 periods) shows as a small shift;
    // the best whole-pixel shift leaves half a pixel of it.
    const Geometry g = MeasureFile(kFax120, dir.File("b.png"));
    EXPECT_LE(std::abs(g.Shift), 4);
    EXPECT_LE(std::abs(g.Slant), 1) << "slant";
    EXPECT_EQ(g.Rows, 0);
    EXPECT_GT(g.AlignedPsnr, 23.0);
}

TEST(DecodeSignals, Robot36PairsItsLinesRight)
{
    // Bands of eight rows in four hues: a pair of lines taken from two bands
    // would give its rows the chroma of the wrong band.
    TempFolder dir;
    PictureBuffer bands(320, 256);
    // Each channel is either 40 or at least 200, so the threshold of 150 used further down tells
    // strong from weak without doubt.
    const Colour hues[] = { MakeColour(220, 40, 40), MakeColour(40, 40, 220),
        MakeColour(40, 200, 40), MakeColour(200, 200, 40) };
    // Rows 0 to 7 are red, 8 to 15 blue, 16 to 23 green, 24 to 31 yellow, then red again. A band
    // holds four whole line pairs, so correct pairs never cross a band edge, while pairs off by
    // one row would join rows 7 and 8, red with blue.
    for (int y = 0; y < 256; ++y) {
        bands.FillRect(0, y, 320, y + 1, hues[(y / 8) % 4]);
    }
    ASSERT_TRUE(SavePng(bands, dir.File("bands.png")));
    ASSERT_EQ(Korvane({ "encode", "--mode", "RC36-S", dir.File("bands.png"), dir.File("rc36.wav") })
                  .Status,
        0);
    const RunResult r = Korvane({ "decode", dir.File("rc36.wav"), dir.File("got.png") });
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto got = LoadPicture(dir.File("got.png"));
    ASSERT_TRUE(got);
    int wrong = 0;
    for (int y = 2; y < 254; ++y) {
        // Mean colour of the row, away from the edges.
        long sum[3] = { 0, 0, 0 };
        // The sums are compared without dividing, since each channel adds up the same 240 columns.
        for (int x = 40; x < 280; ++x) {
            const Colour c = got->Pixel(x, y);
            sum[0] += RedOf(c);
            sum[1] += GreenOf(c);
            sum[2] += BlueOf(c);
        }
        const Colour want = hues[(y / 8) % 4];
        // The strongest and weakest channels of the row are those of its band.
        const int wantHigh = RedOf(want) > 150 ? 0 : (GreenOf(want) > 150 ? 1 : 2);
        const int high = sum[0] >= sum[1] && sum[0] >= sum[2] ? 0 : (sum[1] >= sum[2] ? 1 : 2);
        const bool yellow = RedOf(want) > 150 && GreenOf(want) > 150;
        // In a yellow row red and green are about equal and either may come out on top, so only
        // blue being stronger than one of them counts as wrong. The other hues need their own
        // channel to be the strongest.
        if (yellow ? sum[2] > sum[0] || sum[2] > sum[1] : high != wantHigh) {
            ++wrong;
            ADD_FAILURE() << "row " << y << " has the colour of another band";
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The parameter is the signal-to-noise ratio in dB.
class DecodeWithNoise : public ::testing::TestWithParam<double> { };

TEST_P(DecodeWithNoise, StartsByVisAndKeepsItsGeometry)
{
    const double snr = GetParam();
    TempFolder dir;
    const auto clean = ReadWav(Encode(dir, "M1-S", "m1.wav"));
    ASSERT_FALSE(clean.empty());
    ASSERT_TRUE(WriteWav(dir.File("noisy.wav"), WithNoise(clean, snr, 1234), kRate));
    const RunResult r = Korvane({ "decode", dir.File("noisy.wav"), dir.File("got.png") });
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_EQ(Lines(r.Out).size(), 1u);
    EXPECT_EQ(Lines(r.Out)[0], dir.File("got.png") + ": M1-S, VIS 44, 256 rows");
    const Geometry g = MeasureFile(7, dir.File("got.png"));
    std::printf("M1-S at %.0f dB SNR: PSNR %.1f dB (%.1f dB moved %+d px)\n", snr, g.Psnr,
        g.AlignedPsnr, g.Shift);
    // ExpectInPlace does not look at the spread between the channels, so it is checked here.
    EXPECT_LE(g.ChannelSpread, 1);
    ExpectInPlace(g, snr >= 20 ? 17.0 : 14.0);
}

// Test names may hold only letters, digits and underscores, so 20.0 is cut to an integer and
// becomes 20dB. Two ratios with the same whole part, such as 10.0 and 10.5, would clash.
INSTANTIATE_TEST_SUITE_P(Snr, DecodeWithNoise, ::testing::Values(20.0, 10.0),
    [](const auto& info) { return std::to_string(static_cast<int>(info.param)) + "dB"; });

TEST(DecodeSignals, MinutesOfPureNoiseNeitherCrashNorHang)
{
    TempFolder dir;
    // The fixed seed repeats the same generator sequence on each run, though the distribution may
    // turn it into different samples with another standard library.
    std::mt19937 random(99);
    std::normal_distribution<double> noise(0.0, 6000.0);
    std::vector<int16_t> samples(static_cast<std::size_t>(4 * 60 * kRate));
    for (int16_t& s : samples) {
        // Full scale lies about 5.5 standard deviations out, so among 5,292,000 samples a value
        // beyond it is rare but possible. Clamping comes before the cast, which would otherwise
        // turn a loud peak into one of the opposite sign.
        s = static_cast<int16_t>(std::lround(std::clamp(noise(random), -32768.0, 32767.0)));
    }
    ASSERT_TRUE(WriteWav(dir.File("noise.wav"), samples, kRate));
    const RunResult r = Korvane({ "decode", dir.File("noise.wav"), dir.File("got.png") });
    // Whatever noise may start, the receiver gets through it.
    EXPECT_TRUE(r.Status == 0 || r.Status == 1) << r.Status << ": " << r.Err;
    // Noise may start a picture by chance. Whatever is printed then must still be a proper picture
    // report.
    for (const std::string& line : Lines(r.Out)) {
        EXPECT_NE(line.find(" rows"), std::string::npos) << line;
    }
}

TEST(DecodeSignals, ClockErrorIsTakenOutByTheReceiverAndByTheTimingTrim)
{
    TempFolder dir;
    std::vector<double> measured;
    for (const char* trim : { "22.1", "-22.1" }) { // 0.1 % of 22050 Hz either way
        SCOPED_TRACE(trim);
        const std::string rec = Encode(dir, "M1-S", "clock.wav", { "--timing", trim });
        const RunResult plain = Korvane({ "decode", rec, dir.File("plain.png") });
        ASSERT_EQ(plain.Status, 0) << plain.Err;
        // Without a trim the receiver measures the clock error from the sync
        // pulses, follows it and says what it measured.
        ExpectInPlace(MeasureFile(7, dir.File("plain.png")), 16.0);
        const std::optional<double> ppm = testing::ClockFigureOf(plain.Out);
        ASSERT_TRUE(ppm) << plain.Out;
        EXPECT_NEAR(std::abs(*ppm), 1000.0, 30.0) << plain.Out;
        measured.push_back(*ppm);
        const RunResult trimmed
            = Korvane({ "decode", "--timing", trim, rec, dir.File("trim.png") });
        ASSERT_EQ(trimmed.Status, 0) << trimmed.Err;
        ExpectInPlace(MeasureFile(7, dir.File("trim.png")), 18.0);
        const std::optional<double> left = testing::ClockFigureOf(trimmed.Out);
        ASSERT_TRUE(left) << trimmed.Out;
        EXPECT_LT(std::abs(*left), 30.0) << "the trim takes it out: " << trimmed.Out;
        const RunResult locked = Korvane({ "decode", "--sync-lock", rec, dir.File("lock.png") });
        ASSERT_EQ(locked.Status, 0) << locked.Err;
        ExpectInPlace(MeasureFile(7, dir.File("lock.png")), 16.0);
    }
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_LT(measured[0] * measured[1], 0.0) << "fast and slow have opposite signs";
}

TEST(DecodeSignals, PictureCutOffByTheEndIsWrittenAsFarAsItGot)
{
    TempFolder dir;
    auto samples = ReadWav(Encode(dir, "M1-S", "m1.wav"));
    ASSERT_FALSE(samples.empty());
    // 55 % of 256 rows would be about 140, and the header uses up part of that. The limits of 100
    // and 256 below leave room for this.
    samples.resize(samples.size() * 55 / 100);
    ASSERT_TRUE(WriteWav(dir.File("cut.wav"), samples, kRate));
    const RunResult r = Korvane({ "decode", dir.File("cut.wav"), dir.File("cut.png") });
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 1u);
    int rows = 0;
    // The result is 1 only if the text before the number matched and a number was read.
    ASSERT_EQ(std::sscanf(lines[0].c_str(),
                  (dir.File("cut.png") + ": M1-S, VIS 44, %d rows").c_str(), &rows),
        1)
        << lines[0];
    EXPECT_GT(rows, 100);
    EXPECT_LT(rows, 256);
    const auto got = LoadPicture(dir.File("cut.png"));
    ASSERT_TRUE(got);
    // The file is cropped to the rows reported, not padded to 256, while the width stays full.
    EXPECT_EQ(got->Height(), rows);
    EXPECT_EQ(got->Width(), 320);
}

} // namespace
} // namespace tolvex
