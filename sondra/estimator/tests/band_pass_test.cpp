// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The noise-robust estimator's band-pass and the wide band that runs over its
// window: read from their impulse responses, the wide band lines up with the
// long one sample for sample and passes the whole SSTV band flat.
#include "estimator/band_pass.h"
#include "estimator/noise_estimator.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace sondra {
namespace {

struct Responses {
    std::vector<std::complex<double>> band;
    std::vector<std::complex<double>> wide;
};

Responses ImpulseResponses(BandPass& bp, const WideBand& wide, uint32_t length)
{
    ClearBandPass(bp);
    Responses r;
    for (uint32_t n = 0; n < length; ++n) {
        const ComplexSample z = FilterSample(bp, n == 0 ? 1.0f : 0.0f);
        const ComplexSample w = FilterWide(bp, wide);
        r.band.emplace_back(z.re, z.im);
        r.wide.emplace_back(w.re, w.im);
    }
    return r;
}

// Gain [dB] at a frequency [Hz], the response taken back by its delay.
double GainDb(const std::vector<std::complex<double>>& h, double hz, double rate)
{
    std::complex<double> sum;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate);
    return 20.0 * std::log10(std::abs(sum));
}

size_t PeakOf(const std::vector<std::complex<double>>& h)
{
    size_t best = 0;
    for (size_t n = 1; n < h.size(); ++n)
        if (std::abs(h[n]) > std::abs(h[best]))
            best = n;
    return best;
}

TEST(BandPass, TheWideBandSharesTheDelayAndPassesTheWholeBand)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0 }) {
        SCOPED_TRACE(rate);
        NoiseEstimator noise;
        ASSERT_TRUE(PrepareNoiseEstimator(noise, rate));
        ASSERT_GT(noise.Wide.Taps, 0u);
        EXPECT_LT(noise.Wide.Taps, noise.Band.Taps) << "shorter";
        const Responses r = ImpulseResponses(noise.Band, noise.Wide, 2 * noise.Band.Span);
        EXPECT_EQ(PeakOf(r.band), BandPassDelay(noise.Band));
        EXPECT_EQ(PeakOf(r.wide), BandPassDelay(noise.Band)) << "the long band's delay";
        // Linear in phase about that delay: the response is conjugate
        // symmetric after the centre's tone is taken out.
        const size_t d = BandPassDelay(noise.Band);
        const double w = 2.0 * std::numbers::pi * NoiseDesign {}.Centre / rate;
        for (size_t k = 1; k <= d; ++k) {
            const std::complex<double> late = r.wide[d + k] * std::polar(1.0, -w * double(k));
            const std::complex<double> early = r.wide[d - k] * std::polar(1.0, w * double(k));
            ASSERT_NEAR(std::abs(late - std::conj(early)), 0.0, 1e-6) << k;
        }
        for (size_t n = 2 * d + 1; n < r.wide.size(); ++n)
            ASSERT_EQ(std::abs(r.wide[n]), 0.0) << "nothing beyond the long band's span " << n;
        // Sync to white within about a decibel, where the long band loses
        // 2.3 dB at sync and 3.9 dB at white; the negative frequencies far
        // down in both.
        for (const double hz : { 1200.0, 1500.0, 1900.0, 2300.0 })
            EXPECT_NEAR(GainDb(r.wide, hz, rate), 0.0, 1.2) << hz;
        EXPECT_LT(GainDb(r.band, 2300.0, rate), GainDb(r.wide, 2300.0, rate) - 2.5);
        EXPECT_LT(GainDb(r.band, 1200.0, rate), GainDb(r.wide, 1200.0, rate) - 1.5);
        for (const double hz : { -1500.0, -1900.0, -2300.0 }) {
            EXPECT_LT(GainDb(r.wide, hz, rate), -40.0) << hz;
            EXPECT_LT(GainDb(r.band, hz, rate), -55.0) << hz;
        }
    }
}

TEST(BandPass, AWideBandLongerThanTheBandIsRefused)
{
    BandPass bp;
    ASSERT_TRUE(DesignBandPass(bp, 22050.0, 1700.0, 700.0, 60.0, 31));
    WideBand wide;
    EXPECT_FALSE(DesignWideBand(wide, bp, 22050.0, 1700.0, 1300.0, 60.0, 33));
    EXPECT_EQ(wide.Taps, 0u);
    EXPECT_FALSE(DesignWideBand(wide, bp, 22050.0, 1700.0, 1300.0, 60.0, 20)) << "even";
    EXPECT_TRUE(DesignWideBand(wide, bp, 22050.0, 1700.0, 1300.0, 60.0, 31)) << "as long";
    EXPECT_TRUE(DesignWideBand(wide, bp, 22050.0, 1700.0, 1300.0, 60.0, 3));
}

} // namespace
} // namespace sondra
