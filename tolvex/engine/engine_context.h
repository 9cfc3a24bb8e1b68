// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TOLVEX_ENGINE_ENGINE_CONTEXT_H
#define TOLVEX_ENGINE_ENGINE_CONTEXT_H

#include "engine/dsp_port.h"
#include "engine/engine_state.h"
#include "engine/services.h"
#include "settings/settings_record.h"

namespace tolvex {

/// What every engine function works on: the engine state, the live settings
/// record, the audio library and the user interface. The owner (main window,
/// command line, test) holds the four objects and builds this once; none of
/// them is owned here.
struct EngineContext {
    EngineState& State;
    SettingsRecord& Settings;
    DspPort& Dsp;
    Services& Ui;
};

} // namespace tolvex

#endif
