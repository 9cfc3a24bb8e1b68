// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Writes seed pictures for fuzz_picture_load into a folder: a small picture
// in every format Qt writes here, and the header of a picture far larger
// than any camera's (which the loader must scale on read, or refuse).
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QImage small(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            small.setPixel(x, y, qRgb(x * 36, y * 50, 128));
        }
    }
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        small.save(folder + "/seed." + QString::fromLatin1(format), format.constData());
    }
    QImage wide(5000, 3, QImage::Format_RGB32);
    wide.fill(qRgb(10, 200, 30));
    wide.save(folder + "/wide.png", "PNG");
    wide.save(folder + "/wide.jpg", "JPEG");
    return 0;
}
