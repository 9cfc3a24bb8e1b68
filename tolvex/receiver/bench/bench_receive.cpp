// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// How fast the receiver decodes, against the speed of the air, and whether its
// memory stays flat over a long recording.
//
//  - BM_ReceiveLoop: the receive session on frequencies handed over one per
//    pixel period (the line decoder, sync tracking, the header decoders).
//  - BM_ReceiveRecording: the whole receive path, SONDRA's file capture and
//    frequency estimator included, on a recording at 22050 Hz. The CPU time is
//    that of the whole process (the capture's device thread included).
//    "air_x" is the seconds of audio decoded per second of CPU.
//  - BM_MemoryOverAnHour: peak resident memory while decoding two minutes and
//    while decoding an hour of audio (pictures one after another).
#include "engine/dsp_controls.h"
#include "engine/engine_context.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/settings_normalise.h"
#include "engine/sondra_port.h"
#include "korvane/messages.h"
#include "receiver/receive_session.h"
#include "receiver/tests/air_signal.h"
#include "receiver/tests/air_wav.h"
#include "receiver/tests/rx_fixture.h"
#include "settings/settings_file.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <map>
#include <memory>
#include <sndfile.h>
#include <sys/resource.h>

namespace {

using namespace tolvex;

constexpr uint16_t kRate = 22050; // [Hz]

PictureBuffer PictureFor(uint16_t row)
{
    const bool large = ModeTable[row].IsLarge();
    return testing::ColourTestPicture(large ? 640 : 320, large ? 496 : 256);
}

/// Seconds of air of a transmission.
double AirSeconds(const std::vector<testing::AirSegment>& segments)
{
    double s = 0.0;
    for (const auto& seg : segments) {
        s += seg.PixelTime * static_cast<double>(seg.Tones.size());
    }
    return s;
}

// ---- The receive session alone ----

void BM_ReceiveLoop(benchmark::State& bench)
{
    const auto row = static_cast<uint16_t>(bench.range(0));
    const auto segments = testing::TransmissionSegments(row, PictureFor(row));
    const std::vector<uint16_t> ticks = testing::Transmission(row, PictureFor(row));
    const double air = AirSeconds(segments);
    testing::RxEngine rx;
    rx.Dsp.PageTicks = 1600; // about one capture page of M1-S
    for (auto _ : bench) {
        rx.Mode(row);
        rx.Dsp.Ticks = ticks;
        rx.Dsp.Next = 0;
        rx.Run();
        benchmark::DoNotOptimize(rx.State.RxRow);
    }
    bench.SetItemsProcessed(
        static_cast<int64_t>(bench.iterations()) * static_cast<int64_t>(ticks.size()));
    bench.counters["air_x"] = benchmark::Counter(
        air * static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
    bench.SetLabel(std::string(ModeTable[row].Name));
}
BENCHMARK(BM_ReceiveLoop)->Arg(7)->Arg(0)->Arg(33)->Arg(19)->Arg(17)->Unit(benchmark::kMillisecond);

// ---- The whole receive path over SONDRA's file capture ----

/// Recordings made once for the process.
class Recordings {
public:
    static Recordings& Get()
    {
        static Recordings r;
        return r;
    }
    /// A recording of one transmission in a mode, and its seconds of air.
    const std::pair<std::string, double>& Of(uint16_t row)
    {
        auto it = made_.find(row);
        if (it == made_.end()) {
            const auto segments = testing::TransmissionSegments(row, PictureFor(row));
            const std::string path = dir_.File(std::to_string(row) + ".wav");
            testing::PlayIntoWav(path, segments, kRate);
            it = made_.emplace(row, std::make_pair(path, AirSeconds(segments))).first;
        }
        return it->second;
    }
    /// `copies` transmissions of a mode one after another, with a second of
    /// silence between, written a transmission at a time.
    std::string Repeated(uint16_t row, int copies)
    {
        const std::string path = dir_.File("long" + std::to_string(copies) + ".wav");
        const auto one = testing::ReadWav(Of(row).first);
        SF_INFO info {};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        const std::vector<int16_t> gap(kRate, 0);
        for (int i = 0; i < copies && file != nullptr; ++i) {
            sf_write_short(file, one.data(), static_cast<sf_count_t>(one.size()));
            sf_write_short(file, gap.data(), static_cast<sf_count_t>(gap.size()));
        }
        if (file != nullptr) {
            sf_close(file);
        }
        return path;
    }

private:
    testing::TempFolder dir_;
    std::map<uint16_t, std::pair<std::string, double>> made_;
};

/// The receive session as the command line runs it, over a recording.
struct Station {
    EngineState State;
    SettingsRecord Settings {};
    SondraPort Dsp;
    HeadlessServices Ui { nullptr };
    EngineContext Ctx { State, Settings, Dsp, Ui };
    std::unique_ptr<PictureBuffers> Pictures = std::make_unique<PictureBuffers>();
    ReceiveSession Session { Ctx, *Pictures };
    KvWindow Window = 0;
    int Pictures_ = 0;

    explicit Station(const std::string& recording)
    {
        ApplyFirstStartDefaults(Settings);
        NormaliseSettings(Settings, "/tmp/");
        Settings.OptionFlags |= kOptionAutoStart;
        EngineStartUp(Ctx);
        ScrollBar2Change(Ctx, Settings.Sharpness);
        SencebarChange(Ctx, Settings.Squelch);
        Dsp.SETAUDIODEVICES(("file:" + recording).c_str(), "null", "fast");
        Dsp.SETBASESAMPLERATE(kRate);
        ScrollBar1Change(Ctx, Settings.PcmTiming);
        Window = kv_window_create(
            [](void* self, const KvMessage* m) -> int32_t {
                if (m->message == KV_MM_WIM_DATA) {
                    static_cast<Station*>(self)->Session.SoundCallBack();
                }
                return 0;
            },
            this);
        Session.SetWindow(Window);
    }
    ~Station()
    {
        Dsp.CLOSERX();
        kv_window_destroy(Window);
    }
    /// Receives the whole recording.
    void Run()
    {
        Session.StartSound();
        for (;;) {
            if (kv_wait_message(Window, 50) != 0) {
                kv_process_messages(Window);
            } else if (Dsp.INPUTENDED() != 0 && Dsp.NUMOFBUFSINQUE() == 0) {
                break;
            }
        }
        Dsp.CLOSERX();
    }
};

void BM_ReceiveRecording(benchmark::State& bench)
{
    const auto row = static_cast<uint16_t>(bench.range(0));
    const auto& [path, air] = Recordings::Get().Of(row);
    for (auto _ : bench) {
        Station station(path);
        station.Run();
        benchmark::DoNotOptimize(station.Ui.HandOffs.size());
        if (station.Ui.HandOffs.size() != 1) {
            bench.SkipWithError("the picture was not received");
        }
    }
    bench.counters["air_x"] = benchmark::Counter(
        air * static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
    bench.SetLabel(std::string(ModeTable[row].Name));
}
// The quiet spell that tells the end of the recording is not CPU time.
BENCHMARK(BM_ReceiveRecording)
    ->Arg(7)
    ->Arg(33)
    ->Arg(19)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// ---- Memory over a long recording ----

/// Peak resident memory of the process since the last reset [KiB].
long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_MemoryOverAnHour(benchmark::State& bench)
{
    // M1-S: 118 s a picture; one copy is two minutes, 30 copies an hour.
    const std::string twoMinutes = Recordings::Get().Repeated(7, 1);
    const std::string hour = Recordings::Get().Repeated(7, 30);
    long shortPeak = 0;
    long longPeak = 0;
    std::size_t pictures = 0;
    for (auto _ : bench) {
        ResetPeak();
        {
            Station station(twoMinutes);
            station.Run();
        }
        shortPeak = PeakKiB();
        ResetPeak();
        {
            Station station(hour);
            station.Run();
            pictures = station.Ui.HandOffs.size();
        }
        longPeak = PeakKiB();
    }
    bench.counters["peak_2min_KiB"] = static_cast<double>(shortPeak);
    bench.counters["peak_1h_KiB"] = static_cast<double>(longPeak);
    bench.counters["pictures_1h"] = static_cast<double>(pictures);
}
BENCHMARK(BM_MemoryOverAnHour)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
