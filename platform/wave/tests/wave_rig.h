// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Test helpers for the wave devices: a device driven the way the station drives
// it (the completion callback posts a message to a window, the main thread
// handles it and queues the buffer again), audio files made with libsndfile,
// and a tone's frequency measured from its zero crossings.
#ifndef KORVANE_WAVE_TESTS_WAVE_RIG_H
#define KORVANE_WAVE_TESTS_WAVE_RIG_H

#include "korvane/messages.h"
#include "korvane/wave.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sndfile.h>
#include <string>
#include <vector>

namespace korvane::wave::testing {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

inline KvWaveFormat PcmFormat(uint32_t rate)
{
    return KvWaveFormat { 1, 1, rate, rate * 2, 2, 16 };
}

/** A temporary folder removed with everything in it at the end of the test. */
class TempDir {
public:
    TempDir()
    {
        char name[] = "/tmp/korvane-wave-XXXXXX";
        if (mkdtemp(name) != nullptr)
            path_ = name;
    }
    ~TempDir()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/** frames of a tone at freq [Hz], amplitude as a fraction of full scale, one value per frame. */
inline std::vector<float> ToneFrames(double freq, size_t frames, uint32_t rate, double amplitude)
{
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(
            amplitude * std::sin(2.0 * M_PI * freq * static_cast<double>(i) / rate));
    return out;
}

inline std::vector<int16_t> ToneSamples(double freq, size_t frames, uint32_t rate, double amplitude)
{
    std::vector<int16_t> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<int16_t>(std::lrint(
            amplitude * 32767.0 * std::sin(2.0 * M_PI * freq * static_cast<double>(i) / rate)));
    return out;
}

/** Writes interleaved float frames; false when libsndfile cannot write this format. */
inline bool WriteAudio(const std::string& path, int format, uint32_t rate, int channels,
    const std::vector<float>& data)
{
    SF_INFO info {};
    info.samplerate = static_cast<int>(rate);
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const auto frames = static_cast<sf_count_t>(data.size() / static_cast<size_t>(channels));
    const bool ok = sf_writef_float(file, data.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

inline bool WriteWav16(const std::string& path, uint32_t rate, const std::vector<int16_t>& samples)
{
    SF_INFO info {};
    info.samplerate = static_cast<int>(rate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const auto n = static_cast<sf_count_t>(samples.size());
    const bool ok = sf_write_short(file, samples.data(), n) == n;
    return sf_close(file) == 0 && ok;
}

struct WavContent {
    bool opened = false;
    int rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<int16_t> samples;
};

inline WavContent ReadAudio(const std::string& path)
{
    WavContent content;
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return content;
    content.opened = true;
    content.rate = info.samplerate;
    content.channels = info.channels;
    content.format = info.format;
    content.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_read_short(
        file, content.samples.data(), static_cast<sf_count_t>(content.samples.size()));
    content.samples.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)));
    sf_close(file);
    return content;
}

/**
 * The frequency [Hz] of a clean tone from its rising zero crossings, located
 * between samples by interpolation. 0 when there are too few.
 */
inline double ToneFrequency(const int16_t* samples, size_t count, uint32_t rate)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < count; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            const double a = samples[i - 1];
            const double b = samples[i];
            const double t = static_cast<double>(i - 1) + (-a) / (b - a);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 3)
        return 0.0;
    return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

/** Root mean square of samples, as a fraction of full scale. */
inline double Rms(const int16_t* samples, size_t count)
{
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return count > 0 ? std::sqrt(sum / static_cast<double>(count)) / 32768.0 : 0.0;
}

/** Power of one frequency [Hz] in samples (Goertzel), relative to a full-scale sine. */
inline double TonePower(const int16_t* samples, size_t count, uint32_t rate, double freq)
{
    const double w = 2.0 * M_PI * freq / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double s0 = samples[i] / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    const double n = static_cast<double>(count);
    return 4.0 * power / (n * n);
}

struct ToneRun {
    double frequency; // [Hz]
    size_t samples; // how long it lasted
};

/**
 * The tones of a sequence as they follow one another: each window of windowSamples
 * is given the candidate that clearly dominates it (or none), and equal
 * neighbours are joined. Runs shorter than minWindows windows are left out.
 */
inline std::vector<ToneRun> ToneSequence(const std::vector<int16_t>& samples, uint32_t rate,
    const std::vector<double>& candidates, size_t windowSamples, size_t minWindows, double minPower)
{
    std::vector<ToneRun> runs;
    double current = 0.0;
    size_t length = 0;
    const auto flush = [&] {
        if (current > 0.0 && length >= minWindows * windowSamples)
            runs.push_back(ToneRun { current, length });
        length = 0;
    };
    for (size_t at = 0; at + windowSamples <= samples.size(); at += windowSamples) {
        double best = 0.0;
        double bestPower = 0.0;
        double total = 0.0;
        for (double f : candidates) {
            const double p = TonePower(samples.data() + at, windowSamples, rate, f);
            total += p;
            if (p > bestPower) {
                bestPower = p;
                best = f;
            }
        }
        const double tone = bestPower >= minPower && bestPower > 0.8 * total ? best : 0.0;
        if (tone != current) {
            flush();
            current = tone;
        }
        length += windowSamples;
    }
    flush();
    return runs;
}

/**
 * One wave device with its buffers, driven through the message layer as the
 * station drives it. The callback posts the event to the rig's window with the
 * buffer's index and, in lparam, kv_wave_in_ended() as the device thread saw it.
 */
class WaveRig {
public:
    struct Event {
        uint32_t event;
        uint32_t index; // buffer index, or kNoBuffer
        int32_t endedAtCallback;
        uint32_t bytes; // capture: bytesRecorded
        uint32_t flags; // the header's flags when handled
    };
    static constexpr uint32_t kNoBuffer = 0xFFFFFFFFu;

    WaveRig(uint32_t bufferSamples, size_t bufferCount)
        : memory_(bufferCount, std::vector<int16_t>(bufferSamples))
        , headers_(bufferCount)
    {
        window_ = kv_window_create(&WaveRig::Handle, this);
        for (size_t i = 0; i < bufferCount; ++i) {
            headers_[i].data = memory_[i].data();
            headers_[i].bufferLength = bufferSamples * 2;
            headers_[i].user = i;
        }
    }

    ~WaveRig()
    {
        if (device_ != nullptr) {
            if (capture_) {
                kv_wave_in_reset(device_);
                kv_wave_in_close(device_);
            } else {
                kv_wave_out_reset(device_);
                kv_wave_out_close(device_);
            }
        }
        kv_window_destroy(window_);
    }
    WaveRig(const WaveRig&) = delete;
    WaveRig& operator=(const WaveRig&) = delete;

    uint32_t OpenCapture(uint32_t rate)
    {
        capture_ = true;
        rate_ = rate;
        const KvWaveFormat format = PcmFormat(rate);
        return kv_wave_in_open(&device_, &format, &WaveRig::Callback, this);
    }

    uint32_t OpenPlayback(uint32_t rate)
    {
        capture_ = false;
        rate_ = rate;
        const KvWaveFormat format = PcmFormat(rate);
        return kv_wave_out_open(&device_, &format, &WaveRig::Callback, this);
    }

    /** Capture: prepares and queues every buffer, then starts. */
    uint32_t QueueAllAndStart()
    {
        for (auto& h : headers_) {
            if (uint32_t code = kv_wave_in_prepare(device_, &h); code != 0)
                return code;
            if (uint32_t code = kv_wave_in_add_buffer(device_, &h); code != 0)
                return code;
        }
        return kv_wave_in_start(device_);
    }

    /** Capture: handles pages until `samples` have arrived, the file ended, or the timeout. */
    void CaptureFor(size_t samples, milliseconds timeout)
    {
        const auto deadline = steady_clock::now() + timeout;
        while (captured.size() < samples && !lastSeen_ && steady_clock::now() < deadline) {
            if (kv_wait_message(window_, 20) == 1)
                kv_process_messages(window_);
        }
    }

    /** Playback: plays samples through the buffers, queueing each one again as it returns. */
    bool Play(const std::vector<int16_t>& samples, milliseconds timeout)
    {
        for (auto& h : headers_)
            if (kv_wave_out_prepare(device_, &h) != 0)
                return false;
        size_t next = 0;
        free_.clear();
        for (size_t i = 0; i < headers_.size(); ++i)
            free_.push_back(i);
        const auto deadline = steady_clock::now() + timeout;
        while (steady_clock::now() < deadline) {
            while (!free_.empty() && next < samples.size()) {
                const size_t i = free_.back();
                free_.pop_back();
                const size_t n = std::min(memory_[i].size(), samples.size() - next);
                std::copy_n(
                    samples.begin() + static_cast<std::ptrdiff_t>(next), n, memory_[i].begin());
                headers_[i].bufferLength = static_cast<uint32_t>(n * 2);
                next += n;
                if (kv_wave_out_write(device_, &headers_[i]) != 0)
                    return false;
            }
            if (next >= samples.size() && free_.size() == headers_.size())
                return true;
            if (kv_wait_message(window_, 20) == 1)
                kv_process_messages(window_);
        }
        return false;
    }

    /** Handles whatever has been posted within `wait`. */
    void Drain(milliseconds wait)
    {
        const auto deadline = steady_clock::now() + wait;
        do {
            if (kv_wait_message(window_, 5) == 1)
                kv_process_messages(window_);
        } while (steady_clock::now() < deadline);
    }

    uint32_t Close()
    {
        const uint32_t code = capture_ ? kv_wave_in_close(device_) : kv_wave_out_close(device_);
        if (code == 0)
            device_ = nullptr;
        kv_process_messages(window_);
        return code;
    }

    KvWaveDevice* device() const { return device_; }
    KvWaveHeader& header(size_t i) { return headers_[i]; }
    size_t bufferCount() const { return headers_.size(); }
    KvWindow window() const { return window_; }
    bool lastSeen() const { return lastSeen_; }

    bool requeue = true; // capture: queue each returned buffer again
    std::vector<int16_t> captured;
    std::vector<Event> events;
    std::vector<steady_clock::time_point> doneTimes; // when each data/done event was handled

private:
    static void Callback(KvWaveDevice*, uint32_t event, void* instance, KvWaveHeader* header)
    {
        auto* self = static_cast<WaveRig*>(instance);
        kv_post_message(self->window_, event,
            header != nullptr ? static_cast<uint32_t>(header->user) : kNoBuffer,
            kv_wave_in_ended());
    }

    static int32_t Handle(void* context, const KvMessage* message)
    {
        auto* self = static_cast<WaveRig*>(context);
        Event e { message->message, message->wparam, message->lparam, 0, 0 };
        if (message->wparam != kNoBuffer && message->wparam < self->headers_.size()) {
            KvWaveHeader& h = self->headers_[message->wparam];
            e.bytes = h.bytesRecorded;
            e.flags = h.flags;
            self->doneTimes.push_back(steady_clock::now());
            if (message->message == KV_WIM_DATA) {
                self->captured.insert(self->captured.end(), h.data, h.data + h.bytesRecorded / 2);
                if (message->lparam == 1)
                    self->lastSeen_ = true;
                if (self->requeue && self->device_ != nullptr)
                    kv_wave_in_add_buffer(self->device_, &h);
            } else if (message->message == KV_WOM_DONE) {
                self->free_.push_back(message->wparam);
            }
        }
        self->events.push_back(e);
        return 0;
    }

    std::vector<std::vector<int16_t>> memory_;
    std::vector<KvWaveHeader> headers_;
    std::vector<size_t> free_;
    KvWindow window_ = 0;
    KvWaveDevice* device_ = nullptr;
    bool capture_ = true;
    bool lastSeen_ = false;
    uint32_t rate_ = 0;
};

} // namespace korvane::wave::testing

#endif
