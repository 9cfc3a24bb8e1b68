// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/station.h"

#include "engine/dsp_controls.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/settings_normalise.h"
#include "korvane/serial.h"
#include "settings/settings_file.h"
#include "sondra.h"

#include <cstdlib>

namespace tolvex {

namespace {

constexpr uint16_t kRate22k = 22050; // [Hz]
constexpr uint16_t kRate44k = 44100; // [Hz]

/// The exit action: whatever ends the process, capture is closed.
void CloseCaptureAtExit()
{
    // A handler for std::atexit takes no arguments, so it calls the library directly and does not
    // depend on a Station that may already be gone.
    CLOSERX();
}

void RegisterExitAction()
{
    // The local static is initialised once per process, so starting several stations still
    // registers one handler.
    static const bool registered = std::atexit(CloseCaptureAtExit) == 0;
    (void)registered;
}

} // namespace

// Members initialise in the header's declaration order, not in the order of this list. The state,
// settings and pictures must stay declared before ctx_ and the sessions that refer to them, and
// window_ before tx_, which takes its handle here.
Station::Station(DspPort& dsp, Services& ui, TxSoundPort& sound, RxMeters* meters)
    : dsp_(dsp)
    , ui_(ui)
    , sound_(sound)
    , state_(std::make_unique<EngineState>())
    , pictures_(std::make_unique<PictureBuffers>())
    , ctx_ { *state_, settings_, dsp, ui }
    , meters_(settings_)
    , window_(kv_window_create(&Station::Dispatch, this))
    , rx_(ctx_, *pictures_, meters != nullptr ? meters : &meters_)
    , tx_(ctx_, *pictures_, sound, window_)
{
    Wire();
}

Station::~Station()
{
    Exit();
    if (window_ != 0) {
        kv_window_destroy(window_);
    }
}

// Context is the pointer given to kv_window_create. ProcessMessages also calls this directly, so
// both ways of delivery end in the same handlers.
int32_t Station::Dispatch(void* context, const KvMessage* message)
{
    auto* station = static_cast<Station*>(context);
    switch (message->message) {
    case SONDRA_MSG_CAPTURE_FULL:
        station->rx_.SoundCallBack();
        break;
    case SONDRA_MSG_PLAYBACK_DONE:
        station->tx_.TxCallBack();
        break;
    default:
        break;
    }
    return 0;
}

void Station::Wire()
{
    rx_.SetWindow(window_);
    // "ST&OP" and the replay's "&TX " belong to the transmitter; its stop
    // hands the receiver's share back to the receiver.
    rx_.StopRunHook = [this] { tx_.StopRun(); };
    rx_.TransmitHook = [this] { tx_.Button3Click(); };
    tx_.ReceiverStopShare = [this] { rx_.ReceiverStopShare(); };
    tx_.SyncStartReset = [this] { rx_.ReceiverStopTail(); };
}

void Station::StartUp(SettingsSource source, const std::string& programFolder,
    const std::function<void(SettingsRecord&)>& adjust)
{
    source_ = source;
    programFolder_ = programFolder;
    RegisterExitAction();
    // Read before anything else can change the volume, because Exit puts this value back.
    tx_.ReadSavedVolume();
    EngineStartUp(ctx_);

    settings_ = SettingsRecord {};
    if (source == SettingsSource::File) {
        LoadStationSettings(settings_, programFolder_, ui_);
    } else {
        ApplyFirstStartDefaults(settings_);
    }
    // The adjust callback runs after normalisation, so its values are used as they are. It must
    // keep ModeIndex at 1 or more: 0 would turn into row 65535 in the cast below.
    NormaliseSettings(settings_, programFolder_);
    if (adjust) {
        adjust(settings_);
    }

    EngineState& s = *state_;
    ScrollBar3Change(ctx_, settings_.TxOffset);
    SencebarChange(ctx_, settings_.Squelch);
    s.DigitalIdText = MakeDigitalIdText(settings_.CallSign.View());
    // ModeIndex counts from 1 and table rows from 0, so ModeIndex 1 selects row 0. ReplayModeIndex
    // is the other way round: it is a row already, and the display change takes row + 1.
    SelectMode(ctx_, static_cast<uint16_t>(settings_.ModeIndex - 1));
    rx_.ReplayDisplayChange(static_cast<uint16_t>(settings_.ReplayModeIndex + 1));
    ScrollBar2Change(ctx_, settings_.Sharpness);

    const uint16_t rate = settings_.SampleRateChoice;
    if (rate == kRate22k || rate == kRate44k) {
        // The base rate is set before StartSound, so that the receiver opens with it. Each rate
        // has its own stored timing value.
        dsp_.SETBASESAMPLERATE(rate);
        s.Panel.TimingBarPosition
            = rate == kRate44k ? settings_.PcmTiming44k : settings_.PcmTiming22k;
    }
    rx_.StartSound();
    const auto startSound = [this] { rx_.StartSound(); };
    if (settings_.SampleRateChoice == kRate44k) {
        sample44kClick(ctx_, startSound);
        tx_.RepeaterCountdown = 2;
    } else if (settings_.SampleRateChoice == kRate22k) {
        Sample22kClick(ctx_, startSound);
        tx_.RepeaterCountdown = 1;
    }
    // The mode list shows the first mode selected.
    s.Panel.ModesBoxItem = settings_.ModeIndex;
    s.Panel.ModeBoxText = " " + std::string(ModeListText(settings_.ModeIndex));
    SelectMode(ctx_, static_cast<uint16_t>(settings_.ModeIndex - 1));
    // The library's answer replaces the requested flags, so the record, and the file saved at
    // exit, hold what it returned.
    settings_.DspFlags = dsp_.SETDSPFILTER(settings_.DspFlags);
    started_ = true;
    ui_.StatusHook();
    ui_.ControlsChanged();
}

bool Station::Exit()
{
    if (!started_) {
        return true;
    }
    // Cleared before the work, so a second call, such as the destructor's, returns at once. That
    // later call gives true even if the first one failed to save.
    started_ = false;
    if (state_->Transmitting) {
        tx_.StopRun(); // never leave the transmitter keyed
    }
    bool saved = true;
    if (source_ == SettingsSource::File) {
        saved = SaveStationSettings(settings_, programFolder_, ui_) == SettingsSave::Saved;
    }
    tx_.RestoreSavedVolume();
    // Capture is closed after StopRun, since that stop runs the receiver's share as well.
    dsp_.CLOSERX();
    dsp_.CLOSETX();
    kv_serial_close_all();
    return saved;
}

uint32_t Station::ProcessMessages()
{
    if (window_ == 0) {
        return 0;
    }
    // Only what waits now: at the fast pace an endless capture (silence) posts
    // its next page while the last one is being read, and a run until the
    // queue is empty would never come back to its caller. What is posted
    // meanwhile wakes the window again.
    uint32_t run = 0;
    for (uint32_t waiting = kv_pending_messages(window_); waiting > 0; --waiting) {
        KvMessage message;
        // The queue can be shorter than the count if a handler has taken messages itself; the run
        // then ends early.
        if (kv_get_message(window_, &message) == 0) {
            break;
        }
        Dispatch(this, &message);
        ++run;
    }
    return run;
}

// False means a timeout or no window. Without a window it comes back at once, so a caller's loop
// has to stop on false or it would spin.
bool Station::WaitAndProcess(int timeoutMs)
{
    if (window_ == 0 || kv_wait_message(window_, timeoutMs) == 0) {
        return false;
    }
    ProcessMessages();
    return true;
}

StationStatus Station::Status()
{
    EngineState& s = *state_;
    StationStatus status;
    status.Rx = s.Receiving;
    status.Tx = s.Transmitting;
    // SyncSearch alone does not light the lamp: a flag still set after reception ends is masked by
    // Receiving.
    status.Sync = s.Receiving && s.SyncSearch;
    status.Standby = !s.Receiving && !s.Transmitting;
    status.LargeScreen = ModeTable[s.CurrentMode].IsLarge();
    s.SyncLampLit = status.Sync;
    return status;
}

RxViewAction Station::ViewOnRxStart(bool receiveTabShown) const
{
    if ((settings_.OptionFlags & kOptionViewRxOnStart) == 0) {
        return RxViewAction::None;
    }
    // Tested before the tab, so a large picture brings its own screen forward even when the
    // receive tab is already selected.
    if (ModeTable[state_->CurrentMode].IsLarge()) {
        return RxViewAction::ShowLargeScreen;
    }
    return receiveTabShown ? RxViewAction::None : RxViewAction::ShowReceiveTab;
}

bool Station::AutoRxToClip() const
{
    return settings_.AutoRxToClip != 0;
}

} // namespace tolvex
