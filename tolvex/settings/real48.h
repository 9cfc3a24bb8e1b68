// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The 6-byte real of the settings record (`ScaleDivider`).
//
// Layout: byte 0 is the exponent e with bias 129 (e = 0 is the value 0);
// bytes 1..5 hold a 39-bit fraction f, byte 1 least significant; bit 7 of
// byte 5 is the sign s. Value = (-1)^s * 2^(e - 129) * (1 + f / 2^39).
// 1.0 is 81 00 00 00 00 00 (hex).
//
// Only the standard library: the settings fuzz target compiles this file on
// its own.
#ifndef TOLVEX_SETTINGS_REAL48_H
#define TOLVEX_SETTINGS_REAL48_H

#include <array>
#include <cstdint>

namespace tolvex {

/// Six bytes as stored in the record; alignment 1 so it sits at any offset.
struct Real48 {
    std::array<uint8_t, 6> Bytes;

    /// The value (exact: every real48 is a double).
    double ToDouble() const;
    /// The nearest real48 to v. Magnitudes below the smallest real48 give 0,
    /// magnitudes above the largest give the largest with v's sign; NaN gives 0.
    static Real48 FromDouble(double v);
};

static_assert(sizeof(Real48) == 6 && alignof(Real48) == 1);

} // namespace tolvex

#endif
