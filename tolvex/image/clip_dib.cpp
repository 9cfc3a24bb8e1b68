// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/clip_dib.h"

#include <cstring>

namespace tolvex {

namespace {

constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr std::size_t kFileHeaderBytes = 14;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kBitFieldMaskBytes = 12; // red, green and blue masks
/// A header beyond this is no header we know [bytes].
constexpr uint32_t kMaxHeaderBytes = 1024;
constexpr uint16_t kBitmapType = 19778; // "BM"

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p)
{
    return uint32_t { p[0] } | (uint32_t { p[1] } << 8) | (uint32_t { p[2] } << 16)
        | (uint32_t { p[3] } << 24);
}
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

bool DepthKnown(uint32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

/// The file of a measured block whose pixel rows start at pixels.
std::vector<uint8_t> FileOf(const DibLayout& layout, const uint8_t* block, const uint8_t* pixels)
{
    std::vector<uint8_t> file(static_cast<std::size_t>(layout.FileBytes()));
    uint8_t* out = file.data();
    Put16(out, kBitmapType);
    Put32(out + 2, static_cast<uint32_t>(layout.FileBytes()));
    Put32(out + 6, 0); // the two reserved words
    Put32(out + 10, layout.PixelDataOffset());
    std::memcpy(out + kFileHeaderBytes, block, layout.HeaderBytes + layout.ColourTableBytes);
    uint8_t* rows = out + layout.PixelDataOffset();
    if (layout.Height >= 0) {
        std::memcpy(rows, pixels, static_cast<std::size_t>(layout.PixelBytes));
        return file;
    }
    // Top row first: the rows in the other order, and a positive height.
    const auto rowCount = static_cast<std::size_t>(-static_cast<int64_t>(layout.Height));
    const std::size_t rowBytes = static_cast<std::size_t>(layout.PixelBytes) / rowCount;
    for (std::size_t r = 0; r < rowCount; ++r)
        std::memcpy(rows + r * rowBytes, pixels + (rowCount - 1 - r) * rowBytes, rowBytes);
    Put32(out + kFileHeaderBytes + 8, static_cast<uint32_t>(rowCount));
    return file;
}

} // namespace

std::optional<DibLayout> MeasureDib(const uint8_t* block, std::size_t size)
{
    if (block == nullptr || size < 4)
        return std::nullopt;
    DibLayout d;
    d.HeaderBytes = U32(block);
    if ((d.HeaderBytes != kCoreHeaderBytes && d.HeaderBytes < kInfoHeaderBytes)
        || d.HeaderBytes > kMaxHeaderBytes || d.HeaderBytes > size)
        return std::nullopt;
    uint32_t planes = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    if (d.HeaderBytes == kCoreHeaderBytes) {
        d.Width = U16(block + 4);
        d.Height = U16(block + 6);
        planes = U16(block + 8);
        d.BitsPerPixel = U16(block + 10);
    } else {
        d.Width = static_cast<int32_t>(U32(block + 4));
        d.Height = static_cast<int32_t>(U32(block + 8));
        planes = U16(block + 12);
        d.BitsPerPixel = U16(block + 14);
        compression = U32(block + 16);
        coloursUsed = U32(block + 32);
    }
    const uint32_t b = planes * d.BitsPerPixel;
    if (d.Width <= 0 || d.Height == 0 || d.Height == INT32_MIN || planes != 1
        || !DepthKnown(d.BitsPerPixel))
        return std::nullopt;

    // Colour count: none above 8 bits; else the colours-used field of an
    // information header when it is set; else 2 to the power b.
    if (b == 16 || b == 24 || b == 32)
        d.ColourCount = 0;
    else if (d.HeaderBytes == kInfoHeaderBytes && coloursUsed != 0)
        d.ColourCount = coloursUsed;
    else
        d.ColourCount = uint32_t { 1 } << b;
    if (d.ColourCount > 256)
        return std::nullopt;
    d.ColourTableBytes = d.ColourCount * (d.HeaderBytes == kCoreHeaderBytes ? 3 : 4);
    // The three masks of a bit-field picture follow an information header as
    // if they were a colour table.
    if (d.HeaderBytes == kInfoHeaderBytes && compression == kBitFields)
        d.ColourTableBytes += kBitFieldMaskBytes;

    const uint64_t rowBytes
        = ((uint64_t(uint32_t(d.Width)) * d.BitsPerPixel + 31) & ~uint64_t { 31 }) / 8;
    const uint64_t rows = d.Height < 0 ? uint64_t(-int64_t(d.Height)) : uint64_t(d.Height);
    d.PixelBytes = rowBytes * rows;
    const uint64_t claimed = uint64_t { d.HeaderBytes } + d.ColourTableBytes + d.PixelBytes;
    if (claimed > size || d.FileBytes() > UINT32_MAX)
        return std::nullopt;
    return d;
}

std::optional<std::vector<uint8_t>> BitmapFileFromDib(const uint8_t* block, std::size_t size)
{
    const std::optional<DibLayout> layout = MeasureDib(block, size);
    if (!layout)
        return std::nullopt;
    return FileOf(*layout, block, block + layout->HeaderBytes + layout->ColourTableBytes);
}

std::optional<std::vector<uint8_t>> BitmapFileFromClipboardData(
    const uint8_t* data, std::size_t size)
{
    if (data == nullptr)
        return std::nullopt;
    if (size < kFileHeaderBytes + 4 || U16(data) != kBitmapType)
        return BitmapFileFromDib(data, size);
    // A whole file: its header and colour table after the file header, its
    // pixels where the file header says.
    const uint8_t* block = data + kFileHeaderBytes;
    const std::size_t blockSize = size - kFileHeaderBytes;
    const uint32_t pixelOffset = U32(data + 10);
    if (pixelOffset < kFileHeaderBytes || pixelOffset > size)
        return std::nullopt;
    std::optional<DibLayout> layout = MeasureDib(block, blockSize);
    if (!layout)
        return std::nullopt;
    const uint64_t tableEnd
        = kFileHeaderBytes + uint64_t { layout->HeaderBytes } + layout->ColourTableBytes;
    if (pixelOffset < tableEnd || layout->PixelBytes > size - pixelOffset)
        return std::nullopt;
    return FileOf(*layout, block, data + pixelOffset);
}

} // namespace tolvex
