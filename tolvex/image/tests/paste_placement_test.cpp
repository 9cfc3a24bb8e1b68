// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/paste_placement.h"

#include <gtest/gtest.h>
#include <vector>

namespace tolvex {
namespace {

TEST(PastePlacement, DivisorAndOffsets)
{
    struct Case {
        int width, height, targetWidth, targetHeight;
        double divisor;
        int column, row;
    };
    const Case cases[] = {
        { 640, 480, 320, 256, 2.0, 0, 16 }, // covers rows 16..255
        { 100, 100, 320, 256, 1.0, 110, 16 },
        { 1000, 256, 320, 256, 3.125, 0, 16 }, // 320 x 81.92
        { 320, 256, 320, 256, 1.0, 0, 0 }, // fills the picture
        { 320, 250, 320, 256, 1.0, 0, 6 }, // too tall for the band: bottom aligned
        { 1280, 992, 640, 496, 2.0, 0, 0 }, // the large picture
        { 640, 480, 640, 496, 1.0, 0, 16 },
        { 160, 120, 640, 496, 1.0, 240, 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const PastePlacement p
            = ComputePastePlacement(c.width, c.height, c.targetWidth, c.targetHeight);
        EXPECT_DOUBLE_EQ(p.Divisor, c.divisor);
        EXPECT_EQ(p.ColumnOffset, c.column);
        EXPECT_EQ(p.RowOffset, c.row);
    }
}

/// A width x height picture whose pixel (x, y) has red x % 256, green y % 256.
std::vector<uint8_t> Ramp(int width, int height)
{
    std::vector<uint8_t> bytes(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bytes[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 200;
            p[3] = 255;
        }
    }
    return bytes;
}

TEST(PastePlacement, EachTargetPixelTakesTheFirstSourcePixelOnIt)
{
    // 640 x 480 halves: target (x, 16 + y) is source (2x, 2y).
    const std::vector<uint8_t> ramp = Ramp(640, 480);
    PictureBuffer t(320, 256, kBlack);
    int yields = 0;
    ASSERT_TRUE(PastePicture(ramp.data(), 640, 480, 640 * 4, t, 320, 256, [&] { ++yields; }));
    EXPECT_EQ(yields, 240); // once per target row
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(t.Pixel(5, y), kPasteGrey);
    for (int y = 0; y < 240; y += 17) {
        for (int x = 0; x < 320; x += 13)
            ASSERT_EQ(t.Pixel(x, 16 + y), MakeColour(uint8_t(2 * x), uint8_t(2 * y), 200));
    }

    // 100 x 100 at column 110, row 16, grey around it.
    const std::vector<uint8_t> small = Ramp(100, 100);
    ASSERT_TRUE(PastePicture(small.data(), 100, 100, 400, t, 320, 256));
    EXPECT_EQ(t.Pixel(109, 50), kPasteGrey);
    EXPECT_EQ(t.Pixel(110, 16), MakeColour(0, 0, 200));
    EXPECT_EQ(t.Pixel(209, 115), MakeColour(99, 99, 200));
    EXPECT_EQ(t.Pixel(210, 50), kPasteGrey);
    EXPECT_EQ(t.Pixel(150, 116), kPasteGrey);

    // 1000 x 256: full width, 82 rows from row 16, source columns Trunc-ceil of 3.125 x.
    const std::vector<uint8_t> wide = Ramp(1000, 256);
    ASSERT_TRUE(PastePicture(wide.data(), 1000, 256, 4000, t, 320, 256));
    EXPECT_EQ(t.Pixel(0, 16), MakeColour(0, 0, 200));
    EXPECT_EQ(t.Pixel(1, 16), MakeColour(4, 0, 200)); // c = 4 is the first with Trunc(c / S) = 1
    EXPECT_EQ(t.Pixel(319, 97), MakeColour(uint8_t(997), 254, 200)); // c 997, r 254
    EXPECT_EQ(t.Pixel(100, 98), kPasteGrey);

    EXPECT_FALSE(PastePicture(wide.data(), 0, 256, 4000, t, 320, 256));
}

} // namespace
} // namespace tolvex
