// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// `korvane listen`: live reception without windows. The receive wiring of
// decode (receive_run.h) over the sound card, SONDRA_CAPTURE, or raw 16-bit
// mono PCM on standard input, with "Auto Start" on. One line per picture as
// it starts and as it ends; each picture is written as PNG into the folder,
// named by the UTC time of its start, its mode and the call sign decoded
// (2026-12-24_1630Z_PD120-L_K0ABC.png). Runs until interrupted (a picture in
// progress is then kept as a partial file), until --minutes of audio have
// passed, or until a file capture or standard input ends.
#include "command_options.h"
#include "commands.h"
#include "decode_output.h"
#include "engine/mode_table.h"
#include "output_file.h"
#include "receive_run.h"
#include "signals.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr const char* kListenHelp
    = "usage: korvane listen [--out DIR] [--device NAME] [--minutes N] [--rate HZ]\n"
      "                      [--classic] [-]\n"
      "\n"
      "Receives from the sound card with \"Auto Start\" on and writes every picture\n"
      "as PNG into DIR (default: the current folder), named by the UTC time it\n"
      "started, its mode and the call sign decoded, e.g.\n"
      "2026-12-24_1630Z_PD120-L_K0ABC.png. One line per picture as it starts and\n"
      "as it ends. Runs until interrupted (Ctrl-C; a picture in progress is kept\n"
      "as NAME_partial.png), until N minutes of audio have passed, or until a file\n"
      "capture or standard input ends.\n"
      "\n"
      "  --out DIR      the folder of the pictures\n"
      "  --device NAME  the capture device (as `korvane devices` lists it); default\n"
      "                 SONDRA_CAPTURE, else the system's default device\n"
      "  --minutes N    stop after N minutes of audio\n"
      "  -              raw 16-bit little-endian mono PCM on standard input instead\n"
      "  --rate HZ      the sample rate of that PCM (default 22050; 8000 to 384000)\n"
      "  --classic      the zero-crossing frequency estimator (\"Width Noise\" off)\n"
      "\n"
      "SONDRA_PACE=fast reads a file capture as fast as it can be decoded.\n";

/// The pictures into the folder, by time, mode and call sign.
class ListenWriter final : public ReceiveSink {
public:
    explicit ListenWriter(std::string folder)
        : folder_(std::move(folder))
    { }
    void PictureStarted(uint16_t row) override
    {
        started_ = std::time(nullptr);
        startedRow_ = row;
        announced_ = true;
        std::printf("%s start %s\n", Clock(started_).c_str(),
            std::string(tolvex::ModeTable[row].Name).c_str());
        std::fflush(stdout);
    }
    void PictureEnded(const tolvex::PictureHandOff& picture, const tolvex::PictureBuffer& buffer,
        int rows, bool complete) override
    {
        if (!announced_ || startedRow_ != picture.Mode) {
            PictureStarted(picture.Mode);
        }
        announced_ = false;
        std::string name = NameFor(picture, complete);
        std::string error;
        if (!WritePicture(name, PictureFormat::Png, buffer, rows, {}, error)) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            failed_ = true;
            return;
        }
        std::printf(
            "%s end %s\n", Clock(std::time(nullptr)).c_str(), PictureLine(name, picture).c_str());
        std::fflush(stdout);
    }
    bool Failed() const override { return failed_; }

private:
    static std::string Clock(std::time_t t)
    {
        std::tm utc {};
        ::gmtime_r(&t, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%H:%M:%SZ", &utc);
        return text;
    }
    std::string NameFor(const tolvex::PictureHandOff& picture, bool complete) const
    {
        std::tm utc {};
        ::gmtime_r(&started_, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H%MZ", &utc);
        std::string base
            = folder_ + "/" + stamp + "_" + std::string(tolvex::ModeTable[picture.Mode].Name);
        // A call sign is text off the air: only its letters, digits and dashes
        // reach the file name ("/P" becomes "-P").
        std::string call;
        for (const char c : CallSignOf(picture.CallText)) {
            const auto u = static_cast<unsigned char>(c);
            call += std::isalnum(u) != 0 && u < 0x80 ? c : '-';
        }
        if (!call.empty()) {
            base += "_" + call;
        }
        if (!complete) {
            base += "_partial";
        }
        std::string name = base + ".png";
        struct stat st { };
        for (int n = 2; ::lstat(name.c_str(), &st) == 0; ++n) {
            name = base + "-" + std::to_string(n) + ".png";
        }
        return name;
    }

    std::string folder_;
    std::time_t started_ = std::time(nullptr);
    uint16_t startedRow_ = 0;
    bool announced_ = false;
    bool failed_ = false;
};

std::string FromEnvironment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

} // namespace

int RunListen(int argc, char** argv)
{
    StopOnSignals();
    ListenOptions o;
    if (const auto error = ParseListenOptions(argc, argv, o)) {
        std::fprintf(stderr, "error: %s (korvane listen --help tells more)\n", error->c_str());
        return 2;
    }
    if (o.Help) {
        std::fputs(kListenHelp, stdout);
        return 0;
    }
    struct stat st { };
    if (::stat(o.Out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
        || ::access(o.Out.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "error: cannot write pictures into \"%s\": %s\n", o.Out.c_str(),
            ::stat(o.Out.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? "not a folder"
                                                                    : std::strerror(errno));
        return 2;
    }
    ReceiveSetup setup;
    std::string error;
    if (o.Stdin) {
        // Read as it arrives: a receiver program piped in is heard live.
        setup.Capture = "stdin:" + std::to_string(o.Rate);
        setup.Pace = "fast";
        setup.InputName = "standard input";
    } else {
        setup.Capture = o.Device.empty() ? FromEnvironment("SONDRA_CAPTURE", "default")
                                         : "portaudio:" + o.Device;
        setup.Pace = FromEnvironment("SONDRA_PACE", "realtime");
        setup.InputName = setup.Capture;
        if (setup.Capture.rfind("file:", 0) == 0
            && !RecordingUsable(
                setup.Capture.substr(5), setup.Capture.substr(5), setup.Rate, error)) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 2;
        }
    }
    setup.Classic = o.Classic;
    setup.MaxSeconds = o.Minutes * 60.0;
    setup.Stop = &StopRequested;

    ListenWriter writer(o.Out);
    const ReceiveEnd end = RunReceiver(setup, writer);
    return end == ReceiveEnd::Failed || end == ReceiveEnd::SinkFailed ? 2 : 0;
}

} // namespace korvane
