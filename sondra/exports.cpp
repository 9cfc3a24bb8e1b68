// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The exports of sondra.h: each one checks its arguments and forwards to the
// internal function on the one library-wide state. Nothing here throws (the
// library is built without exceptions).
#include "clock/pixel_clock.h"
#include "devices/devices.h"
#include "estimator/estimator.h"
#include "estimator/noise_estimator.h"
#include "korvane/messages.h"
#include "korvane/wave.h"
#include "ring/pages.h"
#include "sondra.h"
#include "sondra_state.h"
#include "synth/tone_synth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

using sondra::SondraState;

constexpr sondra::WaveApi kPlatformWave = {
    kv_wave_in_open,
    kv_wave_in_prepare,
    kv_wave_in_add_buffer,
    kv_wave_in_start,
    kv_wave_in_stop,
    kv_wave_in_reset,
    kv_wave_in_close,
    kv_wave_out_open,
    kv_wave_out_prepare,
    kv_wave_out_write,
    kv_wave_out_reset,
    kv_wave_out_close,
    kv_post_message,
};

// Library load: the state is constant-initialised, so the pages exist from the
// moment the library is mapped and are never allocated or freed; the initial
// values (LastOpenError 0, SharpnessThreshold 0, WholeSamplesPerPixel 0,
// PixelTime 50 s, no device, no window) are its member initialisers.
constinit SondraState g_state;

// The rest of the load: the wave calls and the page headers, which point into
// the state.
[[gnu::constructor]] void LoadSondra()
{
    g_state.device.api = &kPlatformWave;
    sondra::RefillHeaders(g_state.pages);
}

} // namespace

extern "C" {

uint16_t OPENRX(uint16_t window)
{
    return sondra::OpenRx(g_state, window);
}

uint16_t OPENTX(uint16_t window)
{
    return sondra::OpenTx(g_state, window);
}

void CLOSERX(void)
{
    sondra::CloseRx(g_state);
}

void CLOSETX(void)
{
    sondra::CloseTx(g_state);
}

uint16_t AUDIOINON(void)
{
    return sondra::AudioInOn(g_state);
}

uint16_t GETOPENERROR(void)
{
    return g_state.device.LastOpenError;
}

void APPRECEIVEDIT(void) { }

uint8_t NUMOFBUFSINQUE(void)
{
    return sondra::RingCount(g_state.ring);
}

uint8_t GETNEXTPAGEPOINTER(int16_t** address, uint16_t /*unused*/)
{
    // Without a place for the address the page would be lost: leave it queued.
    if (address == nullptr)
        return 0;
    return sondra::GetNextPagePointer(g_state, address);
}

uint8_t SENDBUFFER(uint8_t page)
{
    return sondra::SendBuffer(g_state, page);
}

void SETSAMPLERATE(double rate)
{
    sondra::SetSampleRate(g_state.clock, rate);
    // The noise-robust estimator's filters follow a new capture rate here, not
    // in READFREQ.
    sondra::FollowSampleRate(g_state);
}

void SETBASESAMPLERATE(uint16_t rate)
{
    g_state.clock.BaseSampleRate = rate;
}

uint16_t GETBASESAMPLERATE(void)
{
    return g_state.clock.BaseSampleRate;
}

uint32_t SETPIXELTIMER(double pixelTime)
{
    return sondra::SetPixelTimer(g_state.clock, pixelTime);
}

void SHIFTPIXELPHASE(double periods)
{
    sondra::ShiftPixelPhase(g_state.clock, periods);
}

void SETREPHASEDELAY(double periods)
{
    g_state.estimator.RephaseDelay = std::isfinite(periods) ? std::clamp(periods, -1.0, 1.0) : 0.0;
}

uint8_t WRITEFREQ(int16_t hz)
{
    return sondra::WriteFreq(g_state, hz);
}

uint16_t READFREQ(void)
{
    return sondra::ReadFreq(g_state);
}

uint8_t READTONES(float* values, uint8_t count)
{
    return sondra::ReadTones(g_state, values, count);
}

uint8_t GETINPUTDRIVE(void)
{
    return sondra::InputDrive(g_state.estimator);
}

void SETSHARPNESS(uint16_t threshold)
{
    g_state.estimator.SharpnessThreshold = threshold;
}

void SETCONTROLFLAGS(uint8_t flags)
{
    sondra::SetControlFlags(g_state.estimator, flags);
}

uint16_t SETDSPFILTER(uint16_t flags)
{
    const uint16_t set = sondra::SetDspFilter(g_state.estimator, flags);
    if ((set & sondra::kWidthNoise) != 0
        && !sondra::NoiseEstimatorReady(g_state.noise, g_state.clock.SampleRate))
        sondra::PrepareNoiseEstimator(g_state.noise, g_state.clock.SampleRate);
    return set;
}

void COMBFILTER(uint8_t value)
{
    g_state.estimator.CombFilterValue = value;
}

void ACTDECODEBUFFER(uint8_t value)
{
    g_state.estimator.DecodeBufferValue = value;
}

uint16_t SETAUDIODEVICES(const char* capture, const char* playback, const char* pace)
{
    const uint32_t rc = kv_wave_select(capture, playback, pace);
    return rc <= 0xFFFFu ? static_cast<uint16_t>(rc) : uint16_t { KV_MMSYSERR_INVALPARAM };
}

uint16_t DEVICELOST(void)
{
    return sondra::TakeDeviceLoss(g_state);
}

uint8_t INPUTENDED(void)
{
    return kv_wave_in_ended() != 0 ? 1 : 0;
}

void GETERRORTEXT(uint16_t code, char* buf, uint16_t size)
{
    if (buf == nullptr || size == 0)
        return;
    kv_wave_error_text(code, buf, size);
    buf[size - 1] = '\0';
}

} // extern "C"
