// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// `korvane` as a program: the mode list, the picture formats of `encode`, its
// options as they show in the recording, and every error: a clear message,
// exit status 2 and no output file.
#include "engine/mode_table.h"
#include "image/bitmap_writer.h"
#include "image/picture_buffer.h"
#include "run_command.h"
#include "wav_analysis.h"

#include <QImage>
#include <QString>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace korvane::test {
namespace {

using tolvex::MakeColour;
using tolvex::PictureBuffer;

// Path of the program under test, handed in by the build as a macro. The tests start it as a
// separate process and judge it by its exit status, its two output streams and the files it
// leaves.
const std::string kExe = KORVANE_EXE;

// Paints a gradient whose channels differ, so that swapped channels, a shift or a wrong scale
// change the picture. The casts wrap at 256: the pixel at x 300, y 100 gets red 44, green 100 and
// blue 212 (30000 >> 6 is 468, less 256).
PictureBuffer Painted(int w, int h)
{
    PictureBuffer p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            p.SetPixel(x, y,
                MakeColour(static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                    static_cast<uint8_t>((x * y) >> 6)));
        }
    }
    return p;
}

// Copies channel by channel through the accessors, so the result does not depend on how Colour
// orders its bytes.
QImage ToQImage(const PictureBuffer& p)
{
    QImage q(p.Width(), p.Height(), QImage::Format_RGB32);
    for (int y = 0; y < p.Height(); ++y) {
        for (int x = 0; x < p.Width(); ++x) {
            const tolvex::Colour c = p.Pixel(x, y);
            q.setPixel(x, y, qRgb(tolvex::RedOf(c), tolvex::GreenOf(c), tolvex::BlueOf(c)));
        }
    }
    return q;
}

// The way back, needed to store a picture that Qt has decoded as a bitmap for the station's own
// reader.
PictureBuffer FromQImage(const QImage& q)
{
    PictureBuffer p(q.width(), q.height());
    for (int y = 0; y < q.height(); ++y) {
        for (int x = 0; x < q.width(); ++x) {
            const QRgb c = q.pixel(x, y);
            p.SetPixel(x, y,
                MakeColour(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                    static_cast<uint8_t>(qBlue(c))));
        }
    }
    return p;
}

// Gives each test a folder of its own with a valid picture in it. At 320 x 256 that picture has
// the size of the smaller load target, so nothing needs to be shrunk.
class EncodeCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its picture.
        ASSERT_EQ(tolvex::WriteBitmapFile(dir_ / "pic.bmp", Painted(320, 256)),
            tolvex::BitmapWriteResult::Written);
    }
    /// Encodes and returns the recording's bytes; empty on failure.
    std::string Encode(const std::vector<std::string>& options, const std::string& picture)
    {
        // Options go before the two file names. Every call writes the same out.wav, so comparing
        // two runs relies on the bytes returned here, not on the file.
        std::vector<std::string> args { "encode" };
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(picture);
        args.push_back(dir_ / "out.wav");
        const CommandResult r = RunCommand(kExe, args);
        // EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        // Callers must check for an empty result themselves, or two failed runs would compare as
        // equal.
        EXPECT_EQ(r.Status, 0) << r.Err;
        return r.Status == 0 ? ReadFile(dir_ / "out.wav") : std::string {};
    }
    // Reads a recording and splits it into half cycles, the form in which the tone checks take it.
    // An unreadable file fails the test and yields an empty list; the rate is then left unset.
    std::vector<HalfCycle> CyclesOf(const std::string& path, uint32_t* rate = nullptr)
    {
        auto wav = ReadWav(path);
        EXPECT_TRUE(wav.has_value());
        if (!wav) {
            return {};
        }
        if (rate != nullptr) {
            *rate = wav->Rate;
        }
        return HalfCycles(wav->Samples, wav->Rate);
    }

    TempDir dir_;
};

TEST(KorvaneProgram, ModesListsEveryRow)
{
    const CommandResult r = RunCommand(kExe, { "modes" });
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::istringstream in(r.Out);
    std::string line;
    std::getline(in, line); // the column heads
    std::vector<std::string> rows;
    while (std::getline(in, line)) {
        rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 39u);
    for (uint16_t row = 0; row < 39; ++row) {
        const tolvex::ModeInfo& m = tolvex::ModeTable[row];
        SCOPED_TRACE(rows[row]);
        std::istringstream fields(rows[row]);
        int index = -1, vis = -1;
        std::string name;
        fields >> index >> name >> vis;
        EXPECT_EQ(index, row);
        EXPECT_EQ(name, m.Name);
        EXPECT_EQ(vis, m.VisCode);
        const std::string send = !m.Selectable() ? "placeholder"
            : m.VisCount == 0                    ? "receive only"
                                                 : "yes";
        EXPECT_EQ(rows[row].substr(rows[row].size() - send.size()), send);
    }
    // SC1-S: 256 lines of 428.22 ms as published from the end of the header
    // (every red after the sync that follows its row's blue, the last one too).
    std::istringstream sc1(rows[0]);
    std::string skip, size;
    double lines = 0.0, total = 0.0;
    sc1 >> skip >> skip >> skip >> skip >> size >> lines >> total;
    EXPECT_EQ(size, "320x256");
    EXPECT_NEAR(lines, 256 * 428.22e-3, 0.05);
    EXPECT_GT(total, lines + 3.0); // ID, VIS header and tail
}

TEST(KorvaneProgram, HelpVersionAndMistakes)
{
    CommandResult r = RunCommand(kExe, { "--version" });
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "Korvane 0.1.0\n");
    r = RunCommand(kExe, { "--help" });
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("encode"), std::string::npos);
    r = RunCommand(kExe, { "encode", "--help" });
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("--timing HZ"), std::string::npos);
    for (const char* command : { "modes", "encode", "decode" }) {
        SCOPED_TRACE(command);
        r = RunCommand(kExe, { command, "--help" });
        EXPECT_EQ(r.Status, 0);
        EXPECT_NE(r.Out.find(std::string("usage: korvane ") + command), std::string::npos);
        EXPECT_TRUE(r.Err.empty()) << r.Err;
    }
    r = RunCommand(kExe, {});
    EXPECT_EQ(r.Status, 2);
    r = RunCommand(kExe, { "transmogrify" });
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("unknown command"), std::string::npos);
    r = RunCommand(kExe, { "modes", "extra" });
    EXPECT_EQ(r.Status, 2);
}

TEST_F(EncodeCli, ErrorsLeaveNoOutput)
{
    {
        std::ofstream(dir_ / "text.png") << "this is not a picture\n";
        const std::string bmp = ReadFile(dir_ / "pic.bmp");
        std::ofstream(dir_ / "short.bmp", std::ios::binary) << bmp.substr(0, bmp.size() / 2);
        std::string flat = bmp;
        flat[18] = flat[19] = flat[20] = flat[21] = 0; // width 0
        std::ofstream(dir_ / "flat.bmp", std::ios::binary) << flat;
        std::filesystem::create_directory(dir_ / "taken.wav");
    }
    const std::string pic = dir_ / "pic.bmp", out = dir_ / "out.wav";
    struct Case {
        std::vector<std::string> args;
        std::string message; // part of what standard error must say
        std::string out = "";
    };
    const Case cases[] = {
        { { "--mode", "XX", pic, out }, "unknown mode \"XX\"; the modes are: SC1-S, SC2-S" },
        { { "--mode", "XX", pic, out }, "PD90-S, FAX480-L\n" }, // no receive-only mode offered
        { { pic, pic }, "cannot write \"" + pic + "\": it is an input of this run" },
        { { "--mode", "?HQ1", pic, out }, "unknown mode" },
        { { "--mode", "fax120-l", pic, out }, "error:  No Transmission in FAX120-L\n" },
        { { dir_ / "none.png", out }, "cannot open the picture" },
        { { dir_ / "text.png", out }, "cannot read the picture" },
        { { dir_ / "short.bmp", out }, "is truncated" },
        { { dir_ / "flat.bmp", out }, "cannot read the picture" },
        { { dir_.Path(), out }, "is not a file" },
        { { pic, dir_ / "no/such/folder/out.wav" }, "cannot write" },
        { { pic, dir_ / "taken.wav" }, "it is a folder", dir_ / "taken.wav" },
        { { "--rate", "11025", pic, out }, "--rate takes 22050 or 44100" },
        { { "--call", "ABCDEFGHIJK", pic, out }, "--call takes up to 10 characters" },
        { { "--call", "DL\t0", pic, out }, "printable ASCII" },
        { { "--timing", "0.05", pic, out }, "--timing takes hertz in steps of 0.1" },
        { { "--timing", "600", pic, out }, "--timing" },
        { { "--timing", "fast", pic, out }, "--timing" },
        { { "--mode", pic, out }, "needs IN_PICTURE and OUT_WAV" },
        { { "--colour", "red", pic, out }, "unknown option --colour" },
        { { pic }, "needs IN_PICTURE and OUT_WAV" },
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) {
            shown += a + " ";
        }
        SCOPED_TRACE(shown);
        std::vector<std::string> args { "encode" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandResult r = RunCommand(kExe, args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        EXPECT_FALSE(std::filesystem::exists(out));
        // Nothing else was left behind: no half-made recording either.
        for (const std::string& e : dir_.Entries()) {
            EXPECT_TRUE(e == "pic.bmp" || e == "text.png" || e == "short.bmp" || e == "flat.bmp"
                || e == "taken.wav")
                << e;
        }
    }
}

// Writing is cut off on the way, and encode must notice this from the unfinished file, remove it
// and leave the old recording alone.
TEST_F(EncodeCli, AFullDiskLeavesNoOutputAndAnEarlierFileAsItWas)
{
    std::ofstream(dir_ / "out.wav") << "an earlier recording";
    CommandOptions full;
    // 1048576 bytes, about a fifth of the recording: the lines of SC1-S alone last 109.5 s, at
    // 44100 bytes a second. The end of the file thus falls within the signal, not in the silence
    // after it.
    full.FileSizeLimit = 1 << 20; // the recording needs about 5 MB
    const CommandResult r
        = RunCommand(kExe, { "encode", dir_ / "pic.bmp", dir_ / "out.wav" }, full);
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("failed"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadFile(dir_ / "out.wav"), "an earlier recording");
    // The picture and the earlier recording; a third entry would be the unfinished file.
    EXPECT_EQ(dir_.Entries().size(), 2u);
}

TEST_F(EncodeCli, ReadsNoSettingsFileAndWritesNone)
{
    TempDir home;
    CommandOptions options;
    options.Environment = { "KORVANE_HOME=" + home.Path() };
    const CommandResult r
        = RunCommand(kExe, { "encode", dir_ / "pic.bmp", dir_ / "out.wav" }, options);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(home.Entries().empty());
    // Only the start of the line is compared, as the duration follows. It also pins the default
    // mode and rate, since no option is given.
    const std::string said = dir_ / "out.wav" + ": SC1-S at 22050 Hz, ";
    EXPECT_EQ(r.Out.substr(0, said.size()), said);
    struct stat st { };
    ASSERT_EQ(::stat((dir_ / "out.wav").c_str(), &st), 0);
    // The mask can only be read by setting it, so it is put back at once. The program inherits the
    // same mask from this process.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this expects 0644, where mkstemp alone would have left 0600.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask); // an ordinary file, not a private temporary one
}

// Sends the same pixels through the station's bitmap reader and through Qt, and requires
// recordings that agree byte for byte. Any difference in decoding or fitting would change a tone.
TEST_F(EncodeCli, EveryPictureFormatLoadsAlike)
{
    // A picture that fills the target, and one that is shrunk into it.
    for (const auto& [w, h] : { std::pair { 320, 256 }, std::pair { 640, 480 } }) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const PictureBuffer picture = Painted(w, h);
        ASSERT_EQ(tolvex::WriteBitmapFile(dir_ / "same.bmp", picture),
            tolvex::BitmapWriteResult::Written);
        ASSERT_TRUE(ToQImage(picture).save(QString::fromStdString(dir_ / "same.png")));
        // The lower-case name here and the upper-case one below also show that the case of a mode
        // name does not matter.
        const std::string fromBmp = Encode({ "--mode", "m1-s" }, dir_ / "same.bmp");
        ASSERT_FALSE(fromBmp.empty());
        // EXPECT_TRUE on the comparison, not EXPECT_EQ, so that a failure does not print megabytes
        // of binary data.
        EXPECT_TRUE(fromBmp == Encode({ "--mode", "M1-S" }, dir_ / "same.png"));
    }
    // JPEG: lossy, so against the picture Qt reads back from it.
    const QImage jpeg = ToQImage(Painted(400, 300));
    ASSERT_TRUE(jpeg.save(QString::fromStdString(dir_ / "pic.jpg"), "JPEG", 90));
    // Decoding loses detail against the painted picture, so the reference is what Qt reads from
    // the finished JPEG, stored without loss as a bitmap.
    const QImage back(QString::fromStdString(dir_ / "pic.jpg"));
    ASSERT_FALSE(back.isNull());
    ASSERT_EQ(tolvex::WriteBitmapFile(dir_ / "back.bmp", FromQImage(back)),
        tolvex::BitmapWriteResult::Written);
    const std::string fromJpeg = Encode({ "--mode", "PD120-L" }, dir_ / "pic.jpg");
    ASSERT_FALSE(fromJpeg.empty());
    EXPECT_TRUE(fromJpeg == Encode({ "--mode", "PD120-L" }, dir_ / "back.bmp"));
}

/// The characters of the digital call-sign ID at the start of a recording:
/// a 2100 Hz leader, then per character a 2100 Hz start tone and eight bits
/// (seven data bits least significant first, even parity) of 1600 Hz for a
/// one and 1800 Hz for a zero, 15 ms each.
std::string DecodeCallId(const std::vector<HalfCycle>& cycles, uint32_t rate, double pixelTime)
{
    // The transmitter sends whole pixel periods, so nominal times are cut down to them. At
    // 0.2290903732 ms, 15 ms becomes 65 periods, or 328.3 samples at 22050 Hz; the leader is 30
    // blocks of 130 periods, about 19701 samples.
    const double bit = std::trunc(0.015 / pixelTime) * pixelTime * rate;
    const double leader = std::trunc(0.030 / pixelTime) * 30 * pixelTime * rate;
    const auto runs = Settled(Segments(cycles, { 2100, 1600, 1800, 1900 }, 60.0), 0.0006 * rate);
    std::string symbols; // one letter a bit: S start, 1, 0
    // The first 1900 Hz run ends the ID; the header begins there.
    for (std::size_t i = 0; i < runs.size() && runs[i].Tone != 1900; ++i) {
        double length = runs[i].Length();
        // Leader and first start tone share 2100 Hz and form one run. Taking off the leader leaves
        // the length of that one start symbol.
        if (i == 0) {
            length -= leader;
        }
        // Equal neighbouring bits merge into one run, so its length gives their number: 985
        // samples are 3.0 bits and add three symbols.
        const auto n = static_cast<std::size_t>(std::lround(length / bit));
        symbols.append(n, runs[i].Tone == 2100 ? 'S' : runs[i].Tone == 1600 ? '1' : '0');
    }
    std::string text;
    // Nine symbols a character; an incomplete group at the end is dropped. "~" (0x7E) arrives as
    // S01111110: seven data bits from the lowest up, then parity 0, as six ones are already even.
    for (std::size_t at = 0; at + 9 <= symbols.size(); at += 9) {
        if (symbols[at] != 'S') {
            // The marker makes the comparison fail and shows how many characters were read before
            // the fault.
            return text + "<no start tone>";
        }
        int c = 0, ones = 0;
        for (int k = 0; k < 8; ++k) {
            const int b = symbols[at + 1 + static_cast<std::size_t>(k)] == '1' ? 1 : 0;
            // The eighth bit is parity: it counts towards the ones but stays out of the character.
            c |= k < 7 ? b << k : 0;
            ones += b;
        }
        if (ones % 2 != 0) {
            return text + "<parity>";
        }
        text += static_cast<char>(c);
    }
    return text;
}

TEST_F(EncodeCli, CallSignGoesOutAsTheDigitalId)
{
    struct Case {
        std::vector<std::string> options;
        std::string id;
    };
    // Without a call sign the ID still goes out, as "~" and a carriage return. The third case uses
    // the form with an equals sign, which Parse splits by another branch.
    const Case cases[] = {
        { {}, "~\r" },
        { { "--call", "DL0ABC" }, "~DL0ABC\r" },
        { { "--call=G4XYZ/P" }, "~G4XYZ/P\r" },
        // Ten characters: the carriage return no longer fits in the 11 sent.
        { { "--call", "DL0ABCDEFG" }, "~DL0ABCDEFG" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), { "--mode", "M2-S" });
        ASSERT_FALSE(Encode(options, dir_ / "pic.bmp").empty());
        uint32_t rate = 0;
        const auto cycles = CyclesOf(dir_ / "out.wav", &rate);
        // The pixel time must be that of M2-S, the mode chosen above, because the decoder derives
        // its bit length from it.
        EXPECT_EQ(DecodeCallId(cycles, rate, 0.2290903732e-3), c.id);
    }
}

TEST_F(EncodeCli, TimingOffsetsTheTransmitClock)
{
    // M1-S: sync to sync 975 pixel periods. A transmit clock HZ off the base
    // stretches every period by (22050 + HZ) / 22050 in the recording and
    // lowers every tone by the same factor, to the synthesizer's step of
    // 22050 / 4096 = 5.4 Hz.
    const double line = 975 * 0.4578923745e-3 * 22050;
    // Covers no offset, both directions, a fraction of a hertz and the highest value that --timing
    // takes.
    for (const double hz : { 0.0, 22.0, -10.5, 500.0 }) {
        SCOPED_TRACE(hz);
        std::ostringstream value;
        value << hz;
        ASSERT_FALSE(
            Encode({ "--mode", "M1-S", "--timing", value.str() }, dir_ / "pic.bmp").empty());
        const auto cycles = CyclesOf(dir_ / "out.wav");
        // At 500 Hz the factor is 1.0227: a line grows from 9844.1 to 10067.3 samples and the 1200
        // Hz sync drops to 1173.4 Hz.
        const double stretch = (22050.0 + hz) / 22050.0;
        std::vector<double> starts;
        double hzSum = 0.0;
        uint32_t hzCount = 0;
        for (const Segment& s : Segments(cycles, { 1200 }, 60.0)) {
            // A 5 ms pulse is 110 samples, or 113 at the largest offset. The limits keep out
            // longer 1200 Hz runs, such as the 30 ms bits of the VIS header.
            if (s.Length() > 90 && s.Length() < 140) { // 5 ms sync pulses
                starts.push_back(s.Start);
                // Cycles counts half cycles, hence the division by 2: 12 of them in 110.25 samples
                // give 1200 Hz.
                hzSum += s.Cycles * 22050.0 / 2.0 / s.Length();
                ++hzCount;
            }
        }
        // Fatal, so that the line fit and the division by hzCount below have pulses to work on.
        ASSERT_EQ(starts.size(), 255u);
        // The slope over all pulses evens out errors at single edges, which allows so tight a
        // limit: an offset of 22 Hz moves it by 9.8 samples.
        EXPECT_NEAR(FitLine(starts).Slope, line * stretch, 0.05);
        EXPECT_NEAR(hzSum / hzCount, 1200.0 / stretch, 22050.0 / 4096);
    }
}

/// What a reader of the named pipe gets, until the writer closes it; gives
/// up after 20 s (a program that never opens the pipe).
std::string ReadPipe(const std::string& path)
{
    std::string got;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    bool seen = false;
    for (int waits = 0; fd >= 0 && waits < 200;) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 100) <= 0) {
            ++waits;
            continue;
        }
        char block[65536];
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n > 0) {
            got.append(block, static_cast<std::size_t>(n));
            seen = true;
        } else if (seen && n == 0) {
            break; // the writer has closed it
        } else {
            ++waits;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return got;
}

/// The output rule of every command and format: through a symbolic link to its
/// target, streamed into a pipe, never over the input, names up to 255 bytes.
TEST_F(EncodeCli, OneOutputRuleForEveryFormat)
{
    ASSERT_FALSE(Encode({ "--mode", "BW8-S" }, dir_ / "pic.bmp").empty());
    struct Format {
        std::vector<std::string> command; // the output name follows
        std::string input;
        std::string ext;
        std::string magic;
    };
    const Format formats[] = {
        { { "encode", "--mode", "BW8-S", dir_ / "pic.bmp" }, dir_ / "pic.bmp", ".wav", "RIFF" },
        { { "decode", dir_ / "out.wav" }, dir_ / "out.wav", ".png", "\x89PNG" },
        { { "decode", dir_ / "out.wav" }, dir_ / "out.wav", ".bmp", "BM" },
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.ext);
        auto run = [&](const std::string& out) {
            std::vector<std::string> args = f.command;
            args.push_back(out);
            return RunCommand(kExe, args);
        };
        // A plain file first, to compare the others with.
        const std::string plain = dir_ / ("plain" + f.ext);
        ASSERT_EQ(run(plain).Status, 0);
        const std::string content = ReadFile(plain);
        ASSERT_EQ(content.substr(0, f.magic.size()), f.magic);

        // A symbolic link: the file it names gets the content, the link stays.
        const std::string target = dir_ / ("target" + f.ext), link = dir_ / ("link" + f.ext);
        std::ofstream(target) << "earlier";
        std::filesystem::create_symlink(target, link);
        EXPECT_EQ(run(link).Status, 0);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_TRUE(ReadFile(target) == content);

        // A pipe: streamed into it, as a reader sees it.
        const std::string fifo = dir_ / ("fifo" + f.ext);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        auto reader = std::async(std::launch::async, [&] { return ReadPipe(fifo); });
        EXPECT_EQ(run(fifo).Status, 0);
        EXPECT_TRUE(reader.get() == content);

        // The input itself, by another name: refused, and left as it was.
        const std::string alias = dir_ / ("alias" + f.ext);
        std::filesystem::create_hard_link(f.input, alias);
        const std::string before = ReadFile(f.input);
        CommandResult r = run(alias);
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find("it is an input of this run"), std::string::npos) << r.Err;
        EXPECT_TRUE(ReadFile(f.input) == before);

        // A name of 255 bytes.
        const std::string longName = dir_ / (std::string(255 - f.ext.size(), 'n') + f.ext);
        r = run(longName);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_TRUE(ReadFile(longName) == content);

        // A read-only file (root may write every file).
        if (::geteuid() != 0) {
            const std::string ro = dir_ / ("ro" + f.ext);
            std::ofstream(ro) << "kept";
            ::chmod(ro.c_str(), 0444);
            r = run(ro);
            EXPECT_EQ(r.Status, 2);
            EXPECT_NE(r.Err.find("it is read-only"), std::string::npos) << r.Err;
            EXPECT_EQ(ReadFile(ro), "kept");
        }
        for (const std::string& e : dir_.Entries()) {
            EXPECT_NE(e.rfind(".korvane-", 0), 0u) << e; // no working file left behind
        }
    }
}

/// An interrupt removes the working files: here while the finished output
/// (a recording, a decoded picture) waits for a reader of its pipe.
TEST_F(EncodeCli, AnInterruptLeavesNoFiles)
{
    ASSERT_FALSE(Encode({ "--mode", "BW8-S" }, dir_ / "pic.bmp").empty());
    TempDir tmp;
    CommandOptions options;
    options.Environment = { "TMPDIR=" + tmp.Path() };
    const std::vector<std::string> commands[] = {
        { "encode", "--mode", "BW8-S", dir_ / "pic.bmp", dir_ / "fifo.wav" },
        { "decode", dir_ / "out.wav", dir_ / "fifo.png" },
    };
    for (const int sig : { SIGINT, SIGTERM, SIGHUP }) {
        for (const auto& args : commands) {
            SCOPED_TRACE(args[0] + " " + std::to_string(sig));
            const std::string fifo = args.back();
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            const pid_t pid = StartCommand(kExe, args, options);
            ASSERT_GT(pid, 0);
            // The output, complete in its working file, waits for the pipe.
            for (int i = 0; i < 500 && tmp.Entries().empty(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_FALSE(tmp.Entries().empty());
            ::kill(pid, sig);
            EXPECT_EQ(WaitCommand(pid), 128 + sig);
            EXPECT_TRUE(tmp.Entries().empty());
            std::filesystem::remove(fifo);
            EXPECT_EQ(dir_.Entries().size(), 2u); // pic.bmp, out.wav
        }
    }
}

TEST_F(EncodeCli, AVeryLargePictureLoadsQuietly)
{
    // 54 megapixels, beyond what Qt decodes unscaled; plain colours so it
    // is quick to write.
    QImage big(9000, 6000, QImage::Format_RGB32);
    big.fill(qRgb(200, 40, 40));
    for (int y = 3000; y < 6000; ++y) {
        auto* line = reinterpret_cast<QRgb*>(big.scanLine(y));
        std::fill(line, line + 9000, qRgb(40, 40, 200));
    }
    ASSERT_TRUE(big.save(QString::fromStdString(dir_ / "big.png"), "PNG", 0));
    big = QImage();
    const CommandResult r
        = RunCommand(kExe, { "encode", "--mode", "BW8-S", dir_ / "big.png", dir_ / "out.wav" });
    EXPECT_EQ(r.Status, 0);
    EXPECT_TRUE(r.Err.empty()) << r.Err;
}

} // namespace
} // namespace korvane::test
