// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The engine's way to SONDRA. Every call the engine makes to the audio library
// goes through `DspPort`, under the export's own name, so the engine's logic
// runs in tests against a recording fake (engine/tests/fake_dsp.h) and in the
// station and the command line against the library itself (`SondraPort`).
//
// The encoders need only a `ToneSink` and the AVT header phase only a
// `FreqSource`; a `DspPort` is both.
#ifndef TOLVEX_ENGINE_DSP_PORT_H
#define TOLVEX_ENGINE_DSP_PORT_H

#include <cstdint>

namespace tolvex {

/// "No captured data left for now" from READFREQ.
inline constexpr uint16_t kNoFreq = 65535;

/// Takes one tone per pixel period.
class ToneSink {
public:
    virtual ~ToneSink() = default;
    /// Requests hz [Hz] for the next pixel period. False: not taken (every page
    /// is full); offer the same tone again after the next page-done message.
    virtual bool WriteTone(uint16_t hz) = 0;
};

/// Gives one frequency estimate per pixel period.
class FreqSource {
public:
    virtual ~FreqSource() = default;
    /// The next estimate [Hz], or kNoFreq when no captured data is left.
    virtual uint16_t ReadFreq() = 0;
};

/// The SONDRA exports (sondra/include/sondra.h documents each).
class DspPort : public ToneSink, public FreqSource {
public:
    // Devices and page ring.
    virtual uint16_t OPENRX(uint16_t window) = 0;
    virtual uint16_t OPENTX(uint16_t window) = 0;
    virtual void CLOSERX() = 0;
    virtual void CLOSETX() = 0;
    virtual uint16_t AUDIOINON() = 0;
    virtual uint16_t GETOPENERROR() = 0;
    virtual void APPRECEIVEDIT() = 0;
    virtual uint8_t NUMOFBUFSINQUE() = 0;
    // Pixel clock and sample rates.
    virtual void SETSAMPLERATE(double rate) = 0;
    virtual void SETBASESAMPLERATE(uint16_t rate) = 0;
    virtual uint16_t GETBASESAMPLERATE() = 0;
    virtual uint32_t SETPIXELTIMER(double pixelTime) = 0;
    /// Korvane additions: the pixel in progress lasts `periods` periods
    /// longer; the pixel re-phased on a sync end begins `periods` after it.
    virtual void SHIFTPIXELPHASE(double periods) { (void)periods; }
    virtual void SETREPHASEDELAY(double periods) { (void)periods; }
    // Synthesizer and estimator.
    virtual uint8_t WRITEFREQ(int16_t hz) = 0;
    virtual uint16_t READFREQ() = 0;
    /// Korvane addition: the last estimate's correlations with the header's
    /// tones (see sondra.h); 0 where the port has none.
    virtual uint8_t READTONES(float* values, uint8_t count)
    {
        (void)values;
        (void)count;
        return 0;
    }
    virtual uint8_t GETINPUTDRIVE() = 0;
    virtual void SETSHARPNESS(uint16_t threshold) = 0;
    virtual void SETCONTROLFLAGS(uint8_t flags) = 0;
    virtual uint16_t SETDSPFILTER(uint16_t flags) = 0;
    virtual void COMBFILTER(uint8_t value) = 0;
    virtual void ACTDECODEBUFFER(uint8_t value) = 0;
    // Korvane additions.
    virtual uint16_t SETAUDIODEVICES(const char* capture, const char* playback, const char* pace)
        = 0;
    virtual uint8_t INPUTENDED() = 0;
    /// A device loss not yet taken (SONDRA_ERR_LOST once), else 0.
    virtual uint16_t DEVICELOST() { return 0; }
    virtual void GETERRORTEXT(uint16_t code, char* buf, uint16_t size) = 0;

    bool WriteTone(uint16_t hz) override { return WRITEFREQ(static_cast<int16_t>(hz)) != 0; }
    uint16_t ReadFreq() override { return READFREQ(); }
};

} // namespace tolvex

#endif
