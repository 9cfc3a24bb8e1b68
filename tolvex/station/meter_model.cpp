// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/meter_model.h"

#include <algorithm>
#include <cstdlib>

namespace tolvex {

namespace {

// The range and the width fit together: (2300 - 1000) / 13 = 100, so only 2300 Hz itself falls
// into bin 100. Change one and the others must follow, or samples land outside the bins.
constexpr uint16_t kGraphLow = 1000; // [Hz] lowest frequency of bin 0
constexpr uint16_t kGraphHigh = 2300; // [Hz] bin 100
constexpr uint16_t kBinWidth = 13; // [Hz]
constexpr int kLastWalkBin = 99;

} // namespace

MeterModel::MeterModel(const SettingsRecord& settings)
    : settings_(settings)
{ }

// In graph mode a sample raises its bin, up to 255, and lets others fade; otherwise it moves the
// tone average halfway towards itself, if it lies between 1100 and 1300 Hz.
void MeterModel::MeterAddSample(uint16_t f)
{
    if (Graph()) {
        if (f < kGraphLow || f > kGraphHigh) {
            return;
        }
        const int b = (f - kGraphLow) / kBinWidth; // BinTable[f - 1000]
        if (bins_[static_cast<std::size_t>(b)] < 255) {
            ++bins_[static_cast<std::size_t>(b)];
        }
        if (b >= 100) {
            return;
        }
        // The other bins fade, from the top down to the first that is empty.
        for (int j = kLastWalkBin; j >= 1; --j) {
            if (j == b) {
                continue;
            }
            uint8_t& bin = bins_[static_cast<std::size_t>(j)];
            if (bin > 0) {
                --bin;
            }
            // A bin that this very step brings to zero also ends the walk, so the bins below it
            // keep their counts.
            if (bin == 0) {
                break;
            }
        }
        return;
    }
    if (f >= 1100 && f <= 1300) {
        toneAverage_ = static_cast<uint16_t>((toneAverage_ + f) >> 1);
    }
}

// The flag makes a refresh requested from inside OnRefresh return at once instead of recursing.
void MeterModel::MeterRefresh()
{
    if (refreshing_ || !OnRefresh) {
        return;
    }
    refreshing_ = true;
    OnRefresh();
    refreshing_ = false;
}

LevelBar MeterModel::UpdateLevel(uint8_t v)
{
    levelAverage_ = static_cast<uint16_t>((levelAverage_ + v) >> 1);
    const int l = levelAverage_;
    LevelBar bar;
    // For an average of 100, Top is 51, Red is |255 - 400| = 145 and Green is 110.
    bar.Top = (l >> 1) + 1;
    const auto r = static_cast<uint8_t>(std::abs(255 - 4 * l) % 256);
    bar.Red = r;
    bar.Green = static_cast<uint8_t>(255 - r);
    return bar;
}

// The tip is highest at 1200, at (53, 5), and falls away evenly: 1100 gives (3, 55) and 1300 gives
// (103, 55).
MeterPoint MeterModel::NeedleTip(uint16_t n)
{
    // The differences are 16-bit unsigned, as the needle's arithmetic has it:
    // a value below 1100 wraps and puts the tip far outside the face.
    if (n <= 1200) {
        const auto below = static_cast<uint16_t>(n - 1100);
        const auto under = static_cast<uint16_t>(1200 - n);
        return { below / 2 + 3, under / 2 + 5 };
    }
    const auto over = static_cast<uint16_t>(n - 1200);
    return { over / 2 + 53, over / 2 + 5 };
}

MeterPoint MeterModel::MoveNeedle()
{
    // The tone average is smoothed a second time, so the needle covers half the remaining distance
    // on each call.
    needleValue_ = static_cast<uint16_t>((needleValue_ + toneAverage_) >> 1);
    return NeedleTip(needleValue_);
}

std::array<int, 100> MeterModel::TakeGraph()
{
    const auto peak = [this](int from, int to) {
        const int m = *std::max_element(bins_.begin() + from, bins_.begin() + to + 1);
        // An empty range counts as a peak of 1, which avoids a division by zero.
        return m == 0 ? 1 : m;
    };
    const double sA = 32.0 / peak(0, 25);
    const double sB = 32.0 / peak(26, 99);
    std::array<int, 100> y {};
    for (int i = 1; i <= 99; ++i) {
        const double s = i < 25 ? sA : sB;
        y[static_cast<std::size_t>(i)] = static_cast<int>(s * bins_[static_cast<std::size_t>(i)]);
    }
    // Reading empties the bins, so each graph shows only the samples since the last call.
    bins_.fill(0);
    return y;
}

} // namespace tolvex
