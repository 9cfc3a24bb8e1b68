// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// `korvane decode` on bad input and odd requests: a clear message and status
// 2 for errors, status 1 for a recording without a picture, and the other
// rate and picture format.
#include "receiver/tests/air_signal.h"
#include "receiver/tests/air_wav.h"
#include "receiver/tests/cli_support.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <numbers>
#include <sys/stat.h>

namespace tolvex {
namespace {

using namespace testing;

/// A recording of a steady tone [Hz] of some seconds.
std::string Tone(const TempFolder& dir, double hz, double seconds)
{
    // One second gives 22050 samples, three seconds 66150.
    std::vector<int16_t> s(static_cast<std::size_t>(seconds * 22050));
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The peak of 20000 stays inside the int16_t range, so the cast cannot overflow.
        s[i] = static_cast<int16_t>(20000 * std::sin(2 * std::numbers::pi * hz * i / 22050.0));
    }
    // The name is fixed, so a second tone in the same folder replaces the first.
    const std::string path = dir.File("tone.wav");
    WriteWav(path, s, 22050);
    return path;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Runs one faulty command after another. Each must end with status 2, explain itself on standard
// error and leave standard output empty, so that a script reading the picture lines sees none.
TEST(DecodeCli, ErrorsAreReportedWithStatusTwo)
{
    TempFolder dir;
    const std::string wav = Tone(dir, 1900, 1.0);
    {
        std::ofstream text(dir.File("text.wav"));
        text << "this is not a recording\n";
    }
    // Headers that claim nonsense rates (the samples are a second at 22050 Hz).
    const std::string tone = ReadFileBytes(wav);
    for (const auto& [name, rate] :
        { std::pair { "1hz.wav", 1u }, std::pair { "500k.wav", 500000u } }) {
        std::string bytes = tone;
        // In a WAV header the sample rate is at bytes 24..27 and the byte rate at 28..31, low byte
        // first. The byte rate is twice the sample rate for 16-bit mono. For 500000 (0x0007A120)
        // the loop writes 20 A1 07 00, then 40 42 0F 00 for 1000000. Both fields change together
        // so that the header agrees with itself and only the rate is absurd.
        for (int i = 0; i < 4; ++i) {
            bytes[24 + i] = static_cast<char>(rate >> (8 * i));
            bytes[28 + i] = static_cast<char>((2 * rate) >> (8 * i));
        }
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the program reads them.
        std::ofstream(dir.File(name), std::ios::binary) << bytes;
    }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says; // part of the message
    };
    // Each case has one thing wrong and is otherwise a usable command, so the message can be tied
    // to that fault. When adding a case, keep its other arguments valid.
    const Case cases[] = {
        { "not audio", { dir.File("text.wav"), dir.File("a.png") }, "not audio" },
        { "no such file", { dir.File("missing.wav"), dir.File("a.png") }, "cannot read" },
        { "unknown mode", { "--mode", "XYZ-S", wav, dir.File("a.png") }, "unknown mode" },
        { "placeholder mode", { "--mode", "?HQ1", wav, dir.File("a.png") }, "unknown mode" },
        { "bad rate", { "--rate", "11025", wav, dir.File("a.png") }, "--rate" },
        { "bad timing", { "--timing", "fast", wav, dir.File("a.png") }, "--timing" },
        { "timing out of range", { "--timing", "2000", wav, dir.File("a.png") }, "--timing" },
        { "picture format", { wav, dir.File("a.jpg") }, ".png or .bmp" },
        { "no such folder", { wav, dir.File("none/a.png") }, "cannot write" },
        { "too few arguments", { wav }, "usage" },
        { "unknown option", { "--fast", wav, dir.File("a.png") }, "unknown option" },
        { "value for a switch", { "--start=yes", wav, dir.File("a.png") }, "takes no value" },
        { "rate far too low", { dir.File("1hz.wav"), dir.File("a.png") }, "8000 to 384000 Hz" },
        { "rate far too high", { dir.File("500k.wav"), dir.File("a.png") }, "8000 to 384000 Hz" },
    };
    for (const Case& c : cases) {
        // Names the case in any failure below; the checks are EXPECTs, so the remaining cases
        // still run.
        SCOPED_TRACE(c.name);
        std::vector<std::string> args { "decode" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Korvane(args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
        EXPECT_TRUE(r.Out.empty());
    }
    // Most cases name a.png as their output, so one look after the loop shows that none of them
    // left a picture there.
    EXPECT_FALSE(LoadPicture(dir.File("a.png")));
}

TEST(DecodeCli, OutputThatCannotBeWrittenIsAnError)
{
    TempFolder dir;
    // The lambda runs while the argument list is being built, so p.png is written before the
    // encoder starts.
    ASSERT_EQ(Korvane({ "encode", "--mode", "BW8-S",
                          [&] {
                              SavePng(ColourTestPicture(320, 256), dir.File("p.png"));
                              return dir.File("p.png");
                          }(),
                          dir.File("bw8.wav") })
                  .Status,
        0);
    // Mode 0555 lets the folder be entered and listed but not written to, so it exists, unlike the
    // missing folder in the test above, and yet no file can be created in it.
    ASSERT_EQ(::mkdir(dir.File("ro").c_str(), 0555), 0);
    const RunResult r = Korvane({ "decode", dir.File("bw8.wav"), dir.File("ro/got.png") });
    // Root may write anywhere: then the picture is there.
    if (::access(dir.File("ro/got.png").c_str(), F_OK) == 0) {
        EXPECT_EQ(r.Status, 0);
    } else {
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find("cannot write"), std::string::npos) << r.Err;
    }
}

TEST(DecodeCli, RecordingWithoutAPictureGivesStatusOne)
{
    TempFolder dir;
    // A steady tone is valid audio that holds no picture. This separates status 1, nothing found,
    // from status 2, where the command or its files are at fault.
    const RunResult r = Korvane({ "decode", Tone(dir, 1900, 3.0), dir.File("a.png") });
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_TRUE(r.Out.empty());
    EXPECT_NE(r.Err.find("no picture"), std::string::npos) << r.Err;
    EXPECT_FALSE(LoadPicture(dir.File("a.png")));
}

TEST(DecodeCli, RecordingAt44100HzIntoABitmap)
{
    TempFolder dir;
    ASSERT_TRUE(SavePng(ColourTestPicture(320, 256), dir.File("p.png")));
    ASSERT_EQ(Korvane({ "encode", "--mode", "M4-S", "--rate", "44100", dir.File("p.png"),
                          dir.File("m4.wav") })
                  .Status,
        0);
    // The same 44100 Hz recording is decoded twice: first with --rate equal to the rate of the
    // file, then with half of it.
    for (const char* rate : { "44100", "22050" }) {
        SCOPED_TRACE(rate);
        // The upper-case extension checks that the picture format is chosen without regard to
        // case. Both passes write to the same file.
        const RunResult r
            = Korvane({ "decode", "--rate", rate, dir.File("m4.wav"), dir.File("got.BMP") });
        ASSERT_EQ(r.Status, 0) << r.Err;
        // Lines cuts off the clock figure, which may vary, so the rest of the line can be compared
        // exactly.
        EXPECT_EQ(Lines(r.Out),
            std::vector<std::string> { dir.File("got.BMP") + ": M4-S, VIS 32, 256 rows" });
        // The signature is checked on the raw bytes because LoadPicture also accepts PNG data and
        // would not show which format was written. The zeroed buffer makes a missing or short file
        // compare unequal.
        std::ifstream bmp(dir.File("got.BMP"), std::ios::binary);
        char magic[2] = {};
        bmp.read(magic, 2);
        EXPECT_EQ(std::string(magic, 2), "BM");
        const auto got = LoadPicture(dir.File("got.BMP"));
        ASSERT_TRUE(got);
        const Geometry g = Measure(AsReceivable(10, ColourTestPicture(320, 256)), *got);
        // A rate error adds up from line to line and pushes the bottom of the picture sideways
        // against the top, which is what Slant measures.
        EXPECT_LE(std::abs(g.Slant), 1);
        EXPECT_GT(g.AlignedPsnr, 15.0);
    }
}

TEST(DecodeCli, HelpOptionsWithValuesAndStandardInput)
{
    TempFolder dir;
    RunResult r = Korvane({ "decode", "--help" });
    // Help that was asked for goes to standard output with status 0, while the usage message for
    // missing arguments goes to standard error with status 2.
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("usage: korvane decode"), std::string::npos);
    ASSERT_TRUE(SavePng(ColourTestPicture(320, 256), dir.File("p.png")));
    ASSERT_EQ(
        Korvane({ "encode", "--mode", "BW8-S", dir.File("p.png"), dir.File("bw8.wav") }).Status, 0);
    // The recording on standard input, options given as --opt=value.
    r = Korvane({ "decode", "--rate=22050", "--mode=m1-s", "--timing=0", "-", dir.File("a.png") },
        dir.File("bw8.wav"));
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The command asked for m1-s, but the recording carries the VIS code of BW8-S, and the line
    // must name the mode that was received.
    EXPECT_EQ(
        Lines(r.Out), std::vector<std::string> { dir.File("a.png") + ": BW8-S, VIS 2, 256 rows" });
    EXPECT_TRUE(LoadPicture(dir.File("a.png")));
    // Standard input that holds no audio.
    std::ofstream(dir.File("text")) << "no audio here\n";
    r = Korvane({ "decode", "-", dir.File("b.png") }, dir.File("text"));
    EXPECT_EQ(r.Status, 2);
    // The input was given as "-", but the message must call it "standard input".
    EXPECT_NE(r.Err.find("\"standard input\" is not audio"), std::string::npos) << r.Err;
    // A recording on standard input needs the temporary folder; one where
    // nothing can be made (even by root) says so. A file needs none.
    r = Korvane({ "decode", "-", dir.File("c.png") }, dir.File("bw8.wav"), { "TMPDIR=/proc" });
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("cannot keep standard input in \"/proc\""), std::string::npos) << r.Err;
    // TMPDIR has to be passed again because each call sets it only in its own child process. The
    // empty braces mean no standard input file, so the child keeps the test's own.
    r = Korvane({ "decode", dir.File("bw8.wav"), dir.File("d.png") }, {}, { "TMPDIR=/proc" });
    EXPECT_EQ(r.Status, 0) << r.Err;
}

} // namespace
} // namespace tolvex
