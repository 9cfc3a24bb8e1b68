// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The reference sender's audio, and what the air does to it. A schedule of
// tones becomes samples at any rate: every sample takes the tone in force at
// its own instant, with the phase integrated exactly from the start, so the
// tones are phase continuous and every change falls on the right sample. Then
// the impairments of a real path: level and clipping, fades, DC, white noise
// at a given SNR, silence before and after. All of it is deterministic; the
// noise comes from its seed.
#ifndef TOLVEX_RECEIVER_TESTS_REFERENCE_REFERENCE_AUDIO_H
#define TOLVEX_RECEIVER_TESTS_REFERENCE_REFERENCE_AUDIO_H

#include "receiver/tests/reference/reference_sender.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvex::reference {

/// How the sender's own clock and tuning run.
struct RenderOptions {
    double Rate = 22050.0; ///< [Hz] samples per second of the recording
    double ClockPpm
        = 0.0; ///< [ppm] the sender's clock fast (+) or slow (-) against the recording's
    double ShiftHz = 0.0; ///< [Hz] every tone off by this much (mistuning, SSB)
};

/// The schedule as samples of a unit sine (peak 1). A sender clock fast by
/// p ppm sends everything 1 + p/1e6 times faster and higher.
std::vector<double> Render(const Schedule& schedule, const RenderOptions& options = {});

/// A stretch where the signal drops.
struct Fade {
    double Start = 0.0; ///< [s] from the start of the signal
    double Length = 0.0; ///< [s]
    double DepthDb = 20.0; ///< [dB] drop of the signal (the noise stays)
};

/// What the path between sender and recording adds.
struct Impairments {
    double LevelDbfs = -6.0; ///< [dBFS] peak of the signal; above 0 it clips
    std::optional<double> SnrDb {}; ///< signal power over the power of white noise, 0..rate/2
    double DcTimesRms = 0.0; ///< DC offset as a multiple of the signal's RMS
    std::vector<Fade> Fades {};
    double LeadSeconds = 0.0; ///< [s] of silence (with the noise) before the signal
    double TailSeconds = 0.0; ///< [s] of silence (with the noise) after it
    uint32_t Seed = 1; ///< of the noise
};

/// The signal through the impairments, as 16-bit samples (rounded, clipped).
/// The SNR counts the signal's power over the signal's own stretch (after
/// level and fades), the noise's over the whole band.
std::vector<int16_t> Impair(const std::vector<double>& signal, double rate, const Impairments& how);

/// Any recording as a sender whose clock runs `ppm` fast (+) or slow (-)
/// would have made it: resampled (libsoxr, very high quality) so that it
/// plays 1 + ppm/1e6 times faster and higher. For recordings that were not
/// rendered here (ours, or other encoders'); Render does it exactly.
std::vector<double> ChangeClock(const std::vector<double>& x, double ppm);

/// Any recording with all its tones moved by `hz` (a receiver tuned off):
/// the analytic signal (a 511-tap Hilbert filter) turned by hz. The band
/// below about 100 Hz and above rate/2 - 100 Hz is not kept exactly.
std::vector<double> ShiftTones(const std::vector<double>& x, double rate, double hz);

/// The largest magnitude of the samples (1 for a full-scale sine).
double PeakOf(const std::vector<double>& x);

/// White Gaussian noise [full scale 1] of the given RMS, `count` samples.
std::vector<double> GaussianNoise(std::size_t count, double rms, uint32_t seed);

/// Near-silence: triangular dither of +-1 LSB, as a 16-bit card's idle input.
std::vector<int16_t> Dither(std::size_t count, uint32_t seed);

/// Writes 16-bit mono samples as a WAV file; false on failure.
bool WriteWav16(const std::string& path, const std::vector<int16_t>& samples, int rate);

/// Reads a sound file of any format libsndfile knows (the first channel, full
/// scale 1); empty on failure. `rate` receives its rate.
std::vector<double> ReadSound(const std::string& path, int* rate = nullptr);

} // namespace tolvex::reference

#endif
