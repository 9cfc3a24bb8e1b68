// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/temp_pictures.h"
#include "temp_folder.h"
#include "test_bitmap.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using test::RandomPicture;

// Checks that temporary pictures return as they were written and that the loader below them tells
// a missing file from a damaged one. The first test goes through the write and read calls, the
// second puts damaged bytes in the file's place, and the third leaves the disk out and hands
// DecodeBitmap several depths and both row orders.
TEST(TempPictures, WrittenAndReadBackExactly)
{
    test::TempFolder folder;
    ASSERT_TRUE(folder.Valid());
    // TempPicturePath joins folder and name without a separator, so the slash has to be here.
    const std::string home = folder.Path() + "/";
    const PictureBuffer rx = RandomPicture(320, 256, 1);
    const PictureBuffer tx = RandomPicture(320, 256, 2);
    ASSERT_EQ(WriteTempPicture(home, TempPicture::Rx, rx), BitmapWriteResult::Written);
    // Both files exist before either is read, so a mix-up of the two names would show in the
    // pixels.
    ASSERT_EQ(WriteTempPicture(home, TempPicture::Tx, tx), BitmapWriteResult::Written);
    EXPECT_EQ(TempPicturePath(home, TempPicture::Rx), home + "TMPRX.BMP");
    PictureBuffer back(320, 256, kBlack);
    ASSERT_EQ(ReadTempPicture(home, TempPicture::Rx, back), BitmapLoadResult::Loaded);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(back.Pixel(x, y), rx.Pixel(x, y));
    ASSERT_EQ(ReadTempPicture(home, TempPicture::Tx, back), BitmapLoadResult::Loaded);
    EXPECT_EQ(back.Pixel(17, 200), tx.Pixel(17, 200));
}

TEST(TempPictures, LoaderTellsMissingFromDamaged)
{
    test::TempFolder folder;
    const std::string home = folder.Path() + "/";
    // Starts white so that the last check can tell whether a failed load wrote into it.
    PictureBuffer p(320, 256, kWhite);
    EXPECT_EQ(ReadTempPicture(home, TempPicture::Rx, p), BitmapLoadResult::CannotOpen);
    // Cut short: the rows are not all there.
    std::vector<uint8_t> bytes = EncodeBitmap(RandomPicture(320, 256, 3));
    // One byte less is enough: the headers still promise the full 256 rows.
    bytes.resize(bytes.size() - 1);
    test::WriteFile(home + "TMPRX.BMP", bytes);
    EXPECT_EQ(ReadTempPicture(home, TempPicture::Rx, p), BitmapLoadResult::NotPicture);
    // The signature is right, but five bytes are less than the 14-byte file header.
    test::WriteFile(home + "TMPRX.BMP", { 'B', 'M', 1, 2, 3 });
    EXPECT_EQ(ReadTempPicture(home, TempPicture::Rx, p), BitmapLoadResult::NotPicture);
    EXPECT_EQ(p.Pixel(5, 5), kWhite); // left as it was
}

TEST(TempPictures, DecodesTheDepthsAndTopDownRows)
{
    struct Case {
        uint16_t bits;
        int32_t height;
    };
    for (const Case c : { Case { 24, 3 }, Case { 24, -3 }, Case { 8, 3 }, Case { 4, 3 } }) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, height " << c.height);
        test::TestBitmap bmp;
        bmp.width = 5;
        bmp.height = 3;
        bmp.bits = c.bits;
        // The indices run from 0 to 14, so 16 entries serve both palette depths.
        if (c.bits < 16) {
            for (int k = 0; k < 16; ++k)
                bmp.palette.push_back(MakeColour(uint8_t(k * 15), 1, 2));
        }
        for (int i = 0; i < 15; ++i)
            bmp.values.push_back(c.bits == 24 ? MakeColour(uint8_t(i), 9, 9) : uint32_t(i));
        std::vector<uint8_t> bytes = bmp.Bytes();
        if (c.height < 0) {
            // The rows reversed under a negative height.
            std::vector<uint8_t> flipped(bytes.begin(), bytes.begin() + 54);
            // Five pixels take 15 bytes, padded to 16, so the rows start at 54, 70 and 86 and are
            // copied last to first.
            for (int r = 2; r >= 0; --r)
                flipped.insert(
                    flipped.end(), bytes.begin() + 54 + r * 16, bytes.begin() + 54 + (r + 1) * 16);
            // The height sits at byte 22 of the file; -3 is 0xFFFFFFFD, stored low byte first.
            flipped[22] = 0xFD;
            flipped[23] = flipped[24] = flipped[25] = 0xFF;
            bytes = flipped;
        }
        const auto p = DecodeBitmap(bytes.data(), bytes.size());
        ASSERT_TRUE(p);
        ASSERT_EQ(p->Width(), 5);
        ASSERT_EQ(p->Height(), 3);
        // Pixel i lies at column i % 5 and row i / 5 for either row order; i = 7 is (2, 1), with
        // red 105 from the palette.
        for (int i = 0; i < 15; ++i) {
            const Colour expected
                = c.bits == 24 ? MakeColour(uint8_t(i), 9, 9) : MakeColour(uint8_t(i * 15), 1, 2);
            EXPECT_EQ(p->Pixel(i % 5, i / 5), expected) << i;
        }
    }
}

} // namespace
} // namespace tolvex
