// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/mode_table.h"
#include "engine/signal_tables.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace tolvex {
namespace {

// Pins the contents of the mode table and the signal tables, so that an edited row or a changed
// rounding shows up as a failed number. The mode tests reach the table by row, by list item
// through ModeListText, and by VIS code through ModeByVisCode and NextModeWithVisCode. Row numbers
// are written as literals, so inserting or moving a row means renumbering them here. The signal
// tests check the conversion between picture level and tone frequency, and the luminance weights
// that feed it.
TEST(ModeTable, ListShowsTheHeaderItemThenEveryRow)
{
    // Forty items are the header plus 39 rows, so item n shows row n - 1: item 39 is row 38.
    EXPECT_EQ(kModeListItemCount, 40);
    EXPECT_EQ(ModeListText(0), "~MODES");
    EXPECT_EQ(ModeListText(1), "SC1-S");
    EXPECT_EQ(ModeListText(12), "*****"); // "?HQ1"
    EXPECT_EQ(ModeListText(13), "*****"); // "?HQ2"
    EXPECT_EQ(ModeListText(19), "-----");
    EXPECT_EQ(ModeListText(39), "FAX480-L");
    // One past the last item gives an empty text; the loop below makes sure that no real item
    // does.
    EXPECT_EQ(ModeListText(40), "");
    for (uint16_t item = 1; item < kModeListItemCount; ++item) {
        EXPECT_FALSE(ModeListText(item).empty()) << item;
    }
}

TEST(ModeTable, OnlyThePlaceholdersCannotBeSelected)
{
    const std::set<uint16_t> placeholders = { 11, 12, 18, 25, 26 };
    for (uint16_t row = 0; row < kModeCount; ++row) {
        SCOPED_TRACE(ModeTable[row].Name);
        EXPECT_EQ(ModeTable[row].Selectable(), placeholders.count(row) == 0);
        EXPECT_LE(ModeTable[row].Name.size(), 8u);
    }
    // Row 38 is the last, so 39 is the first number out of range. It gives a null pointer, which a
    // caller has to check.
    EXPECT_EQ(ModeByRow(39), nullptr);
}

// Names of modes above 256 lines end in "-L" and use the large picture; the
// others end in "-S".
TEST(ModeTable, LargeModesAreExactlyTheLRows)
{
    for (const ModeInfo& mode : ModeTable) {
        // Placeholder texts such as "?HQ1" carry no size suffix, so the rule cannot be applied to
        // them.
        if (!mode.Selectable()) {
            continue;
        }
        SCOPED_TRACE(mode.Name);
        const auto suffix = mode.Name.substr(mode.Name.size() - 2);
        EXPECT_EQ(suffix, mode.IsLarge() ? "-L" : "-S");
    }
    EXPECT_FALSE(ModeTable[34].IsLarge()); // PD90-S, 256 lines
    EXPECT_FALSE(ModeTable[27].IsLarge()); // J120-S, 240 lines
}

// A code, the row ModeByVisCode must give for it, and the row found by searching on from there;
// nullopt stands for no such row.
struct VisCase {
    uint8_t code;
    std::optional<uint16_t> first;
    std::optional<uint16_t> next;
};

TEST(ModeTable, VisCodeLookups)
{
    const VisCase cases[] = {
        { 76, 4, 17 }, // SDX-S, then AVT188-L
        { 80, 5, 16 }, // SDX2-S, then AVT125-L
        { 60, 0, std::nullopt },
        { 8, 19, std::nullopt },
        { 99, 34, std::nullopt },
        { 115, 30, std::nullopt },
        { 0, std::nullopt, std::nullopt }, // no code
        { 1, std::nullopt, std::nullopt }, // no mode has it
        { 127, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(ModeByVisCode(c.code), c.first);
        // Without a first row there is nowhere to search on from, and reading the empty optional
        // would be undefined behaviour.
        if (c.first) {
            EXPECT_EQ(NextModeWithVisCode(*c.first, c.code), c.next);
        }
    }
    // The search runs forward and does not wrap: from row 17, the second holder of code 76, it
    // does not come back to row 4.
    EXPECT_EQ(NextModeWithVisCode(17, 76), std::nullopt);
}

TEST(ModeTable, EveryVisCodeButTheAvtPairsNamesOneRow)
{
    std::multiset<uint8_t> codes;
    for (const ModeInfo& mode : ModeTable) {
        if (mode.VisCode != 0) {
            codes.insert(mode.VisCode);
        }
    }
    // A multiset yields a doubled code twice, so 76 is checked two times, each time with a count
    // of 2.
    for (const uint8_t code : codes) {
        EXPECT_EQ(codes.count(code), (code == 76 || code == 80) ? 2u : 1u)
            << static_cast<int>(code);
    }
}

TEST(ModeTable, SendingAbilityFollowsVisCount)
{
    for (uint16_t row = 35; row <= 37; ++row) {
        EXPECT_EQ(ModeTable[row].VisCount, 0) << ModeTable[row].Name; // FAX: receive only
    }
    // The count, not the code, tells whether a mode can be sent: this row has code 0 and is still
    // in the list of sendable modes below.
    EXPECT_EQ(ModeTable[38].VisCount, 1); // FAX480-L: sent with the FAX start signal
    EXPECT_EQ(ModeTable[38].VisCode, 0);
    for (uint16_t row = 13; row <= 17; ++row) {
        EXPECT_TRUE(ModeTable[row].IsAvt()) << ModeTable[row].Name;
        EXPECT_EQ(ModeTable[row].SyncPixels, 0);
    }
    // 39 rows less 5 placeholders and 3 receive-only FAX rows; FAX480-L is sent.
    const std::vector<uint16_t> sent = TransmittableModes();
    EXPECT_EQ(sent.size(), 31u);
    for (const uint16_t row : { 11, 12, 18, 25, 26, 35, 36, 37 }) {
        EXPECT_EQ(std::count(sent.begin(), sent.end(), row), 0) << row;
    }
    EXPECT_EQ(sent.back(), 38);
}

// Line durations the layouts give, from the columns of each row.
TEST(ModeTable, LineDurationsOfTheLayouts)
{
    struct Case {
        uint16_t row;
        uint32_t periods;
        double ms;
    };
    const Case cases[] = { { 7, 975, 446.45 }, { 19, 546, 150.0 }, { 33, 2676, 508.48 } };
    for (const auto& c : cases) {
        const ModeInfo& m = ModeTable[c.row];
        SCOPED_TRACE(m.Name);
        const uint32_t width = m.IsLarge() ? 640 : 320;
        uint32_t periods = 0;
        if (m.ModeFlags & kColourDifference) {
            periods = m.SyncPixels + m.PorchPixels + width + m.ChromaGapPixels
                + width / 2; // one chroma half
        } else {
            periods = m.SyncPixels + m.PorchPixels + m.ComponentCount() * (width + m.GapPixels);
        }
        EXPECT_EQ(periods, c.periods);
        EXPECT_NEAR(periods * m.PixelTime * 1000.0, c.ms, 0.01);
    }
}

// The Scottie rows: 320 periods are the published scan less 1.5 ms, the line
// of three scans with a 1.5 ms gap before and after each and a 9 ms sync is
// the published one, and the columns hold the whole periods nearest to the
// sync, to the 1.5 ms gap after it (porch) and to the 3 ms between two scans.
TEST(ModeTable, ScottieRowsKeepThePublishedLine)
{
    struct Case {
        uint16_t row;
        double publishedScanMs, lineMs;
        uint8_t sync, porch, gap;
    };
    const Case cases[] = { { 0, 138.24, 428.22, 21, 4, 7 }, { 1, 88.064, 277.692, 33, 6, 11 },
        { 2, 138.24, 428.22, 21, 4, 7 }, { 3, 88.064, 277.692, 33, 6, 11 },
        { 4, 345.6, 1050.3, 8, 1, 3 }, { 5, 172.646372, 531.439117, 17, 3, 6 } };
    for (const auto& c : cases) {
        const ModeInfo& m = ModeTable[c.row];
        SCOPED_TRACE(m.Name);
        EXPECT_TRUE(m.ModeFlags & kSyncBeforeLast);
        EXPECT_NEAR(320 * m.PixelTime * 1e3, c.publishedScanMs - 1.5, 1e-6);
        EXPECT_NEAR((3 * (320 * m.PixelTime + 2 * 1.5e-3) + 9e-3) * 1e3, c.lineMs, 1e-6);
        EXPECT_EQ(m.SyncPixels, c.sync);
        EXPECT_EQ(m.PorchPixels, c.porch);
        EXPECT_EQ(m.GapPixels, c.gap);
    }
}

TEST(ModeTable, FlagsOfTheRobotAndPdRows)
{
    const ModeInfo& rc36 = ModeTable[19];
    EXPECT_EQ(rc36.ComponentCount(), 2);
    EXPECT_TRUE(rc36.ModeFlags & kAltChroma);
    EXPECT_TRUE(rc36.ModeFlags & kColourDifference);
    EXPECT_TRUE(rc36.ModeFlags & kLuminance);
    EXPECT_EQ(ModeTable[33].ComponentCount(), 4); // PD120-L
    EXPECT_TRUE(ModeTable[0].ModeFlags & kSyncBeforeLast);
    EXPECT_TRUE(ModeTable[9].ModeFlags & kGbrOrder);
    EXPECT_TRUE(ModeTable[9].ModeFlags & kHalfHeight);
    EXPECT_EQ(ModeTable[16].ComponentCount(), 1); // AVT125-L: grey
}

TEST(SignalTables, LevelsAndFrequencies)
{
    EXPECT_EQ(LevelOfFreq[0], 0); // 1500 Hz
    // The index is the frequency less 1500 Hz. Halfway, 400 * 255 / 800 = 127.5 is cut to 127, not
    // rounded up.
    EXPECT_EQ(LevelOfFreq[400], 127); // 1900 Hz
    EXPECT_EQ(LevelOfFreq[800], 255); // 2300 Hz (a double 0.31875 product gives 254)
    EXPECT_EQ(FreqOfLevel[0], 1500);
    // 128 * 800 / 255 = 401.6 is cut to 401, and 1500 is added.
    EXPECT_EQ(FreqOfLevel[128], 1901);
    EXPECT_EQ(FreqOfLevel[255], 2300);
    for (std::size_t i = 1; i < LevelOfFreq.size(); ++i) {
        ASSERT_GE(LevelOfFreq[i], LevelOfFreq[i - 1]);
        // 255 levels over 800 Hz is about 0.32 of a level per hertz, so neighbouring entries
        // cannot skip a level.
        ASSERT_LE(LevelOfFreq[i] - LevelOfFreq[i - 1], 1);
    }
    for (std::size_t i = 1; i < FreqOfLevel.size(); ++i) {
        ASSERT_GT(FreqOfLevel[i], FreqOfLevel[i - 1]);
    }
}

TEST(SignalTables, LuminanceWeights)
{
    // The values fit products with 0.59, 0.30 and 0.11 cut to whole numbers: 0.59 * 255 = 150.45
    // gives 150. At 100 and 200 the exact products are 59 and 118, yet the table holds one less,
    // so recomputing it with exact arithmetic would change these entries.
    EXPECT_EQ(WeightG[100], 58);
    EXPECT_EQ(WeightG[200], 117);
    EXPECT_EQ(WeightG[99], 58);
    EXPECT_EQ(WeightG[101], 59);
    EXPECT_EQ(WeightG[255], 150);
    EXPECT_EQ(WeightR[100], 30);
    EXPECT_EQ(WeightR[255], 76);
    EXPECT_EQ(WeightB[100], 11);
    EXPECT_EQ(WeightB[255], 28);
    // 150 + 76 + 28 = 254: the three weights are cut separately, so white misses 255 by one.
    EXPECT_EQ(Luma(255, 255, 255), 254); // white sends 2296 Hz in the grey modes
    EXPECT_EQ(FreqOfLevel[Luma(255, 255, 255)], 2296);
    EXPECT_EQ(Luma(0, 0, 0), 0);
}

} // namespace
} // namespace tolvex
