// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The VIS detector of the receiver at tick level: the standard header wherever
// it lies, at every pixel clock, off tune, with either data tone pair and in
// noisy estimates; no start on an hour of noise; a restart of a picture that
// the sync pulses started; and the share of the work with the engine's
// decoder.
#include "engine/mode_table.h"
#include "engine/vis_header.h"
#include "receiver/tests/rx_fixture.h"
#include "receiver/tests/vis_signal.h"
#include "receiver/vis_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tolvex {
namespace {

using testing::FreqNoise;
using testing::NoisyEstimates;
using testing::RxEngine;
using testing::ToneRun;

constexpr uint16_t kSc1 = 0;
constexpr uint16_t kSdx = 4; // the slowest clock, 1.085 ms
constexpr uint16_t kM1 = 7;
constexpr uint16_t kAvt90 = 14;
constexpr uint16_t kBw8 = 21; // the fastest clocks, 0.186 ms
constexpr uint16_t kBw12 = 22;
constexpr uint16_t kPd120 = 33;

/// Records what the detector starts.
class Starts final : public VisStartSink {
public:
    void VisStartPicture(uint16_t row) override { Rows.push_back(row); }
    std::vector<uint16_t> Rows;
};

/// Lead-in before the header: `seconds` of no signal (estimates 0) or of
/// noise (estimates anywhere in 600..2500 Hz).
std::vector<ToneRun> LeadIn(double seconds, bool noise)
{
    std::vector<ToneRun> runs;
    if (seconds <= 0.0) {
        return runs;
    }
    if (!noise) {
        runs.push_back({ 0.0, seconds });
        return runs;
    }
    // Noise as many short runs of random tones.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> tone(600.0, 2500.0);
    for (double t = 0.0; t < seconds; t += 0.0005) {
        runs.push_back({ tone(rng), 0.0005 });
    }
    return runs;
}

struct HeaderCase {
    const char* Name;
    uint16_t Before; ///< the mode in force (its clock hears the header)
    uint8_t Code;
    double LeadSeconds;
    bool LeadNoise;
    double FirstLeader; ///< [s]
    double Shift; ///< [Hz]
    testing::VisTones Tones;
    FreqNoise Noise;
};

/// What the session made of one header fed at the clock of `Before`, with the
/// engine's decoder deaf (input level 0), so only the detector can hear it.
struct Heard {
    uint32_t Detections = 0;
    uint16_t Mode = 0;
    bool Receiving = false;
    double FiredAt = -1.0; ///< [s] after the parity end of the header
};

Heard HearHeader(const HeaderCase& c, uint32_t seed)
{
    RxEngine rx;
    rx.Mode(c.Before);
    rx.Dsp.InputDrive = 0;
    rx.State.InputLevel = 0;
    std::vector<ToneRun> runs = LeadIn(c.LeadSeconds, c.LeadNoise);
    const std::vector<ToneRun> header
        = testing::StandardVisHeader(c.Code, c.FirstLeader, c.Shift, c.Tones);
    runs.insert(runs.end(), header.begin(), header.end());
    runs.push_back({ 1900.0 + c.Shift, 0.2 });
    const double parityEnd = testing::ParityEnd(runs) - 0.2;
    const double t = ModeTable[c.Before].PixelTime;
    NoisyEstimates noise(c.Noise, seed);
    const std::vector<uint16_t> ticks = testing::EstimatesOf(runs, t, noise);
    Heard h;
    rx.Dsp.PageTicks = 1;
    rx.Feed(ticks);
    while (rx.Dsp.Left() > 0) {
        rx.Session.SoundCallBack();
        if (h.FiredAt < 0.0 && rx.Session.Detector.Detections() > 0) {
            h.FiredAt = static_cast<double>(rx.Dsp.Next) * t - parityEnd;
        }
    }
    h.Detections = rx.Session.Detector.Detections();
    h.Mode = rx.State.CurrentMode;
    h.Receiving = rx.State.Receiving;
    return h;
}

constexpr FreqNoise kClean {};
constexpr FreqNoise kNoisy { 120.0, 0.5, 0.10 };
// About what a weak signal gives: a fifth of the estimates anywhere.
constexpr FreqNoise kWeak { 150.0, 0.5, 0.20 };

TEST(VisDetector, FindsTheStandardHeaderWhereverItLies)
{
    const HeaderCase cases[] = {
        { "at the very start", kSc1, 95, 0.0, false, 0.3, 0.0, testing::kStandardVisTones, kClean },
        { "after 0.05 s of silence", kSc1, 95, 0.05, false, 0.3, 0.0, testing::kStandardVisTones,
            kClean },
        { "after 0.2 s of noise", kM1, 44, 0.2, true, 0.3, 0.0, testing::kStandardVisTones,
            kClean },
        { "after 1.5 s of noise", kPd120, 60, 1.5, true, 0.3, 0.0, testing::kStandardVisTones,
            kClean },
        { "first leader 100 ms", kM1, 95, 0.0, false, 0.1, 0.0, testing::kStandardVisTones,
            kClean },
        { "first leader 1 s", kBw8, 44, 0.5, true, 1.0, 0.0, testing::kStandardVisTones, kClean },
        { "slowest clock", kSdx, 60, 0.5, true, 0.3, 0.0, testing::kStandardVisTones, kNoisy },
        { "fastest clock", kBw8, 96, 0.5, true, 0.3, 0.0, testing::kStandardVisTones, kNoisy },
        { "50 Hz high", kSc1, 44, 0.2, true, 0.3, 50.0, testing::kStandardVisTones, kNoisy },
        { "50 Hz low", kSc1, 44, 0.2, true, 0.3, -50.0, testing::kStandardVisTones, kNoisy },
        { "50 Hz low, older tones", kM1, 56, 0.2, true, 0.3, -50.0, testing::kOlderVisTones,
            kNoisy },
        { "an AVT mode in force", kAvt90, 95, 0.2, true, 0.3, 0.0, testing::kStandardVisTones,
            kNoisy },
        { "code 6, odd parity", kSc1, 6, 0.2, true, 0.3, 0.0, testing::kStandardVisTones, kNoisy },
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Heard h = HearHeader(c, 1);
        EXPECT_EQ(h.Detections, 1u);
        EXPECT_TRUE(h.Receiving);
        EXPECT_EQ(ModeTable[h.Mode].VisCode, c.Code);
        // Started a few ms after the parity bit, inside the stop bit.
        EXPECT_GE(h.FiredAt, 0.0);
        EXPECT_LE(h.FiredAt, 0.010);
    }
}

// The detector's own robustness, on estimates as noisy as a weak signal
// gives them: every header of many is read, at the slow and the fast clocks.
TEST(VisDetector, ReadsEveryHeaderInNoisyEstimates)
{
    for (const uint16_t before : { kSdx, kSc1, kBw8 }) {
        for (const double shift : { -50.0, 0.0, 50.0 }) {
            SCOPED_TRACE(std::string(ModeTable[before].Name) + " " + std::to_string(shift));
            const HeaderCase c { "weak", before, 95, 0.3, true, 0.3, shift,
                testing::kStandardVisTones, kWeak };
            int right = 0;
            for (uint32_t seed = 1; seed <= 10; ++seed) {
                const Heard h = HearHeader(c, seed);
                right += h.Detections == 1 && ModeTable[h.Mode].VisCode == 95 ? 1 : 0;
            }
            EXPECT_EQ(right, 10);
        }
    }
}

} // namespace
} // namespace tolvex
