// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// `korvane listen`, `korvane send` and `korvane devices` as programs, over
// the file audio backend: what listen writes and prints, how it ends (the
// input's end, --minutes, an interrupt), send against encode, PTT on a line
// that cannot key, and an interrupted transmission.
#include "image/bitmap_writer.h"
#include "image/picture_buffer.h"
#include "run_command.h"
#include "wav_analysis.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <pty.h>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace korvane::test {
namespace {

const std::string kExe = KORVANE_EXE;

class LiveCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        tolvex::PictureBuffer p(320, 256);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 320; ++x) {
                p.SetPixel(x, y,
                    tolvex::MakeColour(static_cast<uint8_t>(x), 128, static_cast<uint8_t>(y)));
            }
        }
        ASSERT_EQ(tolvex::WriteBitmapFile(dir_ / "pic.bmp", p), tolvex::BitmapWriteResult::Written);
    }
    /// A recording of the picture in the mode, with the call sign.
    std::string Encode(const std::string& mode, const std::string& call, const std::string& name)
    {
        const CommandResult r = RunCommand(
            kExe, { "encode", "--mode", mode, "--call", call, dir_ / "pic.bmp", dir_ / name });
        EXPECT_EQ(r.Status, 0) << r.Err;
        return dir_ / name;
    }
    CommandResult Listen(const std::vector<std::string>& args, const std::string& capture,
        const std::string& stdinFile = {})
    {
        std::vector<std::string> all { "listen", "--out", out_.Path() };
        all.insert(all.end(), args.begin(), args.end());
        CommandOptions options;
        options.Environment = { "SONDRA_CAPTURE=" + capture, "SONDRA_PACE=fast" };
        options.Stdin = stdinFile;
        return RunCommand(kExe, all, options);
    }

    TempDir dir_;
    TempDir out_;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(LiveCli, ListenWritesEveryPictureByTimeModeAndCall)
{
    const std::string wav = Encode("BW8-S", "K0ABC/P", "bw8.wav");
    const CommandResult r = Listen({}, "file:" + wav);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> files = out_.Entries();
    ASSERT_EQ(files.size(), 1u);
    // The UTC minute, the mode, the call sign (its "/" made a dash).
    EXPECT_TRUE(
        std::regex_match(files[0], std::regex(R"(\d{4}-\d\d-\d\d_\d{4}Z_BW8-S_K0ABC-P\.png)")))
        << files[0];
    // One start, in the header's mode: none for the sync-pulse start that the
    // header's data tones fire in the mode in force before it.
    const auto lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 2u) << r.Out;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d:\d\d:\d\dZ start BW8-S)"))) << r.Out;
    EXPECT_NE(lines.back().find(" end " + out_.Path() + "/" + files[0]
                  + ": BW8-S, VIS 2, 256 rows, call K0ABC/P"),
        std::string::npos)
        << r.Out;

    // The same audio as raw PCM on standard input; a second picture of the
    // same minute is numbered.
    const auto samples = ReadWav(wav);
    ASSERT_TRUE(samples);
    {
        std::ofstream raw(dir_ / "bw8.raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(samples->Samples.data()),
            static_cast<std::streamsize>(2 * samples->Samples.size()));
    }
    const CommandResult fromStdin = Listen({ "-", "--rate", "22050" }, "silence", dir_ / "bw8.raw");
    ASSERT_EQ(fromStdin.Status, 0) << fromStdin.Err;
    ASSERT_EQ(out_.Entries().size(), 2u) << fromStdin.Out << fromStdin.Err;
    EXPECT_NE(fromStdin.Out.find("_BW8-S_K0ABC-P"), std::string::npos) << fromStdin.Out;
}

TEST_F(LiveCli, ListenStopsAfterItsMinutesAndKeepsThePartialPicture)
{
    // About two minutes; read ahead at fast pace, the capture may pass the
    // limit by the pages it holds (12 pages, 9 s).
    const std::string wav = Encode("M1-S", "K0ABC", "m1.wav");
    const CommandResult r = Listen({ "--minutes", "0.5" }, "file:" + wav);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> files = out_.Entries();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find("_M1-S_K0ABC_partial.png"), std::string::npos) << files[0];
}

TEST_F(LiveCli, ListenEndsCleanlyOnAnInterrupt)
{
    const std::string wav = Encode("BW8-S", "K0ABC", "bw8.wav");
    CommandOptions options;
    options.Environment = { "SONDRA_CAPTURE=file:" + wav, "SONDRA_PACE=realtime" };
    const pid_t pid = StartCommand(kExe, { "listen", "--out", out_.Path() }, options);
    ASSERT_GT(pid, 0);
    // Well into the picture: the call-sign ID and the header take about 3 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(6000));
    ::kill(pid, SIGINT);
    EXPECT_EQ(WaitCommand(pid), 0);
    const std::vector<std::string> files = out_.Entries();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find("_partial.png"), std::string::npos) << files[0];
}

TEST_F(LiveCli, ListenMistakes)
{
    const std::string wav = Encode("BW8-S", "K0ABC", "bw8.wav");
    std::string bytes = ReadFile(wav);
    bytes[24] = 1; // 1 Hz
    bytes[25] = bytes[26] = bytes[27] = 0;
    std::ofstream(dir_ / "1hz.wav", std::ios::binary) << bytes;
    struct Case {
        std::vector<std::string> args;
        std::string capture;
        std::string says;
    };
    const Case cases[] = {
        { { "--minutes", "0" }, "file:" + wav, "--minutes takes" },
        { { "--rate", "100", "-" }, "silence", "--rate takes a sample rate from 8000" },
        { { "--out", wav }, "file:" + wav, "not a folder" },
        { { "extra.wav" }, "file:" + wav, "listen takes no file" },
        { {}, "file:" + dir_ / "1hz.wav", "8000 to 384000 Hz" },
        { {}, "file:" + dir_ / "none.wav", "error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const CommandResult r = Listen(c.args, c.capture);
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
        EXPECT_TRUE(out_.Entries().empty());
    }
}

TEST_F(LiveCli, SendPlaysWhatEncodeWrites)
{
    const std::string wav = Encode("BW8-S", "K0ABC", "bw8.wav");
    CommandOptions options;
    options.Environment = { "SONDRA_PLAYBACK=file:" + dir_ / "sent.wav", "SONDRA_PACE=fast" };
    const CommandResult r = RunCommand(
        kExe, { "send", "--mode=bw8-s", "--call", "K0ABC", dir_ / "pic.bmp" }, options);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(ReadFile(dir_ / "sent.wav") == ReadFile(wav));

    // A sound card that does not open is a failure, not a silent "sent".
    // (The sound library's plugins keep memory past their unloading, which is
    // not ours to find.)
    options.Environment = { "SONDRA_PACE=fast", "ASAN_OPTIONS=detect_leaks=0" };
    const CommandResult none
        = RunCommand(kExe, { "send", "--device", "nosuchcard", dir_ / "pic.bmp" }, options);
    EXPECT_EQ(none.Status, 2);
    EXPECT_NE(none.Err.find("cannot send through \"portaudio:nosuchcard\""), std::string::npos)
        << none.Err;
}

TEST_F(LiveCli, SendRefusesALineThatCannotKeyAndAbortsOnAnInterrupt)
{
    // A pseudo-terminal has no modem-control lines: nothing may go out.
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    CommandOptions options;
    options.Environment = { "SONDRA_PLAYBACK=file:" + dir_ / "sent.wav", "SONDRA_PACE=fast" };
    CommandResult r = RunCommand(kExe,
        { "send", "--mode", "BW8-S", "--ptt", name, "--ptt-line", "dtr", dir_ / "pic.bmp" },
        options);
    ::close(master);
    ::close(slave);
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("cannot key the transmitter on \"" + std::string(name) + "\""),
        std::string::npos)
        << r.Err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "sent.wav"));
    for (const auto& args : std::vector<std::vector<std::string>> {
             { "--ptt", "COM7", dir_ / "pic.bmp" }, { "--ptt-line", "rts", dir_ / "pic.bmp" },
             { "--ptt", "COM1", "--ptt-line", "cts", dir_ / "pic.bmp" },
             { "--mode", "FAX120-L", dir_ / "pic.bmp" }, {} }) {
        r = RunCommand(
            kExe,
            [&] {
                std::vector<std::string> all { "send" };
                all.insert(all.end(), args.begin(), args.end());
                return all;
            }(),
            options);
        EXPECT_EQ(r.Status, 2) << r.Err;
        EXPECT_FALSE(r.Err.empty());
    }

    // At the pace of the air, an interrupt aborts the transmission.
    options.Environment = { "SONDRA_PLAYBACK=file:" + dir_ / "sent.wav", "SONDRA_PACE=realtime" };
    const pid_t pid = StartCommand(kExe, { "send", "--mode", "BW8-S", dir_ / "pic.bmp" }, options);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::kill(pid, SIGINT);
    EXPECT_EQ(WaitCommand(pid), 130);
}

TEST(KorvaneDevices, ListsSoundDevicesAndSerialPorts)
{
    // The sound library's plugins (ALSA's, which PortAudio loads and unloads)
    // keep some memory past their unloading; that is not ours to find.
    CommandOptions options;
    options.Environment = { "ASAN_OPTIONS=detect_leaks=0" };
    const CommandResult r = RunCommand(kExe, { "devices" }, options);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("capture"), std::string::npos);
    EXPECT_NE(r.Out.find("playback"), std::string::npos);
    EXPECT_NE(r.Out.find("COM1  /dev/ttyS0"), std::string::npos);
    for (const char* command : { "listen", "send", "devices" }) {
        const CommandResult help = RunCommand(kExe, { command, "--help" });
        EXPECT_EQ(help.Status, 0);
        EXPECT_NE(help.Out.find(std::string("usage: korvane ") + command), std::string::npos);
    }
}

} // namespace
} // namespace korvane::test
