// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// An audio file read as a stream of 16-bit mono samples at a chosen rate: any
// format libsndfile reads (WAV, FLAC, OGG, MP3, ...), any rate and channel
// count, the channels mixed to mono and the rate converted by libsoxr. Memory
// stays bounded: the file is read a block at a time, never as a whole.
#ifndef KORVANE_WAVE_FILE_SOURCE_H
#define KORVANE_WAVE_FILE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane::wave {

/** The sample rates an audio file may have [Hz]; others are refused (KV_WAVERR_BADRATE). */
inline constexpr uint32_t kLowestFileRate = 8000;
inline constexpr uint32_t kHighestFileRate = 384000;

class FileSource {
public:
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    /**
     * Opens path for reading at rate [Hz] (0: the file's own rate). Returns 0 and
     * the source, KV_MMSYSERR_BADDEVICEID when the file cannot be opened,
     * KV_WAVERR_BADFORMAT when it is not audio that libsndfile can read,
     * KV_WAVERR_BADRATE when its rate is outside kLowestFileRate..kHighestFileRate.
     */
    static uint32_t Open(
        const std::string& path, uint32_t rate, std::unique_ptr<FileSource>* source);

    /** Up to count samples into out; fewer only at the end of the file. Returns how many. */
    size_t Read(int16_t* out, size_t count);

    /** True when every sample of the file has been read. */
    bool AtEnd();

    uint32_t fileRate() const { return fileRate_; } // [Hz]
    uint32_t rate() const { return rate_; } // [Hz]

private:
    FileSource() = default;
    // Decodes and converts the next block into pending_; false at the end.
    bool Refill();

    struct Handles;
    std::unique_ptr<Handles> handles_;
    uint32_t fileRate_ = 0;
    uint32_t rate_ = 0;
    int channels_ = 1;
    bool inputDone_ = false;
    bool flushed_ = false;
    std::vector<float> frames_; // one block as the file holds it, interleaved
    std::vector<float> mono_; // the block mixed to mono
    std::vector<float> converted_; // after rate conversion
    std::vector<int16_t> pending_; // converted samples not yet read
    size_t pendingPos_ = 0;
};

} // namespace korvane::wave

#endif
