// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Recordings for the receiver's tests: a transmission played through SONDRA's
// tone synthesiser into a WAV file (its file playback), and the samples of a
// WAV file read, changed (noise) and written back.
#ifndef TOLVEX_RECEIVER_TESTS_AIR_WAV_H
#define TOLVEX_RECEIVER_TESTS_AIR_WAV_H

#include "receiver/tests/air_signal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvex::testing {

/// Plays the segments into a 16-bit mono WAV at the base rate `rate` [Hz],
/// the synthesiser's clock taken as `rate` + `trimHz` (a transmit clock that
/// runs fast or slow by that much). Appends to nothing: the file is new.
/// False when SONDRA refused the file or stopped taking tones.
bool PlayIntoWav(const std::string& path, const std::vector<AirSegment>& segments, uint16_t rate,
    double trimHz = 0.0);

/// The samples and rate of a 16-bit mono WAV file; empty on a read error.
std::vector<int16_t> ReadWav(const std::string& path, int* rate = nullptr);

/// Writes samples as a 16-bit mono WAV file.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate);

/// Adds white Gaussian noise over the whole band (0 to half the rate) so that
/// the power of the non-silent part of the signal over the noise power is
/// `snrDb`; clipped to 16 bits. The seed makes it repeatable.
std::vector<int16_t> WithNoise(const std::vector<int16_t>& samples, double snrDb, uint32_t seed);

/// A temporary folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace tolvex::testing

#endif
