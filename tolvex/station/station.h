// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The station: the one owner of the engine context and of both sessions.
//
// It holds the engine state, the live settings record and the picture
// buffers, creates the window that receives SONDRA's notifications (960 goes
// to the receive session's SoundCallBack, 957 to the transmit session's
// TxCallBack), and wires the two sessions to each other: the receiver's
// "ST&OP" and "Replay RX" reach the transmitter's StopRun and "&TX ", and the
// transmitter's stop runs the receiver's share and resets the sync start.
//
// StartUp runs the engine's start-up and the main window's creation steps
// that concern the engine (settings loaded and normalised, the sliders' values
// handed to SONDRA, the base rate, the receiver opened, the mode selected, the
// DSP flags); Exit runs the exit sequence (settings saved, the output volume
// restored, capture closed, the serial lines closed). The windows, the command
// line and the tests all go through it. Everything runs on the main thread.
#ifndef TOLVEX_STATION_STATION_H
#define TOLVEX_STATION_STATION_H

#include "engine/engine_context.h"
#include "image/picture_buffer.h"
#include "korvane/messages.h"
#include "receiver/receive_session.h"
#include "station/meter_model.h"
#include "transmitter/tx_session.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tolvex {

/// Where the settings come from and go.
enum class SettingsSource : uint8_t {
    File, ///< TOLVEX.CFG in the program folder: loaded at start-up, saved at exit
    FirstStart, ///< the first-start record, normalised; no file is read or written
};

/// What the five status lamps show (RX, TX, SYNC, SBY, Large Scrn).
struct StationStatus {
    bool Rx = false; ///< reception is active
    bool Tx = false; ///< transmission is active
    bool Sync = false; ///< reception is active and the line sync is tracked
    bool Standby = false; ///< neither
    bool LargeScreen = false; ///< the current mode's picture is large (496 rows)
};

/// What the windows do when a reception starts with "View (RX) On RX Start".
enum class RxViewAction : uint8_t {
    None, ///< the switch is off, or the picture is already in view
    ShowReceiveTab, ///< select the "Receive Window" tab and repaint
    ShowLargeScreen, ///< bring the Large Screen forward (a large picture)
};

class Station {
public:
    /// The audio library, the user interface and the sound services stay
    /// the caller's and must outlive the station. `meters` takes the receive
    /// loop's estimates instead of the station's own meter model (the command
    /// line counts the audio's time with them); null: the meter model.
    Station(DspPort& dsp, Services& ui, TxSoundPort& sound, RxMeters* meters = nullptr);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    /// False when no window was left for the notifications (nothing works then).
    bool Ready() const { return window_ != 0; }

    /// The start-up. `programFolder` ends in '/'. `adjust` runs on the
    /// normalised record before any of it is used (the command line sets its
    /// options there). Device errors reach the operator through the services;
    /// the station keeps running without input.
    void StartUp(SettingsSource source, const std::string& programFolder,
        const std::function<void(SettingsRecord&)>& adjust = {});

    /// The exit sequence; runs once (the destructor runs it when it has not).
    /// False when the settings could not be saved (the operator has been told
    /// why).
    bool Exit();

    EngineContext& Context() { return ctx_; }
    EngineState& State() { return *state_; }
    const EngineState& State() const { return *state_; }
    SettingsRecord& Settings() { return settings_; }
    PictureBuffers& Pictures() { return *pictures_; }
    /// The tuning meter and level bar the receive loop feeds.
    MeterModel& Meters() { return meters_; }
    ReceiveSession& Rx() { return rx_; }
    TxSession& Tx() { return tx_; }
    KvWindow Window() const { return window_; }

    /// Runs the messages waiting for the station's window now (those their
    /// handlers post, or a device posts meanwhile, wait for the next call);
    /// the count run.
    uint32_t ProcessMessages();
    /// Waits up to timeoutMs for a message and runs the messages waiting then
    /// (those their handlers post wait for the next call); false when none
    /// came.
    bool WaitAndProcess(int timeoutMs);

    /// The lamps' state. Records the SYNC lamp in `SyncLampLit`.
    StationStatus Status();

    /// The "View (RX) On RX Start" decision for a reception that has just
    /// started; `receiveTabShown` says whether the "Receive Window" tab is
    /// selected.
    RxViewAction ViewOnRxStart(bool receiveTabShown) const;
    /// Whether a finished picture goes to the clipboard ("Auto RX To CLIP").
    bool AutoRxToClip() const;

private:
    static int32_t Dispatch(void* context, const KvMessage* message);
    void Wire();

    DspPort& dsp_;
    Services& ui_;
    TxSoundPort& sound_;
    std::unique_ptr<EngineState> state_;
    SettingsRecord settings_ {};
    std::unique_ptr<PictureBuffers> pictures_;
    EngineContext ctx_;
    MeterModel meters_;
    KvWindow window_;
    ReceiveSession rx_;
    TxSession tx_;
    SettingsSource source_ = SettingsSource::FirstStart;
    std::string programFolder_;
    bool started_ = false;
};

} // namespace tolvex

#endif
