// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/receive_session.h"

#include "engine/avt_header.h"
#include "engine/busy_guard.h"
#include "engine/call_id.h"
#include "engine/dsp_controls.h"
#include "engine/engine_texts.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/vis_header.h"
#include "receiver/receiver_texts.h"

#include <string>

namespace tolvex {

namespace {

constexpr uint16_t kBadFormat = 32; // the device refuses the wave format
constexpr uint16_t kRate44k = 44100; // [Hz]
// Capture pages read in one call at most: about three seconds of the air,
// which a sound card never queues up, and a few milliseconds of a file read at
// full speed.
constexpr uint32_t kPagesPerCall = 4;

} // namespace

ReceiveSession::ReceiveSession(EngineContext& ctx, PictureBuffers& pictures, RxMeters* meters)
    : ctx_(ctx)
    , pictures_(pictures)
    , meters_(meters != nullptr ? *meters : defaultMeters_)
{ }

PictureBuffer& ReceiveSession::RxPicture()
{
    return ctx_.State.RxTarget == PictureId::Limage ? pictures_.Limage : pictures_.RXBox;
}

void ReceiveSession::StopRun()
{
    if (StopRunHook) {
        StopRunHook();
    } else {
        StopReception();
    }
}

// ---- Sound input ----

void ReceiveSession::StartSound()
{
    EngineState& s = ctx_.State;
    SettingsRecord& settings = ctx_.Settings;
    s.RxTarget = PictureId::RXBox;
    s.TxSource = PictureId::TXBox;
    s.Transmitting = false;
    if (settings.SampleRateChoice == 0) {
        settings.SampleRateChoice = 11025;
    }
    ctx_.Dsp.SETBASESAMPLERATE(settings.SampleRateChoice);
    Detector.Reset();
    const uint16_t r = ctx_.Dsp.OPENRX(window_);
    if (settings.SampleRateChoice == kRate44k && r == kBadFormat) {
        std::string text(texts::kNoMonoRatePrefix);
        text += texts::kNoMonoRate;
        text += texts::kNoMonoRateSuffix;
        ctx_.Ui.ShowMessage(MessageKind::Error, text, MessageButtons::Ok);
        s.Panel.Sample44kEnabled = false;
        ctx_.Ui.ControlsChanged();
        // The "22k" button reopens the input at 22050 Hz and finishes the
        // start there; the refusal has been told, so it is not shown again.
        Sample22kClick(ctx_, [this] { StartSound(); });
        return;
    }
    if (ReportWaveError(r) == 0) {
        ReportWaveError(ctx_.Dsp.AUDIOINON());
    }
    if (ctx_.Dsp.GETOPENERROR() != 0) {
        ReportWaveError(ctx_.Dsp.GETOPENERROR());
    }
    settings.SampleRateChoice = ctx_.Dsp.GETBASESAMPLERATE();
    ScrollBar1Change(ctx_, s.Panel.TimingBarPosition);
    SelectMode(ctx_, s.CurrentMode);
}

uint16_t ReceiveSession::ReportWaveError(uint16_t code)
{
    if (code == 0) {
        return 0;
    }
    char buf[91] = {};
    ctx_.Dsp.GETERRORTEXT(code, buf, sizeof buf);
    std::string text(buf);
    // Only the first sentence, with the character after its full stop.
    if (const auto stop = text.find('.'); stop != std::string::npos && stop + 2 < text.size()) {
        text.resize(stop + 2);
    }
    text += texts::kWaveErrorNumber;
    text += std::to_string(code);
    ctx_.Ui.ShowMessage(MessageKind::Error, text, MessageButtons::Ok);
    return code;
}

// ---- Receive loop ----

void ReceiveSession::SoundCallBack()
{
    EngineState& s = ctx_.State;
    if (busy_ || s.Transmitting) {
        return;
    }
    BusyGuard busy(busy_);
    // A capture device that stopped delivering is told once (its notification
    // comes without a page); the platform reopens it by itself until it works.
    if (const uint16_t lost = ctx_.Dsp.DEVICELOST(); lost != 0) {
        ReportWaveError(lost);
    }

    // A message run nested in the loop (the mode change, the end-of-picture
    // hand-off) may start a transmission, which closes capture: READFREQ then
    // says -1 for ever and NUMOFBUFSINQUE counts playback pages. The loop ends
    // there, and on a -1 that follows a -1, which no open capture gives while
    // pages wait.
    bool drained = false;
    bool more = false; // pages left for the next call
    uint32_t pages = 0;
    while (!s.Transmitting) {
        uint16_t f = ctx_.Dsp.READFREQ();
        if (f == kNoFreq) {
            // A capture page is drained: the level the VIS decoder needs is
            // read for every page, even while the drawing waits. READFREQ says
            // -1 at every page's end; the pages still in the ring are read on
            // now, so none waits for a message that may already be gone (a
            // message taken while this handler was busy, or a full queue).
            s.InputLevel = ctx_.Dsp.GETINPUTDRIVE();
            if (drained || ctx_.Dsp.NUMOFBUFSINQUE() == 0) {
                break;
            }
            // A capture that delivers faster than the air (a file read at
            // full speed) would keep the loop here for ever: after a batch
            // the rest waits for a message of our own, so the windows and the
            // other messages get their turn in between.
            if (++pages >= kPagesPerCall && kv_window_exists(window_) != 0) {
                more = true;
                break;
            }
            drained = true;
            continue;
        }
        drained = false;
        meters_.MeterAddSample(f);
        bool headerTick = false;
        bool stopKnown = false; // a VIS header was read, its stop bit ends stopAhead [s] on
        double stopAhead = 0.0;
        if (!s.AvtHeaderActive) {
            const double pixelTime = s.ModePixelTime; // before a header changes the mode
            VisDecodeTick(ctx_, f, *this);
            Detector.Tick(ctx_, f, pixelTime, *this);
            Timing.HearSyncTone(Detector.LastSyncTone());
            stopKnown = Detector.TakeStopBitEnd(stopAhead);
            if (!s.Receiving && AutoStartOn(ctx_.Settings)) {
                SyncStartTick(ctx_, Fax, f);
                if (s.Receiving) {
                    pictureVisCode_ = 0; // started by its sync pulses
                }
            }
            if (!s.Receiving && CallIdTick(s, f)) {
                s.Panel.CallBoxText = s.CallText;
                s.PendingCall = s.CallText;
                CallIdTick(s, 0);
                ctx_.Ui.ControlsChanged();
            }
        } else {
            // The header phase reads on by itself while it lasts. The tick
            // that ends it is the header's last (or a VIS tick): the first
            // picture period is the one after it.
            f = AvtHeaderTicks(ctx_, f, ctx_.Dsp, *this);
            headerTick = true;
        }
        if (s.VisNumberChanged) {
            s.VisNumberChanged = false;
            s.Panel.VisDisplayText = VisDisplayText(s.VisRepeat, s.VisNumber);
            ctx_.Ui.ControlsChanged();
        }
        if (s.ModeChanged) {
            const auto item = static_cast<uint16_t>(s.CurrentMode + 1);
            s.Panel.ModesBoxItem = item;
            s.Panel.ModeBoxText = std::string(ModeListText(item));
            s.ModeChanged = false;
            ctx_.Ui.ControlsChanged();
            ctx_.Ui.ProcessPendingMessages();
        }
        if (s.Receiving != Timing.Active()) {
            // A picture started (VIS, sync pulses, FAX start) or ended.
            if (s.Receiving) {
                StartPictureMeasures();
            } else {
                Timing.Finish(ctx_, true);
            }
        }
        if (s.Receiving && !s.AvtHeaderActive && !headerTick
            && PixelTick(ctx_, Histogram, f, &Timing)) {
            RowRange written;
            const bool complete = WriteLine(s, RxPicture(), written);
            Denoise.RowsWritten(RxPicture(), written, changed_);
            changed_.Add(written.First);
            changed_.Add(written.Last);
            if (complete) {
                EndOfPicture();
            }
        }
        if (stopKnown && s.Receiving) {
            // After this tick, which the line timing has counted: the time of
            // the header's stop bit is told from its end.
            Timing.ExpectFirstPulse(s, stopAhead);
        }
        if (f == kNoFreq) {
            // The header phase ran to the end of a page.
            s.InputLevel = ctx_.Dsp.GETINPUTDRIVE();
            if (ctx_.Dsp.NUMOFBUFSINQUE() == 0) {
                break;
            }
            drained = true;
        }
    }

    // Draw only when no further page waits: decoding comes first.
    if (kv_peek_message(window_, KV_MM_WIM_DATA) == 0) {
        if (s.Receiving && !changed_.Empty()) {
            ctx_.Ui.RepaintRows(s.RxTarget, static_cast<uint16_t>(changed_.First),
                static_cast<uint16_t>(changed_.Last));
        }
        changed_.Clear();
        meters_.MeterRefresh();
    }
    ctx_.Dsp.APPRECEIVEDIT();
    if (more && kv_peek_message(window_, KV_MM_WIM_DATA) == 0) {
        kv_post_message(window_, KV_MM_WIM_DATA, 0, 0);
    }
}

void ReceiveSession::HeaderPhaseTick(uint16_t f)
{
    Detector.Tick(ctx_, f, kAvtHeaderPixelTime, *this);
}

void ReceiveSession::VisStartPicture(uint16_t row)
{
    tolvex::VisStartPicture(ctx_, row);
    if (ctx_.State.Receiving) {
        pictureVisCode_ = ctx_.State.VisNumber;
        StartPictureMeasures(); // also when the header restarts a picture
    }
}

PictureHandOff ReceiveSession::CurrentPicture() const
{
    const EngineState& s = ctx_.State;
    PictureHandOff picture;
    picture.Mode = s.CurrentMode;
    picture.VisCode = pictureVisCode_;
    picture.CallText = s.Panel.CallBoxText;
    picture.RowsWritten = s.RxRow;
    picture.Picture = s.RxTarget;
    picture.ClockPpm = s.RxClockPpm;
    picture.ClockMeasured = s.RxClockMeasured;
    return picture;
}

void ReceiveSession::StartPictureMeasures()
{
    Timing.Start(ctx_);
    const EngineState& s = ctx_.State;
    Denoise.Start(RxPicture(), (ctx_.Settings.DspFlags & kDspWidthNoise) != 0,
        s.ColourDifference || s.LastComponent == 3);
}

void ReceiveSession::EndOfPicture()
{
    EngineState& s = ctx_.State;
    // The clock error stays in the engine state for the hand-off; the
    // receive rate returns to the calibrated one.
    Timing.Finish(ctx_, true);
    const PictureHandOff picture = CurrentPicture();
    s.VisRepeat = 0;
    s.RxRow = 0;
    if (s.Receiving) {
        // The clipboard ("Auto RX To CLIP") and the automatic thumbnail (small
        // pictures only) take the picture here.
        ctx_.Ui.EndOfPictureHandOff(picture);
        s.PendingCall.clear();
        s.Panel.CallBoxText.clear();
        ctx_.Ui.ControlsChanged();
        s.Receiving = false;
        const PictureId target = s.RxTarget;
        const uint16_t height = s.ImageHeight;
        SelectMode(ctx_, s.RestoreMode != kNoRestoreMode ? s.RestoreMode : s.CurrentMode);
        s.RestoreMode = kNoRestoreMode;
        ctx_.Ui.RepaintRows(target, 0, static_cast<uint16_t>(height - 1));
        changed_.Clear();
    }
    ctx_.Ui.StatusHook();
}

// ---- Manual start, resync, stop ----

void ReceiveSession::StartRX()
{
    EngineState& s = ctx_.State;
    StopRun();
    s.WriteColumn = 0;
    s.RxRow = 0;
    s.Receiving = true;
    s.SyncSearch = s.SyncLen != 0;
    NotifyRxStart(ctx_);
    ApplyLineLayout(s, ctx_.Settings);
    s.PendingCall.clear();
    s.Panel.CallBoxText.clear();
    ctx_.Ui.ControlsChanged();
    // With Receiving set, an AVT mode enters its header phase here.
    SelectMode(ctx_, s.CurrentMode);
    ResetLineState(s);
    pictureVisCode_ = 0;
    StartPictureMeasures();
}

void ReceiveSession::ResyncClick()
{
    tolvex::ResyncClick(ctx_);
    Timing.SyncEnded(); // the line starts again
}

void ReceiveSession::ReceiverStopShare()
{
    EngineState& s = ctx_.State;
    s.VisRepeat = 0;
    s.Panel.VisDisplayText = std::string(texts::kVisDisplayBlank);
    s.DeferredStart = false;
    s.AvtHeaderActive = false;
    if (s.Receiving) {
        s.Receiving = false;
        s.PendingCall.clear();
    }
    Timing.Finish(ctx_, false); // the stop sets the receive rate itself
    ctx_.Ui.ControlsChanged();
}

void ReceiveSession::ReceiverStopTail()
{
    SyncStartTick(ctx_, Fax, kNoFreq);
}

void ReceiveSession::StopReception()
{
    EngineState& s = ctx_.State;
    ReceiverStopShare();
    ctx_.Dsp.SETSAMPLERATE(RxSampleRate(ctx_));
    s.TxSource = PictureId::TXBox;
    SelectMode(ctx_, s.RestoreMode != kNoRestoreMode ? s.RestoreMode : s.CurrentMode);
    s.RestoreMode = kNoRestoreMode;
    s.Transmitting = false;
    ResetLineState(s);
    ctx_.Ui.StatusHook();
    ReceiverStopTail();
}

// ---- Replay ----

void ReceiveSession::ReplyButtonClick()
{
    EngineState& s = ctx_.State;
    if (s.Transmitting) {
        StopRun(); // the button ends a transmission
        return;
    }
    StopRun();
    s.TxSource = PictureId::RXBox;
    if (ctx_.Settings.ReplayModeOn != 0) {
        s.RestoreMode = s.CurrentMode;
        SelectMode(ctx_, ctx_.Settings.ReplayModeIndex);
    } else {
        s.RestoreMode = kNoRestoreMode;
    }
    if (TransmitHook) {
        TransmitHook();
    }
    if (!s.Transmitting && s.RestoreMode != kNoRestoreMode) {
        // The transmission was refused: nothing is left armed for a later stop
        // or "&TX ".
        SelectMode(ctx_, s.RestoreMode);
        s.RestoreMode = kNoRestoreMode;
        s.TxSource = PictureId::TXBox;
    }
}

void ReceiveSession::CheckBox2Click(bool checked)
{
    ctx_.Settings.ReplayModeOn = checked ? 1 : 0;
}

void ReceiveSession::ReplayDisplayChange(uint16_t item)
{
    if (item == 0 || item > kModeCount) {
        return; // "~MODES", or nothing selected
    }
    const auto row = static_cast<uint16_t>(item - 1);
    if (!ModeTable[row].Transmittable()) {
        ctx_.Ui.Beep(); // a receive-only mode cannot be sent back
        return;
    }
    replayDisplayText_ = std::string(" ").append(ModeTable[row].Name);
    ctx_.Settings.ReplayModeIndex = row;
    ctx_.Ui.ControlsChanged();
}

} // namespace tolvex
