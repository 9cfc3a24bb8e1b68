// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the tuning meter and the level bar show, without any drawing: the
// receive loop feeds every frequency estimate in (MeterAddSample) and asks
// for a refresh after a drained capture page (MeterRefresh); the windows draw
// the needle, the spectrum graph and the level bar from the values here.
#ifndef TOLVEX_STATION_METER_MODEL_H
#define TOLVEX_STATION_METER_MODEL_H

#include "receiver/receive_session.h"

#include <array>
#include <cstdint>
#include <functional>

namespace tolvex {

/// A point on the meter's face [px].
struct MeterPoint {
    int X = 0;
    int Y = 0;
};

/// The level bar's colour and height.
struct LevelBar {
    uint8_t Red = 0;
    uint8_t Green = 0;
    int Top = 0; ///< t: the bar covers the lowest t + 1 rows
};

class MeterModel final : public RxMeters {
public:
    /// Graph meter bins used (0..100; the array is cleared whole).
    static constexpr int kBins = 129;

    /// `MeterStyle` 0 (analog) or 1 (graph) is read from the settings.
    explicit MeterModel(const SettingsRecord& settings);

    void MeterAddSample(uint16_t f) override;
    /// Runs `OnRefresh` (the paint); a refresh asked for inside it is dropped.
    void MeterRefresh() override;
    /// The windows' paint of the meter and the level bar.
    std::function<void()> OnRefresh;

    bool Graph() const { return settings_.MeterStyle == 1; }

    /// `LevelUpdate`'s arithmetic for a drive reading v (0..255).
    LevelBar UpdateLevel(uint8_t v);
    /// The analog needle: NeedleValue moves half way to ToneAverage; returns
    /// the tip (the pivot is at 50, 45).
    MeterPoint MoveNeedle();
    /// The needle's tip for a value N.
    static MeterPoint NeedleTip(uint16_t n);
    /// The graph's curve: y of points i = 1..99 (index 0 unused), then the
    /// bins are cleared.
    std::array<int, 100> TakeGraph();

    const std::array<uint8_t, kBins>& SpectrumBins() const { return bins_; }
    uint16_t ToneAverage() const { return toneAverage_; }
    uint16_t NeedleValue() const { return needleValue_; }
    uint16_t LevelAverage() const { return levelAverage_; }

private:
    const SettingsRecord& settings_;
    std::array<uint8_t, kBins> bins_ {};
    uint16_t toneAverage_ = 0;
    uint16_t needleValue_ = 1200;
    uint16_t levelAverage_ = 0;
    bool refreshing_ = false;
};

} // namespace tolvex

#endif
