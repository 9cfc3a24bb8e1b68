// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The text tools' and the header band's rules without a window: the room a
// text needs above the row being received, the undo heights, the mixer, the
// pattern list, the grey wedge, the header line's two lengths, the stretch of
// the band onto a large picture.
#include "image/header_band.h"
#include "image/text_tools.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// Checks the text tools and the header band by calling their functions directly and comparing the
// returned values, strings and single pixels. Each test builds its own buffers and records, so no
// test depends on another having run. The values sit on both sides of a limit, such as a text that
// ends exactly on the first row not yet received, or a header line longer than the settings can
// hold.
TEST(TextTools, RoomAboveTheRowBeingReceived)
{
    const struct {
        int Y, Height, NextRow;
        bool Fits;
    } cases[] = {
        { 84, -16, 100, false }, // 84 + 16 + 2 = 102 is not below 100
        { 80, -16, 100, true }, // 98
        { 82, -16, 100, false }, // 100 is not below 100
        { 81, -16, 100, true },
        { 80, 16, 100, true }, // a cell height counts alike
        { 0, -16, 0, false }, // nothing received yet
        { 200, -16, 256, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "y " << c.Y << " height " << c.Height);
        EXPECT_EQ(TextFitsAboveRow(c.Y, c.Height, c.NextRow), c.Fits);
    }
}

TEST(TextTools, UndoHeights)
{
    // The count of received rows matters only during a reception; without one the 100 is ignored
    // and all 256 rows are restored.
    EXPECT_EQ(TextUndoHeight(true, 100), 100);
    EXPECT_EQ(TextUndoHeight(false, 100), 256);
    TextUndo undo;
    EXPECT_FALSE(undo.UndoTarget.has_value());
    EXPECT_EQ(undo.UndoHeight, 256);
    // UndoHeight stays at 100 through both checks below, so the change from 100 to 256 rows comes
    // from the target alone.
    undo.UndoHeight = 100;
    undo.UndoTarget = PictureId::RXBox;
    EXPECT_EQ(undo.RowsToRestore(), 100);
    undo.UndoTarget = PictureId::TXBox; // the transmit picture comes back whole
    EXPECT_EQ(undo.RowsToRestore(), 256);

    // The receiving flag is not enough: 496 rows exceed the limit of 257, so the 300 received rows
    // count, while a picture of 256 rows does not.
    EXPECT_EQ(LargeUndoHeight(true, 496, 300), 300);
    EXPECT_EQ(LargeUndoHeight(true, 256, 100), 496); // a small picture is received elsewhere
    EXPECT_EQ(LargeUndoHeight(false, 496, 300), 496);
}

TEST(TextTools, CopyRowsStopsAtTheRowsGiven)
{
    // The buffers start in different colours, so the last copied row, 99, can be told from the
    // first untouched one, 100.
    PictureBuffer from(320, 256, kWhite);
    PictureBuffer to(320, 256, kBlack);
    CopyRows(from, to, 100);
    EXPECT_EQ(to.Pixel(319, 99), kWhite);
    EXPECT_EQ(to.Pixel(0, 100), kBlack);
    CopyRows(from, to, 1000); // never past either picture
    EXPECT_EQ(to.Pixel(319, 255), kWhite);
}

TEST(TextTools, MixerSlashedZeroAndPatterns)
{
    EXPECT_EQ(MixChannelOfSlider(0), 255);
    EXPECT_EQ(MixChannelOfSlider(255), 0);
    EXPECT_EQ(MixChannelOfSlider(55), 200);
    // Red is the lowest byte of a colour, so channel 0 turns 0x33 into 0xAA and channel 2 clears
    // the 0x11 in the third byte.
    Colour mix = MixWithChannel(0x00112233, 0, 0xAA);
    EXPECT_EQ(mix, 0x001122AAu);
    mix = MixWithChannel(mix, 2, 0x00);
    EXPECT_EQ(mix, 0x000022AAu);

    // The cast is needed where char is signed: 216 would come back as a negative number and not
    // compare equal.
    EXPECT_EQ(static_cast<unsigned char>(TypedCharacter('0', true)), kSlashedZero);
    EXPECT_EQ(TypedCharacter('0', false), '0');
    EXPECT_EQ(TypedCharacter('O', true), 'O');

    EXPECT_EQ(FillPatternOfItem(0), FillPattern::Solid);
    EXPECT_EQ(FillPatternOfItem(3), FillPattern::DownDiagonal);
    EXPECT_EQ(FillPatternOfItem(6), FillPattern::DiagonalCross);
    EXPECT_EQ(FillPatternOfItem(-1), FillPattern::Solid);
    EXPECT_EQ(FillPatternOfItem(7), FillPattern::Solid);
    EXPECT_STREQ(kFillPatternNames[5], "DiagCROSS");
}

TEST(HeaderBand, GreyWedge)
{
    // Column 318 is checked as well as 319, so that white is reached in the last column and not
    // before it.
    EXPECT_EQ(WedgeGrey(0), 0);
    EXPECT_EQ(WedgeGrey(318), 254);
    EXPECT_EQ(WedgeGrey(319), 255);
    PictureBuffer band(kHeaderBandWidth, kHeaderBandHeight, kWhite);
    DrawGreyWedge(band);
    for (int y : { 0, 15 }) {
        EXPECT_EQ(band.Pixel(0, y), kBlack);
        EXPECT_EQ(band.Pixel(318, y), MakeColour(254, 254, 254));
        EXPECT_EQ(band.Pixel(319, y), kWhite);
    }
    // With 320 columns and at most 256 greys some neighbours must be equal, so only a step down
    // fails.
    for (int q = 1; q < 320; ++q) {
        ASSERT_GE(RedOf(band.Pixel(q, 7)), RedOf(band.Pixel(q - 1, 7))); // never darker
    }
}

TEST(HeaderBand, TextOnlyBandShowsAWhiteFont)
{
    // The band starts grey, so white or black corners show that the fill reached them. A white
    // font gets a black ground, as it would vanish on white.
    PictureBuffer band(kHeaderBandWidth, kHeaderBandHeight, kLoadGrey);
    DrawTextOnlyBand(band, 0x0000FFFF);
    EXPECT_EQ(band.Pixel(0, 0), kWhite);
    EXPECT_EQ(band.Pixel(319, 15), kWhite);
    DrawTextOnlyBand(band, kWhite);
    EXPECT_EQ(band.Pixel(0, 0), kBlack);
    EXPECT_EQ(band.Pixel(319, 15), kBlack);
}

TEST(HeaderBand, LineKeepsFiftySettingsForty)
{
    SettingsRecord s {};
    EXPECT_EQ(InitialHeaderLine(s), "DRAVELT FOR WINDOWS ");
    // Sixty characters exceed both lengths: the returned line keeps 50 and the settings 40, so a
    // line read back from the settings has lost ten more.
    const std::string edited(60, 'K');
    EXPECT_EQ(TakeHeaderLine(s, edited), std::string(50, 'K'));
    EXPECT_EQ(s.HeaderText.View(), std::string(40, 'K'));
    EXPECT_EQ(InitialHeaderLine(s), std::string(40, 'K'));
    EXPECT_EQ(TakeHeaderLine(s, "DL0ABC"), "DL0ABC");
    EXPECT_EQ(s.HeaderText.View(), "DL0ABC");
}

TEST(HeaderBand, StampStretchesToTheTargetWidth)
{
    PictureBuffer band(kHeaderBandWidth, kHeaderBandHeight, kBlack);
    // Two marked columns show where the stretch sends them: 100 goes to 200 and 201, and 319 to
    // 638 and 639.
    for (int y = 0; y < kHeaderBandHeight; ++y) {
        band.SetPixel(319, y, kWhite);
        band.SetPixel(100, y, 0x000000FF);
    }
    PictureBuffer large(kLargePictureWidth, kLargePictureHeight, kLoadGrey);
    StampBand(band, large);
    for (int y : { 0, 15 }) {
        EXPECT_EQ(large.Pixel(200, y), 0x000000FFu);
        EXPECT_EQ(large.Pixel(201, y), 0x000000FFu);
        EXPECT_EQ(large.Pixel(638, y), kWhite);
        EXPECT_EQ(large.Pixel(639, y), kWhite);
        EXPECT_EQ(large.Pixel(0, y), kBlack);
    }
    EXPECT_EQ(large.Pixel(639, 16), kLoadGrey); // the picture below is untouched

    PictureBuffer small(kSmallPictureWidth, kSmallPictureHeight, kLoadGrey);
    StampBand(band, small);
    // At the band's own width nothing is doubled, so column 101 stays black.
    EXPECT_EQ(small.Pixel(100, 8), 0x000000FFu);
    EXPECT_EQ(small.Pixel(101, 8), kBlack);
    EXPECT_EQ(small.Pixel(100, 16), kLoadGrey);
}

} // namespace
} // namespace tolvex
