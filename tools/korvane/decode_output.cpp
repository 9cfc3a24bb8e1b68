// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode_output.h"

#include "engine/mode_table.h"
#include "image/bitmap_writer.h"
#include "settings/settings_record.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvane {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s) {
        // std::tolower is undefined for negative values other than EOF, and a plain char above 127
        // can be negative, hence the cast through unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

/// Position of the extension's dot in the last part of a path, or npos.
std::size_t ExtensionDot(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    // A dot in a folder's name is no extension ("pics.d/out"), nor is one that begins the last
    // part (".png" or "pics/.png"), which is a hidden file's name.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)
        || dot == (slash == std::string::npos ? 0 : slash + 1)) {
        return std::string::npos;
    }
    return dot;
}

} // namespace

// RunDecode asks this before it touches the recording, so a name with no extension or another one
// ends the command early.
std::optional<PictureFormat> PictureFormatOf(const std::string& name)
{
    const std::size_t dot = ExtensionDot(name);
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    const std::string ext = Lower(name.substr(dot));
    if (ext == ".png") {
        return PictureFormat::Png;
    }
    if (ext == ".bmp") {
        return PictureFormat::Bmp;
    }
    return std::nullopt;
}

// The number goes in front of the extension: "pics.d/out.png" with n = 2 gives "pics.d/out-2.png".
// Without an extension it goes at the end.
std::string PictureName(const std::string& name, int n)
{
    if (n <= 1) {
        return name;
    }
    const std::size_t dot = ExtensionDot(name);
    const std::string suffix = "-" + std::to_string(n);
    if (dot == std::string::npos) {
        return name + suffix;
    }
    return name.substr(0, dot) + suffix + name.substr(dot);
}

bool CanWrite(const std::string& name, const std::vector<InputIdentity>& inputs, std::string& error)
{
    // Only the Prepare step is run, with no Begin or Commit after it. WritePicture runs it again
    // for each picture, which also covers the numbered names.
    OutputFile file;
    return file.Prepare(name, inputs, error);
}

namespace {

/// Writes the PNG to path; false with the reason (what failed) in `error`.
bool SavePng(const QImage& image, const std::string& path, std::string& error)
{
    // A light compression: a third of the time of the default for about the
    // same size.
    constexpr int kPngQuality = 80;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString().toStdString();
        return false;
    }
    QImageWriter writer(&file, "PNG");
    // PNG is lossless, so the quality sets only the compression effort and leaves the pixels
    // alone.
    writer.setQuality(kPngQuality);
    const bool written = writer.write(image);
    // Closing flushes what QFile still buffers, so a full disk may show only now. The error test
    // must come after it.
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // Qt's writer only says "Unknown error" when the device fails.
        error = file.error() != QFileDevice::NoError ? file.errorString().toStdString()
            : writer.error() == QImageWriter::DeviceError
            ? std::string("the file could not be written (is the disk full?)")
            : writer.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace

// The picture goes to the work path first and takes its name only at Commit. Each failure returns
// before that step.
bool WritePicture(const std::string& name, PictureFormat format,
    const tolvex::PictureBuffer& picture, int rows, const std::vector<InputIdentity>& inputs,
    std::string& error)
{
    // No rows still gives a picture of one row, and 300 rows of a 256-row picture become 256. The
    // inner max keeps the upper bound from falling below 1, which std::clamp requires.
    rows = std::clamp(rows, 1, std::max(picture.Height(), 1));
    OutputFile output;
    if (!output.Prepare(name, inputs, error) || !output.Begin(error)) {
        return false;
    }
    // A picture cut off is shortened in two ways: the BMP writer takes a whole buffer, so the rows
    // are copied into a smaller one, while the PNG branch just gives QImage `rows` as its height.
    if (format == PictureFormat::Bmp) {
        tolvex::PictureBuffer part(picture.Width(), rows);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                part.SetPixel(x, y, picture.Pixel(x, y));
            }
        }
        // Cleared so that a value found after the write is not left over from an earlier call. If
        // it is still 0, the message gives no reason.
        errno = 0;
        const auto result
            = tolvex::WriteBitmapFile(output.WorkPath(), rows == picture.Height() ? picture : part);
        if (result != tolvex::BitmapWriteResult::Written) {
            error = "cannot write \"" + name + "\""
                + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
            return false;
        }
    } else {
        // The buffer's bytes are R, G, B, pad: QImage reads them in place.
        const QImage image(
            picture.Bits(), picture.Width(), rows, picture.BytesPerLine(), QImage::Format_RGBX8888);
        std::string reason;
        if (!SavePng(image, output.WorkPath(), reason)) {
            error = "cannot write \"" + name + "\": " + reason;
            return false;
        }
    }
    return output.Commit(error);
}

// "~DL0ABC  " gives "DL0ABC". Only spaces at the end and one leading "~" are removed, and a text
// of nothing but spaces comes out empty, which PictureLine takes as no call sign.
std::string CallSignOf(const std::string& callText)
{
    std::string call = callText;
    while (!call.empty() && call.back() == ' ') {
        call.pop_back();
    }
    if (!call.empty() && call.front() == '~') {
        call.erase(0, 1);
    }
    return tolvex::Latin1ToUtf8(call);
}

// picture.Mode is used as an index into ModeTable and must be a row of it.
std::string PictureLine(const std::string& file, const tolvex::PictureHandOff& picture)
{
    std::string line = file + ": " + std::string(tolvex::ModeTable[picture.Mode].Name) + ", ";
    line += picture.VisCode != 0 ? "VIS " + std::to_string(picture.VisCode) : "no VIS";
    // This is the hand-off's own count, not the `rows` that WritePicture saves, which includes the
    // rows left free above the picture.
    line += ", " + std::to_string(picture.RowsWritten) + " rows";
    const std::string call = CallSignOf(picture.CallText);
    if (!call.empty()) {
        line += ", call " + call;
    }
    if (picture.ClockMeasured) {
        // What the sync pulses said of the sender's clock against ours.
        char clock[48];
        // The sign is printed for a fast and a slow clock alike: 12.34 gives ", clock +12.3 ppm".
        std::snprintf(clock, sizeof clock, ", clock %+.1f ppm", picture.ClockPpm);
        line += clock;
    }
    return line;
}

// A picture that was cut off is saved like a whole one, so the last parameter is not used.
void PictureWriter::PictureEnded(const tolvex::PictureHandOff& picture,
    const tolvex::PictureBuffer& buffer, int rows, bool /*complete*/)
{
    if (failed_) {
        return;
    }
    // written_ grows only after a successful write, so the first picture gets the plain name and
    // the numbers have no gaps.
    const std::string name = PictureName(output_, written_ + 1);
    std::string error;
    if (!WritePicture(name, format_, buffer, rows, inputs_, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        // From here on Failed() returns true and later pictures are ignored.
        failed_ = true;
        return;
    }
    ++written_;
    std::printf("%s\n", PictureLine(name, picture).c_str());
    // Standard output is buffered in blocks when it goes to a pipe or file; the flush lets a
    // reader see each line as its picture is done.
    std::fflush(stdout);
}

} // namespace korvane
