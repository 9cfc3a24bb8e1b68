// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_source.h"

#include "korvane/wave.h"

#include <algorithm>
#include <cmath>
#include <sndfile.h>
#include <soxr.h>
#include <sys/stat.h>

namespace korvane::wave {
namespace {

// Frames decoded per step: 4096 frames are 93 ms at 44.1 kHz.
constexpr size_t kBlockFrames = 4096;
// More channels than any audio file in practice; a header claiming more is damaged.
constexpr int kMaxChannels = 256;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
struct SoxrDeleter {
    void operator()(soxr_t soxr) const { soxr_delete(soxr); }
};

// Scales full range to 16 bits: 0.5 becomes 16384 and -1.0 becomes -32768, while 1.0 gives 32768
// and is clamped to 32767.
int16_t ToSample(float value)
{
    // NaN passes through clamp unchanged, and converting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    const float scaled = std::nearbyint(value * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

// Defined here so that the header needs neither library. A null soxr means that the two rates are
// equal and Refill skips conversion.
struct FileSource::Handles {
    std::unique_ptr<SNDFILE, SndfileCloser> file;
    std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter> soxr;
};

// Defaulted here because unique_ptr can delete Handles only where the type is complete.
FileSource::~FileSource() = default;

// Sets *source only on success; each refusal leaves it null and frees what was opened so far.
uint32_t FileSource::Open(
    const std::string& path, uint32_t rate, std::unique_ptr<FileSource>* source)
{
    source->reset();
    struct stat st { };
    if (stat(path.c_str(), &st) != 0)
        return KV_MMSYSERR_BADDEVICEID;
    // Refuses folders and pipes before sf_open, which could block on a pipe that has no writer.
    if (!S_ISREG(st.st_mode))
        return KV_WAVERR_BADFORMAT;

    SF_INFO info {};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    // No handle exists after a failed open, so the reason comes from the library's global error
    // state.
    if (file == nullptr)
        return sf_error(nullptr) == SF_ERR_SYSTEM ? KV_MMSYSERR_BADDEVICEID : KV_WAVERR_BADFORMAT;
    if (info.channels < 1 || info.channels > kMaxChannels)
        return KV_WAVERR_BADFORMAT;
    // A rate no recording of the air has is a damaged header; converting from
    // it would take memory in proportion to the ratio.
    if (info.samplerate < static_cast<int>(kLowestFileRate)
        || info.samplerate > static_cast<int>(kHighestFileRate))
        return KV_WAVERR_BADRATE;

    std::unique_ptr<FileSource> s(new FileSource);
    s->handles_ = std::make_unique<Handles>();
    s->fileRate_ = static_cast<uint32_t>(info.samplerate);
    s->rate_ = rate != 0 ? rate : s->fileRate_;
    s->channels_ = info.channels;
    s->frames_.resize(kBlockFrames * static_cast<size_t>(info.channels));
    s->mono_.resize(kBlockFrames);
    if (s->rate_ != s->fileRate_) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_t soxr = soxr_create(s->fileRate_, s->rate_, 1, &error, &io, &quality, nullptr);
        if (soxr == nullptr || error != nullptr) {
            soxr_delete(soxr);
            return KV_MMSYSERR_ERROR;
        }
        s->handles_->soxr.reset(soxr);
        // Room for one block's output at the highest ratio, plus the filter's tail.
        const double ratio = static_cast<double>(s->rate_) / s->fileRate_;
        // From 8000 to 44100 Hz the ratio is 5.5125, giving 22580 + 1024 = 23604 floats.
        s->converted_.resize(static_cast<size_t>(std::ceil(kBlockFrames * ratio)) + 1024);
    }
    s->handles_->file = std::move(file);
    *source = std::move(s);
    return KV_MMSYSERR_NOERROR;
}

// Discards what is in pending_, so call it only once those samples are read. inputDone_ marks the
// end of the file, flushed_ the end of the converter's tail as well.
bool FileSource::Refill()
{
    pending_.clear();
    pendingPos_ = 0;
    // The converter may take a whole block before it gives any output, so an empty pending_ alone
    // does not mean the end.
    while (pending_.empty() && !flushed_) {
        size_t got = 0;
        if (!inputDone_) {
            // A read error or a file cut short ends the input like its end does.
            const sf_count_t n = sf_readf_float(handles_->file.get(), frames_.data(), kBlockFrames);
            got = n > 0 ? static_cast<size_t>(n) : 0;
            if (got == 0)
                inputDone_ = true;
            for (size_t i = 0; i < got; ++i) {
                float sum = 0.0f;
                for (int c = 0; c < channels_; ++c)
                    sum += frames_[i * static_cast<size_t>(channels_) + static_cast<size_t>(c)];
                // The mean keeps the mix within the channels' own range: 0.5 and 0.3 give 0.4.
                mono_[i] = sum / static_cast<float>(channels_);
            }
        }
        if (handles_->soxr == nullptr) {
            for (size_t i = 0; i < got; ++i)
                pending_.push_back(ToSample(mono_[i]));
            if (inputDone_)
                flushed_ = true;
            continue;
        }
        // Feed the block; a null input asks the converter for the tail it still holds.
        size_t offset = 0;
        // One call may take only part of the block, so offset carries on from there. A call that
        // neither takes nor makes anything ends the loop, which would otherwise spin.
        for (;;) {
            size_t used = 0;
            size_t made = 0;
            const float* in = inputDone_ ? nullptr : mono_.data() + offset;
            soxr_process(handles_->soxr.get(), in, got - offset, &used, converted_.data(),
                converted_.size(), &made);
            offset += used;
            for (size_t i = 0; i < made; ++i)
                pending_.push_back(ToSample(converted_[i]));
            // Each pass drains at most one buffer of the tail; only a call that makes nothing
            // proves it empty.
            if (inputDone_) {
                if (made == 0)
                    flushed_ = true;
                break;
            }
            if (offset >= got || (used == 0 && made == 0))
                break;
        }
    }
    return !pending_.empty();
}

size_t FileSource::Read(int16_t* out, size_t count)
{
    size_t done = 0;
    while (done < count) {
        // The position test must come first, since Refill would drop unread samples.
        if (pendingPos_ >= pending_.size() && !Refill())
            break;
        const size_t n = std::min(count - done, pending_.size() - pendingPos_);
        std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingPos_), n, out + done);
        pendingPos_ += n;
        done += n;
    }
    return done;
}

// May decode the next block to find out; those samples stay in pending_ for the next Read.
bool FileSource::AtEnd()
{
    return pendingPos_ >= pending_.size() && !Refill();
}

} // namespace korvane::wave
