// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "estimator/band_pass.h"

#include <cmath>
#include <cstring>
#include <liquid/liquid.h>
#include <numbers>

namespace sondra {

namespace {

constexpr uint32_t kLanes = 8; // floats per vector step

// Four floats; unaligned loads of the window go through memcpy.
using Float4 = float __attribute__((vector_size(16)));

inline Float4 Load(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

bool DesignBandPass(BandPass& bp, double sampleRate, double centre, double halfWidth,
    double attenuation, uint32_t taps)
{
    bp = BandPass {};
    if (!(sampleRate > 0.0) || taps < 3 || taps % 2 == 0 || taps >= kMaxBandPassTaps)
        return false;
    float prototype[kMaxBandPassTaps] {};
    if (liquid_firdes_kaiser(taps, static_cast<float>(halfWidth / sampleRate),
            static_cast<float>(attenuation), 0.0f, prototype)
        != LIQUID_OK)
        return false;
    double gain = 0.0;
    for (uint32_t k = 0; k < taps; ++k)
        gain += double { prototype[k] };
    if (!(gain > 0.0))
        return false;
    bp.Taps = taps;
    bp.Span = (taps + kLanes - 1) / kLanes * kLanes;
    // Tap k multiplies the input k samples back, i.e. window slot Span - 1 - k.
    // The prototype is shifted to the centre about its middle, so the real part
    // stays symmetric and the delay (taps - 1) / 2.
    const double middle = (taps - 1) / 2.0;
    const double w = 2.0 * std::numbers::pi * centre / sampleRate;
    for (uint32_t k = 0; k < taps; ++k) {
        const double h = double { prototype[k] } / gain;
        const double angle = w * (static_cast<double>(k) - middle);
        bp.TapRe[bp.Span - 1 - k] = static_cast<float>(h * std::cos(angle));
        bp.TapIm[bp.Span - 1 - k] = static_cast<float>(h * std::sin(angle));
    }
    return true;
}

void ClearBandPass(BandPass& bp)
{
    std::memset(bp.Window, 0, sizeof bp.Window);
    bp.Position = 0;
}

// Written by hand over vectors of four: liquid's dot product, as Debian builds
// it, runs one multiply at a time and reaches only about two thirds of the
// speed (bench_sondra compares the two on the same taps).
ComplexSample FilterSample(BandPass& bp, float x)
{
    bp.Window[bp.Position] = x;
    bp.Window[bp.Position + bp.Span] = x;
    if (++bp.Position == bp.Span)
        bp.Position = 0;
    const float* window = bp.Window + bp.Position;
    Float4 re0 {}, re1 {}, im0 {}, im1 {};
    for (uint32_t i = 0; i < bp.Span; i += kLanes) {
        const Float4 x0 = Load(window + i);
        const Float4 x1 = Load(window + i + 4);
        re0 += Load(bp.TapRe + i) * x0;
        re1 += Load(bp.TapRe + i + 4) * x1;
        im0 += Load(bp.TapIm + i) * x0;
        im1 += Load(bp.TapIm + i + 4) * x1;
    }
    const Float4 re = re0 + re1;
    const Float4 im = im0 + im1;
    return { re[0] + re[1] + re[2] + re[3], im[0] + im[1] + im[2] + im[3] };
}

} // namespace sondra
