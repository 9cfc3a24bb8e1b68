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
    p.Line = 3.0 * (p.Scan + p.Gap) + p.Sync;
    return p;
}

/// The period nearest to time x [periods since the start of the first sync].
int64_t Nearest(double x)
{
    return static_cast<int64_t>(std::floor(x + 0.5));
}

uint16_t Whole(int64_t periods)
{
    return periods <= 0 ? uint16_t { 0 } : static_cast<uint16_t>(periods);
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
    // Published scan starts of the line, from the start of the picture's first sync.
    const double green = p.Sync + line * p.Line + p.Gap;
    const double blue = green + p.Scan + p.Gap;
    const double red = blue + p.Scan + p.Sync + p.Gap;
    const int64_t g = Nearest(green);
    // The sync ends, which receivers time the lines by, lie nearest their
    // places; B ends where the sync begins.
    const int64_t b = Nearest(blue + p.Scan + p.Sync) - s.SyncLen - scan;
    const int64_t r = Nearest(red);
    ScottieGaps gaps;
    const int64_t redBefore = line == 0 ? s.SyncLen - scan : Nearest(red - p.Line);
    gaps.BeforeGreen = Whole(g - (redBefore + scan));
    gaps.BeforeBlue = Whole(b - (g + scan));
    gaps.BeforeRed = Whole(r - (b + scan + s.SyncLen));
    return gaps;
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
    default:
        s.GapLen = 0;
        s.PorchLen = ScottieLineGaps(s, line).BeforeRed;
        break;
    }
}

} // namespace tolvex
