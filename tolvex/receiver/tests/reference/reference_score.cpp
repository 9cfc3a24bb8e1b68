// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/tests/reference/reference_score.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tolvex::reference {

namespace {

// Compares a received picture with the one sent, pixel by pixel. ScorePicture tries whole-pixel
// offsets and keeps the one with the least squared error; a caller can pass that offset on to
// ColourDifferenceGain, which fits received colour differences against sent ones. RowOffsets
// places each usable row horizontally to a fraction of a pixel, and Slant fits a line through
// those offsets. Received pixels outside the picture count as black throughout, so a short or
// shifted picture costs score instead of reading out of bounds.
Colour PixelOrBlack(const PictureBuffer& p, int x, int y)
{
    return p.Contains(x, y) ? p.Pixel(x, y) : kBlack;
}

// Weights of red, green and blue add up to 1, so white gives 255 and a grey gives its own level.
double Luma(Colour c)
{
    return 0.299 * RedOf(c) + 0.587 * GreenOf(c) + 0.114 * BlueOf(c);
}

} // namespace

PictureScore ScorePicture(
    const PictureBuffer& sent, const PictureBuffer& received, int range, int margin)
{
    PictureScore best;
    double bestSe = std::numeric_limits<double>::infinity();
    const int w = sent.Width();
    const int h = sent.Height();
    long count = 0;
    for (int dy = -range; dy <= range; ++dy) {
        for (int dx = -range; dx <= range; ++dx) {
            double se = 0.0;
            // The area depends only on the sent picture and the margin, so every offset yields the
            // same count and the last one serves for the mean below.
            count = 0;
            for (int y = margin; y < h - margin; ++y) {
                for (int x = margin; x < w - margin; ++x) {
                    const Colour a = sent.Pixel(x, y);
                    const Colour b = PixelOrBlack(received, x + dx, y + dy);
                    const int dr = RedOf(a) - RedOf(b);
                    const int dg = GreenOf(a) - GreenOf(b);
                    const int db = BlueOf(a) - BlueOf(b);
                    se += dr * dr + dg * dg + db * db;
                    ++count;
                }
            }
            // On equal error the smaller total shift wins. A flat picture matches equally well at
            // many offsets, and without this the first one tried, -range on both axes, would be
            // reported. Testing for equality is sound because se is a sum of whole numbers.
            const bool nearer = std::abs(dx) + std::abs(dy) < std::abs(best.Dx) + std::abs(best.Dy);
            if (se < bestSe || (se == bestSe && nearer)) {
                bestSe = se;
                best.Dx = dx;
                best.Dy = dy;
            }
        }
    }
    // Three channels per pixel enter the mean. The lower bound of 1 avoids dividing by zero when
    // the margins leave no area.
    const double mse = bestSe / static_cast<double>(std::max(1L, 3 * count));
    // An exact match would have an infinite ratio, so it is given as 99 dB. A mean squared error
    // of 65.025 gives 65025 / 65.025 = 1000, or 30 dB.
    best.Psnr = mse <= 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    return best;
}

ColourGain ColourDifferenceGain(
    const PictureBuffer& sent, const PictureBuffer& received, int dx, int dy, int margin)
{
    // Slope of received on sent: sum (s - ms)(r - mr) / sum (s - ms)^2.
    struct Fit {
        // Running sums are enough for the slope, so no pixel values need to be stored.
        double S = 0, R = 0, SS = 0, SR = 0;
        long N = 0;
        void Add(double s, double r)
        {
            S += s;
            R += r;
            SS += s * s;
            SR += s * r;
            ++N;
        }
        double Slope() const
        {
            const double n = static_cast<double>(N);
            const double var = SS - S * S / n;
            // Sent values without spread have no slope and give 0. With no pixels at all var is
            // NaN, the comparison fails and the result is again 0.
            return var > 0.0 ? (SR - S * R / n) / var : 0.0;
        }
    };
    Fit cr;
    Fit cb;
    for (int y = margin; y < sent.Height() - margin; ++y) {
        for (int x = margin; x < sent.Width() - margin; ++x) {
            const Colour a = sent.Pixel(x, y);
            const Colour b = PixelOrBlack(received, x + dx, y + dy);
            // The usual offset of 128 is left out, since a constant added to the values does not
            // alter a slope.
            cr.Add(0.713 * (RedOf(a) - Luma(a)), 0.713 * (RedOf(b) - Luma(b)));
            cb.Add(0.564 * (BlueOf(a) - Luma(a)), 0.564 * (BlueOf(b) - Luma(b)));
        }
    }
    return { cr.Slope(), cb.Slope() };
}

std::vector<RowOffset> RowOffsets(
    const PictureBuffer& sent, const PictureBuffer& received, int dy, int range)
{
    const int w = sent.Width();
    std::vector<RowOffset> rows;
    std::vector<double> a(static_cast<std::size_t>(w));
    std::vector<double> b(static_cast<std::size_t>(w));
    for (int y = 0; y < sent.Height(); ++y) {
        // Rows that fall above or below the received picture are left out, not matched against
        // black.
        if (!received.Contains(0, y + dy)) {
            continue;
        }
        double edges = 0.0;
        for (int x = 0; x < w; ++x) {
            a[static_cast<std::size_t>(x)] = Luma(sent.Pixel(x, y));
            b[static_cast<std::size_t>(x)] = Luma(PixelOrBlack(received, x, y + dy));
            if (x > 0) {
                edges = std::max(edges,
                    std::abs(a[static_cast<std::size_t>(x)] - a[static_cast<std::size_t>(x - 1)]));
            }
        }
        // The largest luminance step between neighbouring columns decides. A flat row would cost
        // nearly the same at every shift and give a meaningless offset.
        if (edges < 20.0) {
            continue; // nothing to place the row by
        }
        std::vector<double> cost(static_cast<std::size_t>(2 * range + 1));
        for (int s = -range; s <= range; ++s) {
            double se = 0.0;
            // Leaving out range columns at each side keeps x + s within 0 to w - 1 for every
            // shift. The sent picture must be wider than twice range, 80 pixels by default, or no
            // column is compared.
            for (int x = range; x < w - range; ++x) {
                const double d
                    = a[static_cast<std::size_t>(x)] - b[static_cast<std::size_t>(x + s)];
                se += d * d;
            }
            cost[static_cast<std::size_t>(s + range)] = se;
        }
        const auto best
            = static_cast<int>(std::min_element(cost.begin(), cost.end()) - cost.begin());
        // The cost index starts at -range: with a range of 40, index 43 is a shift of 3.
        double shift = best - range;
        // A minimum at either end of the range has only one neighbour, so it stays at the whole
        // pixel.
        if (best > 0 && best < 2 * range) {
            // A parabola through the minimum and its neighbours.
            const double l = cost[static_cast<std::size_t>(best - 1)];
            const double c = cost[static_cast<std::size_t>(best)];
            const double r = cost[static_cast<std::size_t>(best + 1)];
            const double den = l - 2.0 * c + r;
            if (den > 0.0) {
                // Costs of 4, 1 and 2 give den = 4 and add 0.5 * 2 / 4 = 0.25, moving towards the
                // cheaper neighbour.
                shift += 0.5 * (l - r) / den;
            }
        }
        rows.push_back({ y, shift });
    }
    return rows;
}

double Slant(const PictureBuffer& sent, const PictureBuffer& received, int dy, int range)
{
    std::vector<double> ys;
    std::vector<double> shifts;
    for (const RowOffset& r : RowOffsets(sent, received, dy, range)) {
        ys.push_back(r.Row);
        shifts.push_back(r.Shift);
    }
    // One row cannot define a line, so fewer than two report no slant.
    if (ys.size() < 2) {
        return 0.0;
    }
    // A line through the offsets; a second fit without the rows more than
    // 2 pixels off the first (rows lost to noise).
    double slope = 0.0;
    std::vector<bool> use(ys.size(), true);
    for (int pass = 0; pass < 2; ++pass) {
        double n = 0, sy = 0, ss = 0, syy = 0, sys = 0;
        for (std::size_t i = 0; i < ys.size(); ++i) {
            if (use[i]) {
                n += 1;
                sy += ys[i];
                ss += shifts[i];
                syy += ys[i] * ys[i];
                sys += ys[i] * shifts[i];
            }
        }
        const double var = syy - sy * sy / n;
        // If the first pass rejected nearly all rows, the loop ends here and the slope of that
        // pass stands.
        if (n < 2 || var <= 0.0) {
            break;
        }
        slope = (sys - sy * ss / n) / var;
        const double offset = (ss - slope * sy) / n;
        for (std::size_t i = 0; i < ys.size(); ++i) {
            // Rows are judged afresh against the line just fitted; the second pass then uses only
            // those within 2 pixels.
            use[i] = std::abs(shifts[i] - (offset + slope * ys[i])) <= 2.0;
        }
    }
    // Pixels per row times the distance from first to last row: a slope of 0.01 over 256 rows
    // gives 2.55 pixels.
    return slope * (sent.Height() - 1);
}

MeanColour MeanOf(const PictureBuffer& picture, int left, int top, int right, int bottom)
{
    MeanColour m;
    double n = 0.0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            // Pixels outside the picture add black and still count in n, so they pull the mean
            // down. An empty rectangle returns zeros.
            const Colour c = PixelOrBlack(picture, x, y);
            m.R += RedOf(c);
            m.G += GreenOf(c);
            m.B += BlueOf(c);
            n += 1.0;
        }
    }
    if (n > 0.0) {
        m.R /= n;
        m.G /= n;
        m.B /= n;
    }
    return m;
}

} // namespace tolvex::reference
