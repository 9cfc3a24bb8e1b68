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

inline uint32_t SpanOf(uint32_t taps)
{
    return (taps + kLanes - 1) / kLanes * kLanes;
}

// The taps of a Kaiser low-pass prototype of unit gain at DC, shifted up to
// the centre about their middle (so the real part stays symmetric and the
// delay (taps - 1) / 2). Tap k multiplies the input `lag` + k samples back,
// which lies `newest` - k slots into the arrays. False when the design fails.
bool ShiftedTaps(float* re, float* im, uint32_t newest, double sampleRate, double centre,
    double halfWidth, double attenuation, uint32_t taps)
{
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
    const double middle = (taps - 1) / 2.0;
    const double w = 2.0 * std::numbers::pi * centre / sampleRate;
    for (uint32_t k = 0; k < taps; ++k) {
        const double h = double { prototype[k] } / gain;
        const double angle = w * (static_cast<double>(k) - middle);
        re[newest - k] = static_cast<float>(h * std::cos(angle));
        im[newest - k] = static_cast<float>(h * std::sin(angle));
    }
    return true;
}

// The complex dot product of `span` taps (a multiple of kLanes) with the
// window from `window` on. Written by hand over vectors of four: liquid's dot
// product, as Debian builds it, runs one multiply at a time and reaches only
// about two thirds of the speed (bench_sondra compares the two on the same
// taps).
inline ComplexSample Dot(const float* tapRe, const float* tapIm, const float* window, uint32_t span)
{
    Float4 re0 {}, re1 {}, im0 {}, im1 {};
    for (uint32_t i = 0; i < span; i += kLanes) {
        const Float4 x0 = Load(window + i);
        const Float4 x1 = Load(window + i + 4);
        re0 += Load(tapRe + i) * x0;
        re1 += Load(tapRe + i + 4) * x1;
        im0 += Load(tapIm + i) * x0;
        im1 += Load(tapIm + i + 4) * x1;
    }
    const Float4 re = re0 + re1;
    const Float4 im = im0 + im1;
    return { re[0] + re[1] + re[2] + re[3], im[0] + im[1] + im[2] + im[3] };
}

} // namespace

bool DesignBandPass(BandPass& bp, double sampleRate, double centre, double halfWidth,
    double attenuation, uint32_t taps)
{
    bp = BandPass {};
    if (!(sampleRate > 0.0) || taps < 3 || taps % 2 == 0 || taps >= kMaxBandPassTaps)
        return false;
    const uint32_t span = SpanOf(taps);
    // Tap k multiplies the input k samples back, i.e. window slot Span - 1 - k.
    if (!ShiftedTaps(
            bp.TapRe, bp.TapIm, span - 1, sampleRate, centre, halfWidth, attenuation, taps)) {
        bp = BandPass {};
        return false;
    }
    bp.Taps = taps;
    bp.Span = span;
    return true;
}

bool DesignWideBand(WideBand& wide, const BandPass& bp, double sampleRate, double centre,
    double halfWidth, double attenuation, uint32_t taps)
{
    wide = WideBand {};
    if (bp.Taps == 0 || taps < 3 || taps % 2 == 0 || taps > bp.Taps)
        return false;
    // Its tap k multiplies the input (long delay - its delay) + k samples back.
    const uint32_t lag = BandPassDelay(bp) - (taps - 1) / 2;
    const uint32_t newestSlot = bp.Span - 1 - lag;
    const uint32_t span = SpanOf(taps);
    // The padding to whole vector steps lies on the older side while the
    // window holds it, on the newer side beyond that.
    const uint32_t first = newestSlot + 1 >= span ? newestSlot + 1 - span : 0;
    if (!ShiftedTaps(wide.TapRe, wide.TapIm, newestSlot - first, sampleRate, centre, halfWidth,
            attenuation, taps)) {
        wide = WideBand {};
        return false;
    }
    wide.Taps = taps;
    wide.Span = span;
    wide.First = first;
    return true;
}

void ClearBandPass(BandPass& bp)
{
    std::memset(bp.Window, 0, sizeof bp.Window);
    bp.Position = 0;
}

ComplexSample FilterSample(BandPass& bp, float x)
{
    bp.Window[bp.Position] = x;
    bp.Window[bp.Position + bp.Span] = x;
    if (++bp.Position == bp.Span)
        bp.Position = 0;
    return Dot(bp.TapRe, bp.TapIm, bp.Window + bp.Position, bp.Span);
}

ComplexSample FilterWide(const BandPass& bp, const WideBand& wide)
{
    return Dot(wide.TapRe, wide.TapIm, bp.Window + bp.Position + wide.First, wide.Span);
}

} // namespace sondra
