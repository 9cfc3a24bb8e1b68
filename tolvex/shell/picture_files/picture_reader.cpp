// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/picture_files/picture_reader.h"

#include "image/file_names.h"
#include "image/picture_fit.h"

#include <QImage>
#include <QImageReader>

namespace tolvex::shell {

namespace {

bool IsBitmapName(const std::string& name)
{
    const std::string_view file = FileNamePart(name);
    const auto dot = file.rfind('.');
    return dot == std::string_view::npos || SameIgnoringCase(file.substr(dot + 1), "bmp");
}

BitmapReadResult Beeped(BitmapReadResult result, const BitmapReadEvents& events)
{
    if (events.beep) {
        events.beep();
    }
    return result;
}

} // namespace

BitmapReadResult ReadChosenPictureFile(
    std::string& name, PictureBuffer& target, int width, int height, const BitmapReadEvents& events)
{
    if (IsBitmapName(name)) {
        return ReadBitmapFile(name, target, width, height, events);
    }
    const std::string real = ResolveFileName(name);
    if (real.empty()) {
        return Beeped(BitmapReadResult::CannotOpen, events);
    }
    name = real;
    QImageReader reader(QString::fromLocal8Bit(name.c_str()));
    reader.setAutoTransform(true); // as the camera held it
    const QImage image = reader.read();
    if (image.isNull() || !PictureSizeValid(image.width(), image.height()) || width < 1
        || height < 1) {
        return Beeped(BitmapReadResult::NoPicture, events);
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    target.FillRect(0, 0, width, height, kLoadGrey);
    PictureFitter fitter(target, width, height, rgb.width(), rgb.height(), true);
    // From the bottom row up, as a bitmap file comes.
    for (int y = rgb.height() - 1; y >= 0; --y) {
        if (events.yield) {
            events.yield();
        }
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            fitter.PutPixel(x,
                MakeColour(static_cast<uint8_t>(qRed(line[x])),
                    static_cast<uint8_t>(qGreen(line[x])), static_cast<uint8_t>(qBlue(line[x]))));
        }
        fitter.NextRow();
    }
    return Beeped(BitmapReadResult::Read, events);
}

} // namespace tolvex::shell
