// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// PortAudio is initialised at every open and terminated at every close, so a
// sound server that starts after the program still shows up at the next open.
#include "portaudio_stream.h"

#include "backend.h"
#include "korvane/wave.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace korvane::wave {
namespace {

// Latency asked of the device [s]. Low enough that a sound server's null sink
// keeps the audio, high enough for a loaded machine.
constexpr double kSuggestedLatency = 0.05;
// Frames handled at a time in the callback when channels are mixed or split.
constexpr size_t kChunk = 256;
// Longest a closing playback waits for its last samples to be heard [s].
constexpr double kMostDrain = 3.0;
// Longest a starting playback waits for the stream to settle [s].
constexpr double kMostSettle = 3.0;
// Callbacks in a row that show a playback stream has settled.
constexpr int kSettleCallbacks = 3;

uint32_t MapError(PaError error)
{
    switch (error) {
    case paNoError:
        return KV_MMSYSERR_NOERROR;
    case paNotInitialized:
    case paHostApiNotFound:
    case paInvalidHostApi:
        return KV_MMSYSERR_NODRIVER;
    case paInvalidDevice:
        return KV_MMSYSERR_BADDEVICEID;
    case paDeviceUnavailable:
        return KV_MMSYSERR_ALLOCATED;
    case paInvalidChannelCount:
    case paInvalidSampleRate:
    case paSampleFormatNotSupported:
    case paBadIODeviceCombination:
        return KV_WAVERR_BADFORMAT;
    case paInsufficientMemory:
        return KV_MMSYSERR_NOMEM;
    case paUnanticipatedHostError: {
        const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo();
        if (info != nullptr && (info->errorCode == -EBUSY || info->errorCode == EBUSY))
            return KV_MMSYSERR_ALLOCATED;
        return KV_MMSYSERR_ERROR;
    }
    default:
        return KV_MMSYSERR_ERROR;
    }
}

} // namespace

int StreamCore::Callback(const void* input, void* output, unsigned long frames,
    const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags, void* self)
{
    auto* core = static_cast<StreamCore*>(self);
    core->callbacks_.fetch_add(1, std::memory_order_relaxed);
    core->inCallback_.fetch_add(1);
    const size_t bytes = frames * static_cast<size_t>(core->channels_) * sizeof(int16_t);
    if (core->detached_.load()) {
        if (output != nullptr)
            std::memset(output, 0, bytes);
    } else if (!core->capture_ && !core->settled_ && !core->Settle(time, flags)) {
        std::memset(output, 0, bytes);
    } else {
        core->Process(static_cast<const int16_t*>(input), static_cast<int16_t*>(output), frames);
    }
    core->inCallback_.fetch_sub(1);
    return paContinue;
}

void StreamCore::Finished(void* self)
{
    auto* core = static_cast<StreamCore*>(self);
    if (!core->stopping_.load(std::memory_order_acquire))
        core->ended_.store(true, std::memory_order_release);
}

void StreamCore::Detach()
{
    detached_.store(true);
    // A callback copies a few milliseconds of samples at most.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (inCallback_.load() != 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void StreamCore::Notify(uint32_t event)
{
    if (!detached_.load())
        queue_.Notify(event);
}

void StreamCore::ResetClock()
{
    settled_ = false;
    cleanCallbacks_ = 0;
    firstCallback_ = -1.0;
    startTime_.store(-1.0, std::memory_order_relaxed);
    framesTaken_.store(0, std::memory_order_relaxed);
    lastAudible_.store(0, std::memory_order_relaxed);
}

int StreamCore::PickDevice(uint32_t* code) const
{
    const int count = Pa_GetDeviceCount();
    if (count <= 0) {
        *code = KV_MMSYSERR_NODRIVER;
        return paNoDevice;
    }
    if (name_.empty()) {
        const PaDeviceIndex index
            = capture_ ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
        *code = index == paNoDevice ? KV_MMSYSERR_NODRIVER : KV_MMSYSERR_NOERROR;
        return index;
    }
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info == nullptr || !DeviceNameMatches(info->name, name_))
            continue;
        if ((capture_ ? info->maxInputChannels : info->maxOutputChannels) < 1)
            continue;
        *code = KV_MMSYSERR_NOERROR;
        return i;
    }
    *code = KV_MMSYSERR_BADDEVICEID;
    return paNoDevice;
}

uint32_t StreamCore::Open(uint32_t rate)
{
    rate_ = rate;
    ResetClock();
    ended_.store(false);
    QuietenSoundLibraries();
    if (Pa_Initialize() != paNoError)
        return KV_MMSYSERR_NODRIVER;
    initialized_ = true;

    uint32_t code = KV_MMSYSERR_NOERROR;
    const PaDeviceIndex device = PickDevice(&code);
    if (device == paNoDevice)
        return code;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    const int available = capture_ ? info->maxInputChannels : info->maxOutputChannels;

    // Capture prefers mono (stereo is mixed down); playback prefers stereo, so
    // the two gains of the volume word reach the two channels.
    PaStreamParameters params {};
    params.device = device;
    params.sampleFormat = paInt16;
    params.suggestedLatency = std::max(
        kSuggestedLatency, capture_ ? info->defaultLowInputLatency : info->defaultLowOutputLatency);
    const int order[2] = { capture_ ? 1 : 2, capture_ ? 2 : 1 };
    PaError refusal = paInvalidChannelCount;
    channels_ = 0;
    for (int channels : order) {
        if (channels > available)
            continue;
        params.channelCount = channels;
        const PaError supported = capture_ ? Pa_IsFormatSupported(&params, nullptr, rate)
                                           : Pa_IsFormatSupported(nullptr, &params, rate);
        if (supported == paFormatIsSupported) {
            channels_ = channels;
            break;
        }
        refusal = supported;
    }
    if (channels_ == 0) {
        channels_ = 1;
        return MapError(refusal) == KV_MMSYSERR_ERROR ? KV_WAVERR_BADFORMAT : MapError(refusal);
    }

    params.channelCount = channels_;
    const PaError opened
        = Pa_OpenStream(&stream_, capture_ ? &params : nullptr, capture_ ? nullptr : &params, rate,
            paFramesPerBufferUnspecified, paClipOff | paDitherOff, &StreamCore::Callback, this);
    if (opened != paNoError) {
        stream_ = nullptr;
        return MapError(opened);
    }
    Pa_SetStreamFinishedCallback(stream_, &StreamCore::Finished);
    return capture_ ? KV_MMSYSERR_NOERROR : StartStream();
}

uint32_t StreamCore::StartStream()
{
    ResetClock();
    stopping_.store(false, std::memory_order_release);
    ended_.store(false, std::memory_order_release);
    return MapError(Pa_StartStream(stream_));
}

uint32_t StreamCore::Start()
{
    if (stream_ == nullptr)
        return KV_MMSYSERR_INVALHANDLE;
    if (Pa_IsStreamActive(stream_) == 1)
        return KV_MMSYSERR_NOERROR;
    // A stream whose thread ended must not be started again: with its server
    // gone that call may never return. The device is reopened instead.
    if (ended())
        return KV_MMSYSERR_NODRIVER;
    if (Pa_IsStreamStopped(stream_) == 0) // finished on its own, not stopped
        Pa_AbortStream(stream_);
    return StartStream();
}

void StreamCore::StopStream(bool drain)
{
    if (stream_ == nullptr || Pa_IsStreamStopped(stream_) != 0)
        return;
    stopping_.store(true, std::memory_order_release);
    // Stop lets the device play out what the callback already gave it; abort does not.
    if (drain && !ended()) {
        WaitUntilHeard();
        Pa_StopStream(stream_);
    } else {
        Pa_AbortStream(stream_);
    }
}

void StreamCore::Abort()
{
    StopStream(false);
}

void StreamCore::Close(bool drain)
{
    if (stream_ != nullptr) {
        StopStream(drain && !capture_);
        Pa_CloseStream(stream_);
        stream_ = nullptr;
    }
    if (initialized_) {
        Pa_Terminate();
        initialized_ = false;
    }
}

void StreamCore::Process(const int16_t* input, int16_t* output, size_t frames)
{
    int16_t mono[kChunk];
    if (capture_) {
        if (input == nullptr)
            return;
        if (channels_ == 1) {
            queue_.Capture(input, frames);
            return;
        }
        for (size_t done = 0; done < frames;) {
            const size_t n = std::min(kChunk, frames - done);
            for (size_t i = 0; i < n; ++i) {
                const int32_t left = input[2 * (done + i)];
                const int32_t right = input[2 * (done + i) + 1];
                mono[i] = static_cast<int16_t>((left + right) / 2);
            }
            queue_.Capture(mono, n);
            done += n;
        }
        return;
    }
    const uint32_t volume = OutputVolume();
    const uint32_t leftGain = volume & 0xFFFFu;
    const uint32_t rightGain = volume >> 16;
    const uint64_t base = framesTaken_.load(std::memory_order_relaxed);
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(kChunk, frames - done);
        if (const size_t taken = queue_.Render(mono, n); taken > 0)
            lastAudible_.store(base + done + taken, std::memory_order_relaxed);
        if (channels_ == 1) {
            // A mono device has one gain, the low half of the word.
            for (size_t i = 0; i < n; ++i)
                output[done + i] = ApplyGain(mono[i], leftGain);
        } else {
            for (size_t i = 0; i < n; ++i) {
                output[2 * (done + i)] = ApplyGain(mono[i], leftGain);
                output[2 * (done + i) + 1] = ApplyGain(mono[i], rightGain);
            }
        }
        done += n;
    }
    framesTaken_.store(base + frames, std::memory_order_relaxed);
}

// A playback stream takes no queued samples until it has settled. A sound
// server's ALSA plugin may start with a run of underflows in which everything
// written is dropped (PortAudio flags them), and a single quiet callback in the
// middle of that run proves nothing. The stream has settled after
// kSettleCallbacks callbacks in a row without an underflow that each report
// buffered output (a DAC time ahead of now); a host that gives no times counts
// callbacks without an underflow. None waits longer than kMostSettle.
bool StreamCore::Settle(const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags)
{
    const double now = time != nullptr ? time->currentTime : 0.0;
    if (firstCallback_ < 0.0)
        firstCallback_ = now;
    const bool timed = time != nullptr && time->outputBufferDacTime > 0.0 && now > 0.0;
    const bool buffering = !timed || time->outputBufferDacTime > now;
    const bool underflow = (flags & paOutputUnderflow) != 0;
    cleanCallbacks_ = buffering && !underflow ? cleanCallbacks_ + 1 : 0;
    if (cleanCallbacks_ >= kSettleCallbacks || (timed && now - firstCallback_ > kMostSettle)) {
        settled_ = true;
        startTime_.store(timed ? now : 0.0, std::memory_order_relaxed);
    }
    return settled_;
}

// What PortAudio reports as its output latency is not all the buffering there
// is: a sound server's plugin may take a few hundred milliseconds at once and
// drop them when the stream stops. No device can have played more than the
// time since it started, though, so the last queued sample has been heard
// once the stream clock has passed it by the reported latency. A stream whose
// device goes away meanwhile ends the wait.
void StreamCore::WaitUntilHeard()
{
    const double start = startTime_.load(std::memory_order_relaxed);
    if (start < 0.0 || rate_ == 0 || lastAudible_.load(std::memory_order_relaxed) == 0)
        return;
    const PaStreamInfo* info = Pa_GetStreamInfo(stream_);
    const double latency = info != nullptr ? info->outputLatency : 0.0;
    if (start == 0.0) {
        // No stream times from this host: allow for the reported latency.
        std::this_thread::sleep_for(std::chrono::duration<double>(latency + 0.05));
        return;
    }
    const double end = start
        + static_cast<double>(lastAudible_.load(std::memory_order_relaxed)) / rate_ + latency
        + 0.02;
    const double giveUp = Pa_GetStreamTime(stream_) + kMostDrain;
    for (double now = Pa_GetStreamTime(stream_); now < end && now < giveUp && now > 0.0;
         now = Pa_GetStreamTime(stream_)) {
        if (ended())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace korvane::wave
