// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Ticks for the tests of the sync pulse finders: runs of tones, and the pulse
// ends a finder reports over them.
#ifndef TOLVEX_RECEIVER_TESTS_TICK_RUNS_H
#define TOLVEX_RECEIVER_TESTS_TICK_RUNS_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tolvex::testing {

/// The ticks of runs of tones: {frequency [Hz], ticks}, one after the other.
inline std::vector<uint16_t> Tones(std::initializer_list<std::pair<uint16_t, int>> parts)
{
    std::vector<uint16_t> ticks;
    for (const auto& [f, n] : parts) {
        ticks.insert(ticks.end(), static_cast<std::size_t>(n), f);
    }
    return ticks;
}

/// Feeds the ticks to a finder, a tick long each, the first at time `start`;
/// the pulse ends it reports.
template<class Finder>
std::vector<double> PulseEnds(
    Finder& finder, const std::vector<uint16_t>& ticks, double start = 0.0)
{
    std::vector<double> ends;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (finder.Tick(ticks[i], start + static_cast<double>(i), 1.0)) {
            ends.push_back(finder.PulseEnd());
        }
    }
    return ends;
}

} // namespace tolvex::testing

#endif
