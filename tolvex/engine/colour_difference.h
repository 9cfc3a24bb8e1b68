// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The colour difference of the Robot colour and PD modes, as receivers on the
// air read it: ITU-R 601, full range, every value 0..255 on 1500..2300 Hz.
//   Y  = 0.299 R + 0.587 G + 0.114 B
//   Cr = 128 + 0.713 (R - Y)        Cb = 128 + 0.564 (B - Y)
// and the inverse on reception. Shared by the transmitter and the receiver, so
// that both sides use the same numbers. Integers and tables only (per pixel).
#ifndef TOLVEX_ENGINE_COLOUR_DIFFERENCE_H
#define TOLVEX_ENGINE_COLOUR_DIFFERENCE_H

#include "engine/engine_state.h"

#include <cstdint>

namespace tolvex {

/// The level that carries no colour difference.
inline constexpr uint8_t kNoColourDifference = 128;

/// ITU-R 601: the luminance's shares of R, G and B, and the scales of the
/// colour differences (Cr = 0.713 (R - Y), Cb = 0.564 (B - Y), about 128).
inline constexpr double kLumaR = 0.299;
inline constexpr double kLumaG = 0.587;
inline constexpr double kLumaB = 0.114;
inline constexpr double kCrScale = 0.713;
inline constexpr double kCbScale = 0.564;

/// The ITU-R 601 luminance of a colour, rounded (white gives 255). The grey
/// modes keep their own luminance (`Luma`).
constexpr uint8_t Luma601(uint8_t r, uint8_t g, uint8_t b)
{
    // 0.299, 0.587, 0.114 in 16 fractional bits; the three sum to 65536.
    return static_cast<uint8_t>((19595u * r + 38470u * g + 7471u * b + 32768u) >> 16);
}

/// Cr of red r against luminance y: 128 + 0.713 (r - y), rounded and held in 0..255.
uint8_t RedDifference(uint8_t r, uint8_t y);
/// Cb of blue b against luminance y: 128 + 0.564 (b - y), rounded and held in 0..255.
uint8_t BlueDifference(uint8_t b, uint8_t y);

/// R, G, B of luminance y and the colour differences cr, cb (each 0..255):
/// R = Y + (Cr - 128) / 0.713, B = Y + (Cb - 128) / 0.564,
/// G = (Y - 0.299 R - 0.114 B) / 0.587, each rounded and held in 0..255.
LinePixel RgbOfColourDifference(uint8_t y, uint8_t cr, uint8_t cb);

} // namespace tolvex

#endif
