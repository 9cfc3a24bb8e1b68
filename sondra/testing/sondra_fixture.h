// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A fresh library state bound to a fake wave device, and signal helpers, for
// the module tests.
#ifndef SONDRA_TESTING_SONDRA_FIXTURE_H
#define SONDRA_TESTING_SONDRA_FIXTURE_H

#include "estimator/estimator.h"
#include "sondra_state.h"
#include "testing/fake_wave.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace sondra::testing {

/** A state as the library has it after loading, with the fake as its device. */
struct FakeStation {
    std::unique_ptr<SondraState> state = std::make_unique<SondraState>();
    FakeWave fake;

    FakeStation()
    {
        g_nextFake = &fake;
        state->device.api = &kFakeWaveApi;
        RefillHeaders(state->pages);
    }
    FakeStation(const FakeStation&) = delete;
    FakeStation& operator=(const FakeStation&) = delete;

    SondraState& operator*() { return *state; }
    SondraState* operator->() { return state.get(); }

    /** Base rate, trimmed rate, then pixel time, as the station sets them. */
    void SetRates(uint16_t baseRate, double sampleRate, double pixelTime)
    {
        state->clock.BaseSampleRate = baseRate;
        SetSampleRate(state->clock, sampleRate);
        SetPixelTimer(state->clock, pixelTime);
    }

    /**
     * Captures the samples page by page (the last one padded with silence) and
     * reads them back: every READFREQ value until the samples are exhausted.
     * `each`, when given, sees every value as it is read.
     */
    std::vector<uint16_t> CaptureAndRead(
        const std::vector<int16_t>& samples, const std::function<void(uint16_t)>& each = {})
    {
        std::vector<uint16_t> values;
        size_t next = 0;
        for (;;) {
            while (next < samples.size() && !fake.queue.empty()) {
                KvWaveHeader* header = fake.queue.front();
                const size_t n = std::min<size_t>(kPageSamples, samples.size() - next);
                std::fill(header->data, header->data + kPageSamples, int16_t { 0 });
                std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(next), n, header->data);
                next += n;
                fake.CompleteOldest();
            }
            const uint16_t v = ReadFreq(*state);
            if (v == kNoFrequency) {
                const bool drained = RingCount(state->ring) == 0;
                // Done, or stuck (capture not open): nothing left that could move.
                if (drained && (next >= samples.size() || fake.queue.empty()))
                    break;
                continue;
            }
            values.push_back(v);
            if (each)
                each(v);
        }
        return values;
    }
};

/** A sine of amplitude [full-scale units] and frequency [Hz] at rate [Hz], continuous in phase. */
struct SineSource {
    double rate;
    double amplitude = 32767.0;
    double phase = 0.0; // [cycles]

    void Append(std::vector<int16_t>& out, double hz, double seconds)
    {
        const auto n = static_cast<size_t>(std::lround(seconds * rate));
        for (size_t i = 0; i < n; ++i) {
            out.push_back(static_cast<int16_t>(
                std::lround(amplitude * std::sin(2.0 * std::numbers::pi * phase))));
            phase += hz / rate;
            phase -= std::floor(phase);
        }
    }
};

} // namespace sondra::testing

#endif
