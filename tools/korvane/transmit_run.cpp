// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmit_run.h"

#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/settings_normalise.h"
#include "engine/sondra_port.h"
#include "image/file_names.h"
#include "korvane/messages.h"
#include "settings/settings_file.h"
#include "sondra.h"
#include "transmitter/tx_session.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace korvane {

namespace {

/// How often the loop looks at the stop flag [ms].
constexpr int kPollMs = 100;

/// The window of the run: page-done messages go to the session.
struct Station {
    tolvex::TxSession* Session = nullptr;

    static int32_t Handle(void* context, const KvMessage* m)
    {
        auto* station = static_cast<Station*>(context);
        if (m->message == SONDRA_MSG_PLAYBACK_DONE && station->Session != nullptr) {
            station->Session->TxCallBack();
        }
        return 0;
    }
};

/// Closes the window when the run ends.
class Window {
public:
    explicit Window(Station& station)
        : handle_(kv_window_create(&Station::Handle, &station))
    { }
    ~Window()
    {
        if (handle_ != 0) {
            kv_window_destroy(handle_);
        }
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    KvWindow Handle() const { return handle_; }

private:
    KvWindow handle_;
};

} // namespace

TransmitEnd RunTransmission(
    const TransmitSetup& setup, tolvex::PictureBuffers& pictures, std::string& error)
{
    using namespace tolvex;
    SondraPort dsp;
    if (dsp.SETAUDIODEVICES("silence", setup.Playback.c_str(), setup.Pace.c_str()) != 0) {
        error = "\"" + setup.Playback + "\" is not a playback the audio library takes";
        return TransmitEnd::Failed;
    }

    // The first-start settings, normalised as the station's start-up does.
    EngineState state;
    SettingsRecord settings {};
    ApplyFirstStartDefaults(settings);
    NormaliseSettings(settings, ProgramFolder());
    settings.SampleRateChoice = setup.Rate;
    settings.TxOffset = static_cast<uint16_t>(5000 + std::lround(setup.Timing * 10.0));
    settings.CallSign.Assign(setup.Call);
    settings.PttPortBase = setup.PttPortBase;
    settings.UsePtt = setup.PttPortBase != 0 ? 1 : 0;
    settings.PttLine = setup.PttLine;
    HeadlessServices ui;
    EngineContext ctx { state, settings, dsp, ui };

    Station station;
    Window window(station);
    if (window.Handle() == 0) {
        error = "no window for the audio notifications is left";
        return TransmitEnd::Failed;
    }
    ui.OnProcessPendingMessages = [&window] { kv_process_messages(window.Handle()); };

    EngineStartUp(ctx);
    state.DigitalIdText = MakeDigitalIdText(setup.Call);
    dsp.SETBASESAMPLERATE(setup.Rate);
    dsp.SETSAMPLERATE(RxSampleRate(ctx));
    SelectMode(ctx, setup.Row);
    PlatformSoundPort sound;
    TxSession session(ctx, pictures, sound, window.Handle());
    session.ReadSavedVolume();
    station.Session = &session;

    session.Button3Click();
    if (ModeTable[setup.Row].VisCount == 0) {
        return TransmitEnd::Refused; // a receive-only mode: the session has said why
    }
    // At fast pace the pages can come back while the first page-done message
    // is still being handled, so a short transmission may already have ended
    // here.
    if (const uint16_t code = dsp.GETOPENERROR(); code != 0) {
        char text[256];
        dsp.GETERRORTEXT(code, text, sizeof text);
        session.StopRun();
        dsp.CLOSERX();
        error = text;
        return TransmitEnd::Failed;
    }
    if (setup.PttPortBase != 0 && session.LastPtt() != PttResult::Done && state.Transmitting) {
        session.Button3Click(); // abort: nothing goes out unkeyed
        dsp.CLOSERX();
        error = "the transmitter could not be keyed";
        return TransmitEnd::Failed;
    }
    TransmitEnd end = TransmitEnd::Done;
    auto last = std::chrono::steady_clock::now();
    while (state.Transmitting) {
        if (setup.Stop != nullptr && setup.Stop()) {
            session.Button3Click(); // abort: PTT released before the output closes
            end = TransmitEnd::Aborted;
            break;
        }
        if (kv_wait_message(window.Handle(), kPollMs) == 0) {
            if (std::chrono::steady_clock::now() - last
                > std::chrono::milliseconds(setup.StallMs)) {
                session.StopRun();
                error = "the playback stalled";
                end = TransmitEnd::Failed;
                break;
            }
            continue;
        }
        kv_process_messages(window.Handle());
        last = std::chrono::steady_clock::now();
    }
    station.Session = nullptr;
    dsp.CLOSERX(); // the stop reopened the (silent) capture
    return end;
}

} // namespace korvane
