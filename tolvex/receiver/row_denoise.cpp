// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/row_denoise.h"

#include "engine/colour_difference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace tolvex {

namespace {

/// A neighbour joins the mean where it lies within this many noise spreads.
constexpr double kJoinSpreads = 4.0;
/// Rows above and below that may join: at least these, and one more for
/// every so many levels of noise spread, up to the most. In deep noise the
/// noise outweighs the detail that rows further off may take away.
constexpr int kLeastRadius = 2;
constexpr int kMostRadius = 5;
constexpr double kSpreadPerRow = 5.0;
/// The median step between rows over the spread of the noise: the difference
/// of two independent normal values has a median magnitude of 0.954 spreads.
constexpr double kStepsPerSpread = 0.954;
/// Steps between rows measured before the spread is trusted.
constexpr uint64_t kFirstSteps = 2000;

/// In deep noise (a spread of at least this many levels), a level this many
/// spreads from both the median of its column (two rows each way) and the
/// median of its row (three columns each way) is a click of the noise: the
/// column's median stands for it. A thin line across the rows, or detail down
/// them, lies near one of the two medians and stays.
constexpr double kClickFrom = 15.0;
constexpr double kClickSpreads = 3.0;
constexpr int kClickRows = 2;
constexpr int kClickColumns = 3;

/// The colour differences of a picture sent so are taken over this many
/// times the rows the luminance is, and this many columns each way; a
/// neighbour joins where it lies within this many noise spreads.
constexpr int kChromaRowsPerRow = 2;
constexpr int kChromaColumns = 3;
constexpr double kChromaJoinSpreads = 3.0;
/// The colour differences are kept in quarter levels.
constexpr double kChromaUnit = 4.0;

uint8_t Channel(Colour c, int k)
{
    return static_cast<uint8_t>(c >> (8 * k));
}

/// The median of n small values (sorted in place).
int Median(int* v, int n)
{
    for (int i = 1; i < n; ++i) {
        const int t = v[i];
        int j = i;
        for (; j > 0 && v[j - 1] > t; --j) {
            v[j] = v[j - 1];
        }
        v[j] = t;
    }
    return v[n / 2];
}

double LumaOf(Colour c)
{
    return kLumaR * Channel(c, 0) + kLumaG * Channel(c, 1) + kLumaB * Channel(c, 2);
}

uint8_t Level(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

void RowDenoise::Start(const PictureBuffer& picture, bool on, bool colourDifference)
{
    on_ = on;
    colourDifference_ = colourDifference;
    width_ = picture.Width();
    height_ = picture.Height();
    next_ = 0;
    steps_.fill(0);
    stepCount_ = 0;
    if (!on_) {
        return;
    }
    raw_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    have_.assign(static_cast<std::size_t>(height_), 0);
    if (colourDifference_) {
        chroma_.assign(raw_.size(), {});
    } else {
        chroma_.clear();
    }
}

std::size_t RowDenoise::At(int y, int x) const
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_)
        + static_cast<std::size_t>(x);
}

int RowDenoise::Reach() const
{
    return colourDifference_ ? kChromaRowsPerRow * kMostRadius : kMostRadius;
}

double RowDenoise::Spread() const
{
    if (stepCount_ < kFirstSteps) {
        return 0.0;
    }
    uint64_t seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += steps_[static_cast<std::size_t>(v)];
        if (2 * seen >= stepCount_) {
            return v / kStepsPerSpread;
        }
    }
    return 255.0;
}

void RowDenoise::Measure(int row)
{
    if (row == 0 || have_[static_cast<std::size_t>(row - 1)] == 0) {
        return;
    }
    const Colour* above = &raw_[At(row - 1, 0)];
    const Colour* here = &raw_[At(row, 0)];
    for (int x = 0; x < width_; ++x) {
        for (int k = 0; k < 3; ++k) {
            const int d = std::abs(Channel(here[x], k) - Channel(above[x], k));
            ++steps_[static_cast<std::size_t>(d)];
        }
    }
    stepCount_ += 3u * static_cast<uint64_t>(width_);
}

void RowDenoise::RowsWritten(PictureBuffer& picture, const RowRange& written, RowRange& changed)
{
    if (!on_ || written.Empty() || picture.Width() != width_ || picture.Height() != height_) {
        return;
    }
    for (int y = std::max(0, written.First); y <= std::min(written.Last, height_ - 1); ++y) {
        Colour* row = &raw_[At(y, 0)];
        for (int x = 0; x < width_; ++x) {
            row[x] = picture.Pixel(x, y);
        }
        if (colourDifference_) {
            auto* chroma = &chroma_[At(y, 0)];
            for (int x = 0; x < width_; ++x) {
                const double luma = LumaOf(row[x]);
                chroma[x] = { static_cast<int16_t>(std::lround(
                                  kChromaUnit * kCrScale * (Channel(row[x], 0) - luma))),
                    static_cast<int16_t>(
                        std::lround(kChromaUnit * kCbScale * (Channel(row[x], 2) - luma))) };
            }
        }
        have_[static_cast<std::size_t>(y)] = 1;
    }
    for (int y = std::max(0, written.First); y <= std::min(written.Last, height_ - 1); ++y) {
        Measure(y);
    }
    // Every row the most rows above the lowest new one has its neighbours
    // below now; with the picture's last row every row has what it will get.
    const int lowest = std::min(written.Last, height_ - 1);
    const int last = lowest == height_ - 1 ? lowest : lowest - Reach();
    if (Spread() < kQuietSpread) {
        next_ = std::max(next_, last + 1);
        return;
    }
    for (; next_ <= last; ++next_) {
        if (have_[static_cast<std::size_t>(next_)] != 0) {
            Smooth(picture, next_);
            changed.Add(next_);
        }
    }
}

int RowDenoise::WithoutClick(int c, int row, int x, int k, double spread) const
{
    int column[2 * kClickRows + 1];
    int n = 0;
    column[n++] = c;
    for (int d = 1; d <= kClickRows; ++d) {
        for (const int y : { row - d, row + d }) {
            if (y >= 0 && y < height_ && have_[static_cast<std::size_t>(y)] != 0) {
                column[n++] = Channel(raw_[At(y, x)], k);
            }
        }
    }
    const int down = Median(column, n);
    int across[2 * kClickColumns];
    int m = 0;
    const Colour* here = &raw_[At(row, 0)];
    for (int d = -kClickColumns; d <= kClickColumns; ++d) {
        if (d != 0 && x + d >= 0 && x + d < width_) {
            across[m++] = Channel(here[x + d], k);
        }
    }
    const int along = m > 0 ? Median(across, m) : c;
    const double limit = kClickSpreads * spread;
    return std::abs(c - down) > limit && std::abs(c - along) > limit ? down : c;
}

void RowDenoise::Smooth(PictureBuffer& picture, int row) const
{
    const double spread = Spread();
    const double limit = kJoinSpreads * spread;
    const int radius = std::clamp(
        static_cast<int>(std::lround(spread / kSpreadPerRow)), kLeastRadius, kMostRadius);
    const auto rowOf = [this](int y) -> const Colour* {
        if (y < 0 || y >= height_ || have_[static_cast<std::size_t>(y)] == 0) {
            return nullptr;
        }
        return &raw_[At(y, 0)];
    };
    const Colour* here = rowOf(row);
    std::array<const Colour*, 2 * kMostRadius> near {};
    for (int d = 1; d <= radius; ++d) {
        near[static_cast<std::size_t>(2 * d - 2)] = rowOf(row - d);
        near[static_cast<std::size_t>(2 * d - 1)] = rowOf(row + d);
    }
    for (int x = 0; x < width_; ++x) {
        uint8_t out[3];
        for (int k = 0; k < 3; ++k) {
            int c = Channel(here[x], k);
            if (spread >= kClickFrom) {
                c = WithoutClick(c, row, x, k, spread);
            }
            int sum = c;
            int weight = 1;
            for (const Colour* n : near) {
                if (n != nullptr) {
                    const int v = Channel(n[x], k);
                    if (std::abs(v - c) <= limit) {
                        sum += v;
                        ++weight;
                    }
                }
            }
            out[k] = static_cast<uint8_t>((sum + weight / 2) / weight);
        }
        const Colour smoothed = MakeColour(out[0], out[1], out[2]);
        picture.SetPixel(x, row,
            colourDifference_
                ? WithColourAround(smoothed, row, x, kChromaRowsPerRow * radius, spread)
                : smoothed);
    }
}

Colour RowDenoise::WithColourAround(Colour smoothed, int row, int x, int rows, double spread) const
{
    const std::array<int16_t, 2> centre = chroma_[At(row, x)];
    const double limit = kChromaJoinSpreads * spread * kChromaUnit;
    std::array<int, 2> sum {};
    std::array<int, 2> count {};
    for (int y = std::max(0, row - rows); y <= std::min(height_ - 1, row + rows); ++y) {
        if (have_[static_cast<std::size_t>(y)] == 0) {
            continue;
        }
        for (int c = std::max(0, x - kChromaColumns); c <= std::min(width_ - 1, x + kChromaColumns);
             ++c) {
            const std::array<int16_t, 2> v = chroma_[At(y, c)];
            for (std::size_t k = 0; k < 2; ++k) {
                if (std::abs(v[k] - centre[k]) <= limit) {
                    sum[k] += v[k];
                    ++count[k];
                }
            }
        }
    }
    // The centre always joins, so neither count is 0.
    const double cr = sum[0] / (kChromaUnit * kCrScale * count[0]);
    const double cb = sum[1] / (kChromaUnit * kCbScale * count[1]);
    const double luma = LumaOf(smoothed);
    const double red = luma + cr;
    const double blue = luma + cb;
    const double green = (luma - kLumaR * red - kLumaB * blue) / kLumaG;
    return MakeColour(Level(red), Level(green), Level(blue));
}

} // namespace tolvex
