// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A DspPort for the receiver's tests: READFREQ hands out a prepared list of
// frequencies, one per call, in "pages" of a chosen length (kNoFreq between
// pages, as after each drained capture page); everything the receiver asks of
// the audio library is recorded.
#ifndef TOLVEX_RECEIVER_TESTS_TICK_DSP_H
#define TOLVEX_RECEIVER_TESTS_TICK_DSP_H

#include "engine/dsp_port.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tolvex::testing {

class TickDsp final : public DspPort {
public:
    // What the receiver is given.
    std::vector<uint16_t> Ticks; ///< READFREQ values in order
    std::size_t Next = 0; ///< index of the next value
    std::size_t PageTicks = 0; ///< values per page; 0: all in one page
    uint8_t InputDrive = 100; ///< GETINPUTDRIVE
    uint16_t OpenResult = 0; ///< OPENRX at any rate
    uint16_t OpenResult44k = 0; ///< OPENRX at 44100 Hz
    uint16_t BaseRate = 22050;
    /// NUMOFBUFSINQUE reports the pages still to come (at most 12), as a ring
    /// that the device fills faster than the air; false: always 0.
    bool RingFilled = false;
    /// CLOSERX closes capture until the next OPENRX: READFREQ then says -1 and
    /// NUMOFBUFSINQUE counts free playback pages, as while transmitting. Past
    /// kClosedReadGuard reads the ring reports empty, so a receive loop that
    /// does not stop on its own ends all the same (and a test can tell).
    bool CaptureClosed = false;
    uint8_t PlaybackPagesFree = 12;
    uint32_t ReadsWhileClosed = 0;
    static constexpr uint32_t kClosedReadGuard = 100000;
    /// A sender whose clock differs from the receiver's: with ClockPpm the
    /// prepared values are the sender's ticks, and each READFREQ covers
    /// (rate / ReferenceRate) / (1 + ClockPpm / 1e6) of them at the trimmed
    /// rate last set (its lines come ClockPpm longer), so SETSAMPLERATE
    /// corrects it as it would a sound card's clock.
    double ClockPpm = 0.0;
    double ReferenceRate = 22050.0;
    /// READTONES gives tones (of no signal) with the first this many values
    /// read, as the noise-robust estimator does, and none after them (the
    /// estimator was switched to the crossing one).
    std::size_t ToneValues = 0;

    // What the receiver asked for.
    std::vector<double> PixelTimes;
    std::vector<double> SampleRates;
    std::vector<uint8_t> ControlFlags;
    std::vector<double> PhaseShifts; ///< every SHIFTPIXELPHASE argument
    double RephaseDelay = 0.0; ///< SETREPHASEDELAY
    std::vector<uint16_t> OpenedAt; ///< base rate of every OPENRX
    uint32_t AudioInOn = 0;
    uint32_t ReceiveDone = 0; ///< APPRECEIVEDIT calls
    uint32_t DriveReads = 0; ///< GETINPUTDRIVE calls

    /// Values left to hand out.
    std::size_t Left() const { return Next < Ticks.size() ? Ticks.size() - Next : 0; }

    uint16_t OPENRX(uint16_t) override
    {
        OpenedAt.push_back(BaseRate);
        CaptureClosed = false;
        lastOpen_ = BaseRate == 44100 && OpenResult44k != 0 ? OpenResult44k : OpenResult;
        return lastOpen_;
    }
    uint16_t OPENTX(uint16_t) override { return 0; }
    void CLOSERX() override { CaptureClosed = true; }
    void CLOSETX() override { }
    uint16_t AUDIOINON() override
    {
        ++AudioInOn;
        return lastOpen_ == 0 ? 0 : 65535;
    }
    uint16_t GETOPENERROR() override { return lastOpen_; }
    void APPRECEIVEDIT() override { ++ReceiveDone; }
    uint8_t NUMOFBUFSINQUE() override
    {
        if (CaptureClosed) {
            return ReadsWhileClosed < kClosedReadGuard ? PlaybackPagesFree : 0;
        }
        if (!RingFilled || PageTicks == 0) {
            return 0;
        }
        const std::size_t pages = (Left() + PageTicks - 1) / PageTicks;
        return static_cast<uint8_t>(pages > 12 ? 12 : pages);
    }
    void SETSAMPLERATE(double rate) override { SampleRates.push_back(rate); }
    void SETBASESAMPLERATE(uint16_t rate) override { BaseRate = rate; }
    uint16_t GETBASESAMPLERATE() override { return BaseRate; }
    uint32_t SETPIXELTIMER(double pixelTime) override
    {
        PixelTimes.push_back(pixelTime);
        return 0;
    }
    void SHIFTPIXELPHASE(double periods) override
    {
        StartShifting();
        PhaseShifts.push_back(periods);
        pendingShift_ += periods;
    }
    void SETREPHASEDELAY(double periods) override { RephaseDelay = periods; }
    uint8_t WRITEFREQ(int16_t) override { return 0; }
    uint8_t READTONES(float* values, uint8_t count) override
    {
        if (Next > ToneValues || values == nullptr) {
            return 0;
        }
        std::fill(values, values + count, 0.0f);
        return static_cast<uint8_t>(std::min<uint8_t>(count / 2, 4));
    }
    uint16_t READFREQ() override
    {
        if (CaptureClosed) {
            ++ReadsWhileClosed;
            return kNoFreq;
        }
        if (Next >= Ticks.size()) {
            return kNoFreq;
        }
        if (PageTicks != 0 && inPage_ == PageTicks) {
            inPage_ = 0;
            return kNoFreq;
        }
        ++inPage_;
        if (shifting_ && static_cast<std::size_t>(position_) != Next) {
            position_ = static_cast<double>(Next); // the ticks were rewound
        }
        if (armed_ && Ticks[Next] > kRephaseEdge) {
            // The clock is re-phased on the pulse's end (the start of this
            // tick): the pixel begins there, or the delay after it.
            if (shifting_ || RephaseDelay != 0.0) {
                StartShifting();
                // A delay before the edge shortens the pixel that begins
                // there, as SONDRA's does: it never reads the pulse again.
                position_ = static_cast<double>(Next) + std::max(RephaseDelay, 0.0);
                pendingShift_ += std::min(RephaseDelay, 0.0);
            }
            armed_ = false;
        }
        if (ClockPpm == 0.0 && !shifting_) {
            return Ticks[Next++];
        }
        const double rate = SampleRates.empty() ? ReferenceRate : SampleRates.back();
        // A shift leaves at least a little of the pixel in progress (SONDRA
        // keeps a sample of it; here a tenth of a tick).
        const double length
            = std::max(rate / ReferenceRate / (1.0 + ClockPpm * 1e-6) + pendingShift_, 0.1);
        pendingShift_ = 0.0;
        if (!shifting_) {
            // The value stands for the tick at the position.
            const uint16_t f = Ticks[Next];
            position_ += length;
            Next = static_cast<std::size_t>(position_);
            return f;
        }
        // Once the phase has been shifted, the value is the mean over the
        // ticks the pixel covers, as an estimator's is over its samples.
        const double from = position_;
        const double to = position_ + length;
        double sum = 0.0;
        double covered = 0.0;
        for (auto k = static_cast<std::size_t>(from);
             k < Ticks.size() && static_cast<double>(k) < to; ++k) {
            const double a = std::max(from, static_cast<double>(k));
            const double b = std::min(to, static_cast<double>(k + 1));
            sum += Ticks[k] * (b - a);
            covered += b - a;
        }
        const uint16_t f = Ticks[Next];
        position_ = to;
        Next = static_cast<std::size_t>(position_);
        return covered > 0.0 ? static_cast<uint16_t>(std::lround(sum / covered)) : f;
    }
    uint8_t GETINPUTDRIVE() override
    {
        ++DriveReads;
        return InputDrive;
    }
    void SETSHARPNESS(uint16_t) override { }
    void SETCONTROLFLAGS(uint8_t flags) override
    {
        ControlFlags.push_back(flags);
        armed_ = (flags & 1U) != 0;
    }
    uint16_t SETDSPFILTER(uint16_t flags) override { return static_cast<uint16_t>(flags & 0x7FFF); }
    void COMBFILTER(uint8_t) override { }
    void ACTDECODEBUFFER(uint8_t) override { }
    uint16_t SETAUDIODEVICES(const char*, const char*, const char*) override { return 0; }
    uint8_t INPUTENDED() override { return Next >= Ticks.size() ? 1 : 0; }
    void GETERRORTEXT(uint16_t code, char* buf, uint16_t size) override
    {
        std::snprintf(
            buf, size, "Test error %u. Second sentence here.", static_cast<unsigned>(code));
    }

private:
    std::size_t inPage_ = 0;
    /// From the first phase shift on, a value is the mean over the ticks its
    /// pixel covers.
    void StartShifting()
    {
        if (!shifting_ && ClockPpm == 0.0) {
            position_ = static_cast<double>(Next);
        }
        shifting_ = true;
    }
    /// SONDRA's sync end [Hz].
    static constexpr uint16_t kRephaseEdge = 1350;
    double pendingShift_ = 0.0; ///< periods the pixel in progress lasts longer
    bool shifting_ = false;
    bool armed_ = false; ///< SETCONTROLFLAGS 1
    double position_ = 0.0; ///< in the sender's ticks, with ClockPpm
    uint16_t lastOpen_ = 0;
};

} // namespace tolvex::testing

#endif
