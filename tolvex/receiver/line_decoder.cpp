// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/line_decoder.h"

#include "engine/colour_difference.h"
#include "engine/dsp_port.h"
#include "engine/scottie_layout.h"
#include "engine/signal_tables.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tolvex {

namespace {

/// Byte j (0 red / Y, 1 green / R-Y, 2 blue / B-Y) of an entry.
uint8_t& Byte(LinePixel& p, int j)
{
    return j == 0 ? p.Red : (j == 1 ? p.Green : p.Blue);
}

/// The chroma sample of a Robot line: byte j at column x, the column before it
/// interpolated, the last column neutral. Returns the next position.
uint16_t StoreChroma(EngineState& s, uint16_t x, uint8_t c)
{
    const int j = s.AltChroma ? (s.RyLine ? 1 : 2) : s.ComponentIndex;
    Byte(s.LineBuffer[x], j) = c;
    if (s.AltChroma) {
        Byte(s.LineBuffer2[x], j) = c;
    }
    if (x >= 2) { // (x is even: every chroma sample but the first)
        const auto m = static_cast<uint8_t>((c + Byte(s.LineBuffer[x - 2], j)) / 2);
        Byte(s.LineBuffer[x - 1], j) = m;
        if (s.AltChroma) {
            Byte(s.LineBuffer2[x - 1], j) = m;
        }
    }
    // Chroma has half the resolution: its samples land on even columns.
    ++x;
    if (x == s.LineWidth - 1) {
        Byte(s.LineBuffer[x], j) = 128;
        if (s.AltChroma) {
            Byte(s.LineBuffer2[x], j) = 128;
        }
    }
    return x;
}

/// Levels of the chroma gap that count as its separator tone: below 1700 Hz
/// the R-Y tone (1500 Hz), above 2100 Hz the B-Y tone (2300 Hz). A porch of
/// 1900 Hz after the separator counts as neither.
constexpr uint8_t kSeparatorLowLevel = 64;
constexpr uint8_t kSeparatorHighLevel = 191;
/// A separator is clear when one tone holds this share of the gap's counted
/// ticks more than the other (in fifths).
constexpr int kSeparatorClearFifths = 3;
/// Bound of the vote over lines, in gaps of clear separator: after a line lost
/// or gained, the separators win over the parity again within about as many
/// lines.
constexpr int kChromaVoteGaps = 3;

/// The end of a Robot 36 chroma gap: whether this line carries R-Y. The
/// separator's ticks vote for their tone; the lines before, by their clear
/// separators, vote for the tone the line's parity says. The larger vote
/// decides: a clear separator wins over a weak parity, a separator lost in
/// noise never over an established one.
void DecideChroma(EngineState& s)
{
    const int score = static_cast<int>(s.SeparatorLow) - static_cast<int>(s.SeparatorHigh);
    const int parity = (s.LinesReceived & 1U) == 0 ? 1 : -1; // +1: even lines
    const int evidence = score + s.ChromaVote * parity;
    const int counted = std::max(1, s.ChromaGapLen - 2);
    // The pair's R-Y line has come, and this line completes it: two R-Y lines
    // in a row cannot be, and taking them so would hold the picture at its
    // row for as long as noise reads the separators low. Only a clear R-Y
    // separator that the lines before do not gainsay (a line was lost)
    // starts the pair again.
    const bool clear = 5 * std::abs(score) >= kSeparatorClearFifths * counted;
    const bool restart = clear && s.ChromaVote * parity >= 0;
    if (evidence != 0 && !(s.ChromaPairOpen && evidence > 0 && !restart)) {
        s.RyLine = evidence > 0;
    }
    if (clear) {
        const int bound = kChromaVoteGaps * counted;
        s.ChromaVote
            = static_cast<int16_t>(std::clamp(s.ChromaVote + score * parity, -bound, bound));
    }
}

/// The chroma gap of a Robot line: skipped, but its tone tells R-Y (1500 Hz)
/// from B-Y (2300 Hz). False while the gap lasts.
bool ChromaGapTick(EngineState& s, uint8_t c)
{
    if (s.ChromaGapCount == 0) {
        return true;
    }
    const uint16_t elapsed = static_cast<uint16_t>(s.ChromaGapLen - s.ChromaGapCount);
    if (elapsed == 0) {
        s.SeparatorLow = 0;
        s.SeparatorHigh = 0;
    }
    // Only the middle of the gap is measured, away from both edges.
    if (elapsed > 3 && s.ChromaGapCount > 3) {
        s.GapLevel = s.GapLevel == 0 ? c : static_cast<uint16_t>((c + s.GapLevel) / 2);
    }
    // The separator is counted from the second tick after the luminance on,
    // which the estimator may still smear into the gap.
    if (elapsed >= 2) {
        s.SeparatorLow = static_cast<uint16_t>(s.SeparatorLow + (c < kSeparatorLowLevel ? 1 : 0));
        s.SeparatorHigh
            = static_cast<uint16_t>(s.SeparatorHigh + (c > kSeparatorHighLevel ? 1 : 0));
    }
    --s.ChromaGapCount;
    if (s.ChromaGapCount == 0 && s.AltChroma) {
        DecideChroma(s);
    }
    return false;
}

void WriteRow(PictureBuffer& picture, int y, const LineBufferArray& line, uint16_t width)
{
    for (int x = 0; x < width; ++x) {
        picture.SetPixel(x, y, line[static_cast<std::size_t>(x)].Colour());
    }
}

/// Row y := the byte-wise average of picture row `above` and the line.
void WriteAverageRow(
    PictureBuffer& picture, int y, int above, const LineBufferArray& line, uint16_t width)
{
    for (int x = 0; x < width; ++x) {
        const Colour a = picture.Pixel(x, above);
        const LinePixel& b = line[static_cast<std::size_t>(x)];
        picture.SetPixel(x, y,
            MakeColour(static_cast<uint8_t>((RedOf(a) + b.Red) / 2),
                static_cast<uint8_t>((GreenOf(a) + b.Green) / 2),
                static_cast<uint8_t>((BlueOf(a) + b.Blue) / 2)));
    }
}

} // namespace

bool PixelTick(EngineContext& ctx, SyncHistogram& histogram, uint16_t f, LineTiming* timing)
{
    if (f == kNoFreq) {
        return false;
    }
    if (timing != nullptr) {
        timing->Tick(ctx, f);
    }
    if (!SyncGate(ctx, histogram, f, timing) || !PorchGate(ctx.State)) {
        return false;
    }
    EngineState& s = ctx.State;
    const SettingsRecord& settings = ctx.Settings;
    int32_t v = f;
    if (timing != nullptr && (settings.DspFlags & kDspWidthNoise) != 0) {
        v = timing->Unpulled(v);
    }
    if (s.SyncLen != 0
        && (settings.AfcVideo != 0 || (settings.YcLock != 0 && s.LastComponent == 3))) {
        v += s.AfcOffset;
    }
    // The filters start once the first row of the picture has been written.
    if (s.WriteColumn != 0) {
        if ((settings.DspFlags & kDspWidthNoise) != 0) {
            if (v < 1350 || v > 2400) {
                v = (v + s.LastFreq) / 2;
            }
        } else if (const int sharp = settings.Sharpness; sharp > 1000) {
            // Push the frequency away from the last one by (sharp - 1000) / 2000
            // of the step (0 to 0.5); the result may leave 1500..2300 Hz.
            const int32_t k = sharp - 1000;
            if (v < s.LastClamped) {
                v -= k * (s.LastClamped - v) / 2000;
            } else {
                v += k * (v - s.LastClamped) / 2000;
            }
        }
    }
    s.LastFreq = v;
    v = std::clamp<int32_t>(v, kBlackFreq, kWhiteFreq);
    s.LastClamped = v;
    const uint16_t component = s.ComponentIndex;
    const bool complete = StoreLevel(s, LevelOfFreq[static_cast<std::size_t>(v - kBlackFreq)]);
    if (timing != nullptr && s.ComponentIndex != component) {
        timing->ScanBegins(ctx, s.ComponentIndex);
    }
    if (complete && s.SyncLen != 0) {
        NextLineSync(s);
    }
    return complete;
}

bool StoreLevel(EngineState& s, uint8_t c)
{
    if (!ChromaGapTick(s, c)) {
        return false;
    }
    uint16_t x = s.ComponentPos;
    uint16_t k = s.ComponentIndex;
    if (x >= s.LineWidth) {
        return false;
    }
    LinePixel& p = s.LineBuffer[x];
    if (s.LastComponent == 0) {
        p.Red = p.Green = p.Blue = c;
    } else if (s.LastComponent == 3) {
        // PD: Y of the upper row, R-Y and B-Y of both, Y of the lower row.
        switch (k) {
        case 0:
            p.Red = c;
            break;
        case 1:
            p.Green = s.LineBuffer2[x].Green = c;
            break;
        case 2:
            p.Blue = s.LineBuffer2[x].Blue = c;
            break;
        default:
            s.LineBuffer2[x].Red = c;
            break;
        }
    } else if (k == 0 || !s.ColourDifference) {
        if (k == 0) {
            // Keeps the luminance of the previous line, which Robot 36 pairs with.
            s.LineBuffer2[x].Red = p.Red;
        }
        Byte(p, k) = c;
        if (s.GbrOrder && k == 2) {
            // Martin sends G, B, R: rotate them into R, G, B.
            p = { p.Blue, p.Red, p.Green, p.Zero };
        }
    } else {
        x = StoreChroma(s, x, c);
    }

    ++x;
    if (x < s.LineWidth) {
        s.ComponentPos = x;
        return false;
    }

    // The component is complete; the next GapLen ticks are the gap after it.
    s.GapCount = 0;
    if (s.ColourDifference) {
        // One chroma gap before each chroma part: Robot 36 before its one
        // half, Robot 72 before R-Y and before B-Y.
        s.ChromaGapCount = k == 0 || (k == 1 && !s.AltChroma) ? s.ChromaGapLen : uint16_t { 0 };
    } else {
        s.ChromaGapCount = 0;
    }
    if (s.SyncBeforeLast) {
        ScottieComponentDone(s, k);
    }
    s.ComponentPos = 0;
    ++k;
    if (k <= s.LastComponent) {
        s.ComponentIndex = k;
        // Scottie: the red after the sync completes the line whose green and
        // blue came before it.
        return s.SyncBeforeLast && k == 1;
    }

    // Every component of the line is in.
    s.GapLevel = 0;
    s.ChromaGapCount = 0;
    s.SyncCount = 0; // await the next sync
    s.ComponentIndex = 0;
    s.PorchCount = 0;
    s.RyLine = !s.RyLine;
    ++s.LinesReceived;
    if (!s.ColourDifference && s.LastComponent != 3) {
        return !s.SyncBeforeLast;
    }
    if (s.AltChroma && !s.RyLine) {
        s.ChromaPairOpen = true;
        return false; // an R-Y line: its pair completes with the next line
    }
    s.ChromaPairOpen = false;
    if (s.AltChroma) {
        // LineBuffer takes the luminance of the first line of the pair.
        for (uint16_t i = 0; i < s.LineWidth; ++i) {
            std::swap(s.LineBuffer[i].Red, s.LineBuffer2[i].Red);
        }
    }
    ColourConvert(s);
    return true;
}

LinePixel ColourOf(LinePixel e)
{
    return RgbOfColourDifference(e.Red, e.Green, e.Blue);
}

void ColourConvert(EngineState& s)
{
    const bool both = s.LastComponent == 3 || s.AltChroma;
    for (uint16_t i = 0; i < s.LineWidth; ++i) {
        s.LineBuffer[i] = ColourOf(s.LineBuffer[i]);
        if (both) {
            s.LineBuffer2[i] = ColourOf(s.LineBuffer2[i]);
        }
    }
}

bool WriteLine(EngineState& s, PictureBuffer& picture, RowRange& changed)
{
    bool skipped = false;
    if (--s.StretchCount == 0) {
        // "Use Standard Line Count": a row is left out here and filled below.
        s.StretchCount = s.StretchPeriod;
        ++s.RxRow;
        skipped = true;
    }
    const int y = s.RxRow + s.LineOffset;
    WriteRow(picture, y, s.LineBuffer, s.LineWidth);
    changed.Add(y);
    s.WriteColumn = static_cast<uint16_t>(s.LineWidth - 1);
    if (skipped) {
        WriteAverageRow(picture, y - 1, y - 2, s.LineBuffer, s.LineWidth);
        changed.Add(y - 1);
    }
    if (s.LastComponent == 3 || (s.ColourDifference && s.AltChroma)) {
        ++s.RxRow;
        WriteRow(picture, s.RxRow + s.LineOffset, s.LineBuffer2, s.LineWidth);
        changed.Add(s.RxRow + s.LineOffset);
    }
    if (s.HalfHeight) {
        if (s.RxRow >= 2) {
            const int between = s.RxRow + s.LineOffset - 1;
            WriteAverageRow(picture, between, between - 1, s.LineBuffer, s.LineWidth);
            changed.Add(between);
        }
        ++s.RxRow; // the next line goes two rows lower
    }
    ++s.RxRow;
    return s.RxRow + s.LineOffset >= s.ImageHeight;
}

} // namespace tolvex
