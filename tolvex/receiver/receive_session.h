// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The receive session: opens the sound input, runs the receive loop that
// SONDRA drives with one message 960 per filled capture page, starts a
// reception by hand ("&Receive "), finishes a picture when its last row is
// written, and offers the replay ("Replay RX").
//
// The owner (main window, command line, test) creates a window with
// kv_window_create whose handler calls SoundCallBack for message 960, hands the
// window to SetWindow, and calls StartSound once. Everything runs on that
// thread. Per tick the loop feeds the tuning meter, then (outside the AVT
// header phase) the VIS decoder, the sync-pulse start detector (idle, "Auto
// Start") and the call-sign decoder (idle), and while a picture is received
// the line decoder, which writes completed rows into the receive picture.
// Each message drains every page captured so far. Changed rows go to
// Services::RepaintRows only when no further 960 waits, so decoding has
// priority over drawing; the input level the VIS decoder needs is read once
// per capture page all the same.
//
// Every picture with line sync is measured as it arrives (line_timing.h): the
// pixel clock follows the sender's, the lines begin at the ends of their sync
// pulses, and the clock error of the picture is left in the engine state
// (`RxClockPpm`, valid with `RxClockMeasured`) when it ends.
#ifndef TOLVEX_RECEIVER_RECEIVE_SESSION_H
#define TOLVEX_RECEIVER_RECEIVE_SESSION_H

#include "engine/engine_context.h"
#include "engine/vis_start_sink.h"
#include "image/picture_buffer.h"
#include "korvane/messages.h"
#include "receiver/line_decoder.h"
#include "receiver/line_timing.h"
#include "receiver/row_denoise.h"
#include "receiver/start_detection.h"
#include "receiver/sync_tracking.h"
#include "receiver/vis_detector.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolvex {

/// The tuning meter's entry points (the meters of the main window). The
/// defaults do nothing, for the command line and the tests.
class RxMeters {
public:
    virtual ~RxMeters() = default;
    /// One frequency estimate [Hz], before it is used for decoding.
    virtual void MeterAddSample(uint16_t f) { (void)f; }
    /// Repaint the meter; called once after a drained capture page when no
    /// further capture message waits.
    virtual void MeterRefresh() { }
};

class ReceiveSession final : public VisStartSink {
public:
    /// Works on the engine and the picture buffers, which the owner keeps
    /// alive; `meters` may be null.
    ReceiveSession(EngineContext& ctx, PictureBuffers& pictures, RxMeters* meters = nullptr);
    ReceiveSession(const ReceiveSession&) = delete;
    ReceiveSession& operator=(const ReceiveSession&) = delete;

    /// The window that receives message 960 (given to OPENRX).
    void SetWindow(KvWindow window) { window_ = window; }
    KvWindow Window() const { return window_; }

    /// `StopRun` of the transmit session (the "ST&OP" button), which calls
    /// ReceiverStopShare and ReceiverStopTail; unset: StopReception.
    std::function<void()> StopRunHook;
    /// The "&TX " button (`Button3Click`), for the replay; unset: no transmission.
    std::function<void()> TransmitHook;

    /// Opens or reopens the sound input at the base rate and applies the
    /// timing. Errors reach the operator as message boxes; the station keeps
    /// running without input.
    void StartSound();

    /// Shows a wave input error (our text up to its first full stop, " Er#",
    /// the code) unless the code is 0; returns the code.
    uint16_t ReportWaveError(uint16_t code);

    /// Handler of message 960: drains every captured frequency through the
    /// decoders. Returns at once while transmitting or when entered again.
    void SoundCallBack();

    /// "&Receive ": stops whatever runs and starts a picture in the mode in
    /// force at once (for modes with neither VIS nor sync).
    void StartRX();

    /// "ReSync".
    void ResyncClick();

    /// The last row of a picture is written: the hand-off to Services, back to
    /// idle, the mode re-selected (the replay's `RestoreMode` first).
    void EndOfPicture();

    /// The receiver's share of `StopRun`, at its start: the VIS display shows
    /// "BLNK", no sync start waits, no AVT header phase, no reception.
    void ReceiverStopShare();
    /// The receiver's share of `StopRun`, at its end (after the mode has been
    /// re-selected): the FAX480 start detector is reset.
    void ReceiverStopTail();
    /// Everything `StopRun` does for the receiver, for an owner without a
    /// transmitter (the command line): the two shares and, between them, the
    /// receive rate, the transmit source, the mode, the line state, the lamps.
    void StopReception();

    /// "Replay RX": stops a transmission; otherwise sends the received picture
    /// back, in the replay mode with "Use Replay Mode" (restored afterwards).
    void ReplyButtonClick();
    /// "Use Replay Mode" clicked.
    void CheckBox2Click(bool checked);
    /// A click on the replay mode box: the mode selected in `ModesBox` (list
    /// item) becomes the replay mode. Nothing for "~MODES".
    void ReplayDisplayChange(uint16_t item);
    /// The replay mode box: a blank and the replay mode's name.
    const std::string& ReplayDisplayText() const { return replayDisplayText_; }

    /// From the VIS decoder: start or restart a picture in the row.
    void VisStartPicture(uint16_t row) override;
    /// From the AVT header phase: an estimate for the VIS detector.
    void HeaderPhaseTick(uint16_t f) override;

    /// What the end-of-picture hand-off would carry for the picture now being
    /// received (rows so far).
    PictureHandOff CurrentPicture() const;

    /// The picture the receiver writes (`RXBox` or the large-screen picture).
    PictureBuffer& RxPicture();

    SyncHistogram Histogram;
    FaxStartCounters Fax;
    VisDetector Detector; ///< the VIS header wherever the decoder misses it
    /// The line period and phase of the picture being received, from its sync
    /// pulses: the slant correction and the clock error (`RxClockPpm`).
    LineTiming Timing;
    /// Takes the noise out of a weak picture across its rows.
    RowDenoise Denoise;

private:
    void StopRun();
    /// A picture starts: its line timing and its noise measure start over.
    void StartPictureMeasures();

    EngineContext& ctx_;
    PictureBuffers& pictures_;
    RxMeters defaultMeters_;
    RxMeters& meters_;
    KvWindow window_ = 0;
    bool busy_ = false;
    RowRange changed_; ///< rows written and not yet shown
    uint8_t pictureVisCode_ = 0; ///< VIS code that started the picture; 0 none
    std::string replayDisplayText_;
};

} // namespace tolvex

#endif
