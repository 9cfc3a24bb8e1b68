// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef KORVANE_TOOLS_DRY_RUN_DSP_H
#define KORVANE_TOOLS_DRY_RUN_DSP_H

#include "engine/dsp_port.h"
#include "engine/engine_state.h"
#include "transmitter/tx_generator.h"

#include <cstdint>

namespace korvane {

/// A DspPort without a device: every tone is taken and counted, and every
/// page is back at once, so a whole transmission runs in one page-done
/// notification. Sums the time on the air of the requests taken, and apart
/// the time of the picture lines when it is told the generator and state.
class DryRunDsp final : public tolvex::DspPort {
public:
    double Seconds = 0.0; ///< on the air so far [s]
    double LineSeconds = 0.0; ///< of it, the picture lines [s]
    uint64_t Requests = 0;
    const tolvex::TxGenerator* Generator = nullptr;
    const tolvex::EngineState* State = nullptr;

    uint16_t OPENRX(uint16_t) override { return 0; }
    uint16_t OPENTX(uint16_t) override { return 0; }
    void CLOSERX() override { }
    void CLOSETX() override { }
    uint16_t AUDIOINON() override { return 0; }
    uint16_t GETOPENERROR() override { return 0; }
    void APPRECEIVEDIT() override { }
    uint8_t NUMOFBUFSINQUE() override { return 12; }
    void SETSAMPLERATE(double) override { }
    void SETBASESAMPLERATE(uint16_t rate) override { base_ = rate; }
    uint16_t GETBASESAMPLERATE() override { return base_; }
    uint32_t SETPIXELTIMER(double pixelTime) override
    {
        pixelTime_ = pixelTime;
        return 0;
    }
    uint8_t WRITEFREQ(int16_t hz) override
    {
        if (hz != -1) {
            Seconds += pixelTime_;
            ++Requests;
            // A line tone: in the lines' phase, before the row count has
            // passed the last row (the tail comes after it).
            if (Generator != nullptr && State != nullptr
                && Generator->Phase() == tolvex::TxPhase::ImageLines
                && uint32_t { State->LineOffset } + State->TxRow < State->ImageHeight) {
                LineSeconds += pixelTime_;
            }
        }
        return 1;
    }
    uint16_t READFREQ() override { return tolvex::kNoFreq; }
    uint8_t GETINPUTDRIVE() override { return 0; }
    void SETSHARPNESS(uint16_t) override { }
    void SETCONTROLFLAGS(uint8_t) override { }
    uint16_t SETDSPFILTER(uint16_t) override { return 0; }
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

private:
    uint16_t base_ = 22050;
    double pixelTime_ = 0.0;
};

} // namespace korvane

#endif
