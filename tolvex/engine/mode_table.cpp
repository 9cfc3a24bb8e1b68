// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/mode_table.h"

namespace tolvex {

namespace {

// Lines whose published parts are no whole number of pixel periods: the pixel
// time is the line's time over its periods, so the line, and with it the
// picture, lasts exactly as published, and every part starts within a
// fraction of a period of its published place.
// "SC180-S": 5.5225 ms sync, 0.5 ms porch, three scans of 235 ms; sent as 7
// periods of sync, 1 of porch and 3 x 320 of scan.
constexpr double kSc180Line = 711.0225e-3; // [s]
// "BW12-S", "BW24-S": a 7 ms sync and a 93 ms scan; sent as 24 + 320 periods.
constexpr double kBwLine = 100.0e-3; // [s]
// "RC72-S": 9 ms sync, 3 ms porch, a 138 ms Y scan, then 6 ms of gap before each
// 69 ms chroma scan; sent as 21 + 7 + 320 + 14 + 160 + 14 + 160 periods.
constexpr double kRc72Line = 300.0e-3; // [s]
// "RC36-S": 9 ms sync, 3 ms porch, an 88 ms Y scan, then 4.5 ms of separator
// and 1.5 ms of porch before the 44 ms chroma scan; sent as 33 + 11 + 320 + 22
// + 160 periods. "BW36-S" the same line: 20 + 7 + 320 periods.
constexpr double kRc36Line = 150.0e-3; // [s]
// The Scottie rows: a 1.5 ms gap before and after each of the three scans, and
// the 9 ms sync before the leading gap of the red; each scan is 320 periods,
// the published scan less 1.5 ms, so that the line lasts as published. The
// gaps and the sync are whole periods, the fraction carried from line to line
// (scottie_layout.h). The columns give the whole periods nearest to the sync,
// to the 1.5 ms gap after it (porch) and to the 3 ms between two scans (gap).
constexpr double kScottieGap = 1.5e-3; // [s]
constexpr double kSc1Scan = 138.24e-3 - kScottieGap; // [s] "SC1-S", "SC3-S": line 428.22 ms
constexpr double kSc2Scan = 88.064e-3 - kScottieGap; // [s] "SC2-S", "SC4-S": line 277.692 ms
constexpr double kSdxScan = 345.6e-3 - kScottieGap; // [s] "SDX-S": line 1050.3 ms
// "SDX2-S" keeps its line of 531.439 ms with the family's sync and gaps.
constexpr double kSdx2Scan = (531.439117e-3 - 9.0e-3 - 6 * kScottieGap) / 3; // [s]

} // namespace

// Pixel times in seconds. Rows 11, 12, 18, 25 and 26 are placeholders that keep
// the list positions of the others; they cannot be selected.
// clang-format off
const std::array<ModeInfo, kModeCount> ModeTable = { {
    //  Name        VisCnt Code Hdr Lines Flags Porch Gap ChrGap Sync PixelTime
    { "SC1-S",      1,  60, 16, 256, 0x82,  4,  7,  0,  21, kSc1Scan / 320 },   //  0
    { "SC2-S",      1,  56, 16, 256, 0x82,  6, 11,  0,  33, kSc2Scan / 320 },   //  1
    { "SC3-S",      1,  52,  8, 128, 0x92,  4,  7,  0,  21, kSc1Scan / 320 },   //  2
    { "SC4-S",      1,  48,  8, 128, 0x92,  6, 11,  0,  33, kSc2Scan / 320 },   //  3
    { "SDX-S",      1,  76, 16, 256, 0x82,  1,  3,  0,   8, kSdxScan / 320 },   //  4
    { "SDX2-S",     1,  80, 16, 256, 0x82,  3,  6,  0,  17, kSdx2Scan / 320 },  //  5
    { "SC180-S",    1,  55, 16, 256, 0x02,  1,  0,  0,   7, kSc180Line / 968 }, //  6
    { "M1-S",       1,  44, 16, 256, 0x42,  1,  1,  0,  11, 0.4578923745e-3 },  //  7
    { "M2-S",       1,  40, 16, 256, 0x42,  2,  2,  0,  22, 0.2290903732e-3 },  //  8
    { "M3-S",       1,  36,  8, 128, 0x52,  1,  1,  0,  11, 0.4578923745e-3 },  //  9
    { "M4-S",       1,  32,  8, 128, 0x52,  2,  2,  0,  22, 0.2290903732e-3 },  // 10
    { "?HQ1",       1,  41,  8, 128, 0x02,  0,  0,  0,  21, 0.0 },              // 11
    { "?HQ2",       1,  42, 16, 256, 0x02,  0,  0,  0,  21, 0.0 },              // 12
    { "AVT24-S",    3,  64,  0, 120, 0x12,  0,  0,  0,   0, 0.1953125e-3 },     // 13
    { "AVT90-S",    3,  68,  0, 240, 0x02,  0,  0,  0,   0, 0.390625e-3 },      // 14
    { "AVT94-S",    3,  72,  0, 200, 0x02,  0,  0,  0,   0, 0.488283333e-3 },   // 15
    { "AVT125-L",   3,  80,  0, 400, 0x20,  0,  0,  0,   0, 0.48828125e-3 },    // 16
    { "AVT188-L",   3,  76,  0, 400, 0x02,  0,  0,  0,   0, 0.2441416666e-3 },  // 17
    { "-----",      0,   0,  0,   0, 0x02,  0,  0,  0,   0, 0.0 },              // 18
    { "RC36-S",     1,   8,  0, 120, 0x2D, 11,  0, 22,  33, kRc36Line / 546 }, // 19
    { "RC72-S",     1,  12,  0, 240, 0x2A,  7,  0, 14,  21, kRc72Line / 696 }, // 20
    { "BW8-S",      1,   2,  0, 120, 0x30,  8,  0,  0,  32, 0.1858256995e-3 },  // 21
    { "BW12-S",     1,   6,  0, 120, 0x30,  0,  0,  0,  24, kBwLine / 344 },    // 22
    { "BW24-S",     1,  10,  0, 240, 0x20,  0,  0,  0,  24, kBwLine / 344 },    // 23
    { "BW36-S",     1,  14,  0, 240, 0x20,  7,  0,  0,  20, kRc36Line / 347 }, // 24
    { "---",        0,   0,  0,   0, 0x00,  0,  0,  0,  21, 0.0 },              // 25
    { "-----",      0,   0,  0,   0, 0x00,  0,  0,  0,  21, 0.0 },              // 26
    { "J120-S",     1, 100, 16, 240, 0x02,  0,  0,  0,  10, 0.4830729167e-3 },  // 27
    { "P3-L",       1, 113, 16, 496, 0x02,  5,  5,  0,  25, 0.2083333333e-3 },  // 28
    { "P5-L",       1, 114, 16, 496, 0x02,  5,  5,  0,  25, 0.3125e-3 },        // 29
    { "P7-L",       1, 115, 16, 496, 0x02,  5,  5,  0,  25, 0.4166666667e-3 },  // 30
    { "PD240-L",    1,  97, 16, 496, 0x23,  5,  0,  0,  52, 0.3821169278e-3 },  // 31
    { "PD180-L",    1,  96, 16, 496, 0x23,  7,  0,  0,  70, 0.2860219947e-3 },  // 32
    { "PD120-L",    1,  95, 16, 496, 0x23, 11,  0,  0, 105, 0.1900149477e-3 },  // 33
    { "PD90-S",     1,  99, 16, 256, 0x23,  4,  0,  0,  37, 0.5322028766e-3 },  // 34
    { "FAX120-L",   0,   0,  0, 480, 0x00,  0,  0,  0,   0, 0.78125e-3 },       // 35
    { "FAX180-L",   0,   0,  0, 480, 0x00,  0,  0,  0,   0, 0.520826625e-3 },   // 36
    { "FAX240-L",   0,   0,  0, 480, 0x00,  0,  0,  0,   0, 0.390625e-3 },      // 37
    { "FAX480-L",   1,   0, 20, 480, 0x20,  0,  0,  0,  12, 0.4099141104e-3 },  // 38
} };
// clang-format on

const ModeInfo* ModeByRow(uint16_t row)
{
    // The single comparison covers the whole range, since `row` is unsigned. Placeholder rows are
    // returned like the others, so a non-null result does not mean the mode can be selected;
    // `Selectable()` decides that. The pointer refers to the constant table and stays valid for
    // the life of the program.
    return row < kModeCount ? &ModeTable[row] : nullptr;
}

// A linear scan, so the lowest row wins where two rows share a code: 76 gives row 4 (SDX-S)
// although row 17 (AVT188-L) has it too, and 80 gives row 5 although row 16 has it.
// `NextModeWithVisCode` reaches the second one.
std::optional<uint16_t> ModeByVisCode(uint8_t code)
{
    for (uint16_t row = 0; row < kModeCount; ++row) {
        if (ModeTable[row].VisCode == code) {
            // Code 0 first matches row 18, a placeholder. Returning here keeps that row, and the
            // FAX rows behind it, from being taken for the owner of a received code.
            if (code == 0) {
                return std::nullopt;
            }
            return row;
        }
    }
    return std::nullopt;
}

// Continues a search from a known row: `after` = 4 with code 76 returns 17, and `after` = 17 with
// the same code finds nothing. Code 0 is not filtered here as it is in `ModeByVisCode`, so `after`
// = 18 with code 0 returns row 25.
std::optional<uint16_t> NextModeWithVisCode(uint16_t after, uint8_t code)
{
    constexpr uint16_t kLastSearched = 37;
    // The bound also guards the table index, as `after` is not checked: from 37 up to 65534 the
    // loop body does not run. For 65535 the cast wraps the start to row 0.
    for (uint16_t row = static_cast<uint16_t>(after + 1); row <= kLastSearched; ++row) {
        if (ModeTable[row].VisCode == code) {
            return row;
        }
    }
    return std::nullopt;
}

std::string_view ModeListText(uint16_t item)
{
    if (item == 0) {
        return "~MODES";
    }
    // Item 1 is row 0, so the last item, 39, is row 38, and item 40 asks for row 39 and gets
    // nullptr. Item 0 has to be handled before the subtraction, or it would wrap to 65535 and give
    // an empty text.
    const ModeInfo* mode = ModeByRow(static_cast<uint16_t>(item - 1));
    if (mode == nullptr) {
        return {};
    }
    // Item 12 (row 11, "?HQ1") shows as "*****", while the dashed placeholders keep their dashes.
    // The views returned point at string literals, so callers may keep them.
    return mode->Name.substr(0, 1) == "?" ? std::string_view("*****") : mode->Name;
}

std::vector<uint16_t> TransmittableModes()
{
    std::vector<uint16_t> rows;
    for (uint16_t row = 0; row < kModeCount; ++row) {
        // Drops the five placeholders, whose pixel time is 0, and the three FAX rows 35 to 37,
        // whose `VisCount` is 0: 39 - 8 = 31. Row 38 stays in, because its `VisCount` is 1 even
        // though its code is 0.
        if (ModeTable[row].Transmittable())
            rows.push_back(row);
    }
    return rows;
}

} // namespace tolvex
