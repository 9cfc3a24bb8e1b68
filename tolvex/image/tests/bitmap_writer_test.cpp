// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/bitmap_reader.h"
#include "image/bitmap_writer.h"
#include "temp_folder.h"
#include "test_bitmap.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tolvex {
namespace {

using test::RandomPicture;

// Checks the bitmap writer from the bytes outward: the exact layout EncodeBitmap gives, pictures
// that go through WriteBitmapFile and come back through ReadBitmapFile, and what a folder holds
// after a write that replaces a file or fails. The tests that touch the disk build their names in
// a TempFolder of their own, so a list of its entries shows every file a write left behind. Pixel
// comparisons go through one helper that counts differences, so a failure tells how much of a
// picture is wrong.
int CountDifferences(const PictureBuffer& a, const PictureBuffer& b)
{
    // The bounds come from a alone, so both pictures must have the same size.
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
}

TEST(BitmapWriter, LaysOutA24BitFileBottomRowFirst)
{
    // The high digit numbers the pixel and the low digit the channel, so a swapped row, column or
    // channel changes the bytes.
    PictureBuffer p(3, 2);
    p.SetPixel(0, 0, MakeColour(0x11, 0x12, 0x13));
    p.SetPixel(1, 0, MakeColour(0x21, 0x22, 0x23));
    p.SetPixel(2, 0, MakeColour(0x31, 0x32, 0x33));
    p.SetPixel(0, 1, MakeColour(0x41, 0x42, 0x43));
    p.SetPixel(1, 1, MakeColour(0x51, 0x52, 0x53));
    p.SetPixel(2, 1, MakeColour(0x61, 0x62, 0x63));
    // A row of 3 pixels takes 9 bytes and is padded to 12; two rows make 24, and 54 + 24 gives the
    // size of 78.
    const std::vector<uint8_t> expected = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header: size 78, pixels at 54
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, // 40-byte header, 3 x 2, 24 bits
        0, 0, 0, 0, 24, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, // no compression, 24 bytes
        0, 0, 0, 0, 0, 0, 0, 0, //
        0x43, 0x42, 0x41, 0x53, 0x52, 0x51, 0x63, 0x62, 0x61, 0, 0, 0, // bottom row, blue first
        0x13, 0x12, 0x11, 0x23, 0x22, 0x21, 0x33, 0x32, 0x31, 0, 0, 0, // top row
    };
    EXPECT_EQ(EncodeBitmap(p), expected);
}

TEST(BitmapWriter, PicturesComeBackExactly)
{
    struct Case {
        int width, height;
    };
    // The picture buffers' sizes, and odd widths for every row padding.
    const Case cases[] = { { 320, 256 }, { 640, 496 }, { 293, 232 }, { 320, 16 }, { 1, 1 },
        { 2, 3 }, { 3, 5 }, { 4, 7 } };
    test::TempFolder folder;
    ASSERT_TRUE(folder.Valid());
    // Widths 1, 2, 3 and 4 give rows of 3, 6, 9 and 12 bytes, which need 1, 2, 3 and 0 bytes of
    // padding.
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        const PictureBuffer original
            = RandomPicture(c.width, c.height, unsigned(c.width * 7 + c.height));
        std::string name = folder / (size + ".bmp");
        ASSERT_EQ(WriteBitmapFile(name, original), BitmapWriteResult::Written);
        PictureBuffer back(c.width, c.height);
        EXPECT_EQ(ReadBitmapFile(name, back, c.width, c.height), BitmapReadResult::Read);
        EXPECT_EQ(CountDifferences(original, back), 0);
    }
}

TEST(BitmapWriter, ReplacesAnOlderFileAndLeavesNothingElse)
{
    test::TempFolder folder;
    ASSERT_TRUE(folder.Valid());
    const std::string name = folder / "TMPRX.BMP";
    ASSERT_EQ(WriteBitmapFile(name, RandomPicture(320, 256, 1)), BitmapWriteResult::Written);
    // Both pictures encode to the same length, so only the comparison of the contents below can
    // tell the new file from the old one.
    const PictureBuffer second = RandomPicture(320, 256, 2);
    ASSERT_EQ(WriteBitmapFile(name, second), BitmapWriteResult::Written);
    EXPECT_EQ(folder.Entries(), std::vector<std::string> { "TMPRX.BMP" });
    EXPECT_EQ(test::ReadFile(name), EncodeBitmap(second));
}

TEST(BitmapWriter, FailuresSayWhyAndLeaveNoFile)
{
    test::TempFolder folder;
    ASSERT_TRUE(folder.Valid());
    const PictureBuffer p = RandomPicture(8, 8, 3);
    EXPECT_EQ(
        WriteBitmapFile(folder / "no/such/folder/pic.bmp", p), BitmapWriteResult::CannotCreate);
    EXPECT_EQ(WriteBitmapFile(folder / "empty.bmp", PictureBuffer(0, 0)),
        BitmapWriteResult::EmptyPicture);
    // A folder in the way of the name: the file is written but cannot take the name.
    std::filesystem::create_directory(folder / "taken.bmp");
    // The file inside keeps the folder from being an empty one that a plain remove would clear
    // away, and shows afterwards that its contents were kept.
    test::WriteFile(folder / "taken.bmp/keep", { 1, 2, 3 });
    EXPECT_EQ(WriteBitmapFile(folder / "taken.bmp", p), BitmapWriteResult::CannotReplace);
    // The single entry covers all three failures: no "empty.bmp" and no half-finished file may
    // remain.
    EXPECT_EQ(folder.Entries(), std::vector<std::string> { "taken.bmp" });
    EXPECT_EQ(test::ReadFile(folder / "taken.bmp/keep"), (std::vector<uint8_t> { 1, 2, 3 }));
}

} // namespace
} // namespace tolvex
