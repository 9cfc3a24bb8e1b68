// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A receiver for tests: the engine on the first-start settings of the command
// line ("Auto Start" on), the tick-level audio fake, quiet headless services
// that keep a copy of every picture handed off, and the receive session.
#ifndef TOLVEX_RECEIVER_TESTS_RX_FIXTURE_H
#define TOLVEX_RECEIVER_TESTS_RX_FIXTURE_H

#include "engine/engine_context.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/settings_normalise.h"
#include "image/picture_buffer.h"
#include "receiver/receive_session.h"
#include "receiver/tests/tick_dsp.h"
#include "settings/settings_file.h"

#include <cstdint>
#include <vector>

namespace tolvex::testing {

/// Headless services that also keep each handed-off picture as it stood.
class RecordingServices final : public HeadlessServices {
public:
    explicit RecordingServices(const PictureBuffers& pictures)
        : HeadlessServices(nullptr)
        , pictures_(pictures)
    { }
    void EndOfPictureHandOff(const PictureHandOff& picture) override
    {
        HeadlessServices::EndOfPictureHandOff(picture);
        Pictures.push_back(
            picture.Picture == PictureId::Limage ? pictures_.Limage : pictures_.RXBox);
    }
    std::vector<PictureBuffer> Pictures;

private:
    const PictureBuffers& pictures_;
};

struct RxEngine {
    EngineState State;
    SettingsRecord Settings {};
    TickDsp Dsp;
    PictureBuffers Pictures;
    RecordingServices Ui { Pictures };
    EngineContext Ctx { State, Settings, Dsp, Ui };
    ReceiveSession Session { Ctx, Pictures };

    RxEngine()
    {
        ApplyFirstStartDefaults(Settings);
        NormaliseSettings(Settings, "/opt/korvane/");
        EngineStartUp(Ctx);
        Settings.OptionFlags |= kOptionAutoStart;
        State.InputLevel = 100;
    }

    /// Selects a mode as the mode list does while idle.
    void Mode(uint16_t row) { SelectMode(Ctx, row); }

    /// Queues frequencies [Hz] for the receiver.
    void Feed(const std::vector<uint16_t>& ticks)
    {
        Dsp.Ticks.insert(Dsp.Ticks.end(), ticks.begin(), ticks.end());
    }
    void Feed(uint16_t f, int n)
    {
        Dsp.Ticks.insert(Dsp.Ticks.end(), static_cast<std::size_t>(n), f);
    }

    /// Runs the receive loop until every queued frequency is read.
    void Run()
    {
        while (Dsp.Left() > 0) {
            Session.SoundCallBack();
        }
    }
};

} // namespace tolvex::testing

#endif
