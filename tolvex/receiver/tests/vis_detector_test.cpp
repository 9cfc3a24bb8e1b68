// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The VIS detector of the receiver at tick level: the standard header wherever
// it lies, at every pixel clock, off tune, with either data tone pair and in
// noisy estimates; no start on an hour of noise; a restart of a picture that
// the sync pulses started; and the share of the work with the engine's
// decoder.
#include "engine/dsp_controls.h"
#include "engine/mode_table.h"
#include "engine/vis_header.h"
#include "receiver/tests/rx_fixture.h"
#include "receiver/tests/vis_signal.h"
#include "receiver/vis_detector.h"

#include <cmath>
#include <gtest/gtest.h>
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

Heard HearHeader(const HeaderCase& c, uint32_t seed, std::size_t toneValues = 0)
{
    RxEngine rx;
    rx.Mode(c.Before);
    rx.Dsp.InputDrive = 0;
    rx.Dsp.ToneValues = toneValues;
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

// The estimator gave the header's tones for a while and then stopped (it was
// switched to the crossing estimator): the header that follows is read by
// the votes alone, as if the tones had never come.
TEST(VisDetector, AfterTheTonesStopTheVotesReadAlone)
{
    const HeaderCase c { "after 1.5 s of noise", kM1, 44, 1.5, true, 0.3, 0.0,
        testing::kStandardVisTones, kClean };
    const auto first = static_cast<std::size_t>(1.0 / ModeTable[kM1].PixelTime);
    const Heard h = HearHeader(c, 1, first);
    EXPECT_EQ(h.Detections, 1u);
    EXPECT_TRUE(h.Receiving);
    EXPECT_EQ(ModeTable[h.Mode].VisCode, c.Code);
}

// The detector's own robustness, on estimates as noisy as a weak signal
// gives them: nearly every header of many is read, at the slow and the fast
// clocks, and none is read as another code.
TEST(VisDetector, ReadsEveryHeaderInNoisyEstimates)
{
    for (const uint16_t before : { kSdx, kSc1, kBw8 }) {
        for (const double shift : { -50.0, 0.0, 50.0 }) {
            SCOPED_TRACE(std::string(ModeTable[before].Name) + " " + std::to_string(shift));
            const HeaderCase c { "weak", before, 95, 0.3, true, 0.3, shift,
                testing::kStandardVisTones, kWeak };
            int right = 0;
            int wrong = 0;
            for (uint32_t seed = 1; seed <= 10; ++seed) {
                const Heard h = HearHeader(c, seed);
                right += h.Detections == 1 && ModeTable[h.Mode].VisCode == 95 ? 1 : 0;
                wrong += h.Detections > 0 && ModeTable[h.Mode].VisCode != 95 ? 1 : 0;
            }
            EXPECT_GE(right, 9);
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Estimates of an hour without a header, of several kinds, at the clock of
// SC1-S: none starts anything.
TEST(VisDetector, NoStartOnAnHourOfNoise)
{
    struct Kind {
        const char* name;
        FreqNoise noise;
        double centre; // [Hz]
        double hold; // [s] a tone held at random, 0: none
    };
    const Kind kinds[] = {
        { "estimates anywhere", { 0.0, 0.0, 1.0 }, 1500.0, 0.0 },
        { "wandering", { 450.0, 0.9, 0.05 }, 1600.0, 0.0 },
        // What today's estimator makes of white noise: anywhere, held a few
        // periods.
        { "random tones held up to 4 ms", { 0.0, 0.0, 0.0 }, 0.0, 0.004 },
        { "random tones held 1 to 400 ms", { 30.0, 0.5, 0.0 }, 0.0, 0.4 },
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        RxEngine rx;
        Starts starts;
        VisDetector detector;
        NoisyEstimates noise(k.noise, 3);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> tone(700.0, 2400.0);
        std::uniform_real_distribution<double> hold(0.001, k.hold > 0.0 ? k.hold : 1.0);
        const double t = ModeTable[kSc1].PixelTime;
        double hz = k.centre;
        double left = 0.0;
        for (double now = 0.0; now < 3600.0; now += t) {
            if (k.hold > 0.0 && (left -= t) <= 0.0) {
                hz = tone(rng);
                left = hold(rng);
            }
            detector.Tick(rx.Ctx, noise.Of(hz, t), t, starts);
        }
        EXPECT_EQ(detector.Detections(), 0u);
        EXPECT_TRUE(starts.Rows.empty());
    }
}

/// A receiver on estimates of a timed signal (see TimedDsp), with the
/// settings of RxEngine.
struct TimedRx {
    EngineState State;
    SettingsRecord Settings {};
    testing::TimedDsp Dsp;
    PictureBuffers Pictures;
    testing::RecordingServices Ui { Pictures };
    EngineContext Ctx { State, Settings, Dsp, Ui };
    ReceiveSession Session { Ctx, Pictures };

    TimedRx(std::vector<ToneRun> runs, FreqNoise noise, uint32_t seed)
        : Dsp(std::move(runs), NoisyEstimates(noise, seed))
    {
        ApplyFirstStartDefaults(Settings);
        NormaliseSettings(Settings, "/opt/korvane/");
        EngineStartUp(Ctx);
        Settings.OptionFlags |= kOptionAutoStart;
        SencebarChange(Ctx, Settings.Squelch);
    }
    void Run()
    {
        while (!Dsp.Ended()) {
            Session.SoundCallBack();
        }
    }
};

void Append(std::vector<ToneRun>& to, const std::vector<ToneRun>& runs)
{
    to.insert(to.end(), runs.begin(), runs.end());
}

/// The picture lines of a mode, without its own headers.
std::vector<ToneRun> Lines(uint16_t row, const PictureBuffer& picture)
{
    testing::AirOptions options;
    options.Headers = false;
    return testing::RunsOf(testing::TransmissionSegments(row, picture, options));
}

// The header arrives while the sync pulses have started a picture in the
// mode in force (or while a picture of any mode is received): the picture
// restarts in the header's mode, on its first row.
TEST(VisDetector, RestartsAPictureInTheHeadersModeOnTheRightRow)
{
    const PictureBuffer bw = testing::AsReceivable(kBw12, testing::ColourTestPicture(320, 256));
    for (const uint16_t before : { kSc1, kSdx, kM1, kBw8, kPd120 }) {
        SCOPED_TRACE(ModeTable[before].Name);
        std::vector<ToneRun> runs;
        Append(runs, Lines(before, testing::ColourTestPicture(320, 256)));
        runs.resize(runs.size() / 3); // a third of a picture
        Append(runs, testing::StandardVisHeader(6, 0.3));
        Append(runs, Lines(kBw12, testing::ColourTestPicture(320, 256)));
        runs.push_back({ 1500.0, 3.0 });
        TimedRx rx(runs, kClean, 5);
        rx.Dsp.InputDrive = 0; // the engine's decoder is deaf
        rx.Session.StartRX();
        rx.Run();
        EXPECT_EQ(rx.Session.Detector.Detections(), 1u);
        EXPECT_EQ(rx.State.CurrentMode, kBw12);
        ASSERT_EQ(rx.Ui.Pictures.size(), 1u);
        const PictureBuffer& got = rx.Ui.Pictures[0];
        EXPECT_EQ(testing::BestRowShift(bw, got, 8, 100), 0);
        EXPECT_GT(testing::Psnr(bw, got, 8, 100), 20.0);
    }
}

// A run over many transmissions one after another in one pass: each header
// is heard at the clock of the mode before it, and each starts its picture.
TEST(VisDetector, OnePassOverManyTransmissionsFindsThemAll)
{
    const uint16_t rows[] = { kBw8, 19 /* RC36-S */, kBw12, 10 /* M4-S */, kBw8, 3 /* SC4-S */,
        kBw12, 34 /* PD90-S */ };
    std::vector<ToneRun> runs;
    std::vector<double> checks; // [s] 1 s after each header
    for (const uint16_t row : rows) {
        runs.push_back({ 1500.0, 0.7 });
        Append(runs, testing::StandardVisHeader(ModeTable[row].VisCode, 0.3));
        checks.push_back(testing::ParityEnd(runs) + 1.0);
        Append(runs, Lines(row, testing::ColourTestPicture(320, 256)));
    }
    runs.push_back({ 1500.0, 1.0 });
    for (const uint8_t drive : { 100, 0 }) {
        SCOPED_TRACE(drive == 0 ? "the engine's decoder deaf" : "both");
        TimedRx rx(runs, kNoisy, 9);
        rx.Dsp.InputDrive = drive;
        rx.Dsp.PageTicks = 64;
        // The picture received 1 s after each header (noise can cost a
        // picture its last lines, so that the next header restarts it before
        // it is handed off).
        std::vector<uint16_t> modes;
        while (!rx.Dsp.Ended()) {
            rx.Session.SoundCallBack();
            if (modes.size() < checks.size() && rx.Dsp.Now() >= checks[modes.size()]) {
                modes.push_back(rx.State.Receiving ? rx.State.CurrentMode : uint16_t { 999 });
            }
        }
        EXPECT_EQ(modes, std::vector<uint16_t>(std::begin(rows), std::end(rows)));
    }
}

// An AVT transmission of our own (three headers, the header words, the
// lines) heard by the detector alone: the headers move from the Scottie row
// to the AVT row as the decoder's would, and the header phase locks.
TEST(VisDetector, HearsTheThreeHeadersOfAnAvtTransmission)
{
    constexpr uint16_t kAvt188 = 17;
    const PictureBuffer sent = testing::ColourTestPicture(640, 496);
    std::vector<ToneRun> runs { { 1500.0, 0.5 } };
    Append(runs, testing::RunsOf(testing::TransmissionSegments(kAvt188, sent)));
    runs.push_back({ 1500.0, 1.0 });
    TimedRx rx(runs, kNoisy, 3);
    rx.Dsp.InputDrive = 0; // the engine's decoder is deaf
    rx.Run();
    EXPECT_EQ(rx.Session.Detector.Detections(), 3u);
    EXPECT_GE(rx.Ui.Beeps, 1u) << "a header word locked the countdown";
    ASSERT_EQ(rx.Ui.HandOffs.size(), 1u);
    EXPECT_EQ(rx.Ui.HandOffs[0].Mode, kAvt188);
    EXPECT_EQ(
        testing::BestRowShift(testing::AsReceivable(kAvt188, sent), rx.Ui.Pictures[0], 8, 480), 0);
}

// With the engine's decoder reading the header, the detector starts nothing
// more; when the decoder reads it as another code, the detector restarts the
// picture in the right mode, as if only one header had been heard.
TEST(VisDetector, LeavesTheDecodersHeadersAloneAndMendsItsMisreadings)
{
    {
        RxEngine rx;
        rx.Mode(kSc1);
        NoisyEstimates clean(kClean, 1);
        rx.Feed(testing::EstimatesOf(
            testing::StandardVisHeader(44, 0.3), ModeTable[kSc1].PixelTime, clean));
        rx.Feed(1900, 500);
        rx.Run();
        EXPECT_EQ(rx.State.CurrentMode, kM1);
        EXPECT_EQ(rx.Session.Detector.Detections(), 0u);
        // The header's bits have already started a picture on their sync
        // tones: the code counts as the first heard during it.
        EXPECT_EQ(rx.State.VisRepeat, 1);
    }
    {
        // Bit 3 of code 44 (a one) wavers about 1200 Hz: the decoder counts
        // more of its estimates above (a zero), its mean lies below (a one).
        RxEngine rx;
        rx.Mode(kSc1);
        const double t = ModeTable[kSc1].PixelTime;
        std::vector<ToneRun> header = testing::StandardVisHeader(44, 0.3);
        const std::size_t bit3 = 4 + 3;
        ASSERT_EQ(header[bit3].Hz, 1100.0);
        header[bit3] = { 1100.0, 0.008 };
        header.insert(header.begin() + static_cast<std::ptrdiff_t>(bit3) + 1, { 1215.0, 0.022 });
        NoisyEstimates clean(kClean, 1);
        rx.Feed(testing::EstimatesOf(header, t, clean));
        rx.Feed(1900, 500);
        rx.Dsp.PageTicks = 1;
        std::vector<uint8_t> shown;
        while (rx.Dsp.Left() > 0) {
            rx.Session.SoundCallBack();
            if (shown.empty() || shown.back() != rx.State.VisNumber) {
                shown.push_back(rx.State.VisNumber);
            }
        }
        EXPECT_EQ(shown, (std::vector<uint8_t> { 0, 36, 44 })) << "M3-S read first";
        EXPECT_EQ(rx.State.CurrentMode, kM1);
        EXPECT_EQ(rx.Session.Detector.Detections(), 1u);
        EXPECT_EQ(rx.State.VisRepeat, 1);
    }
}

} // namespace
} // namespace tolvex
