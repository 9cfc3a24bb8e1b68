// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The ITU-R 601 colour difference of the Robot and PD modes, both ways.
#include "engine/colour_difference.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(ColourDifference, ValuesSent)
{
    struct Case {
        uint8_t r, g, b; // the colour
        uint8_t y, cr, cb; // what it is sent as
    };
    // clang-format off
    const Case cases[] = {
        { 255, 255, 255, 255, 128, 128 }, // white: full luminance, no colour
        {   0,   0,   0,   0, 128, 128 },
        {  90,  90,  90,  90, 128, 128 }, // a grey is its own luminance
        { 200, 100,  50, 124, 182,  86 }, // Y 124.2; 128 + 0.713 x 76; 128 - 0.564 x 74
        { 255,   0,   0,  76, 255,  85 }, // Cr 255.6 held at 255
        {   0, 255,   0, 150,  21,  43 },
        {   0,   0, 255,  29, 107, 255 }, // Cb 255.5 held at 255
        {   0, 255, 255, 179,   0, 171 }, // Cr 0.4
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        const uint8_t y = Luma601(c.r, c.g, c.b);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(RedDifference(c.r, y), c.cr);
        EXPECT_EQ(BlueDifference(c.b, y), c.cb);
    }
}

TEST(ColourDifference, EveryColourComesBackWithinTwoLevels)
{
    // Only the roundings (and, at the corners of the colour cube, the range)
    // stand between a colour and what the receiver makes of it.
    int worst = 0;
    for (int r = 0; r < 256; r += 3) {
        for (int g = 0; g < 256; g += 3) {
            for (int b = 0; b < 256; b += 3) {
                const auto y = Luma601(
                    static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
                const LinePixel p
                    = RgbOfColourDifference(y, RedDifference(static_cast<uint8_t>(r), y),
                        BlueDifference(static_cast<uint8_t>(b), y));
                worst = std::max(
                    { worst, std::abs(p.Red - r), std::abs(p.Green - g), std::abs(p.Blue - b) });
                ASSERT_EQ(p.Zero, 0);
            }
        }
    }
    EXPECT_LE(worst, 2);
}

} // namespace
} // namespace tolvex
