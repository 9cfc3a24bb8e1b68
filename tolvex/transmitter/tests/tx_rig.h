// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A transmit station for tests: engine state, the first-start settings, the
// paged audio fake, quiet headless services, the picture buffers, a sound
// fake and a real window of the message layer whose handler runs TxCallBack,
// as the main window's does.
#ifndef TOLVEX_TRANSMITTER_TESTS_TX_RIG_H
#define TOLVEX_TRANSMITTER_TESTS_TX_RIG_H

#include "engine/engine_context.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/settings_normalise.h"
#include "image/picture_buffer.h"
#include "korvane/messages.h"
#include "settings/settings_file.h"
#include "transmitter/tests/paged_dsp.h"
#include "transmitter/tx_session.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::testing {

/// Records the sounds played and the volume words set.
class FakeSound : public TxSoundPort {
public:
    struct Play {
        std::string Path;
        uint32_t Volume; ///< the volume word in force when it played
    };
    bool PlaySound(const std::string& path) override
    {
        Plays.push_back({ path, Volume });
        if (OnPlay) {
            OnPlay(path);
        }
        return true;
    }
    void SetVolume(uint32_t volume) override
    {
        Volume = volume;
        Volumes.push_back(volume);
    }
    uint32_t GetVolume() override { return Volume; }

    uint32_t Volume = 0x12345678;
    std::vector<Play> Plays;
    std::vector<uint32_t> Volumes;
    std::function<void(const std::string&)> OnPlay;
};

struct TxRig {
    EngineState State;
    SettingsRecord Settings {};
    PagedDsp Dsp;
    HeadlessServices Ui { nullptr };
    EngineContext Ctx { State, Settings, Dsp, Ui };
    std::unique_ptr<PictureBuffers> Pictures = std::make_unique<PictureBuffers>();
    FakeSound Sound;
    KvWindow Window = 0;
    std::unique_ptr<TxSession> Session;
    /// While the generator waits for a page inside a step (the tail), the
    /// device plays one, as a real one would meanwhile.
    bool PlayWhileWaiting = true;
    /// Every page queued plays while the generator waits: a device that runs
    /// as fast as it is fed (a file played at "fast" pace), so that all the
    /// page-done messages arrive while a step lets messages run.
    bool PlayAllWhileWaiting = false;
    uint32_t PageDoneMessages = 0;

    TxRig()
    {
        ApplyFirstStartDefaults(Settings);
        NormaliseSettings(Settings, "/opt/korvane/");
        EngineStartUp(Ctx);
        Window = kv_window_create(&TxRig::Handle, this);
        Session = std::make_unique<TxSession>(Ctx, *Pictures, Sound, Window);
        Ui.OnProcessPendingMessages = [this] {
            if (PlayAllWhileWaiting && Dsp.LastRefused) {
                while (Dsp.PlayOne()) { }
            } else if (PlayWhileWaiting && Dsp.LastRefused) {
                Dsp.PlayOne();
            }
            kv_process_messages(Window);
        };
    }
    ~TxRig() { kv_window_destroy(Window); }
    TxRig(const TxRig&) = delete;
    TxRig& operator=(const TxRig&) = delete;

    /// Selects the mode of that name; false when there is none.
    bool Select(std::string_view name)
    {
        for (uint16_t row = 0; row < kModeCount; ++row) {
            if (ModeTable[row].Name == name) {
                return SelectMode(Ctx, row);
            }
        }
        return false;
    }

    /// Plays pages until the transmission has ended; false when it did not
    /// end within maxPages pages or the generator stalled with nothing queued.
    bool RunToEnd(uint32_t maxPages = 100000)
    {
        for (uint32_t n = 0; n < maxPages && State.Transmitting; ++n) {
            if (!Dsp.PlayOne()) {
                return false;
            }
            kv_process_messages(Window);
        }
        return !State.Transmitting;
    }

    PictureBuffer& Picture(PictureId id) { return TxSourcePicture(*Pictures, id); }

private:
    static int32_t Handle(void* context, const KvMessage* message)
    {
        auto* rig = static_cast<TxRig*>(context);
        if (message->message == KV_MM_WOM_DONE) {
            ++rig->PageDoneMessages;
            rig->Session->TxCallBack();
        }
        return 0;
    }
};

} // namespace tolvex::testing

#endif
