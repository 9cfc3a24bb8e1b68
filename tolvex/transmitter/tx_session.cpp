// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmitter/tx_session.h"

#include "engine/busy_guard.h"
#include "engine/call_id.h"
#include "engine/engine_texts.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "image/file_names.h"
#include "korvane/serial.h"
#include "sondra.h"
#include "transmitter/tx_texts.h"

#include <array>

namespace tolvex {

namespace {

/// A pixel period lasts at least one sample, so twelve pages of 16384
/// samples never take more requests than this.
constexpr uint32_t kMaxFillRequests = uint32_t { SONDRA_PAGE_COUNT } * SONDRA_PAGE_BYTES / 2;

/// The base rate at which the repeater burst lasts two pages [Hz].
constexpr uint16_t kTwoPageRate = 44100;

/// The name a sound file really has (case ignored), or the name as it stands.
std::string SoundFile(const std::string& name)
{
    if (name.empty()) {
        return name;
    }
    std::string real = ResolveFileName(name);
    // A name that cannot be resolved is passed on unchanged, leaving it to the player to refuse
    // it.
    return real.empty() ? name : real;
}

// `Done` and `NotInUse` would fall into the default too, but SwitchPtt returns before asking for
// their text.
uint32_t SerialCode(PttResult r)
{
    switch (r) {
    case PttResult::NoPort:
        return KV_SERIAL_NO_PORT;
    case PttResult::CannotOpen:
        return KV_SERIAL_OPEN_FAILED;
    case PttResult::NoModemLines:
        return KV_SERIAL_NO_MODEM_LINES;
    default:
        return KV_SERIAL_IO_ERROR;
    }
}

} // namespace

uint32_t OutputVolume(const SettingsRecord& settings, int k)
{
    uint32_t level = 0;
    switch (k) {
    case 0:
        level = settings.LevelTv;
        break;
    case 1:
        level = settings.LevelStartWav;
        break;
    case 2:
        level = settings.LevelEndWav;
        break;
    default:
        break;
    }
    // A level of 0x8000 gives 0x00008000 for the left, 0x80000000 for the right and 0x80008000 for
    // both.
    switch (settings.OutputChannels) {
    case 1:
        return level; // left only
    case 2:
        return level << 16; // right only
    default:
        return level | (level << 16);
    }
}

// The separator stays with the folder: "C:\snd\start.wav" and mode "X" give "C:\snd\X.WAV". A path
// without a separator gives just "X.WAV".
std::string ModeStartSoundName(std::string_view startWavPath, std::string_view modeName)
{
    const std::size_t cut = startWavPath.find_last_of("/:\\");
    std::string name(
        cut == std::string_view::npos ? std::string_view {} : startWavPath.substr(0, cut + 1));
    name += modeName;
    name += ".WAV";
    return name;
}

void ReceiverStopShareOfEngine(EngineContext& ctx)
{
    EngineState& s = ctx.State;
    s.VisRepeat = 0;
    s.Panel.VisDisplayText = std::string(texts::kVisDisplayBlank);
    s.DeferredStart = false;
    s.AvtHeaderActive = false;
    ctx.Ui.ControlsChanged();
}

// The default stop share holds `ctx` by reference, as the session does, so the engine must outlive
// the session.
TxSession::TxSession(
    EngineContext& ctx, PictureBuffers& pictures, TxSoundPort& sound, KvWindow mainWindow)
    : ReceiverStopShare([&ctx] { ReceiverStopShareOfEngine(ctx); })
    , ctx_(ctx)
    , pictures_(pictures)
    , sound_(sound)
    , mainWindow_(mainWindow)
    , generator_(ctx, pictures)
{
    RepeaterCountdown = CountdownForRate();
}

// The number counts the session's own start message as well; PageDone shows how it runs down.
uint16_t TxSession::CountdownForRate()
{
    return ctx_.Dsp.GETBASESAMPLERATE() >= kTwoPageRate ? 2 : 1;
}

void TxSession::ReadSavedVolume()
{
    SavedVolume = sound_.GetVolume();
}

void TxSession::RestoreSavedVolume()
{
    sound_.SetVolume(SavedVolume);
}

// The values of `OutputLevel` are the k of OutputVolume, so the two must be changed together.
void TxSession::SetOutputVolume(OutputLevel level)
{
    sound_.SetVolume(OutputVolume(ctx_.Settings, static_cast<int>(level)));
}

void TxSession::DrawStrip(const ProgressStrip& strip)
{
    // Calling an empty `std::function` throws, so an unset hook is skipped.
    if (Hooks.DrawProgressStrip) {
        Hooks.DrawProgressStrip(strip);
    }
}

void TxSession::SwitchPtt(bool on)
{
    const SettingsRecord& st = ctx_.Settings;
    lastPtt_ = Ptt(on, st.PttPortBase, st.UsePtt != 0, st.PttLine);
    // Only a failure to key is reported. A failed release stays silent on screen but can be read
    // from LastPtt, and `NotInUse` is no failure.
    if (!on || lastPtt_ == PttResult::Done || lastPtt_ == PttResult::NotInUse) {
        return;
    }
    // The transmitter would not go on the air: the operator must know.
    std::array<char, 256> device {};
    // The buffer starts zeroed, so a lookup that writes nothing leaves an empty name and the
    // message says, for port base 3, "port 3" instead.
    kv_serial_device_name(st.PttPortBase, device.data(), device.size());
    std::string text(texts::kPttFailed);
    text += device[0] != '\0' ? device.data() : "port " + std::to_string(st.PttPortBase);
    text += ": ";
    text += kv_serial_error_text(SerialCode(lastPtt_));
    ctx_.Ui.ShowMessage(MessageKind::Error, text, MessageButtons::Ok);
}

// StopRun leaves `Transmitting` false, so a click during reception goes on to start a transmission
// in the same call.
void TxSession::Button3Click()
{
    if (ctx_.State.Receiving) {
        StopRun();
    }
    if (!ctx_.State.Transmitting) {
        Start();
    } else {
        Abort();
    }
}

void TxSession::Start()
{
    EngineState& s = ctx_.State;
    const SettingsRecord& st = ctx_.Settings;
    DspPort& dsp = ctx_.Dsp;
    Services& ui = ctx_.Ui;
    const ModeInfo* mode = ModeByRow(s.CurrentMode);
    const std::string_view name = mode != nullptr ? mode->Name : std::string_view {};

    if (s.ModeVisCount == 0 || mode == nullptr) {
        std::string text(texts::kNoTransmissionIn);
        text += name;
        ui.ShowMessage(MessageKind::Error, text, MessageButtons::Ok);
        // A special transmission that did not start must not stay armed for
        // the next "&TX ".
        TestToneMode = false;
        RepeaterMode = false;
        return;
    }
    s.Transmitting = true;
    startFailure_ = 0;
    dsp.SETSAMPLERATE(TxSampleRate(ctx_));
    // PTT keys only for audio that goes out: here for a start sound (played
    // before the playback opens), else once the playback has opened. A device
    // that does not open must not leave a keyed transmitter without audio.
    const bool special = TestToneMode || RepeaterMode;
    const bool startSound = WillPlayStartSound(special);
    if (startSound) {
        SwitchPtt(true);
    }
    ApplyLineLayout(s, st);

    const bool large = mode->IsLarge();
    if (large) {
        s.TxSource = PictureId::Limage;
    } else if (s.TxSource != PictureId::RXBox) {
        s.TxSource = PictureId::TXBox;
    }
    if ((st.OptionFlags & kOptionHeaderOn) != 0 && !special) {
        if (s.TxSource != PictureId::RXBox || (st.OptionFlags & kOptionHeaderForReplay) != 0) {
            ui.StampHeader(s.TxSource);
        }
    }
    if (!special) {
        if (large) {
            if (s.ModeVisCount == 1 && s.ModeVisCode == 0) {
                // FAX480: the first 16 rows go out white.
                pictures_.Limage.FillRect(0, 0, kLargePictureWidth, kHeaderBandHeight, kWhite);
            }
            if (Hooks.ShowPicture) {
                Hooks.ShowPicture(PictureId::Limage);
            }
            ui.RepaintRows(PictureId::Limage, 0, kLargePictureHeight - 1);
        } else {
            if (Hooks.ShowPicture) {
                Hooks.ShowPicture(s.TxSource);
            }
            ui.RepaintRows(s.TxSource, 0, kSmallPictureHeight - 1);
        }
    }
    generator_.EnterPhase(TxPhase::CallSignId);
    dsp.CLOSERX();
    dsp.SETSAMPLERATE(TxSampleRate(ctx_));
    PlayStartSound(special);
    SetOutputVolume(OutputLevel::Tv);
    SoundPlaying = false;
    dsp.SETSAMPLERATE(TxSampleRate(ctx_));
    if (const uint16_t failed = dsp.OPENTX(mainWindow_); failed != 0) {
        EndFailedStart(failed);
        return;
    }
    if (!startSound) {
        SwitchPtt(true);
    }
    ResetCallIdDecoder(s);
    SelectMode(ctx_, s.CurrentMode);
    SendStartNotification();
    ui.StatusHook();
}

bool TxSession::WillPlayStartSound(bool special) const
{
    return !SoundPlaying && ctx_.Settings.StartWavOn != 0 && !special;
}

std::string TxSession::DeviceText(uint16_t code)
{
    std::array<char, 256> buf {};
    ctx_.Dsp.GETERRORTEXT(code, buf.data(), static_cast<uint16_t>(buf.size()));
    std::string text(buf.data());
    text += texts::kDeviceErrorNumber;
    text += std::to_string(code);
    return text;
}

void TxSession::EndFailedStart(uint16_t code)
{
    // Released first, then told: a message box waits for the operator.
    Abort();
    startFailure_ = code;
    std::string text(texts::kPlaybackDidNotOpen);
    text += DeviceText(code);
    ctx_.Ui.ShowMessage(MessageKind::Error, text, MessageButtons::Ok);
}

void TxSession::PlayStartSound(bool special)
{
    const SettingsRecord& st = ctx_.Settings;
    const ModeInfo* mode = ModeByRow(ctx_.State.CurrentMode);
    std::string file = st.StartWavPath.Str();
    // The mode's own sound replaces the general one only with both options on. A mode name with
    // "*", a wildcard that cannot stand in a file name, keeps the general file.
    if (st.StartWavOn != 0 && st.ModeIdWav != 0 && mode != nullptr
        && mode->Name.find('*') == std::string_view::npos && !special) {
        const std::string own = ModeStartSoundName(file, mode->Name);
        // A missing mode sound is reported, and `file` keeps the general start sound, which is
        // then played instead.
        if (ResolveFileName(own).empty()) {
            std::string text = "\"" + own + "\"";
            text += texts::kCouldNotBeFound;
            text += texts::kStartWavWords;
            ctx_.Ui.ShowMessage(MessageKind::Error, text, MessageButtons::Ok);
        } else {
            file = own;
        }
    }
    // In this case the old sound is only cut off; no start sound follows.
    if (SoundPlaying) {
        sound_.PlaySound({}); // cuts off the sound still playing
    } else if (st.StartWavOn != 0 && !special) {
        SoundPlaying = true;
        SetOutputVolume(OutputLevel::StartWav);
        // Synchronous; PTT is keyed already, so it goes out on the air.
        sound_.PlaySound(SoundFile(file));
    }
}

void TxSession::SendStartNotification()
{
    // The window's handler passes the message to TxCallBack. Without a window the handler is
    // called directly, so the transmission starts all the same.
    if (kv_window_exists(mainWindow_) != 0) {
        kv_send_message(mainWindow_, SONDRA_MSG_PLAYBACK_DONE, kStartNotification, 0);
    } else {
        TxCallBack();
    }
}

void TxSession::Abort()
{
    EngineState& s = ctx_.State;
    DspPort& dsp = ctx_.Dsp;
    // Cleared first, because the tail's wait and the repeat loop in TxCallBack both end on this
    // flag.
    s.Transmitting = false;
    RepeaterCountdown = CountdownForRate();
    dsp.SETSAMPLERATE(RxSampleRate(ctx_));
    SwitchPtt(false);
    // `Idle` also keeps a step that is still running from entering its next phase, since Complete
    // then finds another phase than its own.
    generator_.EnterPhase(TxPhase::Idle);
    s.TxSource = PictureId::TXBox;
    dsp.CLOSETX(); // playback stops at once
    dsp.SETSAMPLERATE(RxSampleRate(ctx_));
    dsp.OPENRX(mainWindow_);
    dsp.AUDIOINON();
    s.Receiving = false;
    s.DeferredStart = false;
    RepeaterMode = false;
    TestToneMode = false;
    // An aborted replay gives the mode it replaced back, as a stop does.
    const uint16_t mode = s.RestoreMode != kNoRestoreMode ? s.RestoreMode : s.CurrentMode;
    s.RestoreMode = kNoRestoreMode;
    SelectMode(ctx_, mode);
    ctx_.Ui.StatusHook();
}

void TxSession::StopRun()
{
    EngineState& s = ctx_.State;
    const SettingsRecord& st = ctx_.Settings;
    DspPort& dsp = ctx_.Dsp;
    Services& ui = ctx_.Ui;

    uint16_t lost = 0;
    const uint16_t taken = lostDevice_; // taken by TxCallBack
    lostDevice_ = 0;
    RepeaterCountdown = CountdownForRate();
    DrawStrip(ClearedProgressStrip(s));
    if (ReceiverStopShare) {
        ReceiverStopShare();
    }
    if (s.Receiving) {
        s.Receiving = false;
        s.PendingCall.clear();
    } else if (s.Transmitting) {
        // A playback device that stopped working: PTT goes off before anything
        // else touches the audio; the operator is told once the stop is done.
        lost = taken != 0 ? taken : dsp.DEVICELOST();
        if (lost != 0) {
            SwitchPtt(false);
        }
        s.PendingCall.clear();
        s.Panel.CallBoxText.clear();
        ui.ControlsChanged();
        dsp.CLOSETX();
        dsp.SETSAMPLERATE(RxSampleRate(ctx_));
        if (SoundPlaying) {
            sound_.PlaySound({});
        } else if (st.EndWavOn != 0 && !TestToneMode && !RepeaterMode && lost == 0) {
            SoundPlaying = true;
            SetOutputVolume(OutputLevel::EndWav);
            // Synchronous; PTT is still keyed, so it goes out on the air.
            sound_.PlaySound(SoundFile(st.EndWavPath.Str()));
        }
        SoundPlaying = false;
        TestToneMode = false;
        RepeaterMode = false;
        dsp.SETSAMPLERATE(RxSampleRate(ctx_));
        dsp.OPENRX(mainWindow_);
        dsp.AUDIOINON();
    } else if (SoundPlaying) {
        SoundPlaying = false;
        sound_.PlaySound({});
    }

    dsp.SETSAMPLERATE(RxSampleRate(ctx_));
    SwitchPtt(false);
    s.TxSource = PictureId::TXBox;
    generator_.EnterPhase(TxPhase::Idle);
    const uint16_t mode = s.RestoreMode != kNoRestoreMode ? s.RestoreMode : s.CurrentMode;
    s.RestoreMode = kNoRestoreMode;
    SelectMode(ctx_, mode);
    s.Transmitting = false;
    ResetLineState(s);
    ui.StatusHook();
    RestoreSavedVolume();
    if (SyncStartReset) {
        SyncStartReset();
    }
    if (lost != 0) {
        ui.ShowMessage(MessageKind::Error, std::string(texts::kPlaybackLost) + DeviceText(lost),
            MessageButtons::Ok);
    }
}

void TxSession::Test1200HzClick()
{
    if (ctx_.State.Receiving) {
        StopRun();
    }
    if (!TestToneMode) {
        // Set before the click, because Start reads it to leave out picture and start sound. If an
        // ordinary transmission is running, the click aborts it and clears the flag again, so no
        // tone starts.
        TestToneMode = true;
        Button3Click();
    } else {
        StopRun(); // with TestToneMode still set: no end sound
    }
}

void TxSession::repeaterToneClick()
{
    if (ctx_.State.Receiving) {
        StopRun();
    }
    if (!RepeaterMode) {
        // Set first for the same reason as the test tone's flag, and likewise cleared if the click
        // aborts a running transmission or Start refuses the mode.
        RepeaterMode = true;
        Button3Click();
    } else {
        StopRun(); // with RepeaterMode still set: no end sound
    }
}

void TxSession::FillWith(uint16_t hz)
{
    // Normally ends when a request is refused because the pages are full. The bound, 12 times
    // 16384 or 196608 requests, ends it even if no refusal comes.
    for (uint32_t n = 0; n < kMaxFillRequests; ++n) {
        if (ctx_.Dsp.WRITEFREQ(static_cast<int16_t>(hz)) == 0) {
            return;
        }
    }
}

void TxSession::TxCallBack()
{
    // The device said it stopped working (a page-done message without a page):
    // the transmission ends here, also inside a running step, whose wait ends
    // on the stop.
    if (ctx_.State.Transmitting) {
        if (const uint16_t lost = ctx_.Dsp.DEVICELOST(); lost != 0) {
            lostDevice_ = lost;
            StopRun();
            return;
        }
    }
    if (callBackBusy_) {
        // Entered again from the pending messages of a step: the page that
        // came back is served when the running call ends, so no notification
        // is lost (a fast device may return every page during one step).
        callBackAgain_ = true;
        return;
    }
    BusyGuard busy(callBackBusy_);
    do {
        callBackAgain_ = false;
        PageDone();
    } while (callBackAgain_ && ctx_.State.Transmitting);
}

void TxSession::PageDone()
{
    EngineState& s = ctx_.State;
    // A call that arrived meanwhile is moved to the call box here, whichever kind of transmission
    // is running.
    if (!s.PendingCall.empty()) {
        s.Panel.CallBoxText = s.PendingCall;
        s.PendingCall.clear();
        ctx_.Ui.ControlsChanged();
    }
    // The test tone has no end of its own; it is topped up until a click stops it.
    if (TestToneMode) {
        FillWith(kTestToneFreq);
    } else if (RepeaterMode) {
        FillWith(kRepeaterToneFreq);
        // Starting from 2, the start message leaves 1, the first page back leaves 0, and the
        // second page back stops the burst. Starting from 1, the first page back stops it.
        if (RepeaterCountdown > 0) {
            --RepeaterCountdown;
        } else {
            StopRun();
        }
    } else if (!generator_.RefillDriver()) {
        StopRun(); // the transmission has ended
    } else {
        DrawStrip(MarkedProgressStrip(s));
    }
}

} // namespace tolvex
