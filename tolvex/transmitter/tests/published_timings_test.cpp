// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Every row of the mode table against the published SSTV mode timings, typed
// in here independently of the table: VIS code, picture size and line time.
// The line time is measured on what the transmitter emits: the requests of
// its line lists at the pixel time it hands to the pixel clock. Where the
// design's line differs from the published one and is kept, the design's
// value is expected and the published one noted beside it.
#include "engine/mode_table.h"
#include "engine/signal_tables.h"
#include "transmitter/line_builder.h"
#include "transmitter/tests/tx_rig.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace tolvex {
namespace {

using testing::TxRig;

struct Published {
    const char* Name;
    uint8_t VisCode;
    uint16_t Width; ///< [pixels]
    uint16_t Lines; ///< lines of the standard frame, as the table counts them
    double LineMs; ///< [ms] one sync to the next; 0 for a placeholder
    bool Exact = false; ///< the whole picture lasts lines x LineMs to a sample
};

// clang-format off
const Published kPublished[kModeCount] = {
    { "SC1-S",     60, 320, 256,  428.22 },
    { "SC2-S",     56, 320, 256,  277.692 },
    { "SC3-S",     52, 320, 128,  428.22 },
    { "SC4-S",     48, 320, 128,  277.692 },
    { "SDX-S",     76, 320, 256, 1050.3 },
    { "SDX2-S",    80, 320, 256,  531.439117 }, // the design's own mode
    { "SC180-S",   55, 320, 256,  711.0225, true }, // 5.5225 + 0.5 + 3 x 235
    { "M1-S",      44, 320, 256,  446.446 },
    { "M2-S",      40, 320, 256,  226.798 },
    { "M3-S",      36, 320, 128,  446.446 },
    { "M4-S",      32, 320, 128,  226.798 },
    { "?HQ1",      41, 320, 128,    0.0 },
    { "?HQ2",      42, 320, 256,    0.0 },
    { "AVT24-S",   64, 320, 120,  187.5 }, // the design: 128 lines of 187.5 (24 s)
    { "AVT90-S",   68, 320, 240,  375.0 },
    { "AVT94-S",   72, 320, 200,  468.75 },
    { "AVT125-L",  80, 640, 400,  312.5 },
    { "AVT188-L",  76, 640, 400,  468.75 },
    { "-----",      0, 320,   0,    0.0 },
    { "RC36-S",     8, 320, 120,  150.0, true }, // the table counts line pairs
    { "RC72-S",    12, 320, 240,  300.0, true }, // 9 + 3 + 138 + 6 + 69 + 6 + 69
    { "BW8-S",      2, 320, 120,   66.897252 }, // the design's line
    { "BW12-S",     6, 320, 120,  100.0, true }, // 7 ms sync, 93 ms scan
    { "BW24-S",    10, 320, 240,  100.0, true },
    { "BW36-S",    14, 320, 240,  150.0, true },
    { "---",        0, 320,   0,    0.0 },
    { "-----",      0, 320,   0,    0.0 },
    { "J120-S",   100, 320, 240,  468.580729 }, // the design's line
    { "P3-L",     113, 640, 496,  409.375 },
    { "P5-L",     114, 640, 496,  614.0625 },
    { "P7-L",     115, 640, 496,  818.75 },
    { "PD240-L",   97, 640, 496, 1000.0 },
    { "PD180-L",   96, 640, 496,  754.24 },
    { "PD120-L",   95, 640, 496,  508.48 },
    { "PD90-S",    99, 320, 256,  703.04 },
    { "FAX120-L",   0, 640, 480,  500.0 },
    { "FAX180-L",   0, 640, 480,  333.329040 }, // the design's line
    { "FAX240-L",   0, 640, 480,  250.0 },
    { "FAX480-L",   0, 640, 480,  267.264 },
};
// clang-format on

/// A line's time may differ from the expected one by this much: far below
/// the 34 ppm that slant a 256-line picture by 8 pixels on other receivers.
constexpr double kLineTolerance = 7e-6; // [relative]
/// One sample at the highest base rate [s].
constexpr double kOneSample = 1.0 / 44100.0;

struct Measured {
    double LineS = 0.0; ///< [s] a steady line (the lists after the first), per sync
    double PictureS = 0.0; ///< [s] every list of the picture
    uint32_t Lines = 0; ///< lines sent (syncs, or lists without sync)
};

uint32_t SyncsIn(const ToneList& list)
{
    uint32_t syncs = 0;
    for (uint16_t i = 0; i < list.ToneListCount; ++i) {
        syncs += list.Entries[i] == kSyncFreq && (i == 0 || list.Entries[i - 1] != kSyncFreq);
    }
    return syncs;
}

/// The lists of a whole picture, built as the refill driver builds them.
Measured Measure(TxRig& rig)
{
    EngineState& s = rig.State;
    const double t = rig.Dsp.PixelTimes.back(); // what the pixel clock was given
    PictureBuffer& source = rig.Picture(s.TxSource);
    source.Fill(MakeColour(90, 160, 30));
    LineScratch scratch;
    ToneList list;
    Measured m;
    double steadyS = 0.0;
    uint32_t steadyLines = 0;
    s.TxRow = 0;
    for (uint32_t n = 0; s.LineOffset + s.TxRow < s.ImageHeight; ++n, ++s.TxRow) {
        BuildLineList(s, source, scratch, list);
        const uint32_t lines = std::max<uint32_t>(SyncsIn(list), 1);
        m.PictureS += list.ToneListCount * t;
        m.Lines += lines;
        if (n >= 1) {
            // Scottie lines differ by a period as their gaps carry the fraction.
            steadyS += list.ToneListCount * t;
            steadyLines += lines;
        }
    }
    m.LineS = steadyS / std::max<uint32_t>(steadyLines, 1);
    return m;
}

TEST(PublishedTimings, EveryRowHasItsCodeSizeAndLineTime)
{
    for (uint16_t row = 0; row < kModeCount; ++row) {
        const Published& want = kPublished[row];
        const ModeInfo& mode = ModeTable[row];
        SCOPED_TRACE(want.Name);
        EXPECT_EQ(mode.Name, want.Name);
        EXPECT_EQ(mode.VisCode, want.VisCode);
        EXPECT_EQ(mode.LineCount, want.Lines);
        if (want.LineMs == 0.0) {
            EXPECT_FALSE(mode.Selectable());
            continue;
        }
        TxRig rig;
        ASSERT_TRUE(rig.Select(mode.Name));
        EXPECT_EQ(rig.State.LineWidth, want.Width);
        const Measured m = Measure(rig);
        const double line = want.LineMs * 1e-3;
        EXPECT_NEAR(m.LineS, line, line * kLineTolerance) << "line [s]";
        if (want.Exact) {
            // No drift: the picture lasts its lines to within a sample.
            EXPECT_NEAR(m.PictureS, m.Lines * line, kOneSample) << m.Lines << " lines";
        }
    }
}

// A line of each adopted layout, part by part [pixel periods], and where its
// scans start against the published times, from the start of the picture:
// within a fraction of a period (Scottie carries its gaps' fraction from line
// to line, so the scans after a gap start within half a period).
TEST(PublishedTimings, AdoptedLayoutsPartByPart)
{
    struct Case {
        const char* mode;
        std::vector<std::pair<uint16_t, uint32_t>> parts; // tone (0: picture), periods
        std::vector<double> scanStartsMs; // published
        uint32_t list = 0; // the list of the picture checked
        double within = 0.25; // [periods]
    };
    const Case cases[] = {
        { "SC180-S", { { 1200, 7 }, { 1500, 1 }, { 0, 320 }, { 0, 320 }, { 0, 320 } },
            { 6.0225, 241.0225, 476.0225 } },
        { "BW12-S", { { 1200, 24 }, { 0, 320 } }, { 7.0 } },
        { "BW24-S", { { 1200, 24 }, { 0, 320 } }, { 7.0 } },
        { "RC72-S",
            { { 1200, 21 }, { 1500, 7 }, { 0, 320 }, { 1500, 14 }, { 0, 160 }, { 2300, 14 },
                { 0, 160 } },
            { 12.0, 156.0, 231.0 } },
        // Scottie S1: a 1.5 ms gap before and after each scan of 138.24 -
        // 1.5 ms, the 9 ms sync before the red's; the picture starts with
        // the gap before G.
        { "SC1-S", { { 1500, 4 }, { 0, 320 }, { 1500, 7 }, { 0, 320 }, { 1500, 3 } },
            { 1.5, 141.24 }, 0, 0.5 },
        { "SC1-S",
            { { 1200, 21 }, { 1500, 4 }, { 0, 320 }, { 1500, 7 }, { 0, 320 }, { 1500, 7 },
                { 0, 320 }, { 1500, 3 } },
            { 289.98, 429.72, 569.46 }, 1, 0.5 },
        { "SC1-S",
            { { 1200, 21 }, { 1500, 4 }, { 0, 320 }, { 1500, 7 }, { 0, 320 }, { 1500, 7 },
                { 0, 320 }, { 1500, 3 } },
            { 718.2, 857.94, 997.68 }, 2, 0.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TxRig rig;
        ASSERT_TRUE(rig.Select(c.mode));
        const double t = rig.Dsp.PixelTimes.back();
        PictureBuffer& source = rig.Picture(rig.State.TxSource);
        source.Fill(MakeColour(250, 250, 250)); // no picture tone is a line tone
        LineScratch scratch;
        ToneList list;
        uint32_t before = 0; // [periods] of the lists before
        for (rig.State.TxRow = 0; rig.State.TxRow <= c.list; ++rig.State.TxRow) {
            before += list.ToneListCount;
            BuildLineList(rig.State, source, scratch, list);
        }
        uint32_t at = 0;
        std::vector<double> scanStarts;
        for (const auto& [tone, periods] : c.parts) {
            if (tone == 0) {
                scanStarts.push_back((before + at) * t * 1e3);
            }
            for (uint32_t i = 0; i < periods; ++i, ++at) {
                ASSERT_LT(at, list.ToneListCount);
                const uint16_t f = list.Entries[at];
                ASSERT_TRUE(tone == 0 ? (f != 1200 && f != 1500 && f != 2300) : f == tone)
                    << "period " << at << ": " << f << " Hz";
            }
        }
        EXPECT_EQ(at, list.ToneListCount);
        ASSERT_EQ(scanStarts.size(), c.scanStartsMs.size());
        for (std::size_t k = 0; k < scanStarts.size(); ++k) {
            EXPECT_NEAR(scanStarts[k], c.scanStartsMs[k], c.within * t * 1e3) << "scan " << k;
        }
    }
}

} // namespace
} // namespace tolvex
