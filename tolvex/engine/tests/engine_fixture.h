// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// An engine for tests: state, a first-start settings record, the fake audio
// library and headless services (quiet), wired into one context.
#ifndef TOLVEX_ENGINE_TESTS_ENGINE_FIXTURE_H
#define TOLVEX_ENGINE_TESTS_ENGINE_FIXTURE_H

#include "engine/avt_header.h"
#include "engine/engine_context.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/settings_normalise.h"
#include "engine/tests/fake_dsp.h"
#include "engine/vis_start_sink.h"
#include "settings/settings_file.h"

#include <cstdint>
#include <vector>

namespace tolvex::testing {

struct TestEngine {
    EngineState State;
    SettingsRecord Settings {};
    FakeDsp Dsp;
    HeadlessServices Ui { nullptr };
    EngineContext Ctx { State, Settings, Dsp, Ui };

    TestEngine()
    {
        // The first-start record as the command line uses it.
        ApplyFirstStartDefaults(Settings);
        NormaliseSettings(Settings, "/opt/korvane/");
        EngineStartUp(Ctx);
    }
};

/// The receiver's start logic, as far as the header tests need it: a VIS
/// header starts (or restarts) a picture in its row.
class StartRecorder : public VisStartSink {
public:
    explicit StartRecorder(EngineContext& ctx)
        : ctx_(ctx)
    { }
    void VisStartPicture(uint16_t row) override
    {
        Rows.push_back(row);
        if (!StartPictures) {
            return;
        }
        SelectMode(ctx_, row);
        ctx_.State.AvtHeaderActive = ctx_.State.ModeVisCount == 3;
        ctx_.State.Receiving = true;
        if (ctx_.State.AvtHeaderActive) {
            AvtHeaderStart(ctx_);
        }
        ctx_.State.RxRow = 0;
        ctx_.State.DeferredStart = false;
    }
    std::vector<uint16_t> Rows;
    bool StartPictures = false;

private:
    EngineContext& ctx_;
};

/// Appends n ticks of frequency f.
inline void Tone(std::vector<uint16_t>& ticks, uint16_t f, int n)
{
    ticks.insert(ticks.end(), static_cast<std::size_t>(n), f);
}

/// The first row of every VIS code of the mode table, in index order: each
/// code once (76 and 80 name two rows each), no row without a code.
inline std::vector<uint16_t> RowsOfEveryVisCode()
{
    std::vector<uint16_t> rows;
    for (uint16_t row = 0; row < kModeCount; ++row) {
        if (ModeTable[row].VisCode != 0 && ModeByVisCode(ModeTable[row].VisCode) == row)
            rows.push_back(row);
    }
    return rows;
}

} // namespace tolvex::testing

#endif
