// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Opening a playback device on a given backend rather than on the selection, for
// the synchronous sound player.
#ifndef KORVANE_WAVE_DEVICE_OPEN_H
#define KORVANE_WAVE_DEVICE_OPEN_H

#include "korvane/wave.h"
#include "selection.h"

#include <cstdint>

namespace korvane::wave {

/** As kv_wave_out_open, on `endpoint` at `pace`. */
uint32_t OpenPlayback(KvWaveDevice** device, const KvWaveFormat* format, KvWaveCallback callback,
    void* instance, const Endpoint& endpoint, Pace pace);

} // namespace korvane::wave

#endif
