// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/bitmap_reader.h"
#include "image/picture_fit.h"
#include "temp_folder.h"
#include "test_bitmap.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tolvex {
namespace {

using test::TestBitmap;

// Checks the bitmap reader with pictures built by TestBitmap, passed as bytes in memory or written
// to temporary folders. Expected colours come from the same functions that made the pixels, or are
// worked out by hand. Load grey marks what the picture did not cover, so the box of non-grey
// pixels shows where it landed. Targets often start black or white, which tells a grey fill by the
// reader from pixels that were left alone. The file tests also count the yield and beep calls.
constexpr Colour kRed = MakeColour(255, 0, 0);

/// Inclusive bounds of the pixels that are not load grey; left is -1 when there are none.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
};

// A picture pixel that happens to be load grey counts as background, so the source colours used
// with this must differ from it.
Box NonGreyBox(const PictureBuffer& p)
{
    Box b;
    for (int y = 0; y < p.Height(); ++y) {
        for (int x = 0; x < p.Width(); ++x) {
            if (p.Pixel(x, y) == kLoadGrey)
                continue;
            // left doubles as the sign that nothing was found yet, which works because a real
            // column is never negative. The first hit sets all four edges.
            if (b.left < 0) {
                b = { x, y, x, y };
            } else {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
        }
    }
    return b;
}

int Count(const PictureBuffer& p, Colour c)
{
    int n = 0;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x)
            n += p.Pixel(x, y) == c;
    return n;
}

bool AllGrey(const PictureBuffer& p)
{
    return NonGreyBox(p).left < 0;
}

TestBitmap Solid24(int w, int h, Colour c)
{
    TestBitmap b;
    b.width = w;
    b.height = h;
    b.values.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), c);
    return b;
}

/// A picture whose pixels differ from their neighbours in every channel.
Colour PatternColour(int x, int y)
{
    // The casts wrap at 256: column 40 of row 0 gives red 280 - 256 = 24.
    return MakeColour(static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 5 + 3),
        static_cast<uint8_t>((x ^ y) * 3 + 1));
}

TestBitmap Pattern24(int w, int h)
{
    TestBitmap b;
    b.width = w;
    b.height = h;
    // Values go in top row first, which lets DecodedPicturesFitAsBitmapFilesDo hand the same array
    // to FitPicture.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.values.push_back(PatternColour(x, y));
    return b;
}

// The whole target is the area to draw in. A test that needs a margin around the area calls
// ReadBitmapBytes itself.
BitmapReadResult ReadInto(
    const std::vector<uint8_t>& bytes, PictureBuffer& target, const BitmapReadEvents& events = {})
{
    return ReadBitmapBytes(
        bytes.data(), bytes.size(), target, target.Width(), target.Height(), events);
}

BitmapReadResult ReadInto(const TestBitmap& b, PictureBuffer& target)
{
    return ReadInto(b.Bytes(), target);
}

// ---- fitting ----

struct FitCase {
    const char* name;
    int width, height; // source
    int targetWidth, targetHeight;
    Box expected; // picture area
    // Truncating twice can lose a row. At S = 0.4 the top row is Trunc(0.4 * 40) = 16, but if 16 /
    // 0.4 came out just below 40, index 39 would give Trunc(15.6) = 15.
    int topAbove = 0; // the top row may also be this many rows higher
};

// The edges are inclusive, as NonGreyBox gives them. 160x120 in 640x496 starts at column (640 -
// 160) div 2 = 240 and ends at 240 + 159 = 399. 320x250 leaves only 6 rows free, fewer than the 16
// of the band, so its top row is 256 - 250 = 6.
const FitCase kFitCases[] = {
    { "320x256 fills the small picture", 320, 256, 320, 256, { 0, 0, 319, 255 } },
    { "320x240 leaves the header band", 320, 240, 320, 256, { 0, 16, 319, 255 } },
    { "640x480 is halved below the band", 640, 480, 320, 256, { 0, 16, 319, 255 } },
    { "160x120 is centred, not enlarged", 160, 120, 640, 496, { 240, 16, 399, 135 } },
    // S = 0.4 (the width decides); top row Trunc(0.4 * Trunc(16 / 0.4)); bottom Trunc(0.4 * 295).
    { "800x256 is fitted by its width", 800, 256, 320, 256, { 0, 16, 319, 118 }, 1 },
    // S = 0.256 (the height decides): no room for the band, so it meets the bottom edge;
    // centred at (320 - Trunc(25.6)) div 2 = 147, Trunc(0.256 * 99) = 25 columns more.
    { "100x1000 is fitted by its height", 100, 1000, 320, 256, { 147, 0, 172, 255 } },
    { "320x250 meets the bottom edge", 320, 250, 320, 256, { 0, 6, 319, 255 } },
    { "1x1 sits at row 16, centred", 1, 1, 320, 256, { 159, 16, 159, 16 } },
};

TEST(ReadBitmapFitting, PlacesThePictureAndLeavesTheRestGrey)
{
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.name);
        // Black is not load grey, so a part of the target that the reader failed to fill would
        // widen the box and fail the test.
        PictureBuffer target(c.targetWidth, c.targetHeight, kBlack);
        ASSERT_EQ(ReadInto(Solid24(c.width, c.height, kRed), target), BitmapReadResult::Read);
        const Box box = NonGreyBox(target);
        EXPECT_EQ(box.left, c.expected.left);
        EXPECT_EQ(box.right, c.expected.right);
        EXPECT_LE(box.top, c.expected.top);
        EXPECT_GE(box.top, c.expected.top - c.topAbove);
        EXPECT_EQ(box.bottom, c.expected.bottom);
        // No holes: every pixel of the area is the picture's.
        int holes = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                holes += target.Pixel(x, y) != kRed;
        EXPECT_EQ(holes, 0);
    }
}

TEST(ReadBitmapFitting, NeverDrawsOutsideTheAreaGiven)
{
    // S = 256 / 61987, whose S * H rounds to 255.99999...: the bottom row must still land
    // on the area's last row, not on the row below it.
    PictureBuffer target(330, 266, kBlack);
    // A read of no bytes fills the area with grey. The buffer is 10 pixels larger than the area
    // each way, and the margin count at the end covers this read as well as the next.
    ASSERT_EQ(ReadBitmapBytes(nullptr, 0, target, 320, 256), BitmapReadResult::NoPicture);
    // Trunc(S * H) = 255 leaves one row free, and Trunc(1 / S) = 242 would start the row index at
    // 242 + 61986 = 62228, which lands on row 256. ComputeFitting has to step it back to 61987,
    // which lands on row 255.
    const std::vector<uint8_t> bytes = Solid24(5, 61987, kRed).Bytes();
    ASSERT_EQ(
        ReadBitmapBytes(bytes.data(), bytes.size(), target, 320, 256), BitmapReadResult::Read);
    int outside = 0, red = 0;
    for (int y = 0; y < 266; ++y) {
        for (int x = 0; x < 330; ++x) {
            if (x >= 320 || y >= 256)
                outside += target.Pixel(x, y) != kBlack;
            else
                red += target.Pixel(x, y) == kRed;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(red, 256); // one column, every row
    // The five columns shrink to about 0.02 of a pixel, so the offset is (320 - 0) div 2 = 160.
    EXPECT_EQ(target.Pixel(160, 255), kRed);
}

// At scale 1 no two source pixels share a target pixel, so every pixel must come through unchanged
// even though 24-bit pictures are read with blending.
TEST(ReadBitmapFitting, UnscaledPicturesKeepEveryPixel)
{
    struct Case {
        int width, height, targetWidth, targetHeight, left, top;
    };
    const Case cases[] = {
        { 320, 256, 320, 256, 0, 0 }, { 320, 240, 320, 256, 0, 16 },
        { 160, 120, 640, 496, 240, 16 }, { 319, 100, 320, 256, 0, 16 }, // (320 - 319) div 2 = 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        PictureBuffer target(c.targetWidth, c.targetHeight, kBlack);
        ASSERT_EQ(ReadInto(Pattern24(c.width, c.height), target), BitmapReadResult::Read);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                wrong += target.Pixel(c.left + x, c.top + y) != PatternColour(x, y);
        EXPECT_EQ(wrong, 0);
        // A picture that starts at row 0 has no row above it to look at.
        if (c.top > 0) {
            EXPECT_EQ(target.Pixel(c.left, c.top - 1), kLoadGrey);
        }
    }
}

// Halving a 24-bit picture blends each 2 x 2 block, bottom row first. Per channel with
// the bottom pixels p00, p01 and the pixels above them p10, p11:
//   a = (p00 + p01) shr 1, b = (a + p10) shr 1, c = (b + p11) shr 1, result (b + c) shr 1.
// Red 0, 255 / 0, 255 gives 127, 63, 159 -> 111; green 255, 0 / 255, 0 gives 127, 191,
// 95 -> 143; blue 200 throughout stays 200.
TEST(ReadBitmapFitting, HalvingBlendsTrueColourPixels)
{
    TestBitmap b;
    b.width = 640;
    b.height = 480;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            b.values.push_back(x % 2 ? MakeColour(255, 0, 200) : MakeColour(0, 255, 200));
    PictureBuffer target(320, 256);
    ASSERT_EQ(ReadInto(b, target), BitmapReadResult::Read);
    int wrong = 0;
    // At scale 0.5 the bottom source row has index 32 + 479 = 511, so indices 511 and 510 share
    // target row 255 and the pairs go on up to row 16. The pattern repeats in each 2 x 2 block, so
    // one colour is right for the whole area.
    for (int y = 16; y < 256; ++y)
        for (int x = 0; x < 320; ++x)
            wrong += target.Pixel(x, y) != MakeColour(111, 143, 200);
    EXPECT_EQ(wrong, 0);
}

TEST(ReadBitmapFitting, HalvingDoesNotBlendPalettePixels)
{
    // Each target pixel keeps the last source pixel drawn on it: the right-hand one of
    // the upper row of its block (odd column, even row counted from the top).
    TestBitmap b;
    b.width = 640;
    b.height = 480;
    b.bits = 8;
    b.palette = { MakeColour(10, 0, 0), MakeColour(0, 20, 0), MakeColour(0, 0, 30),
        MakeColour(40, 40, 40) };
    // The index numbers the four places of a block: 0 and 1 for an even row, 2 and 3 for an odd
    // one. The upper right place is index 1, the green entry expected below.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            b.values.push_back(static_cast<uint32_t>((x % 2) + 2 * (y % 2)));
    PictureBuffer target(320, 256);
    ASSERT_EQ(ReadInto(b, target), BitmapReadResult::Read);
    int wrong = 0;
    for (int y = 16; y < 256; ++y)
        for (int x = 0; x < 320; ++x)
            wrong += target.Pixel(x, y) != MakeColour(0, 20, 0);
    EXPECT_EQ(wrong, 0);
}

TEST(ReadBitmapFitting, DecodedPicturesFitAsBitmapFilesDo)
{
    struct Case {
        int width, height, targetWidth, targetHeight;
    };
    // 333x777 is fitted by its height at 496 / 777, about 0.638, so some target columns take one
    // source pixel and others two. The two halvings also differ in which side decides the scale,
    // and the last case is not shrunk.
    const Case cases[] = { { 640, 480, 320, 256 }, { 800, 256, 320, 256 }, { 333, 777, 640, 496 },
        { 160, 120, 320, 256 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const TestBitmap b = Pattern24(c.width, c.height);
        PictureBuffer fromFile(c.targetWidth, c.targetHeight);
        ASSERT_EQ(ReadInto(b, fromFile), BitmapReadResult::Read);
        PictureBuffer fromRows(c.targetWidth, c.targetHeight);
        ASSERT_TRUE(FitPicture(fromRows, c.targetWidth, c.targetHeight, b.values.data(), c.width,
            c.height, static_cast<std::size_t>(c.width)));
        int differ = 0;
        // The whole target is compared, grey included, so a difference in placement shows as well
        // as one in colour.
        for (int y = 0; y < c.targetHeight; ++y)
            for (int x = 0; x < c.targetWidth; ++x)
                differ += fromFile.Pixel(x, y) != fromRows.Pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}

TEST(ReadBitmapFitting, DecodedPictureOfNoSizeLeavesGrey)
{
    PictureBuffer target(320, 256, kBlack);
    // One pixel is enough for both calls, because the sizes are refused before pixels is read: 0
    // is below the smallest side and 70000 above the largest, 65535.
    const Colour pixel = kRed;
    EXPECT_FALSE(FitPicture(target, 320, 256, &pixel, 0, 1, 1));
    EXPECT_FALSE(FitPicture(target, 320, 256, &pixel, 1, 70000, 1));
    EXPECT_TRUE(AllGrey(target));
}

// ---- depths and padding ----

struct DepthCase {
    uint16_t bits;
    int width;
};

class ReadBitmapDepth : public testing::TestWithParam<DepthCase> { };

/// Pixel value and the colour it must give, for every depth.
struct Sample {
    uint32_t value;
    Colour colour;
};

// Gives the value to store at (x, y) and the colour the reader must make of it. The palette must
// not be empty for 4 and 8 bits, since the index is taken modulo its size.
Sample SampleAt(uint16_t bits, const std::vector<Colour>& palette, int x, int y)
{
    switch (bits) {
    case 4:
    case 8: {
        const auto index = static_cast<uint32_t>((x * 5 + y * 3 + 1) % int(palette.size()));
        return { index, palette[index] };
    }
    case 16: {
        const auto r = static_cast<uint32_t>((x * 3 + y) % 32),
                   g = static_cast<uint32_t>((y * 7 + 2) % 32),
                   b = static_cast<uint32_t>((x + 11) % 32);
        // Odd columns set the top bit, which must not change the colour. At x = 1, y = 0 the
        // channels are 3, 2 and 12, so the word is 0x8C4C and the colour is (24, 16, 96).
        return { 0x8000u * uint32_t(x % 2) | (r << 10) | (g << 5) | b,
            MakeColour(uint8_t(r * 8), uint8_t(g * 8), uint8_t(b * 8)) };
    }
    default:
        return { PatternColour(x, y), PatternColour(x, y) };
    }
}

TEST_P(ReadBitmapDepth, ReadsEveryPixelAndSkipsThePadding)
{
    const DepthCase c = GetParam();
    TestBitmap b;
    // With several rows, padding that is skipped wrongly shifts the rows that follow; a single row
    // would not show it.
    b.width = c.width;
    b.height = 6;
    b.bits = c.bits;
    if (c.bits == 4)
        for (int k = 0; k < 16; ++k)
            b.palette.push_back(MakeColour(uint8_t(k * 16), uint8_t(255 - k * 9), uint8_t(k * 5)));
    if (c.bits == 8)
        for (int k = 0; k < 256; ++k)
            b.palette.push_back(MakeColour(uint8_t(k), uint8_t(k * 3), uint8_t(255 - k)));
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            b.values.push_back(SampleAt(c.bits, b.palette, x, y).value);

    PictureBuffer target(320, 256);
    ASSERT_EQ(ReadInto(b, target), BitmapReadResult::Read);
    const int left = (320 - c.width) / 2;
    int wrong = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            wrong += target.Pixel(left + x, 16 + y) != SampleAt(c.bits, b.palette, x, y).colour;
    EXPECT_EQ(wrong, 0) << b.PaddingBytes() << " padding bytes";
    // Nothing beside the picture: in a 4-bit row of odd width the last nibble is padding.
    for (int y = 16; y < 16 + b.height; ++y) {
        // A reader that drew padding as pixels would colour the column right of the picture. The
        // widest case is 8, so both neighbouring columns lie inside the target.
        EXPECT_EQ(target.Pixel(left - 1, y), kLoadGrey);
        EXPECT_EQ(target.Pixel(left + c.width, y), kLoadGrey);
    }
}

// Widths chosen so each depth has rows padded by 0, 1, 2 and 3 bytes.
INSTANTIATE_TEST_SUITE_P(DepthsAndPadding, ReadBitmapDepth,
    testing::Values(DepthCase { 24, 4 }, DepthCase { 24, 1 }, DepthCase { 24, 2 },
        DepthCase { 24, 3 }, DepthCase { 16, 2 }, DepthCase { 16, 1 }, DepthCase { 16, 5 },
        DepthCase { 8, 4 }, DepthCase { 8, 3 }, DepthCase { 8, 2 }, DepthCase { 8, 1 },
        DepthCase { 4, 8 }, DepthCase { 4, 5 }, DepthCase { 4, 4 }, DepthCase { 4, 1 },
        DepthCase { 4, 7 }),
    [](const testing::TestParamInfo<DepthCase>& info) {
        // Test names may hold only letters, digits and underscores and must differ, so each pair
        // of depth and width may be listed once.
        return std::to_string(info.param.bits) + "bit_width" + std::to_string(info.param.width);
    });

TEST(ReadBitmap, SixteenBitWordsGiveFiveBitChannels)
{
    // A channel of five bits is multiplied by 8, so full strength is 31 * 8 = 248 and not 255. In
    // 0x4210 each channel is 16, which gives 128.
    const Sample samples[] = {
        { 0x7C00, MakeColour(248, 0, 0) }, { 0x03E0, MakeColour(0, 248, 0) },
        { 0x001F, MakeColour(0, 0, 248) }, { 0x7FFF, MakeColour(248, 248, 248) },
        { 0x4210, MakeColour(128, 128, 128) },
        { 0x8000, MakeColour(0, 0, 0) }, // the top bit is not a colour
    };
    TestBitmap b;
    b.width = 6;
    b.height = 1;
    b.bits = 16;
    for (const Sample& s : samples)
        b.values.push_back(s.value);
    PictureBuffer target(320, 256);
    ASSERT_EQ(ReadInto(b, target), BitmapReadResult::Read);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(target.Pixel((320 - 6) / 2 + x, 16), samples[x].colour) << "word " << x;
}

TEST(ReadBitmap, ShortColourTableStillPutsPixelsRight)
{
    // 16 table entries: the 1024 table bytes read from offset 54 run into the pixels, but
    // the pixels are read from the pixel data offset.
    TestBitmap b;
    b.width = 16;
    b.height = 4;
    b.bits = 8;
    for (int k = 0; k < 16; ++k)
        b.palette.push_back(MakeColour(uint8_t(k * 15), 100, uint8_t(255 - k * 15)));
    // Values stay below 16, so no pixel uses a table entry past the real ones, where pixel bytes
    // would be taken for colours.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            b.values.push_back(static_cast<uint32_t>((x + y) % 16));
    PictureBuffer target(320, 256);
    ASSERT_EQ(ReadInto(b, target), BitmapReadResult::Read);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(
                target.Pixel(152 + x, 16 + y), b.palette[static_cast<std::size_t>((x + y) % 16)])
                << x << "," << y;
}

TEST(ReadBitmap, ColourTableFollowsALargerInformationHeader)
{
    TestBitmap b;
    b.width = 2;
    b.height = 1;
    b.bits = 8;
    b.headerSize = 56; // the 16 bytes beyond the 40 are written where the masks go
    // The table starts at 14 + 56 = 70. A reader that took it from 54 would find these zeros as
    // its first four entries and draw both pixels black.
    b.masks = { 0, 0, 0, 0 };
    b.palette = { MakeColour(1, 2, 3), MakeColour(200, 100, 50) };
    // The entries are used in reverse order, so each pixel shows which one it was given.
    b.values = { 1, 0 };
    PictureBuffer target(320, 256);
    ASSERT_EQ(ReadInto(b, target), BitmapReadResult::Read);
    EXPECT_EQ(target.Pixel(159, 16), MakeColour(200, 100, 50));
    EXPECT_EQ(target.Pixel(160, 16), MakeColour(1, 2, 3));
}

// ---- damaged and foreign files ----

TestBitmap Valid8()
{
    TestBitmap b;
    b.width = 4;
    b.height = 4;
    b.bits = 8;
    for (int k = 0; k < 256; ++k)
        b.palette.push_back(MakeColour(uint8_t(k), 0, 0));
    b.values.assign(16, 7);
    return b;
}

TEST(ReadBitmapDamaged, HeaderCutShortIsNoPicture)
{
    const std::vector<uint8_t> whole = Valid8().Bytes();
    // The pixels begin at 54 + 256 * 4 = 1078, so the longest cut, 1077, still lacks one byte of
    // the colour table.
    for (const std::size_t cut : { 0, 1, 2, 10, 14, 20, 22, 26, 29, 34, 53, 54, 600, 1077 }) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::vector<uint8_t> bytes(
            whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        PictureBuffer target(320, 256, kBlack);
        int beeps = 0;
        // yield is left empty here, so the reader must manage without it, and the beep is due even
        // though nothing was drawn.
        EXPECT_EQ(ReadInto(bytes, target, { {}, [&] { ++beeps; } }), BitmapReadResult::NoPicture);
        EXPECT_TRUE(AllGrey(target));
        EXPECT_EQ(beeps, 1);
    }
}

TEST(ReadBitmapDamaged, HeadersWeCannotDrawAreNoPicture)
{
    struct Case {
        const char* name;
        std::function<void(TestBitmap&)> damage;
    };
    const Case cases[] = {
        { "width 0", [](TestBitmap& b) { b.width = 0; } },
        { "height 0", [](TestBitmap& b) { b.height = 0; } },
        { "negative height (top-down)", [](TestBitmap& b) { b.height = -4; } },
        { "negative width", [](TestBitmap& b) { b.width = -4; } },
        { "width 65536", [](TestBitmap& b) { b.width = 65536; } },
        { "height 70000", [](TestBitmap& b) { b.height = 70000; } },
        { "1 bit", [](TestBitmap& b) { b.bits = 1; } },
        { "32 bits", [](TestBitmap& b) { b.bits = 32; } },
        { "0 bits", [](TestBitmap& b) { b.bits = 0; } },
        { "core header", [](TestBitmap& b) { b.headerSize = 12; } },
        { "run-length compressed", [](TestBitmap& b) { b.compression = 1; } },
        { "bit fields on 8 bits", [](TestBitmap& b) { b.compression = 3; } },
        { "16-bit 5-6-5 bit fields",
            [](TestBitmap& b) {
                // These masks give green six bits, 0x07E0 instead of 0x03E0. The same compression
                // value with five bits for each channel is accepted in
                // LargestSidesAreStillPictures, so it is the masks that must be refused here.
                b.bits = 16;
                b.palette.clear();
                b.compression = 3;
                b.masks = { 0xF800, 0x07E0, 0x001F };
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh valid picture, so the refusal comes from its own damage
        // alone.
        TestBitmap b = Valid8();
        c.damage(b);
        PictureBuffer target(320, 256, kBlack);
        EXPECT_EQ(ReadInto(b, target), BitmapReadResult::NoPicture);
        EXPECT_TRUE(AllGrey(target));
    }
}

TEST(ReadBitmapDamaged, PixelDataOffsetPastTheEndIsNoPicture)
{
    std::vector<uint8_t> bytes = Solid24(4, 4, kRed).Bytes();
    // The offset is stored low byte first from byte 10 on; its two upper bytes are already 0.
    bytes[10] = 0xFF;
    bytes[11] = 0xFF; // offset 65535 in a 102-byte file
    PictureBuffer target(320, 256, kBlack);
    EXPECT_EQ(ReadInto(bytes, target), BitmapReadResult::NoPicture);
    EXPECT_TRUE(AllGrey(target));
}

TEST(ReadBitmapDamaged, LargestSidesAreStillPictures)
{
    // 65535 is the largest side allowed, one less than the width refused in
    // HeadersWeCannotDrawAreNoPicture.
    TestBitmap b = Solid24(65535, 1, kRed);
    PictureBuffer target(320, 256);
    EXPECT_EQ(ReadInto(b, target), BitmapReadResult::Read);
    TestBitmap fields = Solid24(1, 1, kRed);
    fields.compression = 3;
    fields.bits = 16;
    fields.masks = { 0x7C00, 0x03E0, 0x001F }; // what 16 bits mean here anyway
    fields.values = { 0x7C00 };
    EXPECT_EQ(ReadInto(fields, target), BitmapReadResult::Read);
    EXPECT_EQ(target.Pixel(159, 16), MakeColour(248, 0, 0));
}

TEST(ReadBitmapDamaged, ShortFileKeepsWhatItHasAndEndsInTheRepeatedByte)
{
    // 20 x 10, 60 bytes a row, no padding: 5 whole rows (the bottom ones) and half a row.
    const TestBitmap b = Pattern24(20, 10);
    std::vector<uint8_t> bytes = b.Bytes();
    // The file holds the bottom row first, so cutting its end takes away the upper rows of the
    // picture.
    bytes.resize(54 + 5 * 60 + 30);
    PictureBuffer target(320, 256);
    ASSERT_EQ(ReadInto(bytes, target), BitmapReadResult::Truncated);
    const int left = 150, top = 16;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            // y counts from the top: rows 9 to 5 are the five whole rows, and row 4 has 30 bytes,
            // which is 10 pixels of 3 bytes.
            const bool inFile = y >= 5 || (y == 4 && x < 10);
            ASSERT_EQ(target.Pixel(left + x, top + y), inFile ? PatternColour(x, y) : kBlack)
                << x << "," << y;
        }
    }
    EXPECT_EQ(target.Pixel(left, top - 1), kLoadGrey);
}

TEST(ReadBitmapDamaged, ShortPaletteFileEndsInColourZero)
{
    TestBitmap b = Valid8();
    // Entry 0 gets the only blue in the table, so a pixel filled in with index 0 cannot be
    // mistaken for one that was read.
    b.palette[0] = MakeColour(0, 0, 99);
    // Row y from the top starts with the value 4 * y + 1, so row 1 starts with 5 and the bottom
    // row with 13.
    b.values = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    std::vector<uint8_t> bytes = b.Bytes();
    bytes.resize(bytes.size() - 6); // the top row and half of the next are missing
    PictureBuffer target(320, 256);
    ASSERT_EQ(ReadInto(bytes, target), BitmapReadResult::Truncated);
    for (int x = 158; x < 162; ++x)
        EXPECT_EQ(target.Pixel(x, 16), MakeColour(0, 0, 99)); // top row, all past the end
    EXPECT_EQ(target.Pixel(158, 17), b.palette[5]); // second row: two pixels in the file
    EXPECT_EQ(target.Pixel(159, 17), b.palette[6]);
    EXPECT_EQ(target.Pixel(160, 17), MakeColour(0, 0, 99));
    EXPECT_EQ(target.Pixel(161, 17), MakeColour(0, 0, 99));
    EXPECT_EQ(target.Pixel(158, 19), b.palette[13]); // bottom row
}

TEST(ReadBitmapDamaged, HugeHeaderWithFewBytesEndsQuickly)
{
    // 65535 x 65535 at 24 bits wants 12 GB of pixels; the file has 100 bytes of them.
    std::vector<uint8_t> bytes = Solid24(1, 1, kRed).Bytes();
    // These are the two low bytes of the width and of the height. The upper bytes are 0, so both
    // sides read as 65535.
    for (const std::size_t at : { 18, 19, 22, 23 })
        bytes[at] = 0xFF;
    bytes.resize(54 + 100, 0x40);
    PictureBuffer target(640, 496);
    int yields = 0;
    EXPECT_EQ(ReadInto(bytes, target, { [&] { ++yields; }, {} }), BitmapReadResult::Truncated);
    // One row would take 196608 bytes, so the data ends inside the first. A yield for each row of
    // the header would make 65535 calls.
    EXPECT_LE(yields, 2); // the rows past the end are painted at once
}

TEST(ReadBitmapDamaged, ForeignFilesAreNoPicture)
{
    // The first four are shorter than the 54 bytes of headers. The last is long enough, but begins
    // with MM where a bitmap has BM.
    const std::vector<std::vector<uint8_t>> files = {
        {},
        { 'B' },
        { 'h', 'e', 'l', 'l', 'o', '\n' },
        { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' },
        std::vector<uint8_t>(4000, 'M'),
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.size());
        PictureBuffer target(640, 496, kBlack);
        EXPECT_EQ(ReadInto(f, target), BitmapReadResult::NoPicture);
        EXPECT_TRUE(AllGrey(target));
    }
}

// ---- names, files and events ----

TEST(BitmapName, RulesLookAtTheFilePartOnly)
{
    struct Case {
        const char* name;
        bool accepted;
        const char* after;
    };
    // Only the last extension of the file part counts, so photo.2026.bmp passes and pic.bmp.png
    // does not. A dot in the folder part must neither stop ".BMP" from being added nor let pic.gif
    // through. A refused name stays as it was.
    const Case cases[] = {
        { "pic.bmp", true, "pic.bmp" },
        { "PIC.BMP", true, "PIC.BMP" },
        { "/home/op/Pic.Bmp", true, "/home/op/Pic.Bmp" },
        { "pic", true, "pic.BMP" },
        { "/home/op/sstv.v2/pic", true, "/home/op/sstv.v2/pic.BMP" },
        { "./pic", true, "./pic.BMP" },
        { "photo.2026.bmp", true, "photo.2026.bmp" },
        { "pic.jpg", false, "pic.jpg" },
        { "pic.bmp.png", false, "pic.bmp.png" },
        { "pic.bm", false, "pic.bm" },
        { "pic.bmpx", false, "pic.bmpx" },
        { "/pics.bmp/pic.gif", false, "/pics.bmp/pic.gif" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        EXPECT_EQ(AcceptBitmapName(name), c.accepted);
        EXPECT_EQ(name, c.after);
    }
}

class ReadBitmapFileTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a folder that
    // could not be made.
    void SetUp() override { ASSERT_TRUE(folder.Valid()); }

    test::TempFolder folder;
    int beeps = 0;
    int yields = 0;
    // Both functions hold a pointer to the fixture, so a copy of events must not be called after
    // the test has ended.
    BitmapReadEvents events { [this] { ++yields; }, [this] { ++beeps; } };
};

TEST_F(ReadBitmapFileTest, ReadsAFileAndReportsEachRow)
{
    test::WriteFile(folder / "pic.bmp", Pattern24(320, 240).Bytes());
    std::string name = folder / "pic.bmp";
    PictureBuffer target(320, 256);
    EXPECT_EQ(ReadBitmapFile(name, target, 320, 256, events), BitmapReadResult::Read);
    // 240 rows at scale 1 start at target row 16, so source row 7 is found at 23.
    EXPECT_EQ(target.Pixel(5, 16 + 7), PatternColour(5, 7));
    // The count follows the source rows, not the 256 rows of the target.
    EXPECT_EQ(yields, 240);
    EXPECT_EQ(beeps, 1);
}

TEST_F(ReadBitmapFileTest, FindsTheFileWhateverTheCaseOfItsName)
{
    struct Case {
        const char* onDisk;
        const char* asked;
    };
    // In the first case "pic" becomes "pic.BMP" by the name rule, and that name must still find
    // "pic.bmp".
    const Case cases[] = { { "pic.bmp", "pic" }, { "Pic.BMP", "pic" }, { "pic.bmp", "PIC.BMP" },
        { "PIC.BMP", "pic.bmp" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.onDisk) + " asked as " + c.asked);
        // Each case has a folder of its own, since a file left by an earlier case would match a
        // later name too.
        test::TempFolder own;
        test::WriteFile(own / c.onDisk, Solid24(2, 2, kRed).Bytes());
        std::string name = own / c.asked;
        PictureBuffer target(320, 256);
        EXPECT_EQ(ReadBitmapFile(name, target, 320, 256), BitmapReadResult::Read);
        EXPECT_EQ(name, own / c.onDisk);
        EXPECT_EQ(target.Pixel(159, 16), kRed);
    }
}

TEST_F(ReadBitmapFileTest, OtherExtensionDoesNothingAtAll)
{
    // The content is a good bitmap, so only the extension can be the cause of the refusal.
    test::WriteFile(folder / "pic.png", Solid24(2, 2, kRed).Bytes());
    std::string name = folder / "pic.png";
    PictureBuffer target(320, 256, kWhite);
    EXPECT_EQ(ReadBitmapFile(name, target, 320, 256, events), BitmapReadResult::NotBitmapName);
    EXPECT_EQ(Count(target, kWhite), 320 * 256); // not even the grey fill
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(yields, 0);
}

TEST_F(ReadBitmapFileTest, MissingFileLeavesGreyAndBeeps)
{
    // This entry exists and has the right extension, but it is a folder and not a regular file, so
    // it must count as one that cannot be opened.
    std::filesystem::create_directory(folder / "folder.bmp");
    for (const char* m : { "nothing", "nothing.bmp", "sub/nothing.bmp", "folder.bmp" }) {
        SCOPED_TRACE(m);
        beeps = 0;
        std::string name = folder / m;
        PictureBuffer target(320, 256, kBlack);
        EXPECT_EQ(ReadBitmapFile(name, target, 320, 256, events), BitmapReadResult::CannotOpen);
        EXPECT_TRUE(AllGrey(target));
        EXPECT_EQ(beeps, 1);
    }
    std::string name = folder / "nothing";
    PictureBuffer target(320, 256);
    ReadBitmapFile(name, target, 320, 256);
    // The name keeps the added extension even when no file was found.
    EXPECT_EQ(name, folder / "nothing.BMP");
}

TEST_F(ReadBitmapFileTest, ASecondReadCannotBeginDuringTheFirst)
{
    test::WriteFile(folder / "pic.bmp", Solid24(8, 8, kRed).Bytes());
    const std::vector<uint8_t> other = Solid24(8, 8, kBlack).Bytes();
    PictureBuffer target(320, 256);
    PictureBuffer second(320, 256, kWhite);
    std::vector<BitmapReadResult> nested;
    // Each yield starts another read from inside the running one, with a buffer of its own, so a
    // nested read that went ahead would show there.
    BitmapReadEvents reentering {
        [&] { nested.push_back(ReadBitmapBytes(other.data(), other.size(), second, 320, 256)); }, {}
    };
    std::string name = folder / "pic.bmp";
    EXPECT_EQ(ReadBitmapFile(name, target, 320, 256, reentering), BitmapReadResult::Read);
    // The picture has 8 rows and so 8 yields; the check also proves that the nested call was made
    // at all.
    ASSERT_EQ(nested.size(), 8u);
    for (BitmapReadResult r : nested)
        EXPECT_EQ(r, BitmapReadResult::Busy);
    // An 8 x 8 picture would cover columns 156 to 163 and rows 16 to 23. White at this point shows
    // that a refused read neither draws nor fills with grey.
    EXPECT_EQ(second.Pixel(160, 20), kWhite);
    // Once it has ended, reading works again.
    EXPECT_EQ(
        ReadBitmapBytes(other.data(), other.size(), second, 320, 256), BitmapReadResult::Read);
}

} // namespace
} // namespace tolvex
