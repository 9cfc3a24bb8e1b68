// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "band_pass_copy.h"

#include "korvane/messages.h"
#include "korvane/wave.h"
#include "output_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <unistd.h>
#include <vector>

namespace korvane {

namespace {

/// One second-order section of a Butterworth filter, in double precision.
class Biquad {
public:
    /// High-pass (true) or low-pass at corner [Hz] for the sampling rate [Hz],
    /// quality 1 / sqrt(2).
    Biquad(bool highPass, double corner, double rate)
    {
        const double w = 2.0 * std::numbers::pi * corner / rate;
        const double c = std::cos(w);
        const double alpha = std::sin(w) / std::numbers::sqrt2; // Q = 1 / sqrt(2)
        const double a0 = 1.0 + alpha;
        const double edge = highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
        b0_ = edge / a0;
        b1_ = (highPass ? -2.0 : 2.0) * edge / a0;
        b2_ = edge / a0;
        a1_ = -2.0 * c / a0;
        a2_ = (1.0 - alpha) / a0;
    }
    double Run(double x)
    {
        const double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    double b0_, b1_, b2_, a1_, a2_;
    double z1_ = 0.0;
    double z2_ = 0.0;
};

/// A 16-bit mono WAV file written as it goes; the sizes are filled in at Finish.
class WavOut {
public:
    ~WavOut()
    {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    bool Open(int fd, uint32_t rate)
    {
        file_ = ::fdopen(fd, "wb");
        if (file_ == nullptr) {
            ::close(fd);
            return false;
        }
        rate_ = rate;
        return WriteHeader(0);
    }
    bool Write(const int16_t* samples, std::size_t n)
    {
        bytes_.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto u = static_cast<uint16_t>(samples[i]);
            bytes_[2 * i] = static_cast<uint8_t>(u);
            bytes_[2 * i + 1] = static_cast<uint8_t>(u >> 8);
        }
        dataBytes_ += 2 * n;
        return std::fwrite(bytes_.data(), 1, bytes_.size(), file_) == bytes_.size();
    }
    bool Finish()
    {
        const bool ok = std::fseek(file_, 0, SEEK_SET) == 0
            && WriteHeader(static_cast<uint32_t>(std::min<uint64_t>(dataBytes_, 0xFFFFFFD3u)))
            && std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    bool WriteHeader(uint32_t data)
    {
        uint8_t h[44] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
            16, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a' };
        auto put = [&h](int at, uint32_t v) {
            for (int i = 0; i < 4; ++i) {
                h[at + i] = static_cast<uint8_t>(v >> (8 * i));
            }
        };
        put(4, 36 + data);
        put(24, rate_);
        put(28, 2 * rate_);
        put(40, data);
        return std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    }

    std::FILE* file_ = nullptr;
    uint32_t rate_ = 0;
    uint64_t dataBytes_ = 0;
    std::vector<uint8_t> bytes_;
};

constexpr std::size_t kBuffers = 4;
constexpr std::size_t kBufferSamples = 16384;
// One high-pass section below the VIS tones, three equal low-pass sections
// above white: the low-pass falls early and steeply, because the noise
// above the tones adds the most crossings (the white end loses a few dB
// of level, which a crossing counter does not mind).
constexpr double kLowCorner = 950.0; // [Hz]
constexpr double kHighCorner = 2400.0; // [Hz]
constexpr int kLowPassSections = 3;
constexpr double kGain = 0.9; // headroom for the filter's overshoot
/// How long the capture may stay silent before the file has ended [s].
constexpr auto kStall = std::chrono::seconds(30);

void Completed(KvWaveDevice*, uint32_t event, void* instance, KvWaveHeader* header)
{
    // Device thread: only a post, which neither allocates nor locks.
    if (event == KV_WIM_DATA && header != nullptr) {
        kv_post_message(
            *static_cast<KvWindow*>(instance), KV_WIM_DATA, 0, static_cast<int32_t>(header->user));
    }
}

} // namespace

bool FilteredRecording::Make(
    const std::string& input, const std::string& shown, uint16_t rate, std::string& error)
{
    const std::string folder = TemporaryFolder();
    std::string pattern = folder + "/korvane-decode-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot make a working copy of the recording in \"" + folder
            + "\" (the temporary folder, TMPDIR): " + std::strerror(errno);
        return false;
    }
    path_.Reset(pattern);
    WavOut out;
    if (!out.Open(fd, rate)) {
        error = "cannot write a working copy of the recording in \"" + TemporaryFolder()
            + "\": " + std::strerror(errno);
        return false;
    }
    if (kv_wave_select(("file:" + input).c_str(), nullptr, "fast") != 0) {
        error = "\"" + shown + "\" cannot be used as a recording";
        return false;
    }
    KvWindow window = kv_window_create(nullptr, nullptr);
    if (window == 0) {
        error = "no window for the capture messages";
        return false;
    }
    const KvWaveFormat format { 1, 1, rate, 2u * rate, 2, 16 };
    KvWaveDevice* device = nullptr;
    const uint32_t code = kv_wave_in_open(&device, &format, Completed, &window);
    if (code != KV_MMSYSERR_NOERROR) {
        char text[256];
        kv_wave_error_text(code, text, sizeof text);
        std::string reason(text);
        if (const auto stop = reason.find('.'); stop != std::string::npos) {
            reason.resize(stop + 1); // its first sentence
        }
        error = "\"" + shown + "\" is not audio that can be read: " + reason;
        kv_window_destroy(window);
        return false;
    }
    std::array<std::vector<int16_t>, kBuffers> samples;
    std::array<KvWaveHeader, kBuffers> headers {};
    for (std::size_t i = 0; i < kBuffers; ++i) {
        samples[i].resize(kBufferSamples);
        headers[i].data = samples[i].data();
        headers[i].bufferLength = kBufferSamples * 2;
        headers[i].user = i;
        kv_wave_in_prepare(device, &headers[i]);
        kv_wave_in_add_buffer(device, &headers[i]);
    }
    kv_wave_in_start(device);

    Biquad highPass(true, kLowCorner, rate);
    Biquad lowPass1(false, kHighCorner, rate);
    Biquad lowPass2(false, kHighCorner, rate);
    Biquad lowPass3(false, kHighCorner, rate);
    static_assert(kLowPassSections == 3);
    std::vector<int16_t> filtered(kBufferSamples);
    bool ok = true;
    // One captured buffer, band-passed into the copy; again==true queues it anew.
    auto take = [&](const KvMessage& message, bool again) {
        KvWaveHeader& h = headers[static_cast<std::size_t>(message.lparam) % kBuffers];
        const std::size_t n = std::min<std::size_t>(h.bytesRecorded / 2, kBufferSamples);
        for (std::size_t i = 0; i < n; ++i) {
            const double v
                = kGain * lowPass3.Run(lowPass2.Run(lowPass1.Run(highPass.Run(h.data[i]))));
            // Rounded to the nearest: offset to positive, truncated, offset back.
            const double u = std::clamp(v, -32768.0, 32767.0) + 32768.5;
            filtered[i] = static_cast<int16_t>(static_cast<int32_t>(u) - 32768);
        }
        if (ok && !out.Write(filtered.data(), n)) {
            error = "cannot write a working copy of the recording in \"" + TemporaryFolder()
                + "\": " + std::strerror(errno);
            ok = false;
        }
        if (again) {
            kv_wave_in_add_buffer(device, &h);
        }
    };
    auto last = std::chrono::steady_clock::now();
    KvMessage message;
    while (ok && kv_wave_in_ended() == 0) {
        if (kv_wait_message(window, 100) == 0) {
            if (std::chrono::steady_clock::now() - last > kStall) {
                error = "the capture of \"" + shown + "\" stopped delivering";
                ok = false;
            }
            continue;
        }
        while (kv_get_message(window, &message) != 0) {
            take(message, true);
        }
        last = std::chrono::steady_clock::now();
    }
    // The reset waits for the device to finish the page it fills and returns
    // every buffer it holds: after it, every page of the file has a message.
    kv_wave_in_reset(device);
    while (kv_get_message(window, &message) != 0) {
        take(message, false);
    }
    kv_wave_in_close(device);
    kv_window_destroy(window);
    if (ok && !out.Finish()) {
        error = "cannot write a working copy of the recording in \"" + TemporaryFolder()
            + "\": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

} // namespace korvane
