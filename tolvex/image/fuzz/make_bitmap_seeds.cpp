// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Writes a few small bitmaps of every depth into the folder named by the argument,
// as the first inputs of the bitmap reader's fuzz target: as files, and as the
// clipboard's bitmap blocks (no file header) that the paste turns into files.
#include "test_bitmap.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bitmap_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    using tolvex::test::TestBitmap;
    for (const uint16_t bits : { 4, 8, 16, 24 }) {
        TestBitmap b;
        b.width = bits == 24 ? 5 : 7; // odd widths, so the rows are padded
        b.height = 3;
        b.bits = bits;
        if (bits <= 8)
            for (int k = 0; k < (bits == 4 ? 16 : 32); ++k)
                b.palette.push_back(
                    tolvex::MakeColour(uint8_t(k * 8), uint8_t(255 - k), uint8_t(k)));
        for (int k = 0; k < b.width * b.height; ++k)
            b.values.push_back(bits == 24 ? 0x00102030u * uint32_t(k) : uint32_t(k * 3) % 16);
        const std::vector<uint8_t> bytes = b.Bytes();
        tolvex::test::WriteFile(folder + "/seed-" + std::to_string(bits) + ".bmp", bytes);
        // The clipboard's form of it: the block without the file header.
        tolvex::test::WriteFile(folder + "/seed-" + std::to_string(bits) + ".dib",
            std::vector<uint8_t>(bytes.begin() + 14, bytes.end()));
    }
    // Blocks in the other forms the paste meets: a colour table shorter than
    // the depth allows (16 colours used at 8 bits), rows stored top row first,
    // and the 12-byte core header with its 3-byte colours.
    TestBitmap sixteen;
    sixteen.width = 6;
    sixteen.height = 2;
    sixteen.bits = 8;
    for (int k = 0; k < 16; ++k)
        sixteen.palette.push_back(tolvex::MakeColour(uint8_t(k * 16), 0, uint8_t(255 - k * 16)));
    for (int k = 0; k < 12; ++k)
        sixteen.values.push_back(uint32_t(k));
    std::vector<uint8_t> bytes = sixteen.Bytes();
    tolvex::test::WriteFile(
        folder + "/seed-8-16.dib", std::vector<uint8_t>(bytes.begin() + 14, bytes.end()));
    TestBitmap topDown;
    topDown.width = 3;
    topDown.height = -2;
    topDown.values = { 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0, 0x00FFFFFFu, 0x00808080u };
    bytes = topDown.Bytes();
    tolvex::test::WriteFile(
        folder + "/seed-topdown.dib", std::vector<uint8_t>(bytes.begin() + 14, bytes.end()));
    std::vector<uint8_t> core = { 12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 8, 0 };
    for (int k = 0; k < 256; ++k)
        core.insert(core.end(), { uint8_t(k), uint8_t(255 - k), uint8_t(k / 2) });
    core.insert(core.end(), { 1, 2, 0, 0, 3, 4, 0, 0 });
    tolvex::test::WriteFile(folder + "/seed-core.dib", core);

    // A picture wider than the target, for the shrinking path.
    TestBitmap wide;
    wide.width = 700;
    wide.height = 2;
    wide.values.assign(1400, 0x00808080u);
    tolvex::test::WriteFile(folder + "/seed-wide.bmp", wide.Bytes());
    return 0;
}
