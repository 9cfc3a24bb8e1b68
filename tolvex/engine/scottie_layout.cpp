// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scottie_layout.h"

#include <cmath>

namespace tolvex {

namespace {

struct Periods {
    double Gap = 0.0;
    double Sync = 0.0;
    double Scan = 0.0;
    double Line = 0.0;
};

Periods PeriodsOf(const EngineState& s)
{
    Periods p;
    const double t = s.ModePixelTime;
    if (!s.SyncBeforeLast || !(t > 0.0)) {
        return p;
    }
    p.Gap = kScottieGapTime / t;
    p.Sync = kScottieSyncTime / t;
    p.Scan = s.LineWidth;
    p.Line = 3.0 * (p.Scan + 2.0 * p.Gap) + p.Sync;
    return p;
}

/// The period nearest to time x [periods since the start of the picture].
int64_t Nearest(double x)
{
    return static_cast<int64_t>(std::floor(x + 0.5));
}

uint16_t Whole(int64_t periods)
{
    return periods <= 0 ? uint16_t { 0 } : static_cast<uint16_t>(periods);
}

/// The end of the sync of line `line` (after its B) at the period nearest its
/// place [periods since the start of the picture].
int64_t SyncEnd(const Periods& p, uint32_t line)
{
    return Nearest(4.0 * p.Gap + 2.0 * p.Scan + p.Sync + line * p.Line);
}

} // namespace

double ScottieLinePeriods(const EngineState& s)
{
    return PeriodsOf(s).Line;
}

ScottieGaps ScottieLineGaps(const EngineState& s, uint32_t line)
{
    const Periods p = PeriodsOf(s);
    if (p.Line == 0.0) {
        return {};
    }
    const auto scan = static_cast<int64_t>(s.LineWidth);
    const auto sync = static_cast<int64_t>(s.SyncLen);
    // The scans after a sync's end at the periods nearest their places: R,
    // then G and B of the next line. The first line's G and B have the same
    // places from the start of the picture as R and G from a sync's end.
    const int64_t red = Nearest(p.Gap);
    const int64_t green = Nearest(3.0 * p.Gap + p.Scan);
    const int64_t blue = Nearest(5.0 * p.Gap + 2.0 * p.Scan);
    const int64_t syncEnd = SyncEnd(p, line);
    ScottieGaps gaps;
    gaps.BeforeRed = Whole(red);
    gaps.AfterRed = Whole(Nearest((line + 1.0) * p.Line) - (syncEnd + red + scan));
    int64_t blueEnd = 0; // [periods] since the start of the picture
    if (line == 0) {
        gaps.BeforeGreen = Whole(red);
        gaps.BeforeBlue = Whole(green - red - scan);
        blueEnd = green + scan;
    } else {
        const int64_t lineStart = SyncEnd(p, line - 1);
        gaps.BeforeGreen = Whole(green - red - scan);
        gaps.BeforeBlue = Whole(blue - green - scan);
        blueEnd = lineStart + blue + scan;
    }
    const int64_t rest = syncEnd - sync - blueEnd;
    if (rest < 0) {
        // No room left before the sync: B comes early.
        gaps.BeforeBlue = Whole(gaps.BeforeBlue + rest);
    }
    gaps.BeforeSync = Whole(rest);
    return gaps;
}

double ScottieScanLag(const EngineState& s, uint16_t k)
{
    const Periods p = PeriodsOf(s);
    if (p.Line == 0.0 || k > 2) {
        return 0.0;
    }
    // The published places from a sync's end, as ScottieLineGaps counts them.
    const double place = (2.0 * k + 1.0) * p.Gap + k * p.Scan;
    return place - static_cast<double>(Nearest(place));
}

uint32_t ScottieLineOfRow(const EngineState& s, uint32_t row)
{
    return s.HalfHeight ? row / 2 : row;
}

void ScottieLineReset(EngineState& s)
{
    const ScottieGaps gaps = ScottieLineGaps(s, ScottieLineOfRow(s, s.RxRow));
    s.PorchLen = s.ComponentIndex == 1 ? gaps.BeforeGreen : gaps.BeforeRed;
}

void ScottieComponentDone(EngineState& s, uint16_t k)
{
    const uint32_t line = ScottieLineOfRow(s, s.RxRow);
    switch (k) {
    case 0: // R completes the row; G of the next line follows
        s.GapLen = ScottieLineGaps(s, line + 1).BeforeGreen;
        break;
    case 1:
        s.GapLen = ScottieLineGaps(s, line).BeforeBlue;
        break;
    default: {
        const ScottieGaps gaps = ScottieLineGaps(s, line);
        s.GapLen = gaps.BeforeSync;
        s.PorchLen = gaps.BeforeRed;
        break;
    }
    }
}

} // namespace tolvex
