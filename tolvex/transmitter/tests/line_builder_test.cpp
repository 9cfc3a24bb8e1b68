// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The tone lists of the line layouts, written out as runs of one tone.
#include "engine/mode_table.h"
#include "engine/signal_tables.h"
#include "transmitter/line_builder.h"
#include "transmitter/tests/tx_rig.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace tolvex {
namespace {

using testing::TxRig;

/// A list as (tone [Hz], count) runs.
using Runs = std::vector<std::pair<uint16_t, uint32_t>>;

Runs RunsOf(const ToneList& list)
{
    Runs runs;
    for (uint16_t i = 0; i < list.ToneListCount; ++i) {
        const uint16_t f = list.Entries[i];
        if (!runs.empty() && runs.back().first == f) {
            ++runs.back().second;
        } else {
            runs.emplace_back(f, 1);
        }
    }
    return runs;
}

std::string Describe(const Runs& runs)
{
    std::string s;
    for (const auto& [f, n] : runs) {
        s += std::to_string(f) + "x" + std::to_string(n) + " ";
    }
    return s;
}

uint16_t F(uint8_t level)
{
    return FreqOfLevel[level];
}

// The test colour: red 200, green 100, blue 50. The grey modes send its
// luminance 60 + 58 + 5 = 123. The colour-difference modes send the ITU-R 601
// values: Y = 59.8 + 58.7 + 5.7 = 124.2, so 124; R-Y = 128 + 0.713 x 76 = 182.2;
// B-Y = 128 - 0.564 x 74 = 86.3.
constexpr Colour kColour = MakeColour(200, 100, 50);
constexpr uint8_t kGrey = 123;
constexpr uint8_t kY = 124, kRy = 182, kBy = 86;

class LineBuilderTest : public ::testing::Test {
protected:
    /// Selects the mode and prepares the first line of a picture.
    void Start(std::string_view mode)
    {
        ASSERT_TRUE(rig_.Select(mode)) << mode;
        rig_.State.TxRow = 0;
        scratch_ = LineScratch {};
    }
    PictureBuffer& Source() { return rig_.Picture(rig_.State.TxSource); }
    /// The next list, and TxRow moved past its last row as the driver does.
    const ToneList& Next()
    {
        BuildLineList(rig_.State, Source(), scratch_, list_);
        ++rig_.State.TxRow;
        return list_;
    }
    /// Lists until the picture is used up.
    std::vector<uint32_t> AllLengths()
    {
        std::vector<uint32_t> lengths;
        while (rig_.State.LineOffset + rig_.State.TxRow < rig_.State.ImageHeight) {
            lengths.push_back(Next().ToneListCount);
        }
        return lengths;
    }

    TxRig rig_;
    LineScratch scratch_;
    ToneList list_;
};

TEST_F(LineBuilderTest, LayoutsOfAUniformPicture)
{
    struct Case {
        const char* mode;
        uint32_t count;
        Runs runs;
    };
    const Case cases[] = {
        // Martin: sync, porch, G, gap, B, gap, R, gap.
        { "M1-S", 975,
            { { 1200, 11 }, { 1500, 1 }, { F(100), 320 }, { 1500, 1 }, { F(50), 320 }, { 1500, 1 },
                { F(200), 320 }, { 1500, 1 } } },
        { "M2-S", 22 + 2 + 3 * 322,
            { { 1200, 22 }, { 1500, 2 }, { F(100), 320 }, { 1500, 2 }, { F(50), 320 }, { 1500, 2 },
                { F(200), 320 }, { 1500, 2 } } },
        // Plain RGB.
        { "J120-S", 10 + 3 * 320,
            { { 1200, 10 }, { F(200), 320 }, { F(100), 320 }, { F(50), 320 } } },
        { "P3-L", 25 + 5 + 3 * 645,
            { { 1200, 25 }, { 1500, 5 }, { F(200), 640 }, { 1500, 5 }, { F(100), 640 }, { 1500, 5 },
                { F(50), 640 }, { 1500, 5 } } },
        // Scottie, first line: no sync, the gap before G as the header ends,
        // G, the gaps after G and before B, B, the gap before the sync that
        // its red follows. A 1.5 ms gap is 3.51 periods.
        { "SC1-S", 654,
            { { 1500, 4 }, { F(100), 320 }, { 1500, 7 }, { F(50), 320 }, { 1500, 3 } } },
        // Robot 72: Y, then R-Y and B-Y at half resolution, each after a gap
        // of 14 periods (6.03 ms): 1500 Hz before R-Y, 2300 Hz before B-Y.
        { "RC72-S", 696,
            { { 1200, 21 }, { 1500, 7 }, { F(kY), 320 }, { 1500, 14 }, { F(kRy), 160 },
                { 2300, 14 }, { F(kBy), 160 } } },
        // Robot 36: two rows; 1500 Hz before R-Y, 2300 Hz before B-Y.
        { "RC36-S", 1092,
            { { 1200, 33 }, { 1500, 11 }, { F(kY), 320 }, { 1500, 22 }, { F(kRy), 160 },
                { 1200, 33 }, { 1500, 11 }, { F(kY), 320 }, { 2300, 22 }, { F(kBy), 160 } } },
        // PD: Y of the upper row, R-Y, B-Y, Y of the lower row.
        { "PD120-L", 2676,
            { { 1200, 105 }, { 1500, 11 }, { F(kY), 640 }, { F(kRy), 640 }, { F(kBy), 640 },
                { F(kY), 640 } } },
        { "PD90-S", 37 + 4 + 4 * 320,
            { { 1200, 37 }, { 1500, 4 }, { F(kY), 320 }, { F(kRy), 320 }, { F(kBy), 320 },
                { F(kY), 320 } } },
        // Grey: luminance only; Robot B/W has a 7 ms sync and no porch.
        { "BW24-S", 24 + 320, { { 1200, 24 }, { F(kGrey), 320 } } },
        { "FAX480-L", 12 + 640, { { 1200, 12 }, { F(kGrey), 640 } } },
        // AVT: no line sync.
        { "AVT90-S", 3 * 320, { { F(200), 320 }, { F(100), 320 }, { F(50), 320 } } },
        { "AVT125-L", 640, { { F(kGrey), 640 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Start(c.mode);
        Source().Fill(kColour);
        const ToneList& list = Next();
        EXPECT_EQ(list.ToneListCount, c.count);
        EXPECT_EQ(list.ToneListNext, 0);
        EXPECT_EQ(Describe(RunsOf(list)), Describe(c.runs));
    }
}

TEST_F(LineBuilderTest, ScottieSendsTheRedOfTheRowBeforeAfterItsSync)
{
    for (const char* mode : { "SC1-S", "SC2-S", "SDX-S" }) {
        SCOPED_TRACE(mode);
        Start(mode);
        PictureBuffer& p = Source();
        for (int y = 0; y < p.Height(); ++y) {
            // red 10 + row: never the gaps' 1500 Hz
            p.FillRect(0, y, p.Width(), y + 1, MakeColour(static_cast<uint8_t>(10 + y), 77, 99));
        }
        const uint16_t sync = rig_.State.SyncLen;
        const double gap = 1.5e-3 / rig_.State.ModePixelTime; // [periods]
        Next();
        std::vector<uint32_t> firstGaps;
        uint32_t leastBeforeSync = 0xFFFF, mostBeforeSync = 0;
        for (uint8_t row = 1; row < 8; ++row) {
            SCOPED_TRACE(static_cast<int>(row));
            Runs runs = RunsOf(Next());
            // sync, gap, red of the row before, two gaps, green, two gaps,
            // blue of this row, the gap before the next sync
            ASSERT_EQ(runs.size(), 8u);
            std::vector<uint32_t> gaps;
            for (const auto& [k, gaps15] : { std::pair { 1, 1 }, { 3, 2 }, { 5, 2 }, { 7, 1 } }) {
                EXPECT_EQ(runs[k].first, 1500);
                EXPECT_NEAR(runs[k].second, gaps15 * gap, 1.0) << "run " << k;
                if (k != 7) {
                    gaps.push_back(runs[k].second);
                }
            }
            leastBeforeSync = std::min(leastBeforeSync, runs[7].second);
            mostBeforeSync = std::max(mostBeforeSync, runs[7].second);
            // The same gaps after every sync: the scans keep their places
            // from it; the gap before the sync carries the fraction.
            if (firstGaps.empty()) {
                firstGaps = gaps;
            }
            EXPECT_EQ(gaps, firstGaps);
            for (const std::size_t k : { 1, 3, 5, 7 }) {
                runs[k].second = 0;
            }
            EXPECT_EQ(Describe(runs),
                Describe({ { 1200, sync }, { 1500, 0 }, { F(10 + row - 1), 320 }, { 1500, 0 },
                    { F(77), 320 }, { 1500, 0 }, { F(99), 320 }, { 1500, 0 } }));
        }
        EXPECT_LE(mostBeforeSync - leastBeforeSync, 1u);
    }
}

TEST_F(LineBuilderTest, HalfHeightScottieStartsWithoutRedToo)
{
    // The first line of SC3-S also begins with the gap before G, as the
    // receiver expects; no red is left over from an earlier transmission.
    Start("SC1-S");
    Source().Fill(MakeColour(255, 255, 255));
    Next();
    Next(); // PrevLine now holds a white row
    Start("SC3-S");
    Source().Fill(MakeColour(30, 100, 50));
    EXPECT_EQ(Describe(RunsOf(Next())),
        Describe({ { 1500, 4 }, { F(100), 320 }, { 1500, 7 }, { F(50), 320 }, { 1500, 3 } }));
    EXPECT_EQ(rig_.State.TxRow, 2); // two rows consumed
    EXPECT_EQ(RunsOf(Next())[2], std::make_pair(F(30), uint32_t { 320 }));
}

TEST_F(LineBuilderTest, ScottieClosesThePictureWithTheLastRed)
{
    // Every red follows the sync after its row's blue: the last row's too (the
    // last two rows are one line in SC4-S), with its gap to the picture's end.
    for (const char* mode : { "SC1-S", "SC4-S" }) {
        SCOPED_TRACE(mode);
        Start(mode);
        PictureBuffer& p = Source();
        p.Fill(MakeColour(40, 77, 99));
        p.FillRect(0, p.Height() - 2, p.Width(), p.Height(), MakeColour(200, 77, 99));
        AllLengths();
        ASSERT_TRUE(BuildClosingList(rig_.State, scratch_, list_));
        const Runs runs = RunsOf(list_);
        ASSERT_EQ(runs.size(), 4u);
        const uint32_t gap = ModeTable[rig_.State.CurrentMode].PorchPixels;
        EXPECT_EQ(Describe({ runs[0], runs[1], runs[2] }),
            Describe({ { 1200, rig_.State.SyncLen }, { 1500, gap }, { F(200), 320 } }));
        EXPECT_EQ(runs[3].first, 1500);
        EXPECT_NEAR(runs[3].second, gap, 1.0);
        EXPECT_FALSE(BuildClosingList(rig_.State, scratch_, list_)); // once
    }
    Start("M1-S");
    AllLengths();
    EXPECT_FALSE(BuildClosingList(rig_.State, scratch_, list_));
}

TEST_F(LineBuilderTest, HalfHeightAveragesEachPairOfRows)
{
    Start("M3-S");
    PictureBuffer& p = Source();
    for (int y = 0; y < p.Height(); ++y) {
        // even rows 100 / 10 / 0, odd rows 201 / 21 / 255: means 150, 15, 127
        p.FillRect(
            0, y, p.Width(), y + 1, y % 2 == 0 ? MakeColour(100, 10, 0) : MakeColour(201, 21, 255));
    }
    const Runs runs = RunsOf(Next());
    EXPECT_EQ(Describe(runs),
        Describe({ { 1200, 11 }, { 1500, 1 }, { F(15), 320 }, { 1500, 1 }, { F(127), 320 },
            { 1500, 1 }, { F(150), 320 }, { 1500, 1 } }));
    Start("M3-S");
    EXPECT_EQ(AllLengths(), std::vector<uint32_t>(128, 975));
}

TEST_F(LineBuilderTest, ListsPerPicture)
{
    struct Case {
        const char* mode;
        std::size_t lists;
        uint32_t length;
    };
    const Case cases[] = {
        { "M1-S", 256, 975 },
        { "PD120-L", 248, 2676 },
        { "RC36-S", 128, 1092 },
        { "BW8-S", 128, 32 + 8 + 320 },
        { "AVT24-S", 128, 3 * 320 },
        { "FAX480-L", 496, 652 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Start(c.mode);
        EXPECT_EQ(AllLengths(), std::vector<uint32_t>(c.lists, c.length));
    }
    // Scottie: every list after the first runs from one sync to the next, a
    // line of 1002 or 1003 periods as the fraction is carried; together they
    // last the published 428.22 ms lines to within a period, and with the
    // first list and the last red the whole picture does.
    Start("SC1-S");
    const std::vector<uint32_t> scottie = AllLengths();
    ASSERT_EQ(scottie.size(), 256u);
    EXPECT_EQ(scottie[0], 654u);
    uint64_t sum = 0;
    for (std::size_t n = 1; n < scottie.size(); ++n) {
        EXPECT_TRUE(scottie[n] == 1002 || scottie[n] == 1003) << n << ": " << scottie[n];
        sum += scottie[n];
    }
    const double t = rig_.State.ModePixelTime;
    EXPECT_NEAR(sum * t, 255 * 428.22e-3, t);
    ASSERT_TRUE(BuildClosingList(rig_.State, scratch_, list_));
    sum += scottie[0] + list_.ToneListCount;
    EXPECT_NEAR(sum * t, 256 * 428.22e-3, 0.5 * t);
}

TEST_F(LineBuilderTest, GreyWhiteIsLuminance254)
{
    for (const char* mode : { "BW8-S", "BW12-S", "BW24-S", "BW36-S", "AVT125-L", "FAX480-L" }) {
        SCOPED_TRACE(mode);
        Start(mode);
        Source().Fill(kWhite);
        const Runs runs = RunsOf(Next());
        EXPECT_EQ(
            runs.back(), std::make_pair(uint16_t { 2296 }, uint32_t { rig_.State.LineWidth }));
    }
    Start("M1-S");
    Source().Fill(kWhite);
    EXPECT_EQ(RunsOf(Next())[2], std::make_pair(uint16_t { 2300 }, uint32_t { 320 }));
}

TEST_F(LineBuilderTest, GreyPictureHasNeutralChroma)
{
    // A grey is its own ITU-R 601 luminance; its colour differences are 128
    // (1901 Hz).
    for (const char* mode : { "PD120-L", "RC36-S", "RC72-S" }) {
        for (const uint8_t grey : { 90, 200, 255 }) {
            SCOPED_TRACE(std::string(mode) + " grey " + std::to_string(grey));
            const uint8_t luma = grey;
            Start(mode);
            Source().Fill(MakeColour(grey, grey, grey));
            const ToneList& list = Next();
            uint32_t chroma = 0;
            for (uint16_t i = 0; i < list.ToneListCount; ++i) {
                const uint16_t f = list.Entries[i];
                chroma += f == 1901 ? 1 : 0;
                EXPECT_TRUE(f == 1200 || f == 1500 || f == 2300 || f == F(luma) || f == 1901)
                    << "entry " << i << ": " << f;
            }
            EXPECT_EQ(chroma, 2u * rig_.State.LineWidth / (rig_.State.LastComponent == 3 ? 1 : 2));
        }
    }
}

TEST_F(LineBuilderTest, ColourDifferenceHalvesPairsOfColumns)
{
    // RC72-S: R-Y and B-Y of columns 2k and 2k+1 are one value; a picture
    // whose red alternates column by column gives the mean.
    Start("RC72-S");
    PictureBuffer& p = Source();
    for (int x = 0; x < p.Width(); ++x) {
        p.FillRect(
            x, 0, x + 1, p.Height(), x % 2 == 0 ? MakeColour(0, 0, 0) : MakeColour(255, 0, 0));
    }
    const Runs runs = RunsOf(Next());
    // Y alternates 0 / 76 per column; its pair mean is 38, red mean 127:
    // R-Y = 128 + 0.713 x 89 = 191.5, B-Y = 128 - 0.564 x 38 = 106.6.
    ASSERT_GE(runs.size(), 4u);
    bool foundRy = false, foundBy = false;
    for (const auto& [f, n] : runs) {
        foundRy = foundRy || (f == F(191) && n == 160);
        foundBy = foundBy || (f == F(107) && n == 160);
    }
    EXPECT_TRUE(foundRy) << Describe(runs);
    EXPECT_TRUE(foundBy) << Describe(runs);
}

TEST_F(LineBuilderTest, StandardLineCountMergesEveryFifthLine)
{
    rig_.Settings.StandardLineCount = 1;
    Start("AVT94-S");
    EXPECT_EQ(rig_.State.LineOffset, 16);
    PictureBuffer& p = Source();
    for (int y = 0; y < p.Height(); ++y) {
        p.FillRect(0, y, p.Width(), y + 1, MakeColour(static_cast<uint8_t>(y), 0, 0));
    }
    // Lines 1..4 send rows 16..19; line 5 the mean of rows 20 and 21.
    for (int row = 16; row < 20; ++row) {
        EXPECT_EQ(RunsOf(Next())[0].first, F(static_cast<uint8_t>(row)));
    }
    EXPECT_EQ(RunsOf(Next())[0].first, F(20)); // (20 + 21) / 2
    EXPECT_EQ(RunsOf(Next())[0].first, F(22));
    Start("AVT94-S");
    EXPECT_EQ(AllLengths().size(), 200u); // 200 lines fill the 240 rows below the band
}

} // namespace
} // namespace tolvex
