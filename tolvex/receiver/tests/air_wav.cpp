// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/tests/air_wav.h"

#include "sondra.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sndfile.h>
#include <thread>

namespace tolvex::testing {

namespace {

// Bounds a single wait, not a whole transmission: Offer starts a new deadline for each tone, and
// PlayIntoWav starts one more for the pages still playing at the end.
constexpr auto kGiveUp = std::chrono::seconds(30);

void Nap()
{
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

/// Offers a tone until SONDRA takes it (pages come back as the device plays).
bool Offer(int16_t hz)
{
    const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
    // The tone is tried before the clock is read, so one that is taken at once costs neither a nap
    // nor a deadline check.
    while (WRITEFREQ(hz) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        Nap();
    }
    return true;
}

} // namespace

bool PlayIntoWav(
    const std::string& path, const std::vector<AirSegment>& segments, uint16_t rate, double trimHz)
{
    if (SETAUDIODEVICES(nullptr, ("file:" + path).c_str(), "fast") != 0) {
        return false;
    }
    SETBASESAMPLERATE(rate);
    SETSAMPLERATE(rate + trimHz);
    SETPIXELTIMER(segments.empty() ? 0.0005 : segments.front().PixelTime);
    if (OPENTX(0) != 0) {
        return false;
    }
    bool ok = true;
    for (const AirSegment& segment : segments) {
        // Segments can differ in pixel clock, so the timer is set again before the first tone of
        // the segment is offered.
        SETPIXELTIMER(segment.PixelTime);
        for (uint16_t hz : segment.Tones) {
            if (!Offer(static_cast<int16_t>(hz))) {
                ok = false;
                break;
            }
        }
    }
    WRITEFREQ(-1);
    const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
    // Tones that were taken may still be waiting to be played. The file counts as complete once
    // the queue call reports the full page count; closing earlier could cut off the end of the
    // recording.
    while (NUMOFBUFSINQUE() < SONDRA_PAGE_COUNT && std::chrono::steady_clock::now() < deadline) {
        Nap();
    }
    ok = ok && NUMOFBUFSINQUE() == SONDRA_PAGE_COUNT;
    CLOSETX();
    SETAUDIODEVICES(nullptr, "null", nullptr);
    return ok;
}

std::vector<int16_t> ReadWav(const std::string& path, int* rate)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels != 1) {
        if (file != nullptr) {
            sf_close(file);
        }
        return {};
    }
    // One sample per frame holds because files with more than one channel were turned away above.
    std::vector<int16_t> samples(static_cast<std::size_t>(info.frames));
    const sf_count_t got = sf_read_short(file, samples.data(), info.frames);
    sf_close(file);
    // A short read keeps just the samples that arrived, and a negative count becomes an empty
    // result.
    samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)));
    if (rate != nullptr) {
        *rate = info.samplerate;
    }
    return samples;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    const auto n = static_cast<sf_count_t>(samples.size());
    const bool ok = sf_write_short(file, samples.data(), n) == n;
    // The close stands first so that it runs even after a failed write; its own result counts too.
    return sf_close(file) == 0 && ok;
}

std::vector<int16_t> WithNoise(const std::vector<int16_t>& samples, double snrDb, uint32_t seed)
{
    // Zero samples are left out of the mean, so silence does not lower the noise. For 0, 0, 100,
    // -100 the power is 20000 / 2 = 10000, and at 20 dB sigma is sqrt(10000 / 100) = 10. The noise
    // itself is added to the silent samples as well.
    double power = 0.0;
    std::size_t loud = 0;
    for (int16_t v : samples) {
        if (v != 0) {
            power += static_cast<double>(v) * v;
            ++loud;
        }
    }
    power = loud > 0 ? power / static_cast<double>(loud) : 0.0;
    const double sigma = std::sqrt(power / std::pow(10.0, snrDb / 10.0));
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    std::vector<int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double v = samples[i] + noise(random);
        // Clamping comes before rounding, so the cast cannot wrap a loud peak to the opposite
        // sign.
        out[i] = static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
    }
    return out;
}

TempFolder::TempFolder()
{
    char pattern[] = "/tmp/korvane-rx-XXXXXX";
    // mkdtemp fills in the X's of the array in place, hence a writable array. On failure path_
    // stays empty, which tells the destructor to delete nothing.
    if (::mkdtemp(pattern) != nullptr) {
        path_ = pattern;
    }
}

TempFolder::~TempFolder()
{
    if (!path_.empty()) {
        // The error_code overload reports a failed removal here instead of throwing out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

} // namespace tolvex::testing
