// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// libFuzzer target: arbitrary sequences of frequency estimates through the
// receiver's start decoders, in the order of the receive loop: the VIS
// decoder and the VIS detector, the sync-pulse and FAX480 start detectors,
// the call-sign ID decoder, and the AVT header phase with its word decoder.
// The first bytes choose the mode in force and the options; then every three
// bytes are a frequency (0..2699 Hz, or "no data") and how many periods it
// lasts, so that headers and tone runs are cheap to reach. Checks that no
// input crashes them, and that the engine state stays within its bounds.
#include "engine/avt_header.h"
#include "engine/call_id.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/vis_header.h"
#include "receiver/start_detection.h"
#include "receiver/tests/tick_dsp.h"
#include "receiver/vis_detector.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace tolvex;

/// The receive loop's start logic, as the receive session runs it.
class Receiver final : public VisStartSink {
public:
    Receiver(EngineContext& ctx, testing::TickDsp& dsp)
        : ctx_(ctx)
        , dsp_(dsp)
    { }

    void VisStartPicture(uint16_t row) override
    {
        if (row >= kModeCount) {
            std::abort();
        }
        tolvex::VisStartPicture(ctx_, row);
    }
    void HeaderPhaseTick(uint16_t f) override
    {
        detector_.Tick(ctx_, f, kAvtHeaderPixelTime, *this);
    }

    void Run()
    {
        EngineState& s = ctx_.State;
        for (uint16_t f = dsp_.READFREQ(); dsp_.Left() > 0 || f != kNoFreq; f = dsp_.READFREQ()) {
            if (f == kNoFreq) {
                continue;
            }
            if (!s.AvtHeaderActive) {
                const double pixelTime = s.ModePixelTime;
                VisDecodeTick(ctx_, f, *this);
                detector_.Tick(ctx_, f, pixelTime, *this);
                if (!s.Receiving && AutoStartOn(ctx_.Settings)) {
                    SyncStartTick(ctx_, fax_, f);
                }
                if (!s.Receiving && CallIdTick(s, f)) {
                    if (s.CallText.size() > CallIdDecoderState::kMaxCharacters) {
                        std::abort();
                    }
                    CallIdTick(s, 0);
                }
            } else {
                AvtHeaderTicks(ctx_, f, dsp_, *this);
            }
            AvtWordTick(word_, f);
            if (s.Receiving && !s.AvtHeaderActive && s.RxRow > 0) {
                std::abort(); // nothing here writes rows
            }
            if (s.CurrentMode >= kModeCount || !ModeTable[s.CurrentMode].Selectable()) {
                std::abort();
            }
            if (s.Receiving && (f % 7) == 0) {
                // Pictures end now and then, as the line decoder ends them.
                s.Receiving = false;
                s.AvtHeaderActive = false;
                SelectMode(ctx_, s.CurrentMode);
            }
        }
    }

private:
    EngineContext& ctx_;
    testing::TickDsp& dsp_;
    VisDetector detector_;
    FaxStartCounters fax_;
    AvtWordDecoderState word_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    static EngineState state;
    static SettingsRecord settings;
    testing::TickDsp dsp;
    HeadlessServices ui(nullptr); // nothing shown, nothing printed
    EngineContext ctx { state, settings, dsp, ui };
    state = EngineState {};
    settings = SettingsRecord {};
    settings.Squelch = static_cast<uint16_t>(data[1] % 301);
    settings.OptionFlags = static_cast<uint16_t>(((data[1] & 1) != 0 ? kOptionAutoStart : 0)
        | ((data[1] & 2) != 0 ? kOptionIncludeVis : 0)
        | ((data[1] & 4) != 0 ? kOptionVisParity : 0));
    EngineStartUp(ctx);
    UpdateAutoStartThresholds(state, settings.Squelch);
    uint16_t row = static_cast<uint16_t>(data[0] % kModeCount);
    while (!ModeTable[row].Selectable()) {
        row = static_cast<uint16_t>((row + 1) % kModeCount);
    }
    SelectMode(ctx, row);
    state.InputLevel = static_cast<uint8_t>(data[1] & 0x80 ? 0 : 100);

    // Frequencies and their lengths: at most about ten minutes of ticks.
    dsp.PageTicks = 1 + data[1] % 64;
    for (size_t i = 2; i + 2 < size && dsp.Ticks.size() < 2'000'000; i += 3) {
        const uint16_t code = static_cast<uint16_t>(data[i] | (data[i + 1] << 8));
        const uint16_t f = code % 2750 >= 2700 ? kNoFreq : static_cast<uint16_t>(code % 2750);
        dsp.Ticks.insert(dsp.Ticks.end(), static_cast<std::size_t>(data[i + 2]) * 4 + 1, f);
    }
    Receiver receiver(ctx, dsp);
    receiver.Run();
    return 0;
}
