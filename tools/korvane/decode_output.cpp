// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode_output.h"

#include "engine/mode_table.h"
#include "image/bitmap_writer.h"
#include "settings/settings_record.h"

#include <QImage>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace korvane {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

/// Position of the extension's dot in the last part of a path, or npos.
std::size_t ExtensionDot(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)
        || dot == (slash == std::string::npos ? 0 : slash + 1)) {
        return std::string::npos;
    }
    return dot;
}

std::string FolderOf(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : name.substr(0, slash);
}

} // namespace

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

bool CanCreate(const std::string& name, std::string& error)
{
    if (name.empty() || name.back() == '/') {
        error = "\"" + name + "\" is not a file name";
        return false;
    }
    const std::string folder = FolderOf(name);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write into \"" + folder + "\": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool WritePicture(const std::string& name, PictureFormat format,
    const tolvex::PictureBuffer& picture, int rows, std::string& error)
{
    rows = std::clamp(rows, 1, std::max(picture.Height(), 1));
    if (format == PictureFormat::Bmp) {
        tolvex::PictureBuffer part(picture.Width(), rows);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                part.SetPixel(x, y, picture.Pixel(x, y));
            }
        }
        const auto result
            = tolvex::WriteBitmapFile(name, rows == picture.Height() ? picture : part);
        if (result != tolvex::BitmapWriteResult::Written) {
            error = "cannot write \"" + name + "\"";
            return false;
        }
        return true;
    }
    // The buffer's bytes are R, G, B, pad: QImage reads them in place.
    const QImage image(
        picture.Bits(), picture.Width(), rows, picture.BytesPerLine(), QImage::Format_RGBX8888);
    // A light compression: a third of the time of the default for about the
    // same size.
    constexpr int kPngQuality = 80;
    QSaveFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG", kPngQuality)
        || !file.commit()) {
        error = "cannot write \"" + name + "\": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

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

std::string PictureLine(const std::string& file, const tolvex::PictureHandOff& picture)
{
    std::string line = file + ": " + std::string(tolvex::ModeTable[picture.Mode].Name) + ", ";
    line += picture.VisCode != 0 ? "VIS " + std::to_string(picture.VisCode) : "no VIS";
    line += ", " + std::to_string(picture.RowsWritten) + " rows";
    const std::string call = CallSignOf(picture.CallText);
    if (!call.empty()) {
        line += ", call " + call;
    }
    return line;
}

void PictureWriter::Write(const tolvex::PictureHandOff& picture, int rows)
{
    if (failed_) {
        return;
    }
    const tolvex::PictureBuffer& buffer
        = picture.Picture == tolvex::PictureId::Limage ? pictures_.Limage : pictures_.RXBox;
    const std::string name = PictureName(output_, written_ + 1);
    std::string error;
    if (!WritePicture(name, format_, buffer, rows, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        failed_ = true;
        return;
    }
    ++written_;
    std::printf("%s\n", PictureLine(name, picture).c_str());
    std::fflush(stdout);
}

} // namespace korvane
