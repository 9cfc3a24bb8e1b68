// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Noise taken out of a weak picture across its rows. The lines of a picture
// come through the noise independently of each other, while the frequency
// estimates of one line share their filters' noise: the rows below and above
// a pixel tell more about it than its neighbours in the row. Each row, once
// the rows below it that it takes in have come, is replaced by the mean of
// itself and the rows above and below (two each way, up to five in deep
// noise), per colour, taking a neighbour only where it lies within a few
// noise spreads of the pixel, so that edges across the rows stay sharp. In
// deep noise a click (a level far from both its column and its row) is first
// taken out. The spread is measured on the picture itself: the median step
// between a row and the one above, over every row so far. A picture whose
// steps are small (a clean signal) is left exactly as it came.
//
// A picture sent as luminance and colour differences (Robot colour, PD) keeps
// the luminance so smoothed, and takes its colour differences over twice the
// rows and three columns each way: each comes through as much noise as the
// luminance, and the sum into red, green and blue raises it by 1.4 to 1.8
// times, while a picture's colour rarely changes as finely as its light. The
// same rule of a few noise spreads keeps the edges between colours.
//
// Only the rows as they came are kept (one copy of the picture, made when it
// starts); the rows written into the picture are the smoothed ones.
#ifndef TOLVEX_RECEIVER_ROW_DENOISE_H
#define TOLVEX_RECEIVER_ROW_DENOISE_H

#include "image/picture_buffer.h"
#include "receiver/line_decoder.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tolvex {

class RowDenoise {
public:
    /// Below this noise spread [levels] a picture is left as it came.
    static constexpr double kQuietSpread = 6.0;

    /// A picture of `picture`'s size starts; `on`: the noise-robust
    /// estimator is in use (with the classic one the rows stay as they come);
    /// `colourDifference`: it is sent as luminance and colour differences.
    void Start(const PictureBuffer& picture, bool on, bool colourDifference = false);

    /// The rows `written` have just been written into `picture` (in any
    /// order, the last line's rows): every row not yet smoothed whose rows
    /// below have all come is smoothed, and added to `changed`.
    void RowsWritten(PictureBuffer& picture, const RowRange& written, RowRange& changed);

    /// The spread of the noise measured so far [levels].
    double Spread() const;

private:
    void Measure(int row);
    void Smooth(PictureBuffer& picture, int row) const;
    /// R, G, B of the luminance of `smoothed` and the colour differences
    /// around (x, row), taken over `rows` rows and three columns each
    /// way.
    Colour WithColourAround(Colour smoothed, int row, int x, int rows, double spread) const;
    /// The rows below a row that must have come before it is smoothed.
    int Reach() const;
    /// The index of column x of row y in the rows kept.
    std::size_t At(int y, int x) const;
    /// Level c of colour k at (x, row), or its column's median where it is a
    /// click of deep noise.
    int WithoutClick(int c, int row, int x, int k, double spread) const;

    bool on_ = false;
    int width_ = 0;
    int height_ = 0;
    bool colourDifference_ = false;
    std::vector<Colour> raw_; ///< the rows as they came
    /// Their colour differences as sent, 0.713 (R - Y) and 0.564 (B - Y)
    /// [quarter levels], in a picture sent as colour differences.
    std::vector<std::array<int16_t, 2>> chroma_;
    std::vector<uint8_t> have_; ///< which rows have come
    int next_ = 0; ///< the first row not yet smoothed
    std::array<uint32_t, 256> steps_ {}; ///< steps between rows, by size
    uint64_t stepCount_ = 0;
};

} // namespace tolvex

#endif
