// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receive_run.h"

#include "command_options.h"
#include "engine/dsp_controls.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/sondra_port.h"
#include "korvane/messages.h"
#include "korvane/wave.h"
#include "receiver/receive_session.h"
#include "settings/settings_file.h"
#include "station/station.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sndfile.h>

namespace korvane {

namespace {

using namespace tolvex;

/// How often the loop looks at the stop flag and the end of the input [ms].
constexpr int kPollMs = 100;
/// The end of a file is flagged just before its last page is handed over:
/// once the flag is up and nothing waits, this long for that page [ms].
constexpr int kLastPageMs = 20;
/// How long a picture runs in one mode before its start is told [s of
/// audio]: longer than a VIS header with a long first leader.
constexpr double kStartHolds = 2.0;
/// How long a file capture may stay silent before it has ended [s].
constexpr auto kStall = std::chrono::seconds(30);

/// The tuning meter's feed, one estimate per pixel period, as the clock of
/// the audio: at the time limit or a stop the picture in progress goes to the
/// sink at once (a file capture at fast pace can hand over the rest of the
/// file within one capture message), and nothing after it does.
class AudioClock final : public RxMeters {
public:
    AudioClock(double limit, bool (*stop)())
        : limit_(limit)
        , stop_(stop)
    { }
    void MeterAddSample(uint16_t) override
    {
        seconds_ += state_->ModePixelTime;
        if (OnAudio) {
            OnAudio(seconds_);
        }
        if (!reached_ && ((limit_ > 0.0 && seconds_ >= limit_) || (stop_ != nullptr && stop_()))) {
            reached_ = true;
            if (OnLimit) {
                OnLimit();
            }
        }
    }
    bool Reached() const { return reached_; }
    std::function<void()> OnLimit;
    /// Called with the audio time [s] at every estimate.
    std::function<void(double)> OnAudio;
    /// The station's state, for the pixel period in force.
    const EngineState* state_ = nullptr;

private:
    double limit_;
    bool (*stop_)();
    double seconds_ = 0.0;
    bool reached_ = false;
};

/// Headless services whose end-of-picture hand-off goes to the sink, and
/// whose "process pending messages" runs the command line's message loop.
class ReceiveServices final : public HeadlessServices {
public:
    explicit ReceiveServices(ReceiveSink& sink)
        : sink_(sink)
    { }
    void EndOfPictureHandOff(const PictureHandOff& picture) override
    {
        if (muted_) {
            return;
        }
        if (pendingStart_) {
            pendingStart_ = false;
            sink_.PictureStarted(startMode_);
        }
        const bool large = picture.Picture == PictureId::Limage;
        sink_.PictureEnded(picture,
            large ? station_->Pictures().Limage : station_->Pictures().RXBox,
            large ? kLargePictureHeight : kSmallPictureHeight, true);
    }
    void RxStartedHook() override
    {
        if (!muted_) {
            pendingStart_ = true;
            startMode_ = station_->State().CurrentMode;
            startSeconds_ = seconds_;
        }
    }
    /// The audio has reached `seconds`. A start is told once the picture has
    /// held for a moment: the sync-pulse start that fires on a VIS header's
    /// data tones gives way to the header's own start within it, and only
    /// the header's mode is told.
    void AudioAt(double seconds)
    {
        seconds_ = seconds;
        if (!pendingStart_) {
            return;
        }
        const EngineState& s = station_->State();
        if (!s.Receiving) {
            pendingStart_ = false; // stopped before it held
        } else if (s.CurrentMode != startMode_) {
            // A VIS header restarted it in its own mode.
            startMode_ = s.CurrentMode;
            startSeconds_ = seconds;
        } else if (seconds - startSeconds_ >= kStartHolds) {
            pendingStart_ = false;
            sink_.PictureStarted(startMode_);
        }
    }
    void ProcessPendingMessages() override
    {
        if (station_ != nullptr) {
            station_->ProcessMessages();
        }
    }
    // Nothing is shown: keep no record of repaints or refreshes.
    void RepaintRows(PictureId, uint16_t, uint16_t) override { }
    void ControlsChanged() override { }
    void StatusHook() override { }
    void Beep() override { }

    Station* station_ = nullptr;
    bool muted_ = false; ///< the run has ended: no more pictures

private:
    ReceiveSink& sink_;
    bool pendingStart_ = false;
    uint16_t startMode_ = 0;
    double startSeconds_ = 0.0; // [s] of audio
    double seconds_ = 0.0;
};

void NoCallback(KvWaveDevice*, uint32_t, void*, KvWaveHeader*) { }

} // namespace

bool RecordingUsable(
    const std::string& path, const std::string& shown, uint16_t rate, std::string& error)
{
    SF_INFO info {};
    if (SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info); file != nullptr) {
        sf_close(file);
        if (!RateUsable(info.samplerate)) {
            error = "\"" + shown + "\" says it was recorded at " + std::to_string(info.samplerate)
                + " Hz; recordings from 8000 to 384000 Hz can be read";
            return false;
        }
    }
    // The file capture opened as the receiver will open it: its refusal,
    // once and naming the recording, rather than the station's report of a
    // sound card that failed.
    if (kv_wave_select(("file:" + path).c_str(), nullptr, nullptr) != 0) {
        error = "\"" + shown + "\" cannot be used as a recording";
        return false;
    }
    const KvWaveFormat format { 1, 1, rate, 2u * rate, 2, 16 };
    KvWaveDevice* device = nullptr;
    const uint32_t code = kv_wave_in_open(&device, &format, NoCallback, nullptr);
    if (code != KV_MMSYSERR_NOERROR) {
        char text[256];
        kv_wave_error_text(code, text, sizeof text);
        std::string reason(text);
        if (const auto stop = reason.find('.'); stop != std::string::npos) {
            reason.resize(stop + 1); // its first sentence
        }
        error = "\"" + shown + "\" is not audio that can be read: " + reason;
        return false;
    }
    kv_wave_in_close(device);
    return true;
}

ReceiveEnd RunReceiver(const ReceiveSetup& setup, ReceiveSink& sink)
{
    SondraPort dsp;
    if (dsp.SETAUDIODEVICES(setup.Capture.c_str(), "null", setup.Pace.c_str()) != 0) {
        std::fprintf(stderr, "error: cannot capture from \"%s\"\n", setup.Capture.c_str());
        return ReceiveEnd::Failed;
    }

    ReceiveServices ui(sink);
    PlatformSoundPort sound;
    AudioClock clock(setup.MaxSeconds, setup.Stop);
    Station station(dsp, ui, sound, &clock);
    if (!station.Ready()) {
        std::fprintf(stderr, "error: no window for the capture messages\n");
        return ReceiveEnd::Failed;
    }
    ui.station_ = &station;
    clock.state_ = &station.State();
    // The normalised first-start settings with "Auto Start"; the base rate
    // and the timing are in force before the capture opens, so the
    // estimator's tables are built for them.
    station.StartUp(SettingsSource::FirstStart, ProgramFolder(), [&](SettingsRecord& settings) {
        settings.OptionFlags |= kOptionAutoStart;
        settings.DspFlags = setup.Classic ? settings.DspFlags & ~kDspWidthNoise
                                          : settings.DspFlags | kDspWidthNoise;
        settings.SampleRateChoice = setup.Rate;
        settings.PcmTiming = setup.PcmTiming;
        TimingSlotFor(settings, setup.Rate) = setup.PcmTiming;
    });
    if (dsp.GETOPENERROR() != 0) {
        return ReceiveEnd::Failed; // the receiver has shown the device's error
    }
    EngineState* state = &station.State();
    ReceiveSession& session = station.Rx();
    state->SyncLock = setup.SyncLock;
    SelectMode(station.Context(), setup.Mode.value_or(0));
    // The picture in progress, as far as it got, when the run ends.
    auto cutOff = [&] {
        if (state->Receiving && !state->AvtHeaderActive && state->RxRow > 0) {
            sink.PictureEnded(session.CurrentPicture(), session.RxPicture(),
                state->RxRow + state->LineOffset, false);
        }
        ui.muted_ = true;
    };
    clock.OnLimit = cutOff;
    clock.OnAudio = [&ui](double seconds) { ui.AudioAt(seconds); };
    if (setup.Start) {
        session.StartRX();
    }
    const KvWindow window = station.Window();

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
        if (kv_wait_message(window, kPollMs) != 0) {
            kv_process_messages(window);
            lastMessage = std::chrono::steady_clock::now();
        }
        // The file capture says when it has handed over its last page.
        if (dsp.INPUTENDED() != 0 && dsp.NUMOFBUFSINQUE() == 0
            && kv_pending_messages(window) == 0) {
            if (kv_wait_message(window, kLastPageMs) != 0) {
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
                kv_pending_messages(window));
            return ReceiveEnd::Failed;
        }
    }
    if (end != ReceiveEnd::SinkFailed && !ui.muted_) {
        cutOff();
    }
    session.StopReception();
    return sink.Failed() ? ReceiveEnd::SinkFailed : end;
}

} // namespace korvane
