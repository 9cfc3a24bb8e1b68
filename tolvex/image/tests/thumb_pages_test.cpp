// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/bitmap_writer.h"
#include "image/thumb_files.h"
#include "image/thumb_pages.h"
#include "temp_folder.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace tolvex {
namespace {

/// A picture whose every pixel tells its place: red and green the column, blue the row.
PictureBuffer PlacePicture()
{
    PictureBuffer p(kSmallPictureWidth, kSmallPictureHeight);
    for (int i = 0; i < p.Height(); ++i) {
        for (int j = 0; j < p.Width(); ++j) {
            // Columns run up to 319 and need nine bits, so green carries the ninth: column 300
            // gives red 44 and green 1. Rows end at 255 and fit into blue alone.
            p.SetPixel(j, i,
                MakeColour(static_cast<uint8_t>(j & 0xFF), static_cast<uint8_t>(j >> 8),
                    static_cast<uint8_t>(i)));
        }
    }
    return p;
}

TEST(ThumbPages, FileNames)
{
    const struct {
        ThumbPalette palette;
        int page, cell;
        const char* pageName;
        const char* pictureName;
    } cases[] = {
        { ThumbPalette::Tx, 0, 4, "/t/TUMPLT00.BMP", "/t/TUM 4T00.BMP" },
        { ThumbPalette::Tx, 5, 4, "/t/TUMPLT05.BMP", "/t/TUM 4T05.BMP" },
        { ThumbPalette::Rx, 19, 0, "/t/TUMPLR19.BMP", "/t/TUM 0R19.BMP" },
        { ThumbPalette::Rx, 10, 8, "/t/TUMPLR10.BMP", "/t/TUM 8R10.BMP" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictureName);
        EXPECT_EQ(ThumbPageFileName("/t/", c.palette, c.page), c.pageName);
        EXPECT_EQ(ThumbPictureFileName("/t/", c.palette, c.page, c.cell), c.pictureName);
    }
    // An empty setting falls back to the program folder, and a slash already there is not doubled.
    // Only a trailing backslash is changed; the one after the drive letter stays.
    EXPECT_EQ(ThumbFolder("", "/home/k/"), "/home/k/");
    EXPECT_EQ(ThumbFolder("/pics", "/home/k/"), "/pics/");
    EXPECT_EQ(ThumbFolder("/pics/", "/home/k/"), "/pics/");
    EXPECT_EQ(ThumbFolder("C:\\THUMBS\\", "/home/k/"), "C:\\THUMBS/");
}

TEST(ThumbPages, CellsOfPoints)
{
    // The points (95, 76) and (96, 77) are the last pixel of the first cell and the first pixel of
    // cell 4. At (292, 231) both divisions give 3, which is held at 2 and so gives cell 8.
    const struct {
        int x, y, col, row, index;
    } cases[] = {
        { 0, 0, 0, 0, 0 }, { 95, 76, 0, 0, 0 }, { 96, 77, 1, 1, 4 }, { 200, 100, 2, 1, 5 },
        { 292, 231, 2, 2, 8 }, // the strip right of and below the cells
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const ThumbCell cell = ThumbCellAt(c.x, c.y);
        EXPECT_EQ(cell.Col, c.col);
        EXPECT_EQ(cell.Row, c.row);
        EXPECT_EQ(cell.Index(), c.index);
    }
}

TEST(ThumbPages, ThumbnailSamples96By77)
{
    const PictureBuffer source = PlacePicture();
    // Green never exceeds 1 in the source, so no source pixel is white, and white on the page
    // means that nothing was drawn there.
    PictureBuffer page(kThumbPageWidth, kThumbPageHeight, kWhite);
    DrawThumbnail(source, page, { 1, 2 });
    const int x0 = 96;
    const int y0 = 154;
    // The first source index whose index / 3.33 truncates to k.
    const auto first = [](int k) { return static_cast<int>(std::ceil(k * 3.33 - 1e-9)); };
    // The products 3.33, 6.66 and 9.99 round up to 4, 7 and 10. DrawThumbnail reaches the same
    // indexes from the other side, by dividing each source index and skipping repeated results.
    EXPECT_EQ(first(1), 4);
    EXPECT_EQ(first(2), 7);
    EXPECT_EQ(first(3), 10);
    for (int v = 0; v < kThumbHeight; ++v) {
        for (int u = 0; u < kThumbWidth; ++u) {
            // ASSERT ends the test at the first wrong pixel, where EXPECT could report up to 96 *
            // 77 = 7392 of them.
            ASSERT_EQ(page.Pixel(x0 + u, y0 + v), source.Pixel(first(u), first(v)))
                << u << "," << v;
        }
    }
    // Nothing outside the cell was touched.
    EXPECT_EQ(page.Pixel(x0 + 96, y0), kWhite);
    EXPECT_EQ(page.Pixel(x0 - 1, y0), kWhite);
    EXPECT_EQ(page.Pixel(x0, y0 - 1), kWhite);
    // Row 230 is the cell's last, 154 + 76; row 231 lies in the strip below the cells and keeps
    // its white.
    EXPECT_EQ(page.Pixel(x0 + 95, 230), source.Pixel(first(95), first(76)));
    EXPECT_EQ(page.Pixel(x0 + 95, 231), kWhite);
}

TEST(ThumbPages, FrameEmptyPageAndDeletedCell)
{
    PictureBuffer page(kThumbPageWidth, kThumbPageHeight, kWhite);
    // Cell (1, 1) covers columns 96 to 191 and rows 77 to 153. The frame takes two pixels inwards
    // from each edge, so (98, 79) and (189, 151) are the first white pixels inside two opposite
    // corners.
    DrawThumbFrame(page, { 1, 1 }, kThumbFrameSelected);
    EXPECT_EQ(page.Pixel(96, 77), kThumbFrameSelected);
    EXPECT_EQ(page.Pixel(97, 78), kThumbFrameSelected);
    EXPECT_EQ(page.Pixel(98, 79), kWhite);
    EXPECT_EQ(page.Pixel(191, 153), kThumbFrameSelected);
    EXPECT_EQ(page.Pixel(190, 152), kThumbFrameSelected);
    EXPECT_EQ(page.Pixel(189, 151), kWhite);
    EXPECT_EQ(page.Pixel(192, 100), kWhite);
    EXPECT_EQ(page.Pixel(95, 100), kWhite);

    // The grey runs one column and one row past cell (0, 0), so it takes the corner pixel of the
    // neighbour's frame at (96, 77) but not the next one inwards.
    FillDeletedThumb(page, { 0, 0 });
    EXPECT_EQ(page.Pixel(96, 77), kThumbGrey); // the frame lines around it
    EXPECT_EQ(page.Pixel(97, 78), kThumbFrameSelected);

    PictureBuffer empty(kThumbPageWidth, kThumbPageHeight, kWhite);
    // The grey stops before column 290, which leaves the last three columns of the page white.
    FillEmptyThumbPage(empty);
    EXPECT_EQ(empty.Pixel(289, 231), kThumbGrey);
    EXPECT_EQ(empty.Pixel(290, 0), kWhite);
}

TEST(ThumbPages, NextAutomaticPlace)
{
    // Cells are written column first: { 2, 0 } ends the top row and leads to { 0, 1 }, the start
    // of the second.
    const struct {
        AutoThumbPlace done;
        int first, last;
        AutoThumbPlace next;
    } cases[] = {
        { { 1, { 0, 0 } }, 1, 2, { 1, { 1, 0 } } },
        { { 1, { 2, 0 } }, 1, 2, { 1, { 0, 1 } } },
        { { 1, { 2, 2 } }, 1, 2, { 2, { 0, 0 } } },
        { { 2, { 2, 2 } }, 1, 2, { 1, { 0, 0 } } }, // back to the first page
        { { 4, { 2, 2 } }, 4, 4, { 4, { 0, 0 } } }, // a range of one page
        { { 19, { 2, 2 } }, 0, 19, { 0, { 0, 0 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done.Page << ":" << c.done.Cell.Index());
        const AutoThumbPlace next = NextAutoThumbPlace(c.done, c.first, c.last);
        EXPECT_EQ(next.Page, c.next.Page);
        EXPECT_EQ(next.Cell, c.next.Cell);
    }
}

TEST(ThumbFiles, ReadWholeOrNotAtAll)
{
    test::TempFolder folder;
    ASSERT_TRUE(folder.Valid());
    PictureBuffer page(kThumbPageWidth, kThumbPageHeight, kWhite);
    page.SetPixel(10, 10, 0x00123456);
    // The checks below read this file back, so a failed save ends the test here.
    ASSERT_EQ(SavePictureFile(folder / "TUMPLR03.BMP", page), "");

    // The buffer starts black, so the white corner checked below must come from the file. The
    // lower-case name must find the file saved in capitals.
    PictureBuffer read(kThumbPageWidth, kThumbPageHeight, kBlack);
    EXPECT_EQ(LoadPictureFile(folder / "tumplr03.bmp", read), PictureLoad::Loaded);
    EXPECT_EQ(read.Pixel(10, 10), 0x00123456u);
    EXPECT_EQ(read.Pixel(292, 231), kWhite);

    // A damaged file (header only, or not a bitmap) and a missing one leave it as it was.
    const std::vector<uint8_t> whole = EncodeBitmap(page);
    {
        // The inner block closes both streams before the loads below, so the bytes are on disk by
        // then.
        std::ofstream cut(folder / "CUT.BMP", std::ios::binary);
        // A page row of 293 pixels takes 879 bytes at three bytes a pixel, so 200 bytes end before
        // the first row is complete.
        cut.write(reinterpret_cast<const char*>(whole.data()), 200);
        std::ofstream junk(folder / "JUNK.BMP", std::ios::binary);
        junk << "not a picture at all";
    }
    for (const char* name : { "CUT.BMP", "JUNK.BMP" }) {
        // Each name gets a fresh black picture, so a pixel changed by one failed load cannot
        // affect the check of the other.
        PictureBuffer p(kThumbPageWidth, kThumbPageHeight, kBlack);
        EXPECT_EQ(LoadPictureFile(folder / name, p), PictureLoad::Invalid) << name;
        EXPECT_EQ(p.Pixel(100, 100), kBlack) << name;
    }
    PictureBuffer p(kThumbPageWidth, kThumbPageHeight, kBlack);
    EXPECT_EQ(LoadPictureFile(folder / "NONE.BMP", p), PictureLoad::Missing);
    EXPECT_EQ(p.Pixel(0, 0), kBlack);

    // Written under the name the file already has; erased with a reason when absent.
    EXPECT_EQ(SavePictureFile(folder / "TUMPLR03.bmp", page), "");
    // The three are CUT.BMP, JUNK.BMP and one page file; a save that added a second spelling would
    // make four.
    EXPECT_EQ(folder.Entries().size(), 3u);
    EXPECT_EQ(ErasePictureFile(folder / "tumplr03.BMP"), "");
    EXPECT_FALSE(PictureFileExists(folder / "TUMPLR03.BMP"));
    // The file is already gone, so a second erase must give a reason and not an empty string.
    EXPECT_NE(ErasePictureFile(folder / "TUMPLR03.BMP"), "");
    EXPECT_NE(SavePictureFile(folder / "missing/TUM 0R00.BMP", page), "");
}

} // namespace
} // namespace tolvex
