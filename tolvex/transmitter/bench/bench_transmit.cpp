// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The transmit path against the speed of the air: the line lists alone, and
// a whole transmission through the transmit session into SONDRA's pages
// (WRITEFREQ and the synthesizer), played by the platform's null playback at
// "fast" pace and driven by the page-done messages of a window. The counter
// "air_x" is seconds on the air per second of work.
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/settings_normalise.h"
#include "engine/sondra_port.h"
#include "korvane/messages.h"
#include "settings/settings_file.h"
#include "sondra.h"
#include "transmitter/line_builder.h"
#include "transmitter/tx_session.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace tolvex {
namespace {

// The session's sound calls do nothing here, so playing sounds adds no time to the measurement and
// the machine's volume stays as it was.
class QuietSound final : public TxSoundPort {
public:
    bool PlaySound(const std::string&) override { return true; }
    void SetVolume(uint32_t) override { }
    uint32_t GetVolume() override { return 0xFFFFFFFF; }
};

// The casts keep the low eight bits, so the gradients wrap instead of saturating: x = 200, y = 90
// gives 290 - 256 = 34, 270 - 256 = 14 and 55. Neighbouring pixels differ, so the lines are not
// one flat tone.
void Paint(PictureBuffer& p)
{
    for (int y = 0; y < p.Height(); ++y) {
        for (int x = 0; x < p.Width(); ++x) {
            p.SetPixel(x, y,
                MakeColour(static_cast<uint8_t>(x + y), static_cast<uint8_t>(3 * y),
                    static_cast<uint8_t>(255 - x)));
        }
    }
}

// Ctx refers to the four members above it, so they must stay declared first. Session is the last
// member and is therefore destroyed before the context, pictures and sound it was given.
struct Station {
    EngineState State;
    SettingsRecord Settings {};
    SondraPort Dsp;
    HeadlessServices Ui { nullptr };
    EngineContext Ctx { State, Settings, Dsp, Ui };
    std::unique_ptr<PictureBuffers> Pictures = std::make_unique<PictureBuffers>();
    QuietSound Sound;
    KvWindow Window = 0;
    std::unique_ptr<TxSession> Session;

    Station()
    {
        ApplyFirstStartDefaults(Settings);
        NormaliseSettings(Settings, "/opt/korvane/");
        // The session needs the handle, so the window comes first. Handle goes through Session, so
        // the window's messages must not be run before the next line has created it.
        Window = kv_window_create(&Station::Handle, this);
        Session = std::make_unique<TxSession>(Ctx, *Pictures, Sound, Window);
        // Lets engine code that waits inside a call run the window's messages, so page-done
        // notifications still reach TxCallBack.
        Ui.OnProcessPendingMessages = [this] { kv_process_messages(Window); };
        EngineStartUp(Ctx);
        Dsp.SETBASESAMPLERATE(22050);
        Dsp.SETSAMPLERATE(22050.0);
        Paint(Pictures->TXBox);
        Paint(Pictures->Limage);
    }
    ~Station()
    {
        Dsp.CLOSERX();
        kv_window_destroy(Window);
    }
    static int32_t Handle(void* context, const KvMessage* m)
    {
        auto* s = static_cast<Station*>(context);
        if (m->message == SONDRA_MSG_PLAYBACK_DONE) {
            s->Session->TxCallBack();
        }
        return 0;
    }
};

/// Seconds on the air of one picture's lines in the mode.
double LineSeconds(Station& s, uint16_t row, uint64_t& requests)
{
    SelectMode(s.Ctx, row);
    LineScratch scratch;
    auto list = std::make_unique<ToneList>();
    requests = 0;
    s.State.TxRow = 0;
    // TxRow counts from the mode's first sent row. With LineOffset 16 and ImageHeight 256, row 239
    // is still built and 240 ends the loop.
    while (uint32_t { s.State.LineOffset } + s.State.TxRow < s.State.ImageHeight) {
        BuildLineList(s.State, TxSourcePicture(*s.Pictures, s.State.TxSource), scratch, *list);
        requests += list->ToneListCount;
        ++s.State.TxRow;
    }
    // Each request counts as one ModePixelTime: 100000 requests of 0.0004 s make 40 s on the air.
    return static_cast<double>(requests) * s.State.ModePixelTime;
}

void BM_LineLists(benchmark::State& bench)
{
    Station s;
    const auto row = static_cast<uint16_t>(bench.range(0));
    double air = 0.0;
    uint64_t requests = 0, all = 0;
    for (auto _ : bench) {
        air += LineSeconds(s, row, requests);
        // LineSeconds restarts its count at 0 on every call, so the total is kept here.
        all += requests;
        benchmark::ClobberMemory();
    }
    bench.counters["air_x"] = benchmark::Counter(air, benchmark::Counter::kIsRate);
    bench.SetItemsProcessed(static_cast<int64_t>(all));
    bench.SetLabel(std::string(ModeTable[row].Name) + ", items = requests");
}
BENCHMARK(BM_LineLists)->Arg(0)->Arg(7)->Arg(19)->Arg(33)->Unit(benchmark::kMillisecond);

void BM_Transmission(benchmark::State& bench)
{
    Station s;
    const auto row = static_cast<uint16_t>(bench.range(0));
    if (s.Dsp.SETAUDIODEVICES("silence", "null", "fast") != 0) {
        bench.SkipWithError("the null playback is not available");
        return;
    }
    double air = 0.0;
    for (auto _ : bench) {
        SelectMode(s.Ctx, row);
        s.Session->Button3Click();
        if (s.Dsp.GETOPENERROR() != 0) {
            bench.SkipWithError("the null playback did not open");
            return;
        }
        // At the fast pace the transmission may already have ended inside Button3Click, and the
        // loop then runs zero times.
        while (s.State.Transmitting) {
            if (kv_wait_message(s.Window, 10000) == 0) {
                bench.SkipWithError("the playback stalled");
                return;
            }
            kv_process_messages(s.Window);
        }
        s.Dsp.CLOSERX();
        uint64_t requests = 0;
        // Called only after the transmission has ended, because it moves TxRow in the state the
        // session shares. It runs inside the timed loop, so its work is part of the measured time.
        air += LineSeconds(s, row, requests); // the lines only: the headers come on top
    }
    bench.counters["air_x"] = benchmark::Counter(air, benchmark::Counter::kIsRate);
    bench.SetLabel(std::string(ModeTable[row].Name) + ", whole transmission, air = lines");
}
// Real time makes air_x a rate per elapsed second, so waiting for pages counts too; the line list
// benchmark above is rated by CPU time.
BENCHMARK(BM_Transmission)->Arg(0)->Arg(7)->Arg(33)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tolvex

BENCHMARK_MAIN();
