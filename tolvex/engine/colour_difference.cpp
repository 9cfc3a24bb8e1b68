// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/colour_difference.h"

#include <algorithm>
#include <array>

namespace tolvex {

namespace {

/// Nearest integer, halves away from zero.
constexpr int Round(double v)
{
    return v >= 0.0 ? static_cast<int>(v + 0.5) : -static_cast<int>(-v + 0.5);
}

constexpr uint8_t Clamp8(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

/// A colour difference level for every difference of a channel and the
/// luminance, -255..255 (index + 255).
constexpr std::array<uint8_t, 511> MakeDifferenceTable(double scale)
{
    std::array<uint8_t, 511> t {};
    for (int d = -255; d <= 255; ++d) {
        t[static_cast<std::size_t>(d + 255)] = Clamp8(kNoColourDifference + Round(scale * d));
    }
    return t;
}

/// What a colour difference level adds to a channel: factor × (level - 128).
constexpr std::array<int16_t, 256> MakeOffsetTable(double factor)
{
    std::array<int16_t, 256> t {};
    for (int c = 0; c < 256; ++c) {
        t[static_cast<std::size_t>(c)] = static_cast<int16_t>(Round(factor * (c - 128)));
    }
    return t;
}

constexpr auto kRedDifference = MakeDifferenceTable(kCrScale);
constexpr auto kBlueDifference = MakeDifferenceTable(kCbScale);
constexpr auto kRedOfCr = MakeOffsetTable(1.0 / kCrScale);
constexpr auto kBlueOfCb = MakeOffsetTable(1.0 / kCbScale);
// G = Y - (0.299 / 0.587) (R - Y) - (0.114 / 0.587) (B - Y).
constexpr auto kGreenOfCr = MakeOffsetTable(kLumaR / kLumaG / kCrScale);
constexpr auto kGreenOfCb = MakeOffsetTable(kLumaB / kLumaG / kCbScale);

} // namespace

uint8_t RedDifference(uint8_t r, uint8_t y)
{
    return kRedDifference[static_cast<std::size_t>(r - y + 255)];
}

uint8_t BlueDifference(uint8_t b, uint8_t y)
{
    return kBlueDifference[static_cast<std::size_t>(b - y + 255)];
}

LinePixel RgbOfColourDifference(uint8_t y, uint8_t cr, uint8_t cb)
{
    const int r = y + kRedOfCr[cr];
    const int g = y - kGreenOfCr[cr] - kGreenOfCb[cb];
    const int b = y + kBlueOfCb[cb];
    return { Clamp8(r), Clamp8(g), Clamp8(b), 0 };
}

} // namespace tolvex
