// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the picture tests share: the station program started offscreen in a
// folder of its own, and pictures to load.
#ifndef TOLVEX_SHELL_TESTS_PICTURE_TEST_SUPPORT_H
#define TOLVEX_SHELL_TESTS_PICTURE_TEST_SUPPORT_H

#include "image/picture_buffer.h"
#include "shell/app/station_app.h"
#include "shell/tests/shell_test_support.h"

#include <QImage>
#include <QTest>

namespace tolvex::shell::testing {

using test_support::QuietInput;
using test_support::ShowAndActivate;
using test_support::Spin;

/// A smooth picture: red across, green down, blue 128.
inline PictureBuffer Gradient(int width, int height)
{
    PictureBuffer p(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.SetPixel(x, y,
                MakeColour(static_cast<uint8_t>(x * 255 / width),
                    static_cast<uint8_t>(y * 255 / height), 128));
        }
    }
    return p;
}

/// The picture as a QImage of its own.
inline QImage ToImage(const PictureBuffer& p)
{
    return QImage(p.Bits(), p.Width(), p.Height(), p.BytesPerLine(), QImage::Format_RGBX8888)
        .convertToFormat(QImage::Format_RGB32);
}

/// Pixels of a and b that differ in any channel by more than tolerance.
inline int Differences(const PictureBuffer& a, const PictureBuffer& b, int tolerance = 0)
{
    int n = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const Colour p = a.Pixel(x, y);
            const Colour q = b.Pixel(x, y);
            if (std::abs(RedOf(p) - RedOf(q)) > tolerance
                || std::abs(GreenOf(p) - GreenOf(q)) > tolerance
                || std::abs(BlueOf(p) - BlueOf(q)) > tolerance) {
                ++n;
            }
        }
    }
    return n;
}

} // namespace tolvex::shell::testing

#endif
