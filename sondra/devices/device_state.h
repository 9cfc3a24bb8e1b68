// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the library knows of the wave device, and the table of wave calls it
// goes through. The library binds the table to the platform layer; a test
// binds its own, so the DSP modules and the open logic build without devices.
#ifndef SONDRA_DEVICES_DEVICE_STATE_H
#define SONDRA_DEVICES_DEVICE_STATE_H

#include "korvane/messages.h"
#include "korvane/wave.h"

#include <atomic>
#include <cstdint>

namespace sondra {

/** The wave and message calls the library makes (the platform's, in the library). */
struct WaveApi {
    uint32_t (*inOpen)(KvWaveDevice**, const KvWaveFormat*, KvWaveCallback, void*);
    uint32_t (*inPrepare)(KvWaveDevice*, KvWaveHeader*);
    uint32_t (*inAddBuffer)(KvWaveDevice*, KvWaveHeader*);
    uint32_t (*inStart)(KvWaveDevice*);
    uint32_t (*inStop)(KvWaveDevice*);
    uint32_t (*inReset)(KvWaveDevice*);
    uint32_t (*inClose)(KvWaveDevice*);
    uint32_t (*outOpen)(KvWaveDevice**, const KvWaveFormat*, KvWaveCallback, void*);
    uint32_t (*outPrepare)(KvWaveDevice*, KvWaveHeader*);
    uint32_t (*outWrite)(KvWaveDevice*, KvWaveHeader*);
    uint32_t (*outReset)(KvWaveDevice*);
    uint32_t (*outClose)(KvWaveDevice*);
    int (*postMessage)(KvWindow, uint32_t, uint32_t, int32_t);
};

/**
 * The device. InputOpen, OutputOpen and NotifyWindow are read and Lost is set
 * by the device callback on the device thread, hence atomic; everything else
 * is the main thread's.
 */
struct DeviceState {
    const WaveApi* api = nullptr;
    KvWaveDevice* handle = nullptr; // shared by capture and playback
    bool deviceOpen = false; // set by a successful open, cleared by a close
    std::atomic<bool> InputOpen { false };
    std::atomic<bool> OutputOpen { false };
    std::atomic<KvWindow> NotifyWindow { 0 };
    /// The code of a device loss not yet taken by DEVICELOST (0: none).
    std::atomic<uint16_t> Lost { 0 };
    uint16_t LastOpenError = 0;
    KvWaveFormat format {};
};

} // namespace sondra

#endif
