// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_load.h"

#include "image/bitmap_reader.h"
#include "image/picture_fit.h"

#include <QImage>
#include <QImageReader>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace korvane {

namespace {

using tolvex::Colour;

/// A bitmap file is read whole [bytes]: far above any picture of 65535 rows the
/// target could show, low enough not to exhaust memory.
constexpr off_t kMaxBitmapBytes = off_t { 1 } << 30;

// Closes the stream on every way out of ReadAll. A unique_ptr calls its deleter only for a
// non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

PictureLoadResult Failed(std::string text)
{
    return { false, std::move(text) };
}

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

/// Reads the whole file; false with errno set when it cannot.
bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        return false;
    }
    uint8_t block[65536];
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, f.get());
        bytes.insert(bytes.end(), block, block + n);
        // A short count means either the end of the file or a read error, and ferror tells them
        // apart. A file of exactly 65536 bytes takes a second round, which reads 0 bytes and ends
        // the loop.
        if (n < sizeof block) {
            return std::ferror(f.get()) == 0;
        }
    }
}

/// Qt decodes the picture scaled down on read when it is larger than this on
/// either side [pixels]: the station sends at most 640 x 496, so this keeps
/// far more than the fit uses, while a camera picture of any size loads.
constexpr int kReadSideLimit = 4096;
/// What Qt may allocate for a picture it cannot scale while it decodes it
/// (PNG, BMP, ...) [MB]; a JPEG is scaled inside its decoder.
constexpr int kReadAllocationMb = 1024;

void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // libpng's and the image plugins' warnings ("iCCP: known incorrect sRGB
    // profile") say nothing the operator can act on.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "korvane: %s\n", text.toLocal8Bit().constData());
    }
}

PictureLoadResult LoadWithQt(
    const std::string& path, tolvex::PictureBuffer& target, int width, int height)
{
    QImageReader reader(QString::fromLocal8Bit(path.c_str()));
    reader.setAutoTransform(true); // as the camera held it
    QImageReader::setAllocationLimit(kReadAllocationMb);
    const QSize size = reader.size();
    if (size.isValid() && !tolvex::PictureSizeValid(size.width(), size.height())) {
        target.FillRect(0, 0, width, height, tolvex::kLoadGrey);
        return Failed("the picture " + Quoted(path) + " is larger than 65535 pixels");
    }
    if (size.isValid() && (size.width() > kReadSideLimit || size.height() > kReadSideLimit)) {
        reader.setScaledSize(size.scaled(QSize(kReadSideLimit, kReadSideLimit), Qt::KeepAspectRatio)
                                 .expandedTo(QSize(1, 1)));
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        target.FillRect(0, 0, width, height, tolvex::kLoadGrey);
        return Failed("cannot read the picture " + Quoted(path) + ": "
            + reader.errorString().toLocal8Bit().toStdString());
    }
    if (!tolvex::PictureSizeValid(image.width(), image.height())) {
        target.FillRect(0, 0, width, height, tolvex::kLoadGrey);
        return Failed("the picture " + Quoted(path) + " is larger than 65535 pixels");
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const auto w = static_cast<std::size_t>(rgb.width());
    std::vector<Colour> pixels(w * static_cast<std::size_t>(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        Colour* out = pixels.data() + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x) {
            out[x] = tolvex::MakeColour(static_cast<uint8_t>(qRed(line[x])),
                static_cast<uint8_t>(qGreen(line[x])), static_cast<uint8_t>(qBlue(line[x])));
        }
    }
    tolvex::FitPicture(target, width, height, pixels.data(), rgb.width(), rgb.height(), w);
    return { true, {} };
}

} // namespace

void QuietQtMessages()
{
    qInstallMessageHandler(QuietMessages);
}

PictureLoadResult LoadPicture(
    const std::string& path, tolvex::PictureBuffer& target, int width, int height)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        target.FillRect(0, 0, width, height, tolvex::kLoadGrey);
        return Failed("cannot open the picture " + Quoted(path) + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        target.FillRect(0, 0, width, height, tolvex::kLoadGrey);
        return Failed("the picture " + Quoted(path) + " is not a file");
    }
    // A file under 2 bytes cannot hold the signature, and one above the limit is not read into
    // memory here; both go straight to Qt.
    if (st.st_size >= 2 && st.st_size <= kMaxBitmapBytes) {
        std::vector<uint8_t> bytes;
        if (!ReadAll(path, bytes)) {
            target.FillRect(0, 0, width, height, tolvex::kLoadGrey);
            return Failed("cannot read the picture " + Quoted(path) + ": " + std::strerror(errno));
        }
        // The first two bytes decide, not the file name, so a bitmap called "x.png" still takes
        // this way.
        if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
            const tolvex::BitmapReadResult r
                = tolvex::ReadBitmapBytes(bytes.data(), bytes.size(), target, width, height);
            switch (r) {
            case tolvex::BitmapReadResult::Read:
                return { true, {} };
            // Final, without a try by Qt, so the message can say that the file was cut short.
            case tolvex::BitmapReadResult::Truncated:
                target.FillRect(0, 0, width, height, tolvex::kLoadGrey);
                return Failed("the bitmap " + Quoted(path) + " is truncated");
            default:
                break; // a layout of its own: Qt may know it
            }
        }
    }
    // The byte vector has gone out of scope by now, so the copy of the file is not held while Qt
    // decodes.
    return LoadWithQt(path, target, width, height);
}

} // namespace korvane
