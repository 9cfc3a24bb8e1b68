// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/pic_in_pic.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// Pins down the numbers and the mixing rules of picture-in-picture: slider position, divider and
// frame size, nudges that stop at the edges, and InsertPicture under each combination of its two
// flags. The insertion tests fill a 320 x 256 work picture and a target with known colours, insert
// the one into the other and count the pixels of a colour. The count catches stray pixels
// anywhere, and single pixels at the corners catch a shifted edge.
constexpr Colour kOld = 0x00204060;
// Differs from kOld in every channel, so a blend of the two equals neither; the odd red sum 0x60 +
// 0xE1 also shows which way a blend rounds.
constexpr Colour kNew = 0x00A0C0E1;

int CountColour(const PictureBuffer& p, Colour c)
{
    int n = 0;
    for (int y = 0; y < p.Height(); ++y) {
        for (int x = 0; x < p.Width(); ++x) {
            n += p.Pixel(x, y) == c ? 1 : 0;
        }
    }
    return n;
}

TEST(PicInPic, DividerSliderAndLabel)
{
    // The divider is the position over 250, and the frame is 320 x 256 over the divider with the
    // fraction cut off: 320 / 3 = 106.67 gives 106, 256 / 3 = 85.33 gives 85.
    const struct {
        int position;
        double divider;
        const char* label;
        int width, height;
    } cases[] = {
        { 250, 1.0, "Divider:1.000", 320, 256 },
        { 500, 2.0, "Divider:2.000", 160, 128 },
        { 750, 3.0, "Divider:3.000", 106, 85 },
        { 2000, 8.0, "Divider:8.000", 40, 32 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_DOUBLE_EQ(DividerOfSlider(c.position), c.divider);
        EXPECT_EQ(SliderOfDivider(c.divider), c.position);
        EXPECT_EQ(DividerLabel(c.divider), c.label);
        EXPECT_EQ(PlacementFrameSize(c.divider).Width, c.width);
        EXPECT_EQ(PlacementFrameSize(c.divider).Height, c.height);
    }
}

TEST(PicInPic, NudgesStayInsideThePicture)
{
    // Starts in the top right corner, where Right and Up must change nothing; the bottom left
    // corner follows below for the other two directions.
    int x = 319;
    int y = 0;
    NudgePlacement(x, y, PipNudge::Right);
    NudgePlacement(x, y, PipNudge::Up);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 0);
    NudgePlacement(x, y, PipNudge::Left);
    NudgePlacement(x, y, PipNudge::Down);
    EXPECT_EQ(x, 318);
    EXPECT_EQ(y, 1);
    x = 0;
    y = 255;
    NudgePlacement(x, y, PipNudge::Left);
    NudgePlacement(x, y, PipNudge::Down);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 255);
}

TEST(PicInPic, HalfSizeInsertAtTheCorner)
{
    // The work picture has no black pixel to skip, so mixing must give the same result as the
    // plain insert: columns 50 to 209 and rows 60 to 187.
    for (const PipMixing mixing : { PipMixing {}, PipMixing { true, false } }) {
        SCOPED_TRACE(mixing.Mix);
        PictureBuffer work(320, 256, kNew);
        PictureBuffer target(320, 256, kOld);
        InsertPicture(work, target, 50, 60, 2.0, mixing);
        EXPECT_EQ(CountColour(target, kNew), 160 * 128);
        EXPECT_EQ(target.Pixel(50, 60), kNew);
        EXPECT_EQ(target.Pixel(209, 187), kNew);
        EXPECT_EQ(target.Pixel(210, 187), kOld);
        EXPECT_EQ(target.Pixel(209, 188), kOld);
        EXPECT_EQ(target.Pixel(49, 60), kOld);
    }
}

TEST(PicInPic, PlainShrinkDropsPixels)
{
    // Columns alternate black and white: every second one is dropped.
    PictureBuffer work(320, 256, kWhite);
    // FillRect leaves out its right and bottom bounds, so x to x + 1 paints one column. The even
    // columns stay white, and those are the ones the plain shrink keeps.
    for (int x = 1; x < 320; x += 2) {
        work.FillRect(x, 0, x + 1, 256, kBlack);
    }
    PictureBuffer target(320, 256, kOld);
    InsertPicture(work, target, 0, 0, 2.0, {});
    EXPECT_EQ(CountColour(target, kWhite), 160 * 128);
    // Mixed, the shrink ANDs the pair into black, and black is skipped.
    PictureBuffer work2 = work;
    PictureBuffer mixed(320, 256, kOld);
    InsertPicture(work2, mixed, 0, 0, 2.0, { true, false });
    EXPECT_EQ(CountColour(mixed, kOld), 320 * 256);
}

TEST(PicInPic, FullSizeBlendAverages)
{
    PictureBuffer work(320, 256, kNew);
    work.SetPixel(5, 5, 0x00FFFFFF);
    PictureBuffer target(320, 256, kOld);
    target.SetPixel(5, 5, 0x00010101);
    InsertPicture(work, target, 0, 0, 1.0, { false, true });
    // The sums need nine bits before the shift: red 0x141 gives 0xA0, green 0x100 gives 0x80, blue
    // 0xC0 gives 0x60.
    const Colour average = MakeColour((0x60 + 0xE1) >> 1, (0x40 + 0xC0) >> 1, (0x20 + 0xA0) >> 1);
    EXPECT_EQ(CountColour(target, average), 320 * 256 - 1);
    EXPECT_EQ(target.Pixel(5, 5), 0x00808080u); // (255 + 1) shr 1
}

TEST(PicInPic, MixSkipsBlackPixels)
{
    PictureBuffer work(320, 256, kBlack);
    work.FillRect(100, 100, 120, 110, kNew);
    work.SetPixel(0, 0, 0x00000001); // nearly black is copied
    PictureBuffer target(320, 256, kOld);
    InsertPicture(work, target, 0, 0, 1.0, { true, false });
    EXPECT_EQ(CountColour(target, kNew), 20 * 10);
    EXPECT_EQ(target.Pixel(0, 0), 0x00000001u);
    // The 200 pixels of the patch and the one nearly black pixel were copied, 201 in all.
    EXPECT_EQ(CountColour(target, kOld), 320 * 256 - 201);
    // Mixed and blended: black still skipped, the rest averaged.
    PictureBuffer both(320, 256, kOld);
    InsertPicture(work, both, 0, 0, 1.0, { true, true });
    EXPECT_EQ(CountColour(both, kOld), 320 * 256 - 201);
}

TEST(PicInPic, InsertAt300IsClipped)
{
    for (const PipMixing mixing : { PipMixing {}, PipMixing { false, true } }) {
        PictureBuffer work(320, 256, kNew);
        work.FillRect(0, 0, 20, 256, kWhite);
        PictureBuffer target(320, 256, kOld);
        // Only work columns 0 to 19, the white ones, fit into target columns 300 to 319; the other
        // 300 must be dropped and not run on into the next row.
        InsertPicture(work, target, 300, 0, 1.0, mixing);
        EXPECT_EQ(CountColour(target, kOld), 300 * 256);
        EXPECT_NE(target.Pixel(300, 0), kOld);
        EXPECT_NE(target.Pixel(319, 255), kOld);
    }
}

} // namespace
} // namespace tolvex
