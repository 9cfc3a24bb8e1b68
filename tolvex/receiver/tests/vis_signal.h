// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Headers in time, for the tests of the VIS detector: the standard VIS header
// as runs of tones in seconds (so any pixel clock can hear it), estimates of
// such runs at a pixel clock with the noise an estimator shows on a weak
// signal, and a DspPort that hands out the estimates of a timed signal at the
// pixel clock the receiver has set (so a receiver that changes its mode hears
// the rest of the signal at its new clock, as from SONDRA).
#ifndef TOLVEX_RECEIVER_TESTS_VIS_SIGNAL_H
#define TOLVEX_RECEIVER_TESTS_VIS_SIGNAL_H

#include "engine/dsp_port.h"
#include "receiver/tests/air_signal.h"

#include <cstdint>
#include <random>
#include <vector>

namespace tolvex::testing {

/// One tone [Hz] for a time [s]; 0 Hz is no signal (the estimator says 0).
struct ToneRun {
    double Hz = 0.0;
    double Seconds = 0.0;
};

/// VIS data tones [Hz].
struct VisTones {
    double One = 1100.0;
    double Zero = 1300.0;
};
inline constexpr VisTones kStandardVisTones { 1100.0, 1300.0 };
inline constexpr VisTones kOlderVisTones { 1075.0, 1325.0 };

/// The standard header for `code`: leader 1900 Hz `firstLeader` s, break
/// 1200 Hz 10 ms, leader 300 ms, start bit, seven data bits least significant
/// first, parity (even, odd for code 6, or the other one with `flipParity`),
/// stop bit, 30 ms each; every tone moved by `shift` Hz.
std::vector<ToneRun> StandardVisHeader(uint8_t code, double firstLeader = 0.3, double shift = 0.0,
    VisTones tones = kStandardVisTones, bool flipParity = false);

/// The seconds from the start of the runs to the end of the parity bit of a
/// header that ends them (the stop bit follows).
double ParityEnd(const std::vector<ToneRun>& runs);

/// The runs of a transmission's segments (each tone one pixel period long).
std::vector<ToneRun> RunsOf(const std::vector<AirSegment>& segments);

/// What an estimator makes of a weak signal: Gaussian noise of `Sigma` Hz,
/// correlated from one estimate to the next by `Memory` (0..1), and clicks:
/// a share `Clicks` of the estimates anywhere in 600..2500 Hz; all for
/// estimates over `Period` seconds. An estimate over a longer pixel period is
/// the mean of as many such estimates as fit into it.
struct FreqNoise {
    double Sigma = 0.0;
    double Memory = 0.0;
    double Clicks = 0.0;
    double Period = 0.000436513693; ///< [s] the pixel period of SC1-S
};

/// Estimates with noise, repeatable from the seed.
class NoisyEstimates {
public:
    NoisyEstimates(FreqNoise noise, uint32_t seed);
    /// One estimate of a tone [Hz] over `pixelTime` [s] (0 stays 0: no signal).
    uint16_t Of(double hz, double pixelTime);

private:
    double One(double hz);

    FreqNoise noise_;
    std::mt19937 rng_;
    double memory_ = 0.0;
};

/// The estimates of `runs` at a fixed pixel time [s]: estimate i is the tone
/// in force at the middle of pixel period i.
std::vector<uint16_t> EstimatesOf(
    const std::vector<ToneRun>& runs, double pixelTime, NoisyEstimates& noise);

/// A DspPort whose READFREQ gives the estimate of a timed signal for the next
/// pixel period of the pixel clock last set (SETPIXELTIMER), `PageTicks` per
/// page; GETINPUTDRIVE gives `InputDrive`. Nothing else does anything.
class TimedDsp final : public DspPort {
public:
    TimedDsp(std::vector<ToneRun> runs, NoisyEstimates noise);

    uint8_t InputDrive = 100;
    std::size_t PageTicks = 2048;

    bool Ended() const { return run_ >= runs_.size(); }
    double Now() const { return clock_; } ///< [s] read so far

    uint16_t OPENRX(uint16_t) override { return 0; }
    uint16_t OPENTX(uint16_t) override { return 0; }
    void CLOSERX() override { }
    void CLOSETX() override { }
    uint16_t AUDIOINON() override { return 0; }
    uint16_t GETOPENERROR() override { return 0; }
    void APPRECEIVEDIT() override { }
    uint8_t NUMOFBUFSINQUE() override { return 0; }
    void SETSAMPLERATE(double) override { }
    void SETBASESAMPLERATE(uint16_t rate) override { base_ = rate; }
    uint16_t GETBASESAMPLERATE() override { return base_; }
    uint32_t SETPIXELTIMER(double pixelTime) override
    {
        pixelTime_ = pixelTime;
        return 0;
    }
    uint8_t WRITEFREQ(int16_t) override { return 0; }
    uint16_t READFREQ() override;
    uint8_t GETINPUTDRIVE() override { return InputDrive; }
    void SETSHARPNESS(uint16_t) override { }
    void SETCONTROLFLAGS(uint8_t) override { }
    uint16_t SETDSPFILTER(uint16_t flags) override { return static_cast<uint16_t>(flags & 0x7FFF); }
    void COMBFILTER(uint8_t) override { }
    void ACTDECODEBUFFER(uint8_t) override { }
    uint16_t SETAUDIODEVICES(const char*, const char*, const char*) override { return 0; }
    uint8_t INPUTENDED() override { return Ended() ? 1 : 0; }
    void GETERRORTEXT(uint16_t, char* buf, uint16_t size) override
    {
        if (size > 0) {
            buf[0] = '\0';
        }
    }

private:
    std::vector<ToneRun> runs_;
    NoisyEstimates noise_;
    std::size_t run_ = 0; ///< run holding the clock
    double runEnd_ = 0.0; ///< [s] where that run ends
    double clock_ = 0.0; ///< [s] end of the last pixel period handed out
    double pixelTime_ = 0.003125; ///< [s]
    std::size_t inPage_ = 0;
    uint16_t base_ = 22050;
};

} // namespace tolvex::testing

#endif
