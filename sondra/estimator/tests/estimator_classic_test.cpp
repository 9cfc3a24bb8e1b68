// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The crossing estimator, sample for sample: the values READFREQ gives with bit
// 1 of DspFlags clear over a fixed signal, as a fingerprint recorded from the
// estimator before the noise-robust one was added beside it.
#include "devices/devices.h"
#include "estimator/estimator.h"
#include "testing/sondra_fixture.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace sondra {
namespace {

using testing::FakeStation;

// A picture-like signal: sync, porch, video tones changing every half
// millisecond, steps of the DC level, and uniform noise from a fixed generator.
std::vector<int16_t> RecordedSignal(double rate)
{
    uint32_t lcg = 12345;
    auto next = [&lcg] {
        lcg = lcg * 1664525u + 1013904223u;
        return lcg >> 8; // 24 bits
    };
    std::vector<int16_t> out;
    double phase = 0.0;
    auto tone = [&](double hz, double seconds, double dc) {
        const auto n = static_cast<size_t>(seconds * rate);
        for (size_t i = 0; i < n; ++i) {
            const double noise = (static_cast<double>(next()) / 16777216.0 - 0.5) * 6000.0;
            const double v = dc + 12000.0 * std::sin(2.0 * std::numbers::pi * phase) + noise;
            out.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))));
            phase += hz / rate;
            phase -= std::floor(phase);
        }
    };
    for (int line = 0; line < 40; ++line) {
        const double dc = (line % 10 == 9) ? 5000.0 : 0.0;
        tone(1200.0, 0.005, dc);
        tone(1500.0, 0.003, dc);
        for (int px = 0; px < 60; ++px)
            tone(1500.0 + static_cast<double>(next() % 801), 0.0005, dc);
    }
    return out;
}

struct Fingerprint {
    uint64_t hash = 1469598103934665603ull; // FNV-1a
    uint32_t values = 0;
};

// Reads every value of the signal, arming the sync restart for 20 values out
// of every 150, as a receiver does around each sync pulse.
Fingerprint ReadAll(uint16_t base, double rate, uint16_t flags, uint16_t sharpness)
{
    FakeStation station;
    station.SetRates(base, rate, 0.0004578923745);
    EXPECT_EQ(SetDspFilter(station->estimator, flags), flags);
    station->estimator.SharpnessThreshold = sharpness;
    EXPECT_EQ(OpenRx(*station, 1), 0);
    const std::vector<int16_t> samples = RecordedSignal(rate);
    Fingerprint run;
    size_t next = 0;
    for (;;) {
        while (next < samples.size() && !station.fake.queue.empty()) {
            KvWaveHeader* header = station.fake.queue.front();
            const size_t n = std::min<size_t>(kPageSamples, samples.size() - next);
            std::fill(header->data, header->data + kPageSamples, int16_t { 0 });
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(next), n, header->data);
            next += n;
            station.fake.CompleteOldest();
        }
        const uint16_t v = ReadFreq(*station);
        if (v == kNoFrequency) {
            if (RingCount(station->ring) == 0 && next >= samples.size())
                break;
            continue;
        }
        const uint32_t i = run.values++;
        if (i % 150 == 100)
            SetControlFlags(station->estimator, 1);
        if (i % 150 == 120)
            SetControlFlags(station->estimator, 0);
        for (uint16_t word : { v, uint16_t { InputDrive(station->estimator) } }) {
            run.hash = (run.hash ^ (word & 0xFFu)) * 1099511628211ull;
            run.hash = (run.hash ^ (word >> 8)) * 1099511628211ull;
        }
    }
    return run;
}

TEST(ClassicEstimator, GivesTheRecordedValuesSampleForSample)
{
    const struct {
        uint16_t base;
        double rate;
        uint16_t flags;
        uint16_t sharpness;
        uint32_t values;
        uint64_t hash;
    } cases[] = {
        { 22050, 22050.0, 1, 0, 4870, 0x461bcf34faca51ffull },
        { 22050, 22061.7, 1 | kAutoSoften, 200, 4867, 0xdea5f1afcff34082ull },
        { 44100, 44100.0, 1, 120, 4054, 0x98f67a0a0463c620ull },
        { 44100, 44087.2, kAutoSoften, 0, 4053, 0xcc860a07443bb273ull },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const Fingerprint run = ReadAll(c.base, c.rate, c.flags, c.sharpness);
        EXPECT_EQ(run.values, c.values);
        EXPECT_EQ(run.hash, c.hash);
    }
}

} // namespace
} // namespace sondra
