// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/bitmap_reader.h"

#include "image/file_names.h"
#include "image/picture_fit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tolvex {

namespace {

constexpr uint16_t kBitmapType = 19778; // "BM"
constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::size_t kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;
constexpr std::size_t kColourTableBytes = 1024; // 256 entries of blue, green, red, unused
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
/// The pixel data is read in blocks of this many bytes [bytes].
constexpr uint32_t kBlockBytes = 32768;

/// Where the reader's bytes come from: a file or a block of memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    /// Reads up to n bytes; returns how many arrived.
    virtual std::size_t Read(uint8_t* out, std::size_t n) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Length() const = 0;
    /// Nothing more can be read: the end was reached, or a read failed.
    virtual bool AtEnd() const = 0;
    virtual bool Failed() const = 0;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const uint8_t* data, std::size_t size)
        : data_(data)
        , size_(data != nullptr ? size : 0)
    { }
    std::size_t Read(uint8_t* out, std::size_t n) override
    {
        const std::size_t count
            = position_ < size_ ? std::min<std::size_t>(n, size_ - position_) : 0;
        if (count > 0)
            std::memcpy(out, data_ + position_, count);
        position_ += count;
        return count;
    }
    bool Seek(uint64_t position) override
    {
        if (position > size_)
            return false;
        position_ = static_cast<std::size_t>(position);
        return true;
    }
    uint64_t Length() const override { return size_; }
    bool AtEnd() const override { return position_ >= size_; }
    bool Failed() const override { return false; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

class FileSource final : public ByteSource {
public:
    /// Opens a file for reading; Open() tells whether that worked.
    explicit FileSource(const std::string& name)
        : file_(std::fopen(name.c_str(), "rb"))
    {
        if (!file_)
            return;
        if (std::fseek(file_.get(), 0, SEEK_END) != 0) {
            file_.reset();
            return;
        }
        const long end = std::ftell(file_.get());
        if (end < 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0) {
            file_.reset();
            return;
        }
        length_ = static_cast<uint64_t>(end);
    }
    bool Open() const { return file_ != nullptr; }
    std::size_t Read(uint8_t* out, std::size_t n) override
    {
        if (failed_)
            return 0;
        const std::size_t count = std::fread(out, 1, n, file_.get());
        if (count < n && std::ferror(file_.get()))
            failed_ = true;
        position_ += count;
        return count;
    }
    bool Seek(uint64_t position) override
    {
        if (position > length_
            || std::fseek(file_.get(), static_cast<long>(position), SEEK_SET) != 0)
            return false;
        std::clearerr(file_.get());
        failed_ = false;
        position_ = position;
        return true;
    }
    uint64_t Length() const override { return length_; }
    bool AtEnd() const override { return failed_ || position_ >= length_; }
    bool Failed() const override { return failed_; }

private:
    std::unique_ptr<std::FILE, FileCloser> file_;
    uint64_t length_ = 0;
    uint64_t position_ = 0;
    bool failed_ = false;
};

/// Delivers the pixel bytes one at a time from blocks of kBlockBytes. Past the end of
/// the data it keeps delivering the same byte, 0.
class BlockReader {
public:
    explicit BlockReader(ByteSource& source)
        : source_(source)
        , buffer_(kBlockBytes + 1, 0)
    { }

    uint8_t Next() noexcept
    {
        if (position_ == kBlockBytes) {
            position_ = 0;
            fill_ = static_cast<uint32_t>(source_.Read(buffer_.data(), kBlockBytes));
            buffer_[fill_] = 0; // the byte repeated past the end
        }
        const uint8_t b = buffer_[position_];
        if (position_ < fill_)
            ++position_;
        else
            pastEnd_ = true;
        return b;
    }

    void Skip(unsigned n) noexcept
    {
        for (unsigned k = 0; k < n; ++k)
            Next();
    }

    /// Every byte of the data has been delivered.
    bool AtEnd() const noexcept { return position_ >= fill_ && source_.AtEnd(); }
    /// A byte past the end has been delivered since the last call.
    bool TakePastEnd() noexcept
    {
        const bool was = pastEnd_;
        pastEnd_ = false;
        return was;
    }

private:
    ByteSource& source_;
    std::vector<uint8_t> buffer_;
    uint32_t position_ = kBlockBytes; // kBlockBytes: fill the buffer first
    uint32_t fill_ = kBlockBytes;
    bool pastEnd_ = false;
};

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p)
{
    return uint32_t { p[0] } | (uint32_t { p[1] } << 8) | (uint32_t { p[2] } << 16)
        | (uint32_t { p[3] } << 24);
}

/// Reads n bytes at position into out; bytes the source does not have read as 0.
void ReadAt(ByteSource& source, uint64_t position, uint8_t* out, std::size_t n)
{
    std::memset(out, 0, n);
    if (source.Seek(position))
        source.Read(out, n);
}

struct BitmapHeader {
    uint16_t type = 0;
    uint32_t dataOffset = 0;
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
};

BitmapHeader ParseHeader(const uint8_t* h)
{
    BitmapHeader header;
    header.type = U16(h + 0);
    header.dataOffset = U32(h + 10);
    header.headerSize = U32(h + 14);
    header.width = static_cast<int32_t>(U32(h + 18));
    header.height = static_cast<int32_t>(U32(h + 22));
    header.bitsPerPixel = U16(h + 28);
    header.compression = U32(h + 30);
    return header;
}

bool DepthSupported(uint16_t bits)
{
    return bits == 4 || bits == 8 || bits == 16 || bits == 24;
}

/// Compression we can read: none, or bit fields that say what 16 bits always mean here
/// (5 bits each of red, green, blue).
bool LayoutSupported(ByteSource& source, const BitmapHeader& header)
{
    if (header.compression == kCompressionNone)
        return true;
    if (header.compression != kCompressionBitFields || header.bitsPerPixel != 16)
        return false;
    std::array<uint8_t, 12> masks {};
    ReadAt(source, kHeaderBytes, masks.data(), masks.size());
    return U32(&masks[0]) == 0x7C00u && U32(&masks[4]) == 0x03E0u && U32(&masks[8]) == 0x001Fu;
}

/// The pixel bytes of the whole picture without row padding ((W * H) div 2 at 4 bits).
int64_t PictureBytes(int64_t width, int64_t height, uint16_t bits)
{
    switch (bits) {
    case 4:
        return (width * height) / 2;
    case 8:
        return width * height;
    case 16:
        return width * height * 2;
    case 24:
        return width * height * 3;
    default:
        return 0;
    }
}

class ReadGuard {
public:
    ReadGuard() noexcept
        : owner_(!reading_.exchange(true))
    { }
    ~ReadGuard()
    {
        if (owner_)
            reading_.store(false);
    }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
    bool Owner() const noexcept { return owner_; }

private:
    static inline std::atomic<bool> reading_ { false };
    bool owner_;
};

/// Grey fill, header, fitting and pixels, from source.
BitmapReadResult ReadBitmap(ByteSource& source, PictureBuffer& target, int targetWidth,
    int targetHeight, const BitmapReadEvents& events)
{
    target.FillRect(0, 0, targetWidth, targetHeight, kLoadGrey);
    if (targetWidth < 1 || targetHeight < 1)
        return BitmapReadResult::NoPicture;

    std::array<uint8_t, kHeaderBytes> headerBytes {};
    ReadAt(source, 0, headerBytes.data(), headerBytes.size());
    const BitmapHeader header = ParseHeader(headerBytes.data());
    // A header cut short reads as zeros, so its sizes or depth make it no picture.
    if (header.type != kBitmapType || !PictureSizeValid(header.width, header.height)
        || header.headerSize < kInfoHeaderBytes || !DepthSupported(header.bitsPerPixel)
        || !LayoutSupported(source, header) || header.dataOffset > source.Length())
        return BitmapReadResult::NoPicture;
    const int width = header.width;
    const int height = header.height;
    const uint16_t bits = header.bitsPerPixel;

    std::array<Colour, 256> palette {};
    if (bits < 16) {
        // The table follows the information header, whatever its size; always 256
        // entries are read, the pixel data offset puts the pixels right afterwards.
        std::array<uint8_t, kColourTableBytes> table {};
        ReadAt(
            source, uint64_t { kFileHeaderBytes } + header.headerSize, table.data(), table.size());
        for (std::size_t k = 0; k < palette.size(); ++k)
            palette[k] = MakeColour(table[4 * k + 2], table[4 * k + 1], table[4 * k]);
    }

    // Row padding from the file length: what the file holds beyond the pixels, shared out
    // over the rows. Its low eight bits are skipped after each row when they are 1 to 4.
    const int64_t pixelByteCount = int64_t(source.Length()) - int64_t(header.dataOffset);
    const int64_t padding = (pixelByteCount - PictureBytes(width, height, bits)) / height;
    const unsigned paddingLow = static_cast<unsigned>(padding & 0xFF);
    const unsigned skipPerRow = (paddingLow >= 1 && paddingLow <= 4) ? paddingLow : 0;

    if (!source.Seek(header.dataOffset))
        return BitmapReadResult::NoPicture;

    PictureFitter fitter(target, targetWidth, targetHeight, width, height, bits == 24);
    BlockReader in(source);
    // The colour of a pixel made of the byte repeated past the end (0).
    const Colour endColour = bits < 16 ? palette[0] : kBlack;
    bool truncated = false;

    while (fitter.RowsLeft() > 0) {
        if (events.yield)
            events.yield();
        if (source.Failed())
            return BitmapReadResult::Truncated; // the rows not read stay grey
        if (in.AtEnd()) {
            fitter.FillRemaining(endColour);
            truncated = true;
            break;
        }
        switch (bits) {
        case 24:
            for (int i = 0; i < width; ++i) {
                const uint8_t blue = in.Next();
                const uint8_t green = in.Next();
                const uint8_t red = in.Next();
                fitter.PutPixel(i, MakeColour(red, green, blue));
            }
            break;
        case 16:
            for (int i = 0; i < width; ++i) {
                const unsigned low = in.Next();
                const unsigned v = low | (unsigned { in.Next() } << 8);
                fitter.PutPixel(i,
                    MakeColour(static_cast<uint8_t>(((v >> 10) & 31) * 8),
                        static_cast<uint8_t>(((v >> 5) & 31) * 8),
                        static_cast<uint8_t>((v & 31) * 8)));
            }
            break;
        case 8:
            for (int i = 0; i < width; ++i)
                fitter.PutPixel(i, palette[in.Next()]);
            break;
        case 4:
            // Two pixels a byte, the high nibble first. In a row of odd width the last
            // low nibble is padding: the fitter ignores its column.
            for (int i = 0; i < width; i += 2) {
                const uint8_t pair = in.Next();
                fitter.PutPixel(i, palette[pair >> 4]);
                fitter.PutPixel(i + 1, palette[pair & 15]);
            }
            break;
        default:
            break;
        }
        truncated = in.TakePastEnd() || truncated;
        in.Skip(skipPerRow);
        in.TakePastEnd(); // a last row without its padding is whole
        fitter.NextRow();
    }
    return truncated ? BitmapReadResult::Truncated : BitmapReadResult::Read;
}

BitmapReadResult Finish(BitmapReadResult result, const BitmapReadEvents& events)
{
    if (events.beep)
        events.beep();
    return result;
}

} // namespace

bool AcceptBitmapName(std::string& name)
{
    const std::string_view file = FileNamePart(name);
    const auto dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        name += ".BMP";
        return true;
    }
    return SameIgnoringCase(file.substr(dot + 1), "bmp");
}

BitmapReadResult ReadBitmapFile(std::string& name, PictureBuffer& target, int targetWidth,
    int targetHeight, const BitmapReadEvents& events)
{
    const ReadGuard guard;
    if (!guard.Owner())
        return BitmapReadResult::Busy;
    if (!AcceptBitmapName(name))
        return BitmapReadResult::NotBitmapName;
    const std::string real = ResolveFileName(name);
    if (real.empty()) {
        target.FillRect(0, 0, targetWidth, targetHeight, kLoadGrey);
        return Finish(BitmapReadResult::CannotOpen, events);
    }
    name = real;
    FileSource file(name);
    if (!file.Open()) {
        target.FillRect(0, 0, targetWidth, targetHeight, kLoadGrey);
        return Finish(BitmapReadResult::CannotOpen, events);
    }
    return Finish(ReadBitmap(file, target, targetWidth, targetHeight, events), events);
}

BitmapReadResult ReadBitmapBytes(const uint8_t* data, std::size_t size, PictureBuffer& target,
    int targetWidth, int targetHeight, const BitmapReadEvents& events)
{
    const ReadGuard guard;
    if (!guard.Owner())
        return BitmapReadResult::Busy;
    MemorySource memory(data, size);
    return Finish(ReadBitmap(memory, target, targetWidth, targetHeight, events), events);
}

} // namespace tolvex
