// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The tables between frequencies and brightness levels, and the luminance
// shares, shared by the transmitter and the receiver. Built at compile time,
// in integer arithmetic.
#ifndef TOLVEX_ENGINE_SIGNAL_TABLES_H
#define TOLVEX_ENGINE_SIGNAL_TABLES_H

#include <array>
#include <cstdint>

namespace tolvex {

/// Frequency of black and of white [Hz]; levels 0..255 lie between them.
inline constexpr uint16_t kBlackFreq = 1500;
inline constexpr uint16_t kWhiteFreq = 2300;
/// Frequency of the sync pulse [Hz].
inline constexpr uint16_t kSyncFreq = 1200;

namespace detail {

constexpr std::array<uint8_t, 801> MakeLevelOfFreq()
{
    std::array<uint8_t, 801> t {};
    for (uint32_t i = 0; i < t.size(); ++i) {
        t[i] = static_cast<uint8_t>(51 * i / 160);
    }
    return t;
}

constexpr std::array<uint16_t, 256> MakeFreqOfLevel()
{
    std::array<uint16_t, 256> t {};
    for (uint32_t level = 0; level < t.size(); ++level) {
        t[level] = static_cast<uint16_t>(160 * level / 51 + kBlackFreq);
    }
    return t;
}

constexpr std::array<uint8_t, 256> MakeWeight(uint32_t percent)
{
    std::array<uint8_t, 256> t {};
    for (uint32_t i = 0; i < t.size(); ++i) {
        t[i] = static_cast<uint8_t>(percent * i / 100);
    }
    return t;
}

constexpr std::array<uint8_t, 256> MakeWeightG()
{
    auto t = MakeWeight(59);
    // The design's factor 0.59 sits just below its decimal value, so the two
    // products that are exact integers come out one lower.
    t[100] = 58;
    t[200] = 117;
    return t;
}

} // namespace detail

/// Brightness level of frequency 1500 + i [Hz], i = 0..800: floor(51 i / 160).
inline constexpr std::array<uint8_t, 801> LevelOfFreq = detail::MakeLevelOfFreq();
/// Frequency [Hz] of a brightness level: floor(160 level / 51) + 1500.
inline constexpr std::array<uint16_t, 256> FreqOfLevel = detail::MakeFreqOfLevel();
/// Luminance shares of a colour channel value: 0.30, 0.59 and 0.11, truncated.
inline constexpr std::array<uint8_t, 256> WeightR = detail::MakeWeight(30);
inline constexpr std::array<uint8_t, 256> WeightG = detail::MakeWeightG();
inline constexpr std::array<uint8_t, 256> WeightB = detail::MakeWeight(11);

/// Luminance of a colour (at most 254).
constexpr uint8_t Luma(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint8_t>(WeightR[r] + WeightG[g] + WeightB[b]);
}

} // namespace tolvex

#endif
