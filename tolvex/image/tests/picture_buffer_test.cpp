// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/picture_buffer.h"

#include <gtest/gtest.h>
#include <utility>

namespace tolvex {
namespace {

// Pins down how a picture buffer stores pixels, clips coordinates and changes size. Colours go in
// as values with red in the lowest byte and are checked both through the raw bytes and through
// Pixel. Reads outside a buffer give black, so the tests use white or grey fills to tell a real
// pixel from a missing one.
TEST(PictureBuffer, MemoryIsRedGreenBluePad)
{
    // The byte order of QImage::Format_RGBX8888, which the windows paint from.
    PictureBuffer p(2, 2, kBlack);
    p.SetPixel(1, 0, 0x00332211); // blue 0x33, green 0x22, red 0x11
    p.SetPixel(0, 1, MakeColour(0xAA, 0xBB, 0xCC));
    const uint8_t* bits = p.Bits();
    EXPECT_EQ(p.BytesPerLine(), 8);
    const uint8_t row0[] = { 0, 0, 0, 0xFF, 0x11, 0x22, 0x33, 0xFF };
    const uint8_t row1[] = { 0xAA, 0xBB, 0xCC, 0xFF, 0, 0, 0, 0xFF };
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(bits[k], row0[k]) << k;
        // Rows follow each other from the top without a gap, so row 1 starts at byte 2 x 4 = 8.
        EXPECT_EQ(bits[8 + k], row1[k]) << k;
    }
    // Reads give the colour value back, without the pad.
    EXPECT_EQ(p.Pixel(1, 0), 0x00332211u);
    EXPECT_EQ(p.Pixel(0, 1), 0x00CCBBAAu);
    p.SetPixel(1, 1, 0xFF000080u); // a stray top byte is not a colour
    EXPECT_EQ(p.Pixel(1, 1), 0x00000080u);
}

TEST(PictureBuffer, ClipsLikeACanvas)
{
    PictureBuffer p(4, 3, kWhite);
    // 4 and 3 are the first column and row past the edge; the last valid pixel is (3, 2).
    const std::pair<int, int> outside[]
        = { { -1, 0 }, { 0, -1 }, { 4, 0 }, { 0, 3 }, { 1000, 1000 } };
    for (const auto& [x, y] : outside) {
        p.SetPixel(x, y, kBlack);
        EXPECT_EQ(p.Pixel(x, y), kBlack) << x << "," << y;
    }
    // Right and bottom are exclusive: x from -5 to 2 clips to 0..1, and y from 2 to 10 clips to
    // row 2.
    p.FillRect(-5, 2, 2, 10, kLoadGrey); // columns 0..1 of row 2
    p.FillRect(3, 0, 3, 3, kBlack); // empty
    p.FillRect(2, 2, 1, 3, kBlack); // reversed: empty
    int grey = 0, white = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            (p.Pixel(x, y) == kLoadGrey ? grey : white) += 1;
    EXPECT_EQ(grey, 2);
    // 12 pixels less the 2 grey ones. A black write that landed inside, from the loop or the empty
    // rectangles, would lower this count.
    EXPECT_EQ(white, 10);
    EXPECT_EQ(p.Pixel(1, 2), kLoadGrey);
}

TEST(PictureBuffer, TheSharedBuffersHaveTheirSizes)
{
    const PictureBuffers b;
    struct Case {
        // References, so the buffers are not copied; b has to outlive the table.
        const PictureBuffer& buffer;
        int width, height;
    };
    const Case cases[] = { { b.RXBox, 320, 256 }, { b.TXBox, 320, 256 }, { b.workImage, 320, 256 },
        { b.Limage, 640, 496 }, { b.WorkImage, 640, 496 }, { b.ThumbsPal, 293, 232 },
        { b.HeaderImage, 320, 16 } };
    for (const Case& c : cases) {
        EXPECT_EQ(c.buffer.Width(), c.width);
        EXPECT_EQ(c.buffer.Height(), c.height);
        // White in the last corner proves that the pixel exists as well as the starting fill,
        // since outside it would read black.
        EXPECT_EQ(c.buffer.Pixel(c.width - 1, c.height - 1), kWhite);
    }
}

TEST(PictureBuffer, ResizeTakesTheNewSize)
{
    PictureBuffer p(320, 256, kBlack);
    p.Resize(100, 50, kLoadGrey);
    EXPECT_EQ(p.Width(), 100);
    EXPECT_EQ(p.Height(), 50);
    EXPECT_EQ(p.Pixel(99, 49), kLoadGrey);
    EXPECT_EQ(p.Pixel(100, 0), kBlack); // outside now
    // One negative side empties the whole buffer, so the height becomes 0 and not 5.
    p.Resize(-1, 5);
    EXPECT_EQ(p.Width(), 0);
    EXPECT_EQ(p.Height(), 0);
    // Even the first pixel is outside an empty buffer, and reading it is still allowed.
    EXPECT_EQ(p.Pixel(0, 0), kBlack);
}

} // namespace
} // namespace tolvex
