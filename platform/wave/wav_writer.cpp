// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "wav_writer.h"

#include "korvane/wave.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace korvane::wave {
namespace {

// Low byte first, so 0x1234 is stored as 34 12. Bits above the lower 16 are dropped.
void Put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

WavWriter::~WavWriter()
{
    if (fd_ >= 0)
        close(fd_);
}

// Writes at an explicit offset, so patching the header never moves the place where samples go. A
// short write continues with the rest, and an interrupted one is tried again.
bool WavWriter::WriteAt(const void* data, size_t size, uint64_t offset)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = pwrite(fd_, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, as a write that makes no progress would otherwise loop
        // forever.
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

uint32_t WavWriter::Create(const std::string& path, uint32_t rate)
{
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return KV_MMSYSERR_BADDEVICEID;
    std::array<uint8_t, kHeaderBytes>& h = header_;
    h = {};
    const auto tag = [&h](size_t at, const char* four) {
        for (size_t i = 0; i < 4; ++i)
            h[at + i] = static_cast<uint8_t>(four[i]);
    };
    tag(0, "RIFF");
    Put32(&h[4], kHeaderBytes - 8);
    tag(8, "WAVE");
    tag(12, "fmt ");
    Put32(&h[16], 16);
    Put16(&h[20], 1); // PCM
    Put16(&h[22], 1); // mono
    Put32(&h[24], rate);
    Put32(&h[28], rate * 2); // bytes per second
    Put16(&h[32], 2); // block alignment
    Put16(&h[34], 16); // bits per sample
    tag(36, "data");
    Put32(&h[40], 0);
    if (!WriteAt(h.data(), h.size(), 0)) {
        close(fd_);
        fd_ = -1;
        return KV_MMSYSERR_BADDEVICEID;
    }
    dataBytes_ = 0;
    return KV_MMSYSERR_NOERROR;
}

bool WavWriter::Append(const int16_t* samples, size_t count)
{
    if (fd_ < 0)
        return false;
    const uint64_t bytes = uint64_t { count } * 2;
    // The RIFF size field is 32 bits: the data may grow to this many bytes.
    constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);
    if (dataBytes_ + bytes > kMaxDataBytes)
        return false;
    // Little-endian on disk whatever the machine's order.
    scratch_.resize(bytes);
    for (size_t i = 0; i < count; ++i)
        Put16(&scratch_[2 * i], static_cast<uint16_t>(samples[i]));
    if (!WriteAt(scratch_.data(), scratch_.size(), kHeaderBytes + dataBytes_))
        return false;
    dataBytes_ += bytes;
    // Both sizes in one write of the whole header: a reader at any moment
    // finds them agreeing (the RIFF size grown before the data size would
    // have it take the new samples for chunks of their own).
    Put32(&header_[4], static_cast<uint32_t>(dataBytes_ + kHeaderBytes - 8));
    Put32(&header_[40], static_cast<uint32_t>(dataBytes_));
    return WriteAt(header_.data(), header_.size(), 0);
}

} // namespace korvane::wave
