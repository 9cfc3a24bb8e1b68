// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmitter/progress_strip.h"

#include <algorithm>

namespace tolvex {

// Works out where the strip lies from the engine state. The marked strip starts from the cleared
// one and adds the red band, so the two cannot disagree about the edges.
ProgressStrip ClearedProgressStrip(const EngineState& s)
{
    ProgressStrip strip;
    strip.LargeScreen = s.ImageHeight > 256;
    strip.Left = s.LineWidth;
    strip.Bottom = strip.LargeScreen ? kLargeStripBottom : kMainStripBottom;
    strip.Top = std::min(s.LineOffset, strip.Bottom);
    return strip;
}

ProgressStrip MarkedProgressStrip(const EngineState& s)
{
    ProgressStrip strip = ClearedProgressStrip(s);
    strip.Marked = true;
    // 0.98 of a row per row sent, in integers: 98 / 100, truncated.
    const uint32_t red = uint32_t { strip.Top } + uint32_t { s.TxRow } * 98 / 100;
    // With LineOffset 16 and TxRow 100 the band covers rows 114 to 116.
    strip.RedTop = static_cast<uint16_t>(std::min<uint32_t>(red, strip.Bottom));
    strip.RedBottom = static_cast<uint16_t>(
        std::min<uint32_t>(uint32_t { strip.RedTop } + kStripRedRows, strip.Bottom));
    return strip;
}

} // namespace tolvex
