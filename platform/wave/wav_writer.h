// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A 16-bit mono PCM WAV file that is valid at every moment: the header is
// written at creation and its sizes are brought up to date after every block,
// so a recording cut off by a crash still opens with what was written.
#ifndef KORVANE_WAVE_WAV_WRITER_H
#define KORVANE_WAVE_WAV_WRITER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::wave {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    /** Creates (or empties) path for samples at rate [Hz]. 0, or KV_MMSYSERR_BADDEVICEID when it
     * cannot. */
    uint32_t Create(const std::string& path, uint32_t rate);

    /** Appends samples and updates the header. False when the file cannot take them. */
    bool Append(const int16_t* samples, size_t count);

    uint64_t samplesWritten() const { return dataBytes_ / 2; }

private:
    bool WriteAt(const void* data, size_t size, uint64_t offset);
    static constexpr uint32_t kHeaderBytes = 44;
    int fd_ = -1;
    uint64_t dataBytes_ = 0;
    std::array<uint8_t, kHeaderBytes> header_ {}; // as on disk
    std::vector<uint8_t> scratch_; // the block in file byte order
};

} // namespace korvane::wave

#endif
