// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Running the real `korvane decode` on a reference recording, for the tests
// and the benchmark: the recording written as a WAV file, the program run,
// its lines and its first picture read back.
#ifndef TOLVEX_RECEIVER_TESTS_REFERENCE_REFERENCE_DECODE_H
#define TOLVEX_RECEIVER_TESTS_REFERENCE_REFERENCE_DECODE_H

#include "image/picture_buffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvex::reference {

/// What `korvane decode` made of a recording.
struct Decoded {
    int Status = -1; ///< the program's exit status
    std::vector<std::string> Lines; ///< one per picture: "PATH: MODE, VIS n, R rows..."
    std::string Err; ///< its standard error
    std::optional<PictureBuffer> Picture; ///< the first picture, when there is one
    std::optional<double> ClockPpm; ///< the sender's clock the first picture told, if any
};

/// Writes `samples` at `rate` as `folder`/NAME.wav and runs `korvane decode
/// [options] NAME.wav NAME.png` there.
Decoded DecodeSamples(const std::string& folder, const std::string& name,
    const std::vector<int16_t>& samples, int rate, const std::vector<std::string>& options = {});

/// Runs `korvane decode [options] IN OUT.png` on a recording that is there.
Decoded DecodeFile(
    const std::string& in, const std::string& outPng, const std::vector<std::string>& options = {});

/// Whether this `korvane decode` offers `--classic` (the estimator of old),
/// as its `--help` says.
bool DecodeHasClassic();

/// The text after "PATH: " of a line (the mode, VIS, rows, ...).
std::string WhatWasDecoded(const std::string& line);

} // namespace tolvex::reference

#endif
