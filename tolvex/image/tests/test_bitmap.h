// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small bitmap file maker for the tests and the fuzz seeds, independent of the
// station's own writer, so each fixture can show the layout it tests.

#include "image/picture_buffer.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace tolvex::test {

/// A picture of random colours, the same for the same seed.
inline PictureBuffer RandomPicture(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    PictureBuffer p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.SetPixel(x, y, random() & 0xFFFFFFu);
    return p;
}

struct TestBitmap {
    int32_t width = 0;
    int32_t height = 0; ///< as stored; rows are always written bottom row first
    uint16_t bits = 24;
    /// Colour table entries written after the header (4, 8 bits).
    std::vector<Colour> palette;
    /// Pixel values, top row first, width per row: colour-table index (4, 8 bits),
    /// the 16-bit word (16 bits) or the Colour (24 bits).
    std::vector<uint32_t> values;
    /// Padding bytes after each row; -1: up to a multiple of 4, as files have it.
    int rowPadding = -1;
    uint32_t headerSize = 40;
    uint32_t compression = 0;
    /// Written after the header when not empty (bit-field masks).
    std::vector<uint32_t> masks;

    static void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
    {
        for (int k = 0; k < bytes; ++k)
            out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }

    std::size_t RowDataBytes() const
    {
        return (static_cast<std::size_t>(width < 0 ? 0 : width) * bits + 7) / 8;
    }

    std::size_t PaddingBytes() const
    {
        if (rowPadding >= 0)
            return static_cast<std::size_t>(rowPadding);
        return (4 - RowDataBytes() % 4) % 4;
    }

    std::vector<uint8_t> Bytes() const
    {
        const uint32_t offset
            = static_cast<uint32_t>(14 + 40 + 4 * masks.size() + 4 * palette.size());
        std::vector<uint8_t> out;
        out.push_back('B');
        out.push_back('M');
        Put(out, 0, 4); // file size, patched below
        Put(out, 0, 4);
        Put(out, offset, 4);
        Put(out, headerSize, 4);
        Put(out, static_cast<uint32_t>(width), 4);
        Put(out, static_cast<uint32_t>(height), 4);
        Put(out, 1, 2);
        Put(out, bits, 2);
        Put(out, compression, 4);
        Put(out, 0, 4);
        Put(out, 2835, 4);
        Put(out, 2835, 4);
        Put(out, static_cast<uint32_t>(palette.size()), 4);
        Put(out, 0, 4);
        for (uint32_t m : masks)
            Put(out, m, 4);
        for (Colour c : palette) {
            out.push_back(BlueOf(c));
            out.push_back(GreenOf(c));
            out.push_back(RedOf(c));
            out.push_back(0);
        }
        const int rows = height < 0 ? -height : height;
        for (int y = rows - 1; y >= 0; --y) {
            const std::size_t rowStart = out.size();
            for (int x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                    + static_cast<std::size_t>(x);
                const uint32_t v = at < values.size() ? values[at] : 0;
                switch (bits) {
                case 24:
                    out.push_back(BlueOf(v));
                    out.push_back(GreenOf(v));
                    out.push_back(RedOf(v));
                    break;
                case 16:
                    Put(out, v, 2);
                    break;
                case 8:
                    out.push_back(static_cast<uint8_t>(v));
                    break;
                case 4:
                    if (x % 2 == 0)
                        out.push_back(static_cast<uint8_t>((v & 15) << 4));
                    else
                        out.back() = static_cast<uint8_t>(out.back() | (v & 15));
                    break;
                default:
                    break;
                }
            }
            out.resize(rowStart + RowDataBytes(), 0);
            out.resize(out.size() + PaddingBytes(), 0);
        }
        const auto size = static_cast<uint32_t>(out.size());
        for (int k = 0; k < 4; ++k)
            out[2 + static_cast<std::size_t>(k)] = static_cast<uint8_t>(size >> (8 * k));
        return out;
    }
};

inline void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(
        reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& name)
{
    std::ifstream f(name, std::ios::binary);
    return std::vector<uint8_t>(
        (std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

} // namespace tolvex::test
