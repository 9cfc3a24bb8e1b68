// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/real48.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace tolvex {
namespace {

struct Real48Case {
    const char* name;
    double value;
    std::array<uint8_t, 6> bytes;
};

// Values a real48 holds exactly, both ways.
TEST(Real48, ExactValuesBothWays)
{
    const std::vector<Real48Case> cases = {
        { "1.0", 1.0, { 0x81, 0, 0, 0, 0, 0 } },
        { "zero", 0.0, { 0, 0, 0, 0, 0, 0 } },
        { "0.5", 0.5, { 0x80, 0, 0, 0, 0, 0 } },
        { "2.0", 2.0, { 0x82, 0, 0, 0, 0, 0 } },
        { "8.0", 8.0, { 0x84, 0, 0, 0, 0, 0 } },
        { "1.5", 1.5, { 0x81, 0, 0, 0, 0, 0x40 } },
        { "-1.0", -1.0, { 0x81, 0, 0, 0, 0, 0x80 } },
        { "3.75", 3.75, { 0x82, 0, 0, 0, 0, 0x70 } },
        { "smallest fraction", 1.0 + std::ldexp(1.0, -39), { 0x81, 1, 0, 0, 0, 0 } },
        { "2^-128", std::ldexp(1.0, -128), { 0x01, 0, 0, 0, 0, 0 } },
        { "largest", std::ldexp(2.0 - std::ldexp(1.0, -39), 126),
            { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Real48 decoded { c.bytes };
        EXPECT_EQ(decoded.ToDouble(), c.value);
        EXPECT_EQ(Real48::FromDouble(c.value).Bytes, c.bytes);
    }
}

// Every real48 with a non-zero exponent is a double, and comes back to the
// same bytes; checked over a spread of byte patterns.
TEST(Real48, EveryStoredValueSurvivesTheRoundTrip)
{
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint8_t>(seed >> 24);
    };
    for (int i = 0; i < 5000; ++i) {
        Real48 r {};
        for (auto& b : r.Bytes) {
            b = next();
        }
        if (r.Bytes[0] == 0) {
            r.Bytes[0] = 1;
        }
        SCOPED_TRACE(i);
        ASSERT_EQ(Real48::FromDouble(r.ToDouble()).Bytes, r.Bytes);
    }
}

TEST(Real48, NearestValueForDoublesItCannotHold)
{
    // 1.004 (a divider the scale-down slider gives) rounds to its nearest real48.
    EXPECT_EQ(Real48::FromDouble(1.004).Bytes,
        (std::array<uint8_t, 6> { 0x81, 0x98, 0x6E, 0x12, 0x83, 0x00 }));
    for (const double v : { 0.1, 1.0 / 3.0, 1.004, 7.999, 1e30, -2.5e-20 }) {
        SCOPED_TRACE(v);
        const double back = Real48::FromDouble(v).ToDouble();
        EXPECT_LE(std::fabs(back - v), std::fabs(v) * std::ldexp(1.0, -40));
    }
}

TEST(Real48, ZeroExponentIsZeroWhateverTheFraction)
{
    const Real48 r { { 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A } };
    EXPECT_EQ(r.ToDouble(), 0.0);
}

TEST(Real48, OutOfRangeValuesSaturateOrVanish)
{
    const Real48 huge = Real48::FromDouble(1e300);
    EXPECT_EQ(huge.Bytes, (std::array<uint8_t, 6> { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F }));
    EXPECT_EQ(Real48::FromDouble(-std::numeric_limits<double>::infinity()).Bytes[5], 0xFF);
    EXPECT_EQ(Real48::FromDouble(1e-300).ToDouble(), 0.0);
    EXPECT_EQ(Real48::FromDouble(std::nan("")).ToDouble(), 0.0);
    // Rounding up past the last fraction moves to the next exponent.
    EXPECT_EQ(Real48::FromDouble(std::nextafter(2.0, 0.0)).Bytes,
        (std::array<uint8_t, 6> { 0x82, 0, 0, 0, 0, 0 }));
}

} // namespace
} // namespace tolvex
