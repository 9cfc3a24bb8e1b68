// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/tests/cli_support.h"

#include "receiver/tests/air_signal.h"

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#ifndef KORVANE_EXE
#error "KORVANE_EXE names the korvane program"
#endif

namespace tolvex::testing {

namespace {

// Reads a whole file as raw bytes. A file that cannot be opened gives an empty string, just as an
// empty file does, so a caller cannot tell the two apart.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace

// The program's output goes to temporary files rather than pipes: it can write any amount while
// the parent sits in waitpid, with no pipe buffer to fill up and stall both. Status stays -1 when
// the files or the fork fail or a signal ends the program. It is 127 when the child cannot open
// stdinFile or execv fails.
RunResult Korvane(const std::vector<std::string>& args, const std::string& stdinFile,
    const std::vector<std::string>& environment)
{
    char outName[] = "/tmp/korvane-rx-out-XXXXXX";
    char errName[] = "/tmp/korvane-rx-err-XXXXXX";
    const int out = ::mkstemp(outName);
    const int err = ::mkstemp(errName);
    RunResult result;
    if (out < 0 || err < 0) {
        return result;
    }
    std::vector<std::string> argv { KORVANE_EXE };
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, so argv must not change or go away before
    // execv. execv also needs the null pointer at the end to find where the list stops.
    std::vector<char*> cargs;
    for (std::string& a : argv) {
        cargs.push_back(a.data());
    }
    cargs.push_back(nullptr);
    // putenv takes a writable char* and keeps that pointer, hence a copy that lives until execv.
    // It is called in the child only, so the test's own environment stays as it was.
    std::vector<std::string> env = environment;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!stdinFile.empty()) {
            const int in = ::open(stdinFile.c_str(), O_RDONLY);
            if (in < 0 || ::dup2(in, 0) < 0) {
                ::_exit(127);
            }
        }
        for (std::string& v : env) {
            ::putenv(v.data());
        }
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(cargs[0], cargs.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.Status = WEXITSTATUS(status);
    }
    ::close(out);
    ::close(err);
    // Slurp opens the files anew by name and so starts at byte 0, whatever offset the child's
    // writes left. This must come before the unlink calls, which remove the names.
    result.Out = Slurp(outName);
    result.Err = Slurp(errName);
    ::unlink(outName);
    ::unlink(errName);
    return result;
}

bool SavePng(const PictureBuffer& picture, const std::string& path)
{
    // This QImage borrows the picture's pixels instead of copying them, so picture must outlive
    // it. The row stride is passed because QImage would otherwise assume its own row alignment.
    const QImage image(picture.Bits(), picture.Width(), picture.Height(), picture.BytesPerLine(),
        QImage::Format_RGBX8888);
    return image.save(QString::fromStdString(path), "PNG");
}

std::optional<PictureBuffer> LoadPicture(const std::string& path)
{
    QImage image(QString::fromStdString(path));
    if (image.isNull()) {
        return std::nullopt;
    }
    image = image.convertToFormat(QImage::Format_RGB32);
    PictureBuffer p(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            p.SetPixel(x, y,
                MakeColour(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                    static_cast<uint8_t>(qBlue(c))));
        }
    }
    return p;
}

namespace {

PictureBuffer LuminanceOf(const PictureBuffer& p)
{
    PictureBuffer out(p.Width(), p.Height());
    for (int y = 0; y < p.Height(); ++y) {
        for (int x = 0; x < p.Width(); ++x) {
            const Colour c = p.Pixel(x, y);
            // The weights add up to 100, so the result stays within 0..255: white gives 255, pure
            // green 59 * 255 / 100 = 150. The value goes into all three channels, so BestShift may
            // read any of them.
            const int v = (30 * RedOf(c) + 59 * GreenOf(c) + 11 * BlueOf(c)) / 100;
            out.SetPixel(x, y,
                MakeColour(
                    static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)));
        }
    }
    return out;
}

} // namespace

Geometry Measure(const PictureBuffer& sent, const PictureBuffer& received)
{
    Geometry g;
    const int w = sent.Width();
    const int h = sent.Height();
    const int last = h - 2;
    g.Psnr = Psnr(sent, received, 1, last);
    g.Shift = BestShift(sent, received, 1, 1, last, 8);
    // Both ends start at the green shift, so the spread covers all three channels: green 0, red -1
    // and blue 1 give 2.
    int low = g.Shift;
    int high = g.Shift;
    for (int channel : { 0, 2 }) {
        const int s = BestShift(sent, received, channel, 1, last, 8);
        low = std::min(low, s);
        high = std::max(high, s);
    }
    g.ChannelSpread = high - low;
    // The slant on the luminance, which chroma shifted against it does not move.
    const PictureBuffer sentLuma = LuminanceOf(sent);
    const PictureBuffer receivedLuma = LuminanceOf(received);
    // With 256 rows this compares rows 192..254 with rows 1..64. A shift common to the whole
    // picture cancels out: 3 at the bottom and 1 at the top give a slant of 2.
    g.Slant = BestShift(sentLuma, receivedLuma, 1, 3 * h / 4, last, 8)
        - BestShift(sentLuma, receivedLuma, 1, 1, h / 4, 8);
    g.Rows = BestRowShift(sent, received, 1, last, 4);
    PictureBuffer aligned(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A positive Shift means the received picture lies to the right, so column x is
            // fetched from x + Shift. The clamp repeats the edge column: at -2, columns 0, 1 and 2
            // all read column 0. Only columns move; a vertical offset stays in AlignedPsnr.
            aligned.SetPixel(x, y, received.Pixel(std::clamp(x + g.Shift, 0, w - 1), y));
        }
    }
    g.AlignedPsnr = Psnr(sent, aligned, 1, last);
    return g;
}

std::vector<std::string> Lines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // The clock figure (", clock +0.4 ppm") depends on the estimator's
        // last fraction of a sample; ClockFigureOf reads it.
        if (const auto clock = line.find(", clock "); clock != std::string::npos) {
            line.resize(clock);
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::optional<double> ClockFigureOf(const std::string& out)
{
    const auto at = out.find(", clock ");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // The 8 skips the length of ", clock ". strtod accepts the sign and stops at the first
    // character that is not part of a number, so " ppm" does no harm.
    return std::strtod(out.c_str() + at + 8, nullptr);
}

} // namespace tolvex::testing
