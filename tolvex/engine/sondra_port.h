// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TOLVEX_ENGINE_SONDRA_PORT_H
#define TOLVEX_ENGINE_SONDRA_PORT_H

#include "engine/dsp_port.h"

namespace tolvex {

/// `DspPort` on libsondra itself: each call forwards to the export of the same
/// name. Stateless; SONDRA keeps one library-wide state, so every SondraPort
/// drives the same sound device.
class SondraPort final : public DspPort {
public:
    uint16_t OPENRX(uint16_t window) override;
    uint16_t OPENTX(uint16_t window) override;
    void CLOSERX() override;
    void CLOSETX() override;
    uint16_t AUDIOINON() override;
    uint16_t GETOPENERROR() override;
    void APPRECEIVEDIT() override;
    uint8_t NUMOFBUFSINQUE() override;
    void SETSAMPLERATE(double rate) override;
    void SETBASESAMPLERATE(uint16_t rate) override;
    uint16_t GETBASESAMPLERATE() override;
    uint32_t SETPIXELTIMER(double pixelTime) override;
    void SHIFTPIXELPHASE(double periods) override;
    void SETREPHASEDELAY(double periods) override;
    uint8_t WRITEFREQ(int16_t hz) override;
    uint16_t READFREQ() override;
    uint8_t READTONES(float* values, uint8_t count) override;
    uint8_t GETINPUTDRIVE() override;
    void SETSHARPNESS(uint16_t threshold) override;
    void SETCONTROLFLAGS(uint8_t flags) override;
    uint16_t SETDSPFILTER(uint16_t flags) override;
    void COMBFILTER(uint8_t value) override;
    void ACTDECODEBUFFER(uint8_t value) override;
    uint16_t SETAUDIODEVICES(const char* capture, const char* playback, const char* pace) override;
    uint8_t INPUTENDED() override;
    uint16_t DEVICELOST() override;
    void GETERRORTEXT(uint16_t code, char* buf, uint16_t size) override;
};

} // namespace tolvex

#endif
