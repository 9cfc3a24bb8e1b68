// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The engine state: the one set of variables through which the transmitter,
// the receiver and the main window's controls cooperate. A plain struct owned
// by whoever runs the engine (the main window, the command line, a test) and
// passed by reference, together with the settings record, the DSP port and the
// services (`EngineContext`). Only the main thread touches it.
//
// Mode parameters change only through `SelectMode` (mode_select.h). Options
// that the settings record already holds ("Auto Start", "INCLUDE VIS",
// "VIS PARITY", `Squelch`, `StandardLineCount`, ...) are read from the record
// and are not copied here.
#ifndef TOLVEX_ENGINE_ENGINE_STATE_H
#define TOLVEX_ENGINE_ENGINE_STATE_H

#include "engine/decoder_states.h"
#include "engine/picture_id.h"

#include <array>
#include <cstdint>
#include <string>

namespace tolvex {

/// Pixels in a line buffer: the width of the large picture.
inline constexpr uint16_t kLineBufferPixels = 640;
/// `RestoreMode` when no mode is to be restored.
inline constexpr uint16_t kNoRestoreMode = 255;
/// `StretchPeriod` / `StretchCount` when no line is stretched.
inline constexpr uint16_t kNoStretch = 65535;

/// One line buffer entry: red, green, blue, zero, the byte order of the colour
/// value 0x00BBGGRR, so an entry goes to the drawing calls unchanged.
struct LinePixel {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Zero = 0;

    constexpr uint32_t Colour() const
    {
        return static_cast<uint32_t>(Red) | (static_cast<uint32_t>(Green) << 8)
            | (static_cast<uint32_t>(Blue) << 16);
    }
    static constexpr LinePixel FromColour(uint32_t c)
    {
        return { static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
            static_cast<uint8_t>(c >> 16), 0 };
    }
};

using LineBufferArray = std::array<LinePixel, kLineBufferPixels>;

/// The values the engine produces for the main window's controls. After a
/// forwarded control event (and on `Services::ControlsChanged`) the window
/// shows these; it sets positions from code without firing change events.
struct MainPanel {
    uint16_t ModesBoxItem = 1; ///< selected item of `ModesBox` (row + 1)
    std::string ModeBoxText; ///< `ModeBox`: the current mode's name after a blank
    uint16_t TimingBarPosition = 15000; ///< `ScrollBar1` ("PCM RX and TX TIMING")
    std::string TimingText; ///< `TimingText`, e.g. "DSP/PCM FREQ 22050.0 HZ"
    uint16_t TxOffsetBarPosition = 5000; ///< `ScrollBar3` ("TX offset from PCM Timing")
    std::string TxOffSetText; ///< `TxOffSetText`, e.g. "Tx_Offset(DFLT= 0)   0"
    std::string VisDisplayText; ///< `VisDisplayBox`, e.g. "2- 76", or "BLNK"
    std::string CallBoxText; ///< `CallBox`: last decoded call text
    bool Sample44kEnabled = true; ///< the "44k" button (off when the card refuses 44100 Hz)
};

struct EngineState {
    // --- Mode parameters, copied from the mode table by SelectMode ---
    uint16_t CurrentMode = 0; ///< mode table row in force, 0..38
    uint8_t ModeVisCode = 0;
    uint8_t ModeVisCount = 0;
    double ModePixelTime = 0.0; ///< [s]
    uint16_t ModeLineCount = 0;
    uint16_t LineWidth = 320; ///< [pixels] per row and per full component: 640 or 320
    uint16_t ImageHeight = 256; ///< [rows] 496 or 256
    uint16_t SyncLen = 0; ///< [pixel periods]
    /// [pixel periods] Scottie: the porch of the line being received, and the
    /// gap after the component just received (engine/scottie_layout.h).
    uint16_t PorchLen = 0;
    uint16_t GapLen = 0; ///< [pixel periods]
    uint16_t ChromaGapLen = 0; ///< [pixel periods]
    uint16_t LastComponent = 0; ///< components - 1 (0..3)
    bool SyncBeforeLast = false;
    bool GbrOrder = false;
    bool HalfHeight = false;
    bool Luminance = false;
    bool ColourDifference = false;
    bool AltChroma = false;
    uint16_t VideoNeeded = 65535; ///< [pixel periods] video tone before sync counts (sync start)
    uint16_t SyncTicksNeeded = 65535; ///< [pixel periods] sync tone that fires the sync start

    // --- Tick counts of the pixel clock in force (set by ApplyPixelTime) ---
    uint8_t IdBitTicks = 0; ///< one call-sign ID bit (15 ms); the VIS break
    uint8_t VisBitTicks = 0; ///< one VIS bit (30 ms)
    uint8_t QuarterTicks = 0; ///< a quarter VIS bit (7.5 ms)

    // --- Run state ---
    bool Receiving = false; ///< a picture is being received
    bool Transmitting = false; ///< a transmission is in progress (the receive loop ignores data)
    bool AvtHeaderActive = false; ///< the AVT header phase runs instead of line decoding
    uint16_t RxRow = 0; ///< rows of the picture completed, not counting LineOffset
    uint16_t WriteColumn = 0; ///< column last written; 0 until the first row is written
    uint16_t TxRow = 0; ///< transmit row counter

    // --- Line state of the receiver ---
    uint16_t SyncCount = 0; ///< [pixel periods] of the sync pulse so far
    uint16_t PorchCount = 0; ///< [pixel periods] left to skip
    uint16_t GapCount = 0; ///< [pixel periods] left to skip
    uint16_t ChromaGapCount = 0; ///< [pixel periods] left to skip
    uint16_t ComponentIndex = 0; ///< component of the line being received
    uint16_t ComponentPos = 0; ///< sample position within that component
    bool SyncSearch = false; ///< look for the sync pulse on this line
    bool SyncLock = false; ///< "Sync Lock" (`CheckBox1`); not saved, off at start-up
    bool SyncFound = false; ///< the end of the sync pulse was found on this line
    bool SyncLampLit = false; ///< state last shown by the SYNC lamp
    int16_t AfcOffset = 0; ///< [Hz] colour tracking correction
    uint16_t AfcCentre = 0; ///< [Hz] measured sync frequency
    bool RyLine = false; ///< Robot 36: this line's chroma is R-Y
    uint16_t GapLevel = 0;
    uint16_t SeparatorLow = 0; ///< Robot 36: chroma-gap ticks of this line near 1500 Hz (R-Y)
    uint16_t SeparatorHigh = 0; ///< Robot 36: chroma-gap ticks of this line near 2300 Hz (B-Y)
    int16_t ChromaVote
        = 0; ///< Robot 36: separator ticks saying even lines carry R-Y, less the others
    uint16_t LinesReceived = 0; ///< lines completed in the picture (its parity tells R-Y lines)
    bool ChromaPairOpen = false; ///< a Robot 36 R-Y line has come and waits for its B-Y line
    int32_t LastFreq = 0; ///< [Hz] last filtered frequency (signed: sharpening may overshoot)
    int32_t LastClamped = 0; ///< [Hz] last frequency clamped to 1500..2300

    // --- Line layout ("Use Standard Line Count", ApplyLineLayout) ---
    uint16_t LineOffset = 0; ///< [rows] left free above the picture: 0 or 16
    uint16_t StretchPeriod = kNoStretch; ///< every StretchPeriod-th line gets an extra row
    uint16_t StretchCount = kNoStretch;

    // --- Receive clock, measured from the sync pulses of a picture ---
    /// [ppm] How much longer the lines of the picture being received (or of the
    /// last one) came than the mode's nominal, counted at the calibrated
    /// receive rate: positive when the sound card samples faster than that rate
    /// says (or the sender's clock runs slow). The rate that would have received
    /// it straight is RxSampleRate x (1 + RxClockPpm / 1e6). Valid only with
    /// RxClockMeasured; cleared when a picture starts.
    double RxClockPpm = 0.0;
    bool RxClockMeasured = false; ///< RxClockPpm holds a measurement (enough sync pulses)

    // --- Start detection ---
    uint16_t VideoCount = 0;
    uint16_t SyncTickCount = 0;
    bool DeferredStart = false; ///< a sync-pulse start waits for a VIS header

    // --- Decoded information and display requests ---
    uint8_t VisNumber = 0; ///< last complete VIS code (7 bits)
    bool VisNumberChanged = false; ///< asks the main window to show VisNumber
    uint16_t VisRepeat = 0; ///< VIS codes heard for the present picture
    std::string CallText; ///< last decoded call text, padded to 10 characters
    std::string PendingCall; ///< a copy waiting to be shown by the transmit loop
    bool ModeChanged = false; ///< the VIS decoder changed the mode: update ModesBox / ModeBox
    uint16_t RestoreMode = kNoRestoreMode; ///< mode to re-select later; 255 = none
    std::string DigitalIdText; ///< "~" and the call sign, at most 11 characters

    // --- Pictures ---
    PictureId RxTarget = PictureId::RXBox; ///< the picture the receiver writes
    PictureId TxSource = PictureId::TXBox; ///< the picture the transmitter sends

    // --- Line buffers (transmitter and receiver, never both at once) ---
    LineBufferArray LineBuffer {};
    LineBufferArray LineBuffer2 {};
    LineBufferArray PrevLine {};

    // --- Decoders ---
    uint8_t InputLevel = 0; ///< latest raw input level (the level meter sets it); VIS needs 10
    VisDecoderState Vis;
    AvtWordDecoderState AvtWord;
    AvtPhaseState AvtPhase;
    CallIdDecoderState CallId;

    // --- Controls of the main window ---
    MainPanel Panel;
    bool ScrollBar1Busy = false; ///< re-entry guard of ScrollBar1Change
};

} // namespace tolvex

#endif
