// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receive_run.h"

#include "command_options.h"
#include "engine/dsp_controls.h"
#include "engine/engine_context.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/settings_normalise.h"
#include "engine/sondra_port.h"
#include "korvane/messages.h"
#include "receiver/receive_session.h"
#include "settings/settings_file.h"
#include "sondra.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sndfile.h>

namespace korvane {

namespace {

using namespace tolvex;

/// How often the loop looks at the stop flag and the end of the input [ms].
constexpr int kPollMs = 100;
/// The end of a file is flagged just before its last page is handed over:
/// once the flag is up and nothing waits, this long for that page [ms].
constexpr int kLastPageMs = 20;
/// How long a file capture may stay silent before it has ended [s].
constexpr auto kStall = std::chrono::seconds(30);

/// The tuning meter's feed, one estimate per pixel period, as the clock of
/// the audio: at the time limit or a stop the picture in progress goes to the
/// sink at once (a file capture at fast pace can hand over the rest of the
/// file within one capture message), and nothing after it does.
class AudioClock final : public RxMeters {
public:
    AudioClock(double limit, bool (*stop)(), const EngineState& state)
        : limit_(limit)
        , stop_(stop)
        , state_(state)
    { }
    void MeterAddSample(uint16_t) override
    {
        seconds_ += state_.ModePixelTime;
        if (!reached_ && ((limit_ > 0.0 && seconds_ >= limit_) || (stop_ != nullptr && stop_()))) {
            reached_ = true;
            if (OnLimit) {
                OnLimit();
            }
        }
    }
    bool Reached() const { return reached_; }
    std::function<void()> OnLimit;

private:
    double limit_;
    bool (*stop_)();
    const EngineState& state_;
    double seconds_ = 0.0;
    bool reached_ = false;
};

/// Headless services whose end-of-picture hand-off goes to the sink, and
/// whose "process pending messages" runs the command line's message loop.
class ReceiveServices final : public HeadlessServices {
public:
    ReceiveServices(ReceiveSink& sink, const PictureBuffers& pictures, const EngineState& state)
        : sink_(sink)
        , pictures_(pictures)
        , state_(state)
    { }
    void EndOfPictureHandOff(const PictureHandOff& picture) override
    {
        if (muted_) {
            return;
        }
        const bool large = picture.Picture == PictureId::Limage;
        sink_.PictureEnded(picture, large ? pictures_.Limage : pictures_.RXBox,
            large ? kLargePictureHeight : kSmallPictureHeight, true);
    }
    void RxStartedHook() override
    {
        if (!muted_) {
            sink_.PictureStarted(state_.CurrentMode);
        }
    }
    void ProcessPendingMessages() override
    {
        if (window_ != 0) {
            kv_process_messages(window_);
        }
    }
    // Nothing is shown: keep no record of repaints or refreshes.
    void RepaintRows(PictureId, uint16_t, uint16_t) override { }
    void ControlsChanged() override { }
    void StatusHook() override { }
    void Beep() override { }

    KvWindow window_ = 0;
    bool muted_ = false; ///< the run has ended: no more pictures

private:
    ReceiveSink& sink_;
    const PictureBuffers& pictures_;
    const EngineState& state_;
};

/// The capture window's handler: each full page drives the receive loop.
struct Capture {
    ReceiveSession* Session = nullptr;

    static int32_t Handle(void* context, const KvMessage* message)
    {
        if (message->message == KV_MM_WIM_DATA) {
            auto* capture = static_cast<Capture*>(context);
            capture->Session->SoundCallBack();
        }
        return 0;
    }
};

/// Closes the window when the run ends.
struct WindowGuard {
    KvWindow window = 0;
    ~WindowGuard()
    {
        if (window != 0) {
            kv_window_destroy(window);
        }
    }
};

} // namespace

bool RecordingRateUsable(const std::string& path, const std::string& shown, std::string& error)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return true;
    }
    sf_close(file);
    if (!RateUsable(info.samplerate)) {
        error = "\"" + shown + "\" says it was recorded at " + std::to_string(info.samplerate)
            + " Hz; recordings from 8000 to 384000 Hz can be read";
        return false;
    }
    return true;
}

ReceiveEnd RunReceiver(const ReceiveSetup& setup, ReceiveSink& sink)
{
    SondraPort dsp;
    if (dsp.SETAUDIODEVICES(setup.Capture.c_str(), "null", setup.Pace.c_str()) != 0) {
        std::fprintf(stderr, "error: cannot capture from \"%s\"\n", setup.Capture.c_str());
        return ReceiveEnd::Failed;
    }

    auto state = std::make_unique<EngineState>();
    SettingsRecord settings {};
    ApplyFirstStartDefaults(settings);
    NormaliseSettings(settings, ProgramFolder());
    settings.OptionFlags |= kOptionAutoStart;
    settings.DspFlags
        = setup.Classic ? settings.DspFlags & ~kDspWidthNoise : settings.DspFlags | kDspWidthNoise;
    settings.SampleRateChoice = setup.Rate;
    settings.PcmTiming = setup.PcmTiming;
    TimingSlotFor(settings, setup.Rate) = setup.PcmTiming;

    auto pictures = std::make_unique<PictureBuffers>();
    ReceiveServices ui(sink, *pictures, *state);
    EngineContext ctx { *state, settings, dsp, ui };
    EngineStartUp(ctx);
    state->SyncLock = setup.SyncLock;
    state->Panel.TimingBarPosition = setup.PcmTiming;
    ScrollBar2Change(ctx, settings.Sharpness);
    dsp.SETDSPFILTER(settings.DspFlags);
    SencebarChange(ctx, settings.Squelch);
    // The base rate and the trimmed rate before the open, so the estimator's
    // tables are built for them.
    dsp.SETBASESAMPLERATE(setup.Rate);
    ScrollBar1Change(ctx, setup.PcmTiming);
    SelectMode(ctx, setup.Mode.value_or(0));

    AudioClock clock(setup.MaxSeconds, setup.Stop, *state);
    ReceiveSession session(ctx, *pictures, &clock);
    // The picture in progress, as far as it got, when the run ends.
    auto cutOff = [&] {
        if (state->Receiving && !state->AvtHeaderActive && state->RxRow > 0) {
            sink.PictureEnded(session.CurrentPicture(), session.RxPicture(),
                state->RxRow + state->LineOffset, false);
        }
        ui.muted_ = true;
    };
    clock.OnLimit = cutOff;
    Capture capture { &session };
    WindowGuard window { kv_window_create(&Capture::Handle, &capture) };
    if (window.window == 0) {
        std::fprintf(stderr, "error: no window for the capture messages\n");
        return ReceiveEnd::Failed;
    }
    ui.window_ = window.window;
    session.SetWindow(window.window);
    session.StartSound();
    if (dsp.GETOPENERROR() != 0) {
        dsp.CLOSERX();
        return ReceiveEnd::Failed; // the receiver has shown the device's error
    }
    if (setup.Start) {
        session.StartRX();
    }

    ReceiveEnd end = ReceiveEnd::InputEnded;
    auto lastMessage = std::chrono::steady_clock::now();
    for (;;) {
        if (sink.Failed()) {
            end = ReceiveEnd::SinkFailed;
            break;
        }
        if (setup.Stop != nullptr && setup.Stop()) {
            end = ReceiveEnd::Stopped;
            break;
        }
        if (clock.Reached()) {
            end = setup.Stop != nullptr && setup.Stop() ? ReceiveEnd::Stopped : ReceiveEnd::TimeUp;
            break;
        }
        if (kv_wait_message(window.window, kPollMs) != 0) {
            kv_process_messages(window.window);
            lastMessage = std::chrono::steady_clock::now();
        }
        // The file capture says when it has handed over its last page.
        if (dsp.INPUTENDED() != 0 && dsp.NUMOFBUFSINQUE() == 0
            && kv_pending_messages(window.window) == 0) {
            if (kv_wait_message(window.window, kLastPageMs) != 0) {
                continue; // the last page, just handed over
            }
            break; // the last page has been drained
        }
        const bool file = setup.Capture.rfind("file:", 0) == 0;
        if (file && std::chrono::steady_clock::now() - lastMessage > kStall) {
            std::fprintf(stderr,
                "error: the capture of \"%s\" stopped delivering (ring %u ended %u "
                "pending %u)\n",
                setup.InputName.c_str(), dsp.NUMOFBUFSINQUE(), dsp.INPUTENDED(),
                kv_pending_messages(window.window));
            dsp.CLOSERX();
            return ReceiveEnd::Failed;
        }
    }
    if (end != ReceiveEnd::SinkFailed && !ui.muted_) {
        cutOff();
    }
    session.StopReception();
    dsp.CLOSERX();
    return sink.Failed() ? ReceiveEnd::SinkFailed : end;
}

} // namespace korvane
