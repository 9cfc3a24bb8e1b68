// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmitter/line_builder.h"

#include "engine/colour_difference.h"
#include "engine/scottie_layout.h"
#include "engine/signal_tables.h"

#include <algorithm>

namespace tolvex {

namespace {

// Turns one or two picture rows into the run of tones for one transmitted line. BuildLineList
// reads a row into LineBuffer, averages the next row into it when rows are to be merged, and
// passes it to one of three layout functions, which append tones in sending order. The engine
// state holds the mode parameters and row position; the scratch holds what must survive until the
// next line. The caller adds one to TxRow after each list. A Scottie line leaves its red for the
// following list, so BuildClosingList has to run after the last one.
uint16_t Width(const EngineState& s)
{
    // The cap keeps every column index inside the fixed-size row arrays, whatever LineWidth says.
    return std::min<uint16_t>(s.LineWidth, kLineBufferPixels);
}

void ReadRow(const PictureBuffer& source, uint32_t row, uint16_t width, LineBufferArray& line)
{
    const int y = static_cast<int>(row);
    for (uint16_t x = 0; x < width; ++x) {
        line[x] = LinePixel::FromColour(source.Pixel(x, y));
    }
}

/// The luminance of the grey modes.
uint8_t LumaOf(const LinePixel& p)
{
    return Luma(p.Red, p.Green, p.Blue);
}

/// The luminance the colour-difference modes (Robot, PD) send with Cr and Cb.
uint8_t Luma601Of(const LinePixel& p)
{
    return Luma601(p.Red, p.Green, p.Blue);
}

// The sum is formed as int, so it cannot overflow, and halves round down: 0 and 255 give 127.
uint8_t Mean(uint8_t a, uint8_t b)
{
    return static_cast<uint8_t>((a + b) / 2);
}

uint8_t Component(const LinePixel& p, uint16_t i)
{
    switch (i) {
    case 0:
        return p.Red;
    case 1:
        return p.Green;
    case 2:
        return p.Blue;
    default:
        return p.Zero;
    }
}

/// Y, R-Y, B-Y of two rows (PD), or Y with alternating chroma (Robot 36).
void TwoRowLine(EngineState& s, const PictureBuffer& source, LineScratch& w, ToneList& list)
{
    const uint16_t width = Width(s);
    list.Tone(kSyncFreq, s.SyncLen);
    list.Tone(kPorchFreq, s.PorchLen);
    // Steps to the lower row, so the caller's own increment then moves past the pair.
    ++s.TxRow;
    ReadRow(source, uint32_t { s.LineOffset } + s.TxRow, width, s.LineBuffer2);
    for (uint16_t x = 0; x < width; ++x) {
        const LinePixel& p1 = s.LineBuffer[x];
        const LinePixel& p2 = s.LineBuffer2[x];
        w.Y[x] = Luma601Of(p1);
        w.Y2[x] = Luma601Of(p2);
        // Both rows share one chroma value per column, taken from their mean red or blue against
        // the mean of their luminances.
        const uint8_t yMean = Mean(w.Y[x], w.Y2[x]);
        w.RyRow[x] = RedDifference(Mean(p1.Red, p2.Red), yMean);
        w.ByRow[x] = BlueDifference(Mean(p1.Blue, p2.Blue), yMean);
    }
    for (uint16_t x = 0; x < width; ++x) {
        list.Emit(w.Y[x]);
    }
    if (s.AltChroma) {
        // Each chroma tone covers two columns, so 320 columns give 160 tones; an odd last column
        // would be left out.
        const uint16_t half = width / 2;
        list.Tone(kPorchFreq, s.ChromaGapLen);
        for (uint16_t k = 0; k < half; ++k) {
            list.Emit(Mean(w.RyRow[2 * k], w.RyRow[2 * k + 1]));
        }
        // The lower row gets its own sync and porch, so this one list holds two lines on air.
        list.Tone(kSyncFreq, s.SyncLen);
        list.Tone(kPorchFreq, s.PorchLen);
        for (uint16_t x = 0; x < width; ++x) {
            list.Emit(w.Y2[x]);
        }
        list.Tone(kByGapFreq, s.ChromaGapLen);
        for (uint16_t k = 0; k < half; ++k) {
            list.Emit(Mean(w.ByRow[2 * k], w.ByRow[2 * k + 1]));
        }
        return;
    }
    // Without alternating chroma, four full-width scans follow a single sync with no gaps between
    // them: 105 + 11 + 4 x 640 = 2676 tones for PD120-L.
    for (uint16_t x = 0; x < width; ++x) {
        list.Emit(w.RyRow[x]);
    }
    for (uint16_t x = 0; x < width; ++x) {
        list.Emit(w.ByRow[x]);
    }
    for (uint16_t x = 0; x < width; ++x) {
        list.Emit(w.Y2[x]);
    }
}

/// Robot 72: Y, then R-Y and B-Y at half the horizontal resolution, each
/// after a chroma gap (1500 Hz before R-Y, 2300 Hz before B-Y).
void ColourDifferenceComponent(EngineState& s, uint16_t i, LineScratch& w, ToneList& list)
{
    const uint16_t width = Width(s);
    const LineBufferArray& line = s.LineBuffer;
    switch (i) {
    case 0:
        for (uint16_t x = 0; x < width; ++x) {
            // The luminance is stored because components 1 and 2 read it back, so component 0 must
            // be built first for each line.
            w.Y[x] = Luma601Of(line[x]);
            list.Emit(w.Y[x]);
        }
        list.Tone(kPorchFreq, s.ChromaGapLen);
        break;
    case 1:
        // Starting at 1 and stepping by 2 keeps x - 1 valid and emits one tone per column pair.
        // Reds 0 and 255 average 127, their luminances 0 and 76 average 38.
        for (uint16_t x = 1; x < width; x += 2) {
            list.Emit(RedDifference(Mean(line[x - 1].Red, line[x].Red), Mean(w.Y[x - 1], w.Y[x])));
        }
        list.Tone(kByGapFreq, s.ChromaGapLen);
        break;
    case 2:
        for (uint16_t x = 1; x < width; x += 2) {
            list.Emit(
                BlueDifference(Mean(line[x - 1].Blue, line[x].Blue), Mean(w.Y[x - 1], w.Y[x])));
        }
        break;
    default:
        break;
    }
}

/// Scottie: sync, gap, the red of the row before, then the gaps, G, the
/// gaps, B of this line and the gap before the next sync; the first line of
/// a picture starts with the gap before its G, with no sync and no red. The
/// gaps are those of line `line` of the picture, and the red's those of the
/// line before.
void ScottieLine(EngineState& s, uint32_t line, bool firstList, LineScratch& w, ToneList& list)
{
    const uint16_t width = Width(s);
    const LineBufferArray& row = s.LineBuffer;
    const ScottieGaps gaps = ScottieLineGaps(s, line);
    // Testing the line number as well keeps the unsigned line - 1 below from wrapping round.
    if (!firstList && line > 0) {
        list.Tone(kSyncFreq, s.SyncLen);
        list.Tone(kPorchFreq, ScottieLineGaps(s, line - 1).BeforeRed);
        for (uint16_t x = 0; x < width; ++x) {
            list.Emit(s.PrevLine[x].Red);
        }
    }
    list.Tone(kPorchFreq, gaps.BeforeGreen);
    for (uint16_t x = 0; x < width; ++x) {
        list.Emit(row[x].Green);
    }
    list.Tone(kPorchFreq, gaps.BeforeBlue);
    for (uint16_t x = 0; x < width; ++x) {
        list.Emit(row[x].Blue);
    }
    list.Tone(kPorchFreq, gaps.BeforeSync);
    // Saved only after the older red has been emitted above, and needed because the next
    // BuildLineList call overwrites LineBuffer.
    s.PrevLine = row;
    // Stays set from line to line while RedLine moves on; only BuildClosingList clears it.
    w.RedOwed = true;
    w.RedLine = line;
}

void SingleRowLine(EngineState& s, LineScratch& w, ToneList& list)
{
    const uint16_t width = Width(s);
    LineBufferArray& line = s.LineBuffer;
    // Luminance replaces red in place, because component 0 is the first one sent: 200, 100, 50
    // puts 123 in Red.
    if (s.Luminance && !s.ColourDifference) {
        for (uint16_t x = 0; x < width; ++x) {
            line[x].Red = LumaOf(line[x]);
        }
    }
    if (s.GbrOrder) {
        for (uint16_t x = 0; x < width; ++x) {
            // The copy is needed since the slots are overwritten in turn; 200, 100, 50 becomes
            // 100, 50, 200, and the loop below then sends green, blue, red.
            const LinePixel p = line[x];
            line[x].Red = p.Green;
            line[x].Green = p.Blue;
            line[x].Blue = p.Red;
        }
    }
    list.Tone(kSyncFreq, s.SyncLen);
    list.Tone(kPorchFreq, s.PorchLen);
    // LastComponent is an inclusive index, and a gap follows the last scan too. M1-S gives 11 + 1
    // + 3 x (320 + 1) = 975 tones.
    for (uint16_t i = 0; i <= s.LastComponent; ++i) {
        if (s.ColourDifference) {
            ColourDifferenceComponent(s, i, w, list);
            continue;
        }
        for (uint16_t x = 0; x < width; ++x) {
            list.Emit(Component(line[x], i));
        }
        list.Tone(kPorchFreq, s.GapLen);
    }
}

} // namespace

void BuildLineList(
    EngineState& s, const PictureBuffer& source, LineScratch& scratch, ToneList& list)
{
    const uint16_t width = Width(s);
    // Kept before any merge advances TxRow, because the Scottie line number is worked out from the
    // first row consumed.
    const uint16_t firstRow = s.TxRow;
    ReadRow(source, uint32_t { s.LineOffset } + s.TxRow, width, s.LineBuffer);

    bool merge = false;
    if (s.StretchPeriod != kNoStretch) {
        // With a period and count of 5, four calls bring the count down to 1, and the fifth merges
        // two rows and restarts it.
        if (s.StretchCount <= 1) {
            merge = true;
            s.StretchCount = s.StretchPeriod;
        } else {
            --s.StretchCount;
        }
    }
    // Both conditions together still consume just two rows. The mean goes back into LineBuffer, so
    // the layouts need not know about merging.
    if (s.HalfHeight || merge) {
        ++s.TxRow;
        ReadRow(source, uint32_t { s.LineOffset } + s.TxRow, width, s.LineBuffer2);
        for (uint16_t x = 0; x < width; ++x) {
            LinePixel& p = s.LineBuffer[x];
            const LinePixel& q = s.LineBuffer2[x];
            p.Red = Mean(p.Red, q.Red);
            p.Green = Mean(p.Green, q.Green);
            p.Blue = Mean(p.Blue, q.Blue);
        }
    }

    list.Clear();
    const bool firstList = scratch.FirstList;
    scratch.FirstList = false;
    // Colour difference without alternating chroma falls through to SingleRowLine, which reads no
    // second row.
    if (s.LastComponent == 3 || (s.ColourDifference && s.AltChroma)) {
        TwoRowLine(s, source, scratch, list);
    } else if (s.SyncBeforeLast) {
        ScottieLine(s, ScottieLineOfRow(s, firstRow), firstList, scratch, list);
    } else {
        SingleRowLine(s, scratch, list);
    }
}

bool BuildClosingList(EngineState& s, LineScratch& scratch, ToneList& list)
{
    if (!s.SyncBeforeLast || !scratch.RedOwed) {
        return false;
    }
    // Cleared before building, so a second call returns false and the red goes out once.
    scratch.RedOwed = false;
    list.Clear();
    const ScottieGaps gaps = ScottieLineGaps(s, scratch.RedLine);
    list.Tone(kSyncFreq, s.SyncLen);
    list.Tone(kPorchFreq, gaps.BeforeRed);
    // PrevLine still holds the last row built, after any averaging, and RedLine selects the gaps
    // that belong to it.
    for (uint16_t x = 0; x < Width(s); ++x) {
        list.Emit(s.PrevLine[x].Red);
    }
    list.Tone(kPorchFreq, gaps.AfterRed);
    return true;
}

} // namespace tolvex
