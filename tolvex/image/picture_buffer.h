// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolvex {

/// A colour as the drawing calls take it: 0x00BBGGRR (red in the low byte).
using Colour = uint32_t;

inline constexpr Colour kWhite = 0x00FFFFFF;
inline constexpr Colour kBlack = 0x00000000;
/// The grey a picture file is loaded onto.
inline constexpr Colour kLoadGrey = 0x007F7F7F;

constexpr Colour MakeColour(uint8_t red, uint8_t green, uint8_t blue)
{
    return Colour { red } | (Colour { green } << 8) | (Colour { blue } << 16);
}
constexpr uint8_t RedOf(Colour c)
{
    return static_cast<uint8_t>(c);
}
constexpr uint8_t GreenOf(Colour c)
{
    return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t BlueOf(Colour c)
{
    return static_cast<uint8_t>(c >> 16);
}

/// A colour bitmap of fixed size, one 32-bit word per pixel, rows top first.
///
/// The bytes of each pixel in memory are red, green, blue, pad (pad 0xFF), which is
/// QImage::Format_RGBX8888, so the GUI paints straight from Bits() without a copy.
/// Pixel() and SetPixel() speak Colour values (0x00BBGGRR) whatever the byte order
/// of the machine. Coordinates outside the bitmap are clipped, as a canvas clips:
/// reads give black, writes do nothing.
class PictureBuffer {
public:
    /// A bitmap of width x height pixels [pixels], filled with colour.
    /// A size below 1 in either direction gives an empty bitmap.
    PictureBuffer(int width, int height, Colour colour = kWhite);

    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }

    bool Contains(int x, int y) const noexcept
    {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    Colour Pixel(int x, int y) const noexcept
    {
        return Contains(x, y) ? Unpack(words_[Index(x, y)]) : kBlack;
    }

    void SetPixel(int x, int y, Colour colour) noexcept
    {
        if (Contains(x, y))
            words_[Index(x, y)] = Pack(colour);
    }

    /// Fills the rectangle from (left, top) up to, not including, (right, bottom).
    void FillRect(int left, int top, int right, int bottom, Colour colour) noexcept;
    void Fill(Colour colour) noexcept;

    /// Gives the bitmap a new size, filled with colour (the work picture takes the size
    /// of the picture it holds).
    void Resize(int width, int height, Colour colour = kWhite);

    /// The pixels as bytes R, G, B, pad, row after row, BytesPerLine() bytes a row.
    const uint8_t* Bits() const noexcept { return reinterpret_cast<const uint8_t*>(words_.data()); }
    uint8_t* Bits() noexcept { return reinterpret_cast<uint8_t*>(words_.data()); }
    int BytesPerLine() const noexcept { return width_ * 4; }

    /// The stored word of a colour: bytes R, G, B, 0xFF in memory.
    static constexpr uint32_t Pack(Colour colour) noexcept
    {
        const uint32_t le = (colour & 0x00FFFFFFu) | 0xFF000000u;
        if constexpr (std::endian::native == std::endian::little)
            return le;
        else
            return (le >> 24) | ((le >> 8) & 0xFF00u) | ((le << 8) & 0xFF0000u) | (le << 24);
    }
    static constexpr Colour Unpack(uint32_t word) noexcept
    {
        if constexpr (std::endian::native == std::endian::little)
            return word & 0x00FFFFFFu;
        else
            return ((word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u));
    }

private:
    std::size_t Index(int x, int y) const noexcept
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_)
            + static_cast<std::size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> words_;
};

/// Sizes of the picture buffers [pixels].
inline constexpr int kSmallPictureWidth = 320;
inline constexpr int kSmallPictureHeight = 256;
inline constexpr int kLargePictureWidth = 640;
inline constexpr int kLargePictureHeight = 496;
inline constexpr int kThumbPageWidth = 293;
inline constexpr int kThumbPageHeight = 232;
inline constexpr int kHeaderBandWidth = 320;
inline constexpr int kHeaderBandHeight = 16;

/// The picture buffers the image workspace shares. The main window owns one set for
/// the whole run; the receiver, the transmitter and the picture tools work on its
/// members by reference.
struct PictureBuffers {
    PictureBuffer RXBox { kSmallPictureWidth, kSmallPictureHeight }; ///< receive picture
    PictureBuffer TXBox { kSmallPictureWidth, kSmallPictureHeight }; ///< transmit picture
    /// Work picture of the main window; takes the size of the picture it holds.
    PictureBuffer workImage { kSmallPictureWidth, kSmallPictureHeight };
    PictureBuffer Limage { kLargePictureWidth, kLargePictureHeight }; ///< Large Screen picture
    /// Scratch picture of the Large Screen.
    PictureBuffer WorkImage { kLargePictureWidth, kLargePictureHeight };
    PictureBuffer ThumbsPal { kThumbPageWidth, kThumbPageHeight }; ///< thumbnail page
    PictureBuffer HeaderImage { kHeaderBandWidth, kHeaderBandHeight }; ///< header band
};

} // namespace tolvex
