// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Scoring a received picture against the picture sent, the way receivers are
// compared: PSNR over R, G and B at the best whole-pixel offset, the gain of
// the colour difference, and the slant.
#ifndef TOLVEX_RECEIVER_TESTS_REFERENCE_REFERENCE_SCORE_H
#define TOLVEX_RECEIVER_TESTS_REFERENCE_REFERENCE_SCORE_H

#include "image/picture_buffer.h"

#include <vector>

namespace tolvex::reference {

/// PSNR at the best offset.
struct PictureScore {
    double Psnr = 0.0; ///< [dB] over R, G and B, peak 255
    int Dx = 0; ///< [pixels] received column = sent column + Dx
    int Dy = 0; ///< [rows] received row = sent row + Dy
};

/// `received` against `sent` over the sent picture less `margin` pixels on
/// every side, at the whole-pixel offset within +-`range` (both axes) that
/// gives the highest PSNR. The received picture may be larger (its top-left
/// part is compared); pixels outside it count as black.
PictureScore ScorePicture(
    const PictureBuffer& sent, const PictureBuffer& received, int range = 4, int margin = 4);

/// Least-squares slopes of the received colour difference against the one
/// sent (ITU-R 601, full range), over the same area at offset dx, dy: 1 is the
/// right gain; an exchange of Cr and Cb gives about 0 or less.
struct ColourGain {
    double Cr = 0.0;
    double Cb = 0.0;
};
ColourGain ColourDifferenceGain(
    const PictureBuffer& sent, const PictureBuffer& received, int dx, int dy, int margin = 4);

/// The slant [pixels]: the horizontal position of the picture's content at its
/// last row less that at its first, from a line fitted through the offset of
/// every row with vertical edges in it (the row's luminance matched within
/// +-`range` pixels, to a fraction of a pixel). Rows offset by dy.
double Slant(const PictureBuffer& sent, const PictureBuffer& received, int dy = 0, int range = 40);

/// The horizontal offset [pixels, to a fraction] of one row's luminance.
struct RowOffset {
    int Row = 0;
    double Shift = 0.0; ///< received column = sent column + Shift
};
/// The offsets of the rows that have vertical edges to be placed by.
std::vector<RowOffset> RowOffsets(
    const PictureBuffer& sent, const PictureBuffer& received, int dy = 0, int range = 40);

/// The mean colour of a rectangle (right and bottom exclusive) as R, G, B.
struct MeanColour {
    double R = 0.0;
    double G = 0.0;
    double B = 0.0;
};
MeanColour MeanOf(const PictureBuffer& picture, int left, int top, int right, int bottom);

} // namespace tolvex::reference

#endif
