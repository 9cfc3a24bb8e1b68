// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Writes a few small bitmaps of every depth into the folder named by the argument,
// as the first inputs of the bitmap reader's fuzz target.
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
    // A picture wider than the target, for the shrinking path.
    TestBitmap wide;
    wide.width = 700;
    wide.height = 2;
    wide.values.assign(1400, 0x00808080u);
    tolvex::test::WriteFile(folder + "/seed-wide.bmp", wide.Bytes());
    return 0;
}
