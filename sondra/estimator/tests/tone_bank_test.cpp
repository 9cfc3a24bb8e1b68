// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// READTONES: each pixel's correlations with the header's tones. A tone shows
// at its own correlation only, the pixels' values add up in phase over a
// bit, at 22050 and 44100 Hz, and the crossing estimator gives none.
#include "devices/devices.h"
#include "estimator/noise_estimator.h"
#include "estimator/tone_bank.h"
#include "testing/sondra_fixture.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace sondra {
namespace {

using testing::FakeStation;
using testing::SineSource;

constexpr double kPixel = 0.0004578923745; // [s] M1's

struct Heard {
    std::array<double, 2 * kHeaderTones> Sum {}; // re, im of each tone over the pixels
    std::array<double, kHeaderTones> Magnitudes {}; // sum of each pixel's |value|
    uint32_t Pixels = 0;
    uint32_t Without = 0; // values READTONES gave nothing for
};

Heard HearTone(double rate, double hz, uint16_t flags)
{
    FakeStation station;
    station.SetRates(static_cast<uint16_t>(rate), rate, kPixel);
    station->estimator.DspFlags = flags;
    EXPECT_EQ(OpenRx(*station, 1), 0);
    std::vector<int16_t> samples;
    SineSource { rate, 8000.0 }.Append(samples, hz, 0.2);
    Heard h;
    uint32_t pixel = 0;
    station.CaptureAndRead(samples, [&](uint16_t) {
        std::array<float, 2 * kHeaderTones> v {};
        if (ReadTones(*station, v.data(), static_cast<uint8_t>(v.size())) != kHeaderTones) {
            ++h.Without;
            return;
        }
        // 30 ms, well inside the tone: a bit.
        const double t = ++pixel * kPixel;
        if (t < 0.05 || t >= 0.08)
            return;
        ++h.Pixels;
        for (uint32_t k = 0; k < kHeaderTones; ++k) {
            h.Sum[2 * k] += double { v[2 * k] };
            h.Sum[2 * k + 1] += double { v[2 * k + 1] };
            h.Magnitudes[k] += std::hypot(double { v[2 * k] }, double { v[2 * k + 1] });
        }
    });
    return h;
}

TEST(HeaderTones, EachToneShowsAtItsOwnAndItsPixelsAddUpInPhase)
{
    for (const double rate : { 22050.0, 44100.0 }) {
        for (uint32_t tone = 0; tone < kHeaderTones; ++tone) {
            SCOPED_TRACE(::testing::Message() << kHeaderToneHz[tone] << " Hz at " << rate);
            const Heard h = HearTone(rate, kHeaderToneHz[tone], 1 | kWidthNoise);
            ASSERT_GT(h.Pixels, 50u);
            const double own = std::hypot(h.Sum[2 * tone], h.Sum[2 * tone + 1]);
            // In phase: the sum is as large as its parts (no turn from one
            // pixel to the next) ...
            EXPECT_GT(own, 0.99 * h.Magnitudes[tone]);
            // ... and as large as the tone's amplitude through the band over
            // the samples of 30 ms (the band weakens its edges by 4 dB at most).
            const double samples = h.Pixels * kPixel * rate;
            EXPECT_GT(own, 0.6 * 4000.0 * samples);
            EXPECT_LT(own, 1.05 * 4000.0 * samples);
            for (uint32_t other = 0; other < kHeaderTones; ++other) {
                if (other != tone) {
                    EXPECT_LT(std::hypot(h.Sum[2 * other], h.Sum[2 * other + 1]), 0.02 * own)
                        << kHeaderToneHz[other] << " Hz";
                }
            }
        }
    }
}

TEST(HeaderTones, OnlyTheNoiseRobustEstimatorGivesThem)
{
    const Heard classic = HearTone(22050.0, 1200.0, 1);
    EXPECT_EQ(classic.Pixels, 0u);
    EXPECT_GT(classic.Without, 100u);
    FakeStation station;
    station.SetRates(22050, 22050.0, kPixel);
    station->estimator.DspFlags = 1 | kWidthNoise;
    ASSERT_EQ(OpenRx(*station, 1), 0);
    std::vector<int16_t> samples;
    SineSource { 22050.0, 8000.0 }.Append(samples, 1200.0, 0.05);
    uint32_t pixel = 0;
    station.CaptureAndRead(samples, [&](uint16_t) {
        if (++pixel != 50)
            return;
        std::array<float, 3> room {};
        EXPECT_EQ(ReadTones(*station, room.data(), 3), 1u) << "as many tones as there is room for";
        EXPECT_GT(std::hypot(room[0], room[1]), 0.0f);
        EXPECT_EQ(room[2], 0.0f);
    });
    EXPECT_GT(pixel, 50u);
    EXPECT_EQ(ReadTones(*station, nullptr, 8), 0u);
}

} // namespace
} // namespace sondra
