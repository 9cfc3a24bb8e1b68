// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/real48.h"

#include <cmath>

namespace tolvex {

namespace {

constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr uint64_t kFractionMask = (uint64_t { 1 } << kFractionBits) - 1;

Real48 Pack(int exponent, uint64_t fraction, bool negative)
{
    Real48 r {};
    r.Bytes[0] = static_cast<uint8_t>(exponent);
    for (int i = 0; i < 5; ++i) {
        r.Bytes[1 + i] = static_cast<uint8_t>(fraction >> (8 * i));
    }
    if (negative) {
        r.Bytes[5] = static_cast<uint8_t>(r.Bytes[5] | 0x80);
    }
    return r;
}

} // namespace

double Real48::ToDouble() const
{
    const int e = Bytes[0];
    if (e == 0) {
        return 0.0;
    }
    uint64_t f = 0;
    for (int i = 4; i >= 0; --i) {
        f = (f << 8) | Bytes[1 + i];
    }
    f &= kFractionMask;
    const bool negative = (Bytes[5] & 0x80) != 0;
    // 1 + f / 2^39 has 40 significant bits: exact in a double.
    const double mantissa = 1.0 + std::ldexp(static_cast<double>(f), -kFractionBits);
    const double magnitude = std::ldexp(mantissa, e - kBias);
    return negative ? -magnitude : magnitude;
}

Real48 Real48::FromDouble(double v)
{
    if (std::isnan(v) || v == 0.0) {
        return Pack(0, 0, false);
    }
    const bool negative = std::signbit(v);
    const double magnitude = std::fabs(v);
    if (std::isinf(magnitude)) {
        return Pack(255, kFractionMask, negative);
    }
    int exp2 = 0;
    const double m = std::frexp(magnitude, &exp2); // magnitude = m * 2^exp2, m in [0.5, 1)
    int e = exp2 - 1 + kBias; // magnitude = (2m) * 2^(exp2 - 1), 2m in [1, 2)
    // Round the 52-bit fraction to 39 bits, to nearest, ties to even.
    const double scaled = std::ldexp(2.0 * m - 1.0, kFractionBits); // in [0, 2^39)
    uint64_t f = static_cast<uint64_t>(std::nearbyint(scaled));
    if (f > kFractionMask) { // rounded up to 2.0: next binade
        f = 0;
        ++e;
    }
    if (e <= 0) {
        // Below the smallest real48 (2^-128): round to 0 or to the smallest.
        const double smallest = std::ldexp(1.0, 1 - kBias);
        return magnitude >= smallest / 2.0 ? Pack(1, 0, negative) : Pack(0, 0, false);
    }
    if (e > 255) {
        return Pack(255, kFractionMask, negative);
    }
    return Pack(e, f, negative);
}

} // namespace tolvex
