// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ring/pages.h"

#include "sondra_state.h"

namespace sondra {

void RefillHeaders(PageStore& pages)
{
    for (uint8_t i = 0; i < kPageCount; ++i) {
        // Wipes flags and byte counts left from earlier use. It must come first, because it also
        // clears the three fields set below.
        pages.headers[i] = KvWaveHeader {};
        pages.headers[i].data = pages.samples[i];
        pages.headers[i].bufferLength = kPageLength;
        pages.headers[i].user = i;
    }
}

uint8_t GetNextPagePointer(SondraState& state, int16_t** address)
{
    uint8_t index = 0;
    // The pop happens before the range test, so an index of 12 or more is consumed and dropped,
    // and *address stays untouched.
    if (!RingPop(state.ring, index) || index >= kPageCount)
        return 0;
    *address = state.pages.samples[index];
    return static_cast<uint8_t>(index + 1);
}

uint8_t SendBuffer(SondraState& state, uint8_t page)
{
    DeviceState& device = state.device;
    // Page 0 must be refused before the subtraction below, which would give index -1; page 12 maps
    // to headers[11].
    if (page == 0 || page > kPageCount || !device.OutputOpen.load(std::memory_order_relaxed)
        || device.api == nullptr)
        return 0;
    KvWaveHeader& header = state.pages.headers[page - 1];
    device.api->outWrite(device.handle, &header);
    return 1;
}

void RequeueCapturePage(SondraState& state, uint8_t index)
{
    DeviceState& device = state.device;
    // Takes an index, not a page number: 0 is valid here and nothing is subtracted.
    if (index >= kPageCount || !device.InputOpen.load(std::memory_order_relaxed)
        || device.api == nullptr)
        return;
    KvWaveHeader& header = state.pages.headers[index];
    device.api->inAddBuffer(device.handle, &header);
}

} // namespace sondra
