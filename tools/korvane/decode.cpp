// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// `korvane decode`: the real receive session (receive_run.h) over SONDRA's
// file capture, as fast as the machine allows, with "Auto Start" on. One line
// per picture on standard output: the file, the mode, the VIS code, the rows,
// the call sign when one was decoded.
//
// SONDRA captures the recording itself (any format and rate the file capture
// reads, brought to the base rate); with "Width Noise" its estimator removes
// the DC and limits the band to the SSTV tones. A recording on standard input
// ("-") is first copied whole into the temporary folder.
//
// Exit status: 0 when at least one picture was written, 1 when the recording
// held none, 2 on errors.
#include "commands.h"
#include "decode_options.h"
#include "decode_output.h"
#include "output_file.h"
#include "receive_run.h"
#include "signals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace korvane {

namespace {

/// Copies standard input into a working file of the temporary folder; false
/// with `error` set.
bool SpoolStandardInput(RemovedFile& file, std::string& error)
{
    const std::string folder = TemporaryFolder();
    std::string path = folder + "/korvane-stdin-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        error = "cannot keep standard input in \"" + folder
            + "\" (the temporary folder, TMPDIR): " + std::strerror(errno);
        return false;
    }
    file.Reset(path);
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(0, block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = std::string("cannot read standard input: ") + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, block + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                error = "cannot keep standard input in \"" + folder + "\": " + std::strerror(errno);
                ::close(fd);
                return false;
            }
            done += w;
        }
    }
    ::close(fd);
    return true;
}

} // namespace

int RunDecode(int argc, char** argv)
{
    RemoveFilesOnSignals();
    std::string error;
    const std::optional<DecodeOptions> parsed = ParseDecodeOptions(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "error: %s\n%s\n", error.c_str(), kDecodeUsage);
        return 2;
    }
    const DecodeOptions& options = *parsed;
    if (options.Help) {
        std::fputs(kDecodeHelp, stdout);
        return 0;
    }
    const std::optional<PictureFormat> format = PictureFormatOf(options.Output);
    if (!format) {
        std::fprintf(stderr, "error: \"%s\": the picture must be a .png or .bmp file\n",
            options.Output.c_str());
        return 2;
    }
    const bool fromStdin = options.Input == "-";
    const std::vector<InputIdentity> inputs { fromStdin ? IdentityOfDescriptor(0)
                                                        : IdentityOf(options.Input) };
    if (!CanWrite(options.Output, inputs, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 2;
    }
    RemovedFile spooled;
    std::string input = options.Input;
    if (fromStdin) {
        if (!SpoolStandardInput(spooled, error)) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 2;
        }
        input = spooled.Path();
    } else if (::access(input.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "error: cannot read \"%s\"\n", input.c_str());
        return 2;
    }
    const std::string shownName = fromStdin ? std::string("standard input") : input;
    if (!RecordingUsable(input, shownName, options.Rate, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 2;
    }

    ReceiveSetup setup;
    setup.Capture = "file:" + input;
    setup.Pace = "fast";
    setup.Mode = options.Mode;
    setup.Start = options.Start;
    setup.Rate = options.Rate;
    setup.SyncLock = options.SyncLock;
    setup.PcmTiming = options.PcmTiming;
    setup.Classic = options.Classic;
    setup.InputName = shownName;

    PictureWriter writer(options.Output, *format, inputs);
    const ReceiveEnd end = RunReceiver(setup, writer);
    if (end == ReceiveEnd::Failed || end == ReceiveEnd::SinkFailed) {
        return 2;
    }
    if (writer.Written() == 0) {
        std::fprintf(stderr, "korvane decode: no picture found in \"%s\"\n", options.Input.c_str());
        return 1;
    }
    return 0;
}

} // namespace korvane
