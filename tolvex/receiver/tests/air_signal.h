// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The sending side, for the receiver's tests: the tone of every pixel period
// of a transmission (call-sign ID, VIS headers or FAX480 start signal, AVT
// header, picture lines, tail) built from a picture, as the transmitter lays
// them out. Fed to the receiver one tick at a time, it checks the receiver's
// geometry exactly, without the audio path in between.
#ifndef TOLVEX_RECEIVER_TESTS_AIR_SIGNAL_H
#define TOLVEX_RECEIVER_TESTS_AIR_SIGNAL_H

#include "image/picture_buffer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvex::testing {

struct AirOptions {
    std::string CallSign; ///< empty: no call-sign ID
    bool Headers = true; ///< the VIS headers (or FAX480 start, AVT header)
    bool StandardLineCount = false; ///< "Use Standard Line Count"
};

/// A run of tones at one pixel clock.
struct AirSegment {
    double PixelTime = 0.0; ///< [s]
    std::vector<uint16_t> Tones; ///< [Hz] one per pixel period
};

/// A transmission of `picture` in mode table row `row`, in the segments of its
/// pixel clocks (the AVT header has a clock of its own). The picture has the
/// mode's size (320 x 256 or 640 x 496); "FAX480-L" has its top 16 rows
/// painted white, as sent.
std::vector<AirSegment> TransmissionSegments(
    uint16_t row, const PictureBuffer& picture, const AirOptions& options = {});

/// The same as one run of frequencies [Hz], one per pixel period.
std::vector<uint16_t> Transmission(
    uint16_t row, const PictureBuffer& picture, const AirOptions& options = {});

/// Only the headers of a transmission in mode table row `row`: the call-sign
/// ID (when given), the VIS headers (or FAX480 start signal) and, for AVT
/// modes, the AVT header; every tick at the mode's clock.
std::vector<uint16_t> HeaderTones(uint16_t row, const std::string& callSign = {});

/// Only the picture lines of a transmission (no headers, no tail).
std::vector<uint16_t> PictureLines(
    uint16_t row, const PictureBuffer& picture, bool standardLineCount = false);

/// A colour test picture of the given size: bars, ramps, edges and a grid,
/// with detail in both directions so a shifted component or row shows.
PictureBuffer ColourTestPicture(int width, int height);

/// The picture as a mode can carry it: the luminance for the grey modes (the
/// red component for FAX120..240), the top 16 rows white for "FAX480-L".
PictureBuffer AsReceivable(uint16_t row, const PictureBuffer& picture);

/// The picture as a receiver reads it that begins every line `lag` pixel
/// periods late, each pixel the mean over its shifted period (black beyond
/// the line's ends: the porch and the gaps): the receiver's reading of our
/// own lines of a mode whose published porch lasts a fraction of a period
/// more than ours (PublishedPorchLag).
PictureBuffer ReadLate(const PictureBuffer& picture, double lag);
/// The same with a lag of its own for each colour (R, G, B): the scans of a
/// line sent one after the other, each read where the published times put it.
PictureBuffer ReadLate(const PictureBuffer& picture, const std::array<double, 3>& lags);

/// Psnr of `received` against `sent` read `lag` periods late (ReadLate), the
/// first and last columns left out where the lag makes them take in a part of
/// what lies next to them.
double PsnrReadLate(
    const PictureBuffer& sent, const PictureBuffer& received, int first, int last, double lag);
double PsnrReadLate(const PictureBuffer& sent, const PictureBuffer& received, int first, int last,
    const std::array<double, 3>& lags);

/// Peak signal-to-noise ratio [dB] of `received` against `sent` over rows
/// first..last (inclusive) and all columns, every colour byte counted.
double Psnr(const PictureBuffer& sent, const PictureBuffer& received, int first, int last);

/// The horizontal shift [pixels] of one colour channel (0 red, 1 green, 2
/// blue) of `received` against `sent` that matches best, within -range..range,
/// over rows first..last. 0 for a picture in place.
int BestShift(const PictureBuffer& sent, const PictureBuffer& received, int channel, int first,
    int last, int range = 6);

/// The vertical shift [rows] that matches best (all channels).
int BestRowShift(
    const PictureBuffer& sent, const PictureBuffer& received, int first, int last, int range = 4);

} // namespace tolvex::testing

#endif
