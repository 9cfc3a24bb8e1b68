// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/bitmap_reader.h"
#include "image/clip_dib.h"
#include "test_bitmap.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tolvex {
namespace {

/// A bitmap file's bytes without its 14-byte file header: the clipboard's block.
std::vector<uint8_t> BlockOf(const test::TestBitmap& bmp)
{
    const std::vector<uint8_t> file = bmp.Bytes();
    return { file.begin() + 14, file.end() };
}

// Reads a 32-bit value stored low byte first, the order of the bitmap header fields. Each byte is
// widened to uint32_t before its shift, because a byte of 0x80 or more shifted by 24 as an int
// would reach the sign bit. The caller makes sure that at + 3 lies inside b.
uint32_t U32At(const std::vector<uint8_t>& b, std::size_t at)
{
    return uint32_t { b[at] } | (uint32_t { b[at + 1] } << 8) | (uint32_t { b[at + 2] } << 16)
        | (uint32_t { b[at + 3] } << 24);
}

// Builds a bitmap whose colours follow from the pixel's index. At 24 bits the values are colours
// themselves; at lower depths they are palette indices that run through the given number of
// colours in turn.
test::TestBitmap Picture(int width, int height, uint16_t bits, std::size_t colours = 0)
{
    test::TestBitmap bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bits = bits;
    // Up to 16 entries stay distinct: k = 15 gives 240 and 15, while k = 16 would wrap round to
    // the colour of k = 0.
    for (std::size_t k = 0; k < colours; ++k)
        bmp.palette.push_back(MakeColour(uint8_t(16 * k), uint8_t(255 - 16 * k), 77));
    // Without a palette each index is i % 1 = 0, which also avoids a division by zero.
    for (int i = 0; i < width * height; ++i)
        bmp.values.push_back(bits == 24 ? MakeColour(uint8_t(i), uint8_t(3 * i), uint8_t(7 * i))
                                        : uint32_t(i % (colours == 0 ? 1 : colours)));
    return bmp;
}

TEST(ClipDib, FileLayoutFollowsTheHeader)
{
    struct Case {
        const char* name;
        test::TestBitmap bmp;
        uint32_t colours;
        uint32_t offset;
    };
    const Case cases[] = {
        // 8 bits with 16 colours used: 16 table entries, pixels at 14 + 40 + 64.
        { "8-bit, 16 colours", Picture(5, 3, 8, 16), 16, 118 },
        { "24-bit", Picture(5, 3, 24), 0, 54 },
        // 4 bits and no colours-used count: 2 to the power 4 entries.
        { "4-bit, all colours", Picture(6, 2, 4, 0), 16, 118 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const, and the 4-bit one still needs a palette, so each run works on a
        // copy.
        test::TestBitmap bmp = c.bmp;
        if (bmp.bits == 4) {
            // The block has to hold all 16 entries that a count of zero stands for. A count of 16
            // fits in the low byte of its field, so clearing byte 32 is enough to remove it.
            bmp.palette.assign(16, kWhite);
            std::vector<uint8_t> block = BlockOf(bmp);
            block[32] = 0; // colours used: none given
            const auto layout = MeasureDib(block.data(), block.size());
            ASSERT_TRUE(layout);
            EXPECT_EQ(layout->ColourCount, c.colours);
            EXPECT_EQ(layout->PixelDataOffset(), c.offset);
            continue;
        }
        const std::vector<uint8_t> block = BlockOf(bmp);
        const auto layout = MeasureDib(block.data(), block.size());
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->ColourCount, c.colours);
        EXPECT_EQ(layout->PixelDataOffset(), c.offset);
        // Rows are padded to whole 32-bit units. Five pixels at 8 bits are 40 bits, (40 + 31) / 32
        // = 2 units or 8 bytes; at 24 bits they are 120 bits, 4 units or 16 bytes.
        const uint64_t rowBytes = (uint64_t(bmp.width) * bmp.bits + 31) / 32 * 4;
        EXPECT_EQ(layout->PixelBytes, rowBytes * uint64_t(bmp.height));

        const auto file = BitmapFileFromDib(block.data(), block.size());
        ASSERT_TRUE(file);
        EXPECT_EQ((*file)[0], 'B');
        EXPECT_EQ((*file)[1], 'M');
        // The file header keeps the pixel offset at byte 10 and the file size at byte 2; both must
        // agree with the measured layout.
        EXPECT_EQ(U32At(*file, 10), c.offset);
        EXPECT_EQ(U32At(*file, 2), file->size());
        EXPECT_EQ(file->size(), c.offset + layout->PixelBytes);
        // The station's own loader draws it exactly as the original file.
        PictureBuffer fromFile(8, 8, kBlack);
        // Both buffers start black, so pixels that the reader leaves alone compare equal as well.
        PictureBuffer fromBlock(8, 8, kBlack);
        const std::vector<uint8_t> original = bmp.Bytes();
        ASSERT_EQ(ReadBitmapBytes(original.data(), original.size(), fromFile, 8, 8),
            BitmapReadResult::Read);
        ASSERT_EQ(
            ReadBitmapBytes(file->data(), file->size(), fromBlock, 8, 8), BitmapReadResult::Read);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(fromFile.Pixel(x, y), fromBlock.Pixel(x, y)) << x << "," << y;
    }
}

TEST(ClipDib, CoreHeaderTakesThreeBytesAColour)
{
    // 12-byte core header, 2 x 2 at 8 bits: 256 colours of 3 bytes.
    std::vector<uint8_t> block = { 12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 8, 0 };
    // The core header has no colours-used field, so the full table for 8 bits counts: 768 bytes.
    // Two pixels a row are padded to 4 bytes, which makes 8 bytes of pixels and a block of 788.
    block.resize(12 + 256 * 3 + 2 * 4, 0);
    const auto layout = MeasureDib(block.data(), block.size());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->ColourTableBytes, 768u);
    EXPECT_EQ(layout->PixelDataOffset(), 14u + 12u + 768u);
    EXPECT_EQ(layout->PixelBytes, 8u);
}

TEST(ClipDib, BlocksThatClaimMoreThanTheyHoldAreRefused)
{
    const std::vector<uint8_t> whole = BlockOf(Picture(7, 5, 8, 16));
    // The unchanged block must pass first, so that each refusal below is due to the cut or the
    // change alone. It has 40 + 64 + 5 * 8 = 144 bytes.
    ASSERT_TRUE(MeasureDib(whole.data(), whole.size()));
    // Every cut, down to the header itself.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(MeasureDib(whole.data(), size));
        EXPECT_FALSE(BitmapFileFromDib(whole.data(), size));
    }
    struct Change {
        const char* name;
        std::size_t at;
        uint32_t value;
    };
    // The offsets count from the start of the block, 14 less than in a file. With 8 bytes a row
    // the huge height needs more bytes than 32 bits can count, and 300 colours are more than 8
    // bits can index.
    const Change changes[] = {
        { "header size 20", 0, 20 },
        { "header larger than the block", 0, 100000 },
        { "width 0", 4, 0 },
        { "negative width", 4, 0xFFFFFFFF },
        { "height 0", 8, 0 },
        { "huge height", 8, 0x7FFFFFFF },
        { "300 colours", 32, 300 },
        { "depth 7", 14, 7 },
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // A fresh copy each time keeps the changes from adding up.
        std::vector<uint8_t> block = whole;
        // The depth is a 16-bit field; writing four bytes here would also overwrite the
        // compression field behind it.
        if (c.at == 14) {
            block[14] = static_cast<uint8_t>(c.value);
        } else {
            for (int k = 0; k < 4; ++k)
                block[c.at + std::size_t(k)] = static_cast<uint8_t>(c.value >> (8 * k));
        }
        EXPECT_FALSE(MeasureDib(block.data(), block.size()));
    }
    // No data at all is refused like a damaged block.
    EXPECT_FALSE(BitmapFileFromClipboardData(nullptr, 0));
}

TEST(ClipDib, TopDownBlockBecomesABottomUpFile)
{
    test::TestBitmap bmp = Picture(3, 4, 24);
    const std::vector<uint8_t> bottomUp = bmp.Bytes();
    // The same rows in the other order, with a negative height.
    std::vector<uint8_t> block(bottomUp.begin() + 14, bottomUp.begin() + 54);
    const std::size_t rowBytes = 12;
    // The file starts with the bottom row, so going from r = 3 (bytes 90 to 101) down to r = 0
    // (bytes 54 to 65) puts the top row first.
    for (int r = 3; r >= 0; --r)
        block.insert(block.end(), bottomUp.begin() + 54 + r * long(rowBytes),
            bottomUp.begin() + 54 + (r + 1) * long(rowBytes));
    const int32_t negative = -4;
    // Bytes 8 to 11 hold the height, low byte first: -4 becomes FC FF FF FF.
    for (int k = 0; k < 4; ++k)
        block[8 + std::size_t(k)] = static_cast<uint8_t>(uint32_t(negative) >> (8 * k));
    const auto file = BitmapFileFromDib(block.data(), block.size());
    ASSERT_TRUE(file);
    // Equality of the whole file means that the height is positive again, not just that the rows
    // are turned over.
    EXPECT_EQ(*file, bottomUp);
}

TEST(ClipDib, WholeBitmapFileOnTheClipboardIsTakenAsItIs)
{
    const std::vector<uint8_t> file = Picture(4, 3, 24).Bytes();
    const auto fromFile = BitmapFileFromClipboardData(file.data(), file.size());
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(*fromFile, file);
    // The same picture without its file header must lead to the same bytes, so a caller need not
    // know which form the clipboard held.
    const std::vector<uint8_t> block(file.begin() + 14, file.end());
    const auto fromBlock = BitmapFileFromClipboardData(block.data(), block.size());
    ASSERT_TRUE(fromBlock);
    EXPECT_EQ(*fromBlock, file);
    // A file whose pixel offset points past its end.
    std::vector<uint8_t> bad = file;
    // The offset becomes 0xFFF0, or 65520, in a file of 54 + 3 * 12 = 90 bytes, while the "BM"
    // signature stays intact.
    bad[10] = 0xF0;
    bad[11] = 0xFF;
    EXPECT_FALSE(BitmapFileFromClipboardData(bad.data(), bad.size()));
}

} // namespace
} // namespace tolvex
