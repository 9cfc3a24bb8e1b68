// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// For the end-to-end tests of `korvane decode`: running the real program,
// pictures to and from PNG files, and how a decoded picture lies against the
// one that was sent (shift, slant, PSNR).
#ifndef TOLVEX_RECEIVER_TESTS_CLI_SUPPORT_H
#define TOLVEX_RECEIVER_TESTS_CLI_SUPPORT_H

#include "image/picture_buffer.h"

#include <optional>
#include <string>
#include <vector>

namespace tolvex::testing {

struct RunResult {
    int Status = -1; ///< exit status; -1 when the program did not exit normally
    std::string Out;
    std::string Err;
};

/// Runs the `korvane` program with the arguments and waits for it; `stdinFile`
/// (when given) is its standard input, `environment` (NAME=VALUE) is added.
RunResult Korvane(const std::vector<std::string>& args, const std::string& stdinFile = {},
    const std::vector<std::string>& environment = {});

/// Saves a picture as PNG; false on failure.
bool SavePng(const PictureBuffer& picture, const std::string& path);

/// Loads a PNG or BMP picture; none when it cannot be read.
std::optional<PictureBuffer> LoadPicture(const std::string& path);

/// How a received picture lies against the picture sent.
struct Geometry {
    double Psnr = 0.0; ///< [dB] over the whole picture, as it came
    double AlignedPsnr = 0.0; ///< [dB] after moving it by Shift
    int Shift = 0; ///< [pixels] horizontal offset of the picture as a whole (green)
    int ChannelSpread = 0; ///< [pixels] largest difference of the red, green, blue offsets
    int Slant = 0; ///< [pixels] offset of the bottom quarter less that of the top quarter
    int Rows = 0; ///< [rows] vertical offset
};

/// Measures `received` against `sent` (rows 1 .. height - 2; both of one size).
Geometry Measure(const PictureBuffer& sent, const PictureBuffer& received);

/// The lines `korvane decode` printed, one per picture.
std::vector<std::string> Lines(const std::string& out);
/// The clock figure [ppm] of the first picture line in out, if it has one.
std::optional<double> ClockFigureOf(const std::string& out);

} // namespace tolvex::testing

#endif
