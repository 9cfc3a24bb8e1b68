// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmit_run.h"

#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/sondra_port.h"
#include "settings/settings_file.h"
#include "station/station.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace korvane {

namespace {

/// How often the loop looks at the stop flag [ms].
constexpr int kPollMs = 100;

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
    HeadlessServices ui;
    PlatformSoundPort sound;
    Station station(dsp, ui, sound);
    if (!station.Ready()) {
        error = "no window for the audio notifications is left";
        return TransmitEnd::Failed;
    }
    ui.OnProcessPendingMessages = [&station] { station.ProcessMessages(); };
    // The first-start settings, normalised as the station's start-up does.
    station.StartUp(SettingsSource::FirstStart, ProgramFolder(), [&](SettingsRecord& settings) {
        settings.SampleRateChoice = setup.Rate;
        settings.TxOffset = static_cast<uint16_t>(5000 + std::lround(setup.Timing * 10.0));
        settings.CallSign.Assign(setup.Call);
        settings.PttPortBase = setup.PttPortBase;
        settings.UsePtt = setup.PttPortBase != 0 ? 1 : 0;
        settings.PttLine = setup.PttLine;
    });
    EngineState& state = station.State();
    TxSession& session = station.Tx();
    SelectMode(station.Context(), setup.Row);
    station.Pictures().TXBox = pictures.TXBox;
    station.Pictures().Limage = pictures.Limage;

    session.Button3Click();
    if (ModeTable[setup.Row].VisCount == 0) {
        return TransmitEnd::Refused; // a receive-only mode: the session has said why
    }
    // At fast pace the pages can come back while the first page-done message
    // is still being handled, so a short transmission may already have ended
    // here.
    // A playback that did not open has ended the attempt (nothing was keyed)
    // and reopened the capture, so the open's own result is gone by now.
    if (const uint16_t code = session.StartFailure(); code != 0) {
        char text[256];
        dsp.GETERRORTEXT(code, text, sizeof text);
        error = text;
        return TransmitEnd::Failed;
    }
    if (setup.PttPortBase != 0 && session.LastPtt() != PttResult::Done && state.Transmitting) {
        session.Button3Click(); // abort: nothing goes out unkeyed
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
        if (!station.WaitAndProcess(kPollMs)) {
            if (std::chrono::steady_clock::now() - last
                > std::chrono::milliseconds(setup.StallMs)) {
                session.StopRun();
                error = "the playback stalled";
                end = TransmitEnd::Failed;
                break;
            }
            continue;
        }
        last = std::chrono::steady_clock::now();
    }
    return end; // the station's exit closes the (silent) capture the stop reopened
}

} // namespace korvane
