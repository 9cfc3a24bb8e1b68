// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/bitmap_writer.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace tolvex {

namespace {

// Lays a picture out as the bytes of a 24-bit bitmap and saves them by way of a temporary file.
// WriteBitmapFile encodes the whole picture in memory first, so an empty one is turned away before
// a file exists. The temporary file is then written, synced, closed and renamed over the target,
// in that order. TempFile owns it meanwhile, so a return before Keep also removes it.
constexpr uint32_t kHeaderBytes = 14 + 40;
/// 2835 pixels per metre is 72 dots per inch.
constexpr uint32_t kPixelsPerMetre = 2835;

// The shifts give little-endian bytes on a machine of either byte order. The vector is not grown
// here: at + 1 must already lie inside it.
void Put16(std::vector<uint8_t>& out, std::size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t v)
{
    Put16(out, at, v);
    Put16(out, at + 2, v >> 16);
}

/// Closes a descriptor and removes the unfinished file unless it was kept.
class TempFile {
public:
    TempFile(int fd, std::string name)
        : fd_(fd)
        , name_(std::move(name))
    { }
    ~TempFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!kept_)
            ::unlink(name_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Fd() const { return fd_; }
    const std::string& Name() const { return name_; }
    // fd_ is cleared before the close, so the destructor cannot close the same number again even
    // when this close fails. The result matters because a delayed write error may first show up
    // here.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void Keep() { kept_ = true; }

private:
    int fd_;
    std::string name_;
    bool kept_ = false;
};

bool WriteAll(int fd, const uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // A signal came before a byte was written, so data and size still describe what is
            // left and the same call is repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        // One write may take fewer bytes than asked; the loop goes on from the first byte not yet
        // taken.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::vector<uint8_t> EncodeBitmap(const PictureBuffer& picture)
{
    const int width = picture.Width();
    const int height = picture.Height();
    if (width < 1 || height < 1)
        return {};
    // Rounds up to a multiple of 4: a width of 5 gives (15 + 3) / 4 * 4 = 16, which is 15 colour
    // bytes and one of padding.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t imageBytes = rowBytes * static_cast<std::size_t>(height);
    // Starting from zeros also settles the header fields that are not set below.
    std::vector<uint8_t> out(kHeaderBytes + imageBytes, 0);

    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    Put32(out, 10, kHeaderBytes); // pixel data offset
    Put32(out, 14, 40); // information header size
    Put32(out, 18, static_cast<uint32_t>(width));
    Put32(out, 22, static_cast<uint32_t>(height)); // positive: bottom row first
    Put16(out, 26, 1); // planes
    Put16(out, 28, 24); // bits per pixel
    Put32(out, 30, 0); // no compression
    Put32(out, 34, static_cast<uint32_t>(imageBytes));
    Put32(out, 38, kPixelsPerMetre);
    Put32(out, 42, kPixelsPerMetre);

    std::size_t at = kHeaderBytes;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Colour c = picture.Pixel(x, y);
            out[at + 3 * static_cast<std::size_t>(x)] = BlueOf(c);
            out[at + 3 * static_cast<std::size_t>(x) + 1] = GreenOf(c);
            out[at + 3 * static_cast<std::size_t>(x) + 2] = RedOf(c);
        }
        at += rowBytes; // the padding bytes stay 0
    }
    return out;
}

BitmapWriteResult WriteBitmapFile(const std::string& name, const PictureBuffer& picture)
{
    const std::vector<uint8_t> data = EncodeBitmap(picture);
    if (data.empty())
        return BitmapWriteResult::EmptyPicture;

    // A new file in the same folder, so that the rename stays on one file system.
    static std::atomic<unsigned> serial { 0 };
    const std::size_t slash = name.rfind('/');
    const std::string folder
        = slash == std::string::npos ? std::string {} : name.substr(0, slash + 1);
    int fd = -1;
    std::string tempName;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The process id separates processes and the serial separates calls within one. O_EXCL
        // refuses a name already in use, and only that refusal leads to another attempt.
        tempName = folder + ".korvane-" + std::to_string(::getpid()) + "-"
            + std::to_string(serial++) + ".tmp";
        fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return BitmapWriteResult::CannotCreate;
    }
    if (fd < 0)
        return BitmapWriteResult::CannotCreate;
    TempFile temp(fd, tempName);

    // The sync comes before the rename, so the name is not moved to data that has yet to reach the
    // disk.
    if (!WriteAll(temp.Fd(), data.data(), data.size()) || ::fsync(temp.Fd()) != 0 || !temp.Close())
        return BitmapWriteResult::WriteFailed;
    if (std::rename(temp.Name().c_str(), name.c_str()) != 0)
        return BitmapWriteResult::CannotReplace;
    // The temporary name is gone after the rename, so the destructor has nothing left to remove.
    temp.Keep();
    return BitmapWriteResult::Written;
}

} // namespace tolvex
