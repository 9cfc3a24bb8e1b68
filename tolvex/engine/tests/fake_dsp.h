// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A DspPort for tests: records what the engine asks of the audio library and
// answers from fields the test sets. Tones can be refused on a pattern, and
// frequencies are read from a queue.
#ifndef TOLVEX_ENGINE_TESTS_FAKE_DSP_H
#define TOLVEX_ENGINE_TESTS_FAKE_DSP_H

#include "engine/dsp_port.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace tolvex::testing {

class FakeDsp : public DspPort {
public:
    // What the engine asked for.
    std::vector<double> PixelTimes; ///< every SETPIXELTIMER argument
    std::vector<double> SampleRates; ///< every SETSAMPLERATE argument
    std::vector<uint16_t> BaseRates; ///< every SETBASESAMPLERATE argument
    std::vector<uint16_t> Sharpness; ///< every SETSHARPNESS argument
    std::vector<uint16_t> Tones; ///< every tone accepted by WRITEFREQ, in order
    uint32_t Offers = 0; ///< WRITEFREQ calls, refused ones included
    uint32_t CloseRx = 0;
    uint32_t CloseTx = 0;

    // How it answers.
    uint16_t BaseRate = 22050; ///< GETBASESAMPLERATE (SETBASESAMPLERATE changes it)
    uint16_t FilterFlags = 0; ///< the filter flags SETDSPFILTER keeps
    uint8_t InputDrive = 100;
    /// Refuse every n-th WRITEFREQ offer (0: accept all).
    uint32_t RefuseEvery = 0;
    /// READFREQ answers, front first; kNoFreq when empty.
    std::deque<uint16_t> Freqs;

    uint16_t OPENRX(uint16_t) override { return 0; }
    uint16_t OPENTX(uint16_t) override { return 0; }
    void CLOSERX() override { ++CloseRx; }
    void CLOSETX() override { ++CloseTx; }
    uint16_t AUDIOINON() override { return 0; }
    uint16_t GETOPENERROR() override { return 0; }
    void APPRECEIVEDIT() override { }
    uint8_t NUMOFBUFSINQUE() override { return 12; }
    void SETSAMPLERATE(double rate) override { SampleRates.push_back(rate); }
    void SETBASESAMPLERATE(uint16_t rate) override
    {
        BaseRates.push_back(rate);
        BaseRate = rate;
    }
    uint16_t GETBASESAMPLERATE() override { return BaseRate; }
    uint32_t SETPIXELTIMER(double pixelTime) override
    {
        PixelTimes.push_back(pixelTime);
        return 0;
    }
    uint8_t WRITEFREQ(int16_t hz) override
    {
        ++Offers;
        if (RefuseEvery != 0 && Offers % RefuseEvery == 0) {
            return 0;
        }
        Tones.push_back(static_cast<uint16_t>(hz));
        return 1;
    }
    uint16_t READFREQ() override
    {
        if (Freqs.empty()) {
            return kNoFreq;
        }
        const uint16_t f = Freqs.front();
        Freqs.pop_front();
        return f;
    }
    uint8_t GETINPUTDRIVE() override { return InputDrive; }
    void SETSHARPNESS(uint16_t threshold) override { Sharpness.push_back(threshold); }
    void SETCONTROLFLAGS(uint8_t) override { }
    uint16_t SETDSPFILTER(uint16_t flags) override
    {
        if ((flags & 0x8000) == 0) {
            FilterFlags = flags;
        }
        return static_cast<uint16_t>(FilterFlags & 0x7FFF);
    }
    void COMBFILTER(uint8_t) override { }
    void ACTDECODEBUFFER(uint8_t) override { }
    uint16_t SETAUDIODEVICES(const char*, const char*, const char*) override { return 0; }
    uint8_t INPUTENDED() override { return 1; }
    void GETERRORTEXT(uint16_t, char* buf, uint16_t size) override
    {
        if (size > 0) {
            buf[0] = '\0';
        }
    }
};

} // namespace tolvex::testing

#endif
