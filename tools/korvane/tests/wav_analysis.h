// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// An independent look at a recording, for the command line's tests: the WAV
// file read directly, and its tones measured from the zero crossings of the
// samples (no part of the station's own estimator is used).
#ifndef KORVANE_TOOLS_TESTS_WAV_ANALYSIS_H
#define KORVANE_TOOLS_TESTS_WAV_ANALYSIS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::test {

struct Wav {
    uint32_t Rate = 0; ///< [Hz]
    uint16_t Channels = 0;
    uint16_t Bits = 0;
    std::vector<int16_t> Samples;
};

/// Reads a PCM WAV file of 16-bit samples; nothing when it is not one.
std::optional<Wav> ReadWav(const std::string& path, std::string* error = nullptr);

/// One half cycle of the signal between two zero crossings [samples, with
/// fractions from linear interpolation], and its frequency [Hz].
struct HalfCycle {
    double Start;
    double End;
    double Hz;
};

/// The half cycles of the whole signal. A stretch of digital silence has no
/// crossings; the half cycle over it is long and reads as a low frequency.
std::vector<HalfCycle> HalfCycles(const std::vector<int16_t>& samples, uint32_t rate);

/// A run of consecutive half cycles of one nominal tone.
struct Segment {
    uint16_t Tone; ///< the nominal tone [Hz]
    double Start; ///< [samples]
    double End; ///< [samples]
    uint32_t Cycles; ///< half cycles in it

    double Length() const { return End - Start; }
};

/// Splits the half cycles into runs of the nominal tones given: each half
/// cycle belongs to the nearest tone when it is within `tolerance` [Hz] of
/// it; others end the run they interrupt and belong to none.
std::vector<Segment> Segments(
    const std::vector<HalfCycle>& cycles, const std::vector<uint16_t>& tones, double tolerance);

/// The segments without the short ones (a half cycle or two that straddles a
/// change of tone), neighbours of one tone joined again when what parted
/// them was that short.
std::vector<Segment> Settled(const std::vector<Segment>& segments, double minLength);

/// The least-squares line through points (k, y[k]): slope and intercept.
struct LineFit {
    double Slope = 0.0;
    double Intercept = 0.0;
    double MaxResidual = 0.0; ///< largest |y[k] - line(k)|
};
LineFit FitLine(const std::vector<double>& y);

} // namespace korvane::test

#endif
