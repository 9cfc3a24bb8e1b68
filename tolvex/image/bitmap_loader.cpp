// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/bitmap_loader.h"

#include "image/picture_fit.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace tolvex {

namespace {

// Reads an uncompressed bitmap file into a picture in two stages. LoadBitmapFile brings the whole
// file into memory and passes the bytes to DecodeBitmap, which checks the headers, colour table
// and pixel extent before it builds a buffer of its own. The pixel loop relies on those checks and
// tests no bounds itself. The caller's picture is written only after decoding has succeeded, so a
// failure leaves it unchanged.
constexpr uint16_t kBitmapType = 19778; // "BM"
constexpr std::size_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
/// Files larger than this are no file of ours [bytes].
constexpr long kMaxFileBytes = long { 1 } << 30;

// Builds the value low byte first, whatever the host's byte order or the alignment of p: 0x42,
// 0x4D gives 66 + 77 * 256 = 19778.
uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p)
{
    // Each byte is widened before its shift, since a top byte of 128 or more would overflow a
    // signed int.
    return uint32_t { p[0] } | (uint32_t { p[1] } << 8) | (uint32_t { p[2] } << 16)
        | (uint32_t { p[3] } << 24);
}

// Closes the file on every return path; unique_ptr does not call it for a null pointer.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

} // namespace

std::optional<PictureBuffer> DecodeBitmap(const uint8_t* data, std::size_t size)
{
    // The 54-byte minimum covers the fixed-offset reads below, the last of which ends at byte 49.
    if (data == nullptr || size < kFileHeaderBytes + kInfoHeaderBytes || U16(data) != kBitmapType)
        return std::nullopt;
    const uint32_t offset = U32(data + 10);
    const uint32_t headerBytes = U32(data + 14);
    const auto width = static_cast<int32_t>(U32(data + 18));
    const auto storedHeight = static_cast<int32_t>(U32(data + 22));
    const uint16_t bits = U16(data + 28);
    const uint32_t compression = U32(data + 30);
    const uint32_t coloursUsed = U32(data + 46);
    const bool topDown = storedHeight < 0;
    // Widened before negation, because the lowest int32_t value has no positive counterpart.
    const int64_t height = topDown ? -int64_t { storedHeight } : storedHeight;
    if (headerBytes < kInfoHeaderBytes || compression != 0 || !PictureSizeValid(width, height)
        || !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return std::nullopt;

    std::array<Colour, 256> palette {};
    if (bits <= 8) {
        // A count of 0 or one too large for the depth means a full table, 256 entries at 8 bits.
        // Colours beyond a shorter table keep their initial value.
        const uint32_t entries
            = coloursUsed != 0 && coloursUsed <= (1u << bits) ? coloursUsed : (1u << bits);
        const uint64_t table = kFileHeaderBytes + uint64_t { headerBytes };
        if (table + 4 * uint64_t { entries } > size)
            return std::nullopt;
        for (uint32_t k = 0; k < entries; ++k) {
            const uint8_t* e = data + table + 4 * k;
            palette[k] = MakeColour(e[2], e[1], e[0]);
        }
    }
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and occupy 16.
    const uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
    // Testing offset first keeps size - offset from wrapping.
    if (offset > size || rowBytes * uint64_t(height) > size - offset)
        return std::nullopt;

    PictureBuffer picture(width, static_cast<int>(height));
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t* row = data + offset + uint64_t(r) * rowBytes;
        const int y = static_cast<int>(topDown ? r : height - 1 - r);
        for (int x = 0; x < width; ++x) {
            Colour c = kBlack;
            switch (bits) {
            case 32:
            case 24: {
                const uint8_t* p = row + static_cast<std::size_t>(x) * (bits / 8);
                c = MakeColour(p[2], p[1], p[0]);
                break;
            }
            case 16: {
                const unsigned v = U16(row + 2 * static_cast<std::size_t>(x));
                c = MakeColour(static_cast<uint8_t>(((v >> 10) & 31) * 8),
                    static_cast<uint8_t>(((v >> 5) & 31) * 8), static_cast<uint8_t>((v & 31) * 8));
                break;
            }
            case 8:
                c = palette[row[x]];
                break;
            case 4:
                c = palette[(row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15];
                break;
            default: // 1
                // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
                c = palette[(row[x / 8] >> (7 - x % 8)) & 1];
                break;
            }
            picture.SetPixel(x, y, c);
        }
    }
    return picture;
}

BitmapLoadResult LoadBitmapFile(const std::string& name, PictureBuffer& picture)
{
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(name.c_str(), "rb"));
    if (!f)
        return BitmapLoadResult::CannotOpen;
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return BitmapLoadResult::CannotOpen;
    const long length = std::ftell(f.get());
    if (length < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0)
        return BitmapLoadResult::CannotOpen;
    if (length > kMaxFileBytes)
        return BitmapLoadResult::NotPicture;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
    // An empty file passes this test with 0 equal to 0 and is then refused by DecodeBitmap as
    // NotPicture.
    if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return BitmapLoadResult::CannotOpen;
    const std::optional<PictureBuffer> decoded = DecodeBitmap(bytes.data(), bytes.size());
    if (!decoded)
        return BitmapLoadResult::NotPicture;
    const int w = std::min(decoded->Width(), picture.Width());
    const int h = std::min(decoded->Height(), picture.Height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.SetPixel(x, y, decoded->Pixel(x, y));
    return BitmapLoadResult::Loaded;
}

} // namespace tolvex
