// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The noise taken out across the rows of a weak picture: a noisy picture
// comes out cleaner with its edges across the rows kept, the clicks of deep
// noise go while a line one row thin stays, a clean one and one received with
// the classic estimator come out exactly as they came.
#include "engine/colour_difference.h"
#include "receiver/row_denoise.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <utility>

namespace tolvex {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 256;

/// Bars across the columns, dark in the upper half and light in the lower:
/// an edge across the rows at row 128.
uint8_t Level(int x, int y)
{
    const int bar = (x / 40) % 2 == 0 ? 60 : 120;
    return static_cast<uint8_t>(y < kHeight / 2 ? bar : bar + 120);
}

PictureBuffer Sent()
{
    PictureBuffer p(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t v = Level(x, y);
            p.SetPixel(x, y, MakeColour(v, v, v));
        }
    }
    return p;
}

/// The error over red, green and blue between two pictures, within rows
/// (and columns) given.
double ErrorRms(const PictureBuffer& a, const PictureBuffer& b, int firstRow, int lastRow,
    int firstColumn = 0, int lastColumn = kWidth - 1)
{
    double sum = 0.0;
    int n = 0;
    for (int y = firstRow; y <= lastRow; ++y) {
        for (int x = firstColumn; x <= lastColumn; ++x) {
            const Colour p = a.Pixel(x, y);
            const Colour q = b.Pixel(x, y);
            for (const double d :
                { RedOf(p) - RedOf(q), GreenOf(p) - GreenOf(q), BlueOf(p) - BlueOf(q) }) {
                sum += d * d;
                ++n;
            }
        }
    }
    return std::sqrt(sum / n);
}

/// A click of the noise [levels].
constexpr double kClick = 150.0;

uint8_t Clamped(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

/// How a picture is sent: grey, or as luminance and colour differences.
enum class Sending { Grey, ColourDifference };

/// Receives `sent` with noise of this spread [levels] (and clicks at the
/// points given), two rows a line as PD writes them; the picture and the rows
/// shown. Sent as colour differences, each of Y, R-Y and B-Y takes its own
/// noise, and the line decoder's sum makes red, green and blue of them;
/// `colourRule`: the denoise is told so.
PictureBuffer Receive(const PictureBuffer& sent, double spread, bool on, RowRange& shown,
    const std::set<std::pair<int, int>>& clicks = {}, Sending sending = Sending::Grey,
    bool colourRule = false)
{
    std::mt19937 random(17);
    std::normal_distribution<double> noise(0.0, spread);
    PictureBuffer got(kWidth, kHeight, kBlack);
    RowDenoise denoise;
    denoise.Start(got, on, colourRule);
    for (int y = 0; y < kHeight; y += 2) {
        RowRange written;
        for (int row = y; row < y + 2; ++row) {
            for (int x = 0; x < kWidth; ++x) {
                const Colour c = sent.Pixel(x, row);
                if (sending == Sending::ColourDifference) {
                    const uint8_t luma = Luma601(RedOf(c), GreenOf(c), BlueOf(c));
                    const LinePixel p = RgbOfColourDifference(Clamped(luma + noise(random)),
                        Clamped(RedDifference(RedOf(c), luma) + noise(random)),
                        Clamped(BlueDifference(BlueOf(c), luma) + noise(random)));
                    got.SetPixel(x, row, MakeColour(p.Red, p.Green, p.Blue));
                    continue;
                }
                const uint8_t level = Clamped(
                    RedOf(c) + noise(random) + (clicks.count({ x, row }) != 0 ? kClick : 0.0));
                got.SetPixel(x, row, MakeColour(level, level, level));
            }
            written.Add(row);
        }
        denoise.RowsWritten(got, written, shown);
    }
    return got;
}

TEST(RowDenoise, ANoisyPictureComesOutCleanerWithItsEdgesKept)
{
    const PictureBuffer sent = Sent();
    RowRange shown;
    // Noise of 20 levels: the edge (120 levels) stands out of it.
    const PictureBuffer raw = Receive(sent, 20.0, false, shown);
    EXPECT_TRUE(shown.Empty());
    const PictureBuffer got = Receive(sent, 20.0, true, shown);
    // Nine rows in the mean at this spread: the noise falls to well under half.
    EXPECT_LT(ErrorRms(sent, got, 8, 118), 0.55 * ErrorRms(sent, raw, 8, 118));
    EXPECT_LT(ErrorRms(sent, got, 138, 250), 0.55 * ErrorRms(sent, raw, 138, 250));
    // The rows on either side of the edge keep their own level.
    EXPECT_LT(ErrorRms(sent, got, 126, 129), ErrorRms(sent, raw, 126, 129));
    // Every row is smoothed and shown again, the last ones with the
    // picture's last row.
    EXPECT_EQ(shown.First, 0);
    EXPECT_EQ(shown.Last, kHeight - 1);
}

TEST(RowDenoise, ClicksOfDeepNoiseGoAndAThinLineStays)
{
    // A black line one row thin across the light half of the picture, and
    // clicks one and two columns wide in noise of 20 levels.
    PictureBuffer sent = Sent();
    constexpr int kLine = 190;
    sent.FillRect(0, kLine, kWidth, kLine + 1, MakeColour(0, 0, 0));
    std::set<std::pair<int, int>> clicks;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> column(4, kWidth - 6);
    std::uniform_int_distribution<int> row(4, kHeight - 6);
    for (int i = 0; i < 300; ++i) {
        const int x = column(random);
        const int y = row(random);
        // Within the bars of the dark half, clear of their edges.
        if (y < kHeight / 2 - 4 && x % 40 >= 4 && x % 40 < 35) {
            clicks.insert({ x, y });
            if (i % 2 == 0) {
                clicks.insert({ x + 1, y });
            }
        }
    }
    RowRange shown;
    const PictureBuffer got = Receive(sent, 20.0, true, shown, clicks);
    double worst = 0.0;
    for (const auto& [x, y] : clicks) {
        worst
            = std::max(worst, std::abs(static_cast<double>(RedOf(got.Pixel(x, y))) - Level(x, y)));
    }
    EXPECT_LT(worst, 60.0) << "a click left (150 levels)";
    double line = 0.0;
    for (int x = 0; x < kWidth; ++x) {
        line += RedOf(got.Pixel(x, kLine));
    }
    EXPECT_LT(line / kWidth, 30.0) << "the line is kept";
}

TEST(RowDenoise, ColourDifferencesComeOutCleanerWithTheEdgesBetweenColoursKept)
{
    // Bars of four colours across the columns, the colours changing at row
    // 128: edges of colour both ways.
    constexpr std::array<Colour, 8> kColours { MakeColour(200, 60, 60), MakeColour(60, 170, 80),
        MakeColour(70, 90, 210), MakeColour(190, 180, 70), MakeColour(90, 200, 200),
        MakeColour(180, 90, 190), MakeColour(120, 120, 120), MakeColour(220, 140, 60) };
    PictureBuffer sent(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            sent.SetPixel(x, y, kColours[static_cast<std::size_t>((x / 80) + (y < 128 ? 0 : 4))]);
        }
    }
    RowRange shown;
    constexpr Sending kSent = Sending::ColourDifference;
    const PictureBuffer raw = Receive(sent, 20.0, false, shown, {}, kSent);
    const PictureBuffer lumaRule = Receive(sent, 20.0, true, shown, {}, kSent, false);
    const PictureBuffer got = Receive(sent, 20.0, true, shown, {}, kSent, true);
    for (const auto& [first, last] : { std::pair { 12, 116 }, std::pair { 140, 243 } }) {
        const double before = ErrorRms(sent, raw, first, last);
        EXPECT_LT(ErrorRms(sent, got, first, last), 0.85 * ErrorRms(sent, lumaRule, first, last));
        EXPECT_LT(ErrorRms(sent, got, first, last), 0.3 * before);
    }
    // The rows on either side of the change of colour, and the columns on
    // either side of each change across the row, keep their own colour.
    EXPECT_LT(ErrorRms(sent, got, 126, 129), ErrorRms(sent, raw, 126, 129));
    for (int edge = 80; edge < kWidth; edge += 80) {
        EXPECT_LT(ErrorRms(sent, got, 12, 243, edge - 2, edge + 1),
            ErrorRms(sent, raw, 12, 243, edge - 2, edge + 1))
            << "the edge at column " << edge;
    }
}

TEST(RowDenoise, ACleanPictureComesOutAsItCame)
{
    const PictureBuffer sent = Sent();
    RowRange shown;
    const PictureBuffer raw = Receive(sent, 1.5, false, shown);
    const PictureBuffer got = Receive(sent, 1.5, true, shown);
    EXPECT_TRUE(shown.Empty());
    EXPECT_EQ(ErrorRms(raw, got, 0, kHeight - 1), 0.0);
}

} // namespace
} // namespace tolvex
