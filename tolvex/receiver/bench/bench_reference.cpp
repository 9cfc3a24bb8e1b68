// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// How well `korvane decode` reads the air: recordings from the reference
// sender (built from the published timings, not from our transmitter) and
// from `korvane encode`, through white noise at 10, 5, 0 and -5 dB SNR, a
// sender's clock 500 or 1000 ppm off, DC, mistuning, leading silence and fades, each
// decoded by the real program with the new estimator and with `--classic`
// (when the program offers it). Every case is one benchmark run once; its
// counters are the scores:
//
//   psnr     [dB] over R, G and B at the best whole-pixel offset within +-4
//            pixels (4-pixel margins); 0 when no picture came
//   found    1 when the picture started in the right mode by its VIS header
//   dx, dy   [pixels] that offset
//   slant    [pixels] horizontal drift of the content from top to bottom
//   cr, cb   least-squares gain of the colour difference (1 is right)
//
// The tables at the end sum it up: PSNR against SNR for M1, Robot 36 and
// PD120, classic against new (also for the other encoder's pictures, "card",
// sent by the reference sender, when they are at hand), then the other
// conditions. When the other
// encoder's recordings are at hand (KORVANE_RECORDINGS, by default
// /work/shared/recordings), their decodes are set beside those of the
// reference sender's rendering of the same pictures, and the reference
// sender's line timing is checked against theirs.
#include "receiver/tests/air_wav.h"
#include "receiver/tests/cli_support.h"
#include "receiver/tests/reference/reference_audio.h"
#include "receiver/tests/reference/reference_decode.h"
#include "receiver/tests/reference/reference_probe.h"
#include "receiver/tests/reference/reference_score.h"
#include "receiver/tests/reference/reference_sender.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tolvex;
using namespace tolvex::reference;

constexpr int kRate = 22050; // [Hz]

struct Condition {
    std::string Name;
    std::optional<double> SnrDb {};
    double Ppm = 0.0;
    double ShiftHz = 0.0;
    double DcTimesRms = 0.0;
    double LevelDbfs = -6.0; // [dBFS] peak of the signal
    double Lead = 0.5; // [s] of silence before the recording
    bool Fades = false; // three fades of 0.5 s by 20 dB
};

const std::vector<Condition>& Conditions()
{
    static const std::vector<Condition> all {
        { .Name = "clean" },
        { .Name = "snr10", .SnrDb = 10.0 },
        { .Name = "snr5", .SnrDb = 5.0 },
        { .Name = "snr0", .SnrDb = 0.0 },
        { .Name = "snr-5", .SnrDb = -5.0 },
        // Below the table: where the header is still heard by its tones.
        { .Name = "snr-10", .SnrDb = -10.0 },
        { .Name = "clock+500ppm", .Ppm = 500.0 },
        { .Name = "clock-500ppm", .Ppm = -500.0 },
        { .Name = "clock+1000ppm", .Ppm = 1000.0 },
        { .Name = "clock-1000ppm", .Ppm = -1000.0 },
        // A fast or slow card on a weak signal: the clock is still measured.
        { .Name = "clock+500ppm_snr0", .SnrDb = 0.0, .Ppm = 500.0 },
        { .Name = "clock-500ppm_snr-5", .SnrDb = -5.0, .Ppm = -500.0 },
        // ... and one too weak for any pulse to be told: the sync tone's fold.
        { .Name = "clock+300ppm_snr-10", .SnrDb = -10.0, .Ppm = 300.0 },
        // A DC offset this large fits in the recording only at a low level.
        { .Name = "dc3rms", .DcTimesRms = 3.0, .LevelDbfs = -20.0 },
        { .Name = "tuned+50Hz", .ShiftHz = 50.0 },
        { .Name = "tuned-50Hz", .ShiftHz = -50.0 },
        { .Name = "tuned-50Hz_snr-5", .SnrDb = -5.0, .ShiftHz = -50.0 },
        { .Name = "lead0s", .Lead = 0.0 },
        { .Name = "lead1.5s", .Lead = 1.5 },
        { .Name = "fades_snr10", .SnrDb = 10.0, .Fades = true },
    };
    return all;
}

const std::vector<std::string> kModes { "M1-S", "RC36-S", "PD120-L" };
/// Modes of fine detail, and those we lead in, read clean only.
const std::vector<std::string> kDetailModes { "SC180-S", "SDX-S", "SC2-S", "PD180-L", "PD90-S",
    "P5-L", "P7-L" };

/// One folder for the whole run.
testing::TempFolder& Folder()
{
    static testing::TempFolder folder;
    return folder;
}

bool HasClassic()
{
    static const bool has = DecodeHasClassic();
    return has;
}

std::string RecordingsFolder()
{
    const char* env = std::getenv("KORVANE_RECORDINGS");
    return env != nullptr ? env : "/work/shared/recordings";
}

/// A recording before the impairments, and the picture it carries.
struct Clean {
    std::vector<double> Signal; ///< peak 1
    PictureBuffer Sent { 1, 1 };
    bool Rendered = false; ///< made here, so clock and tuning are rendered exactly
    const ReferenceMode* Mode = nullptr;
};

Clean CleanRecording(const std::string& source, const std::string& modeName)
{
    Clean c;
    c.Mode = FindReferenceMode(modeName);
    if (source == "ref") {
        c.Sent = ReferenceCard(c.Mode->Width, c.Mode->Height);
        c.Rendered = true;
        return c;
    }
    if (source == "card") {
        // The other encoder's pictures (gradients, a title, a circle, bars),
        // sent by the reference sender: smoother than the bench's card.
        const std::string name = "card_" + std::to_string(c.Mode->Width) + "x"
            + std::to_string(c.Mode->Height) + ".png";
        const auto card = testing::LoadPicture(RecordingsFolder() + "/" + name);
        if (!card) {
            c.Mode = nullptr;
            return c;
        }
        c.Sent = *card;
        c.Rendered = true;
        return c;
    }
    // Ours: the station's own transmitter, through the program, on the
    // picture size it sends (320 x 256 or 640 x 496).
    const bool large = c.Mode->Width > 320;
    c.Sent = ReferenceCard(large ? 640 : 320, large ? 496 : 256);
    const std::string png = Folder().File("ours-" + modeName + ".png");
    const std::string wav = Folder().File("ours-" + modeName + ".wav");
    if (!std::filesystem::exists(wav)) {
        testing::SavePng(c.Sent, png);
        testing::Korvane({ "encode", "--mode", modeName, png, wav });
    }
    c.Signal = ReadSound(wav);
    const double peak = PeakOf(c.Signal);
    for (double& v : c.Signal) {
        v = peak > 0.0 ? v / peak : 0.0;
    }
    return c;
}

std::vector<int16_t> Recording(const Clean& c, const Condition& how, uint32_t seed)
{
    std::vector<double> signal;
    if (c.Rendered) {
        signal = Render(
            Send(*c.Mode, c.Sent), { .Rate = kRate, .ClockPpm = how.Ppm, .ShiftHz = how.ShiftHz });
    } else {
        signal = c.Signal;
        if (how.Ppm != 0.0) {
            signal = ChangeClock(signal, how.Ppm);
        }
        if (how.ShiftHz != 0.0) {
            signal = ShiftTones(signal, kRate, how.ShiftHz);
        }
    }
    Impairments imp { .LevelDbfs = how.LevelDbfs,
        .SnrDb = how.SnrDb,
        .DcTimesRms = how.DcTimesRms,
        .LeadSeconds = how.Lead,
        .TailSeconds = 0.5,
        .Seed = seed };
    if (how.Fades) {
        const double length = static_cast<double>(signal.size()) / kRate;
        for (const double at : { 0.25, 0.5, 0.75 }) {
            imp.Fades.push_back({ .Start = at * length, .Length = 0.5, .DepthDb = 20.0 });
        }
    }
    return Impair(signal, kRate, imp);
}

/// The seed of every case's noise: 1234, or KORVANE_BENCH_SEED, so that a
/// change can be judged on other noises than the one the table shows.
uint32_t NoiseSeed()
{
    const char* seed = std::getenv("KORVANE_BENCH_SEED");
    return seed != nullptr && *seed != '\0' ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10))
                                            : 1234u;
}

/// The scores of one decode.
struct Result {
    bool Found = false;
    double Psnr = 0.0;
    int Dx = 0;
    int Dy = 0;
    double Slant = 0.0;
    ColourGain Gain;
    std::string Line;
};

Result Score(const Decoded& d, const PictureBuffer& sent, const std::string& modeName)
{
    Result r;
    r.Line = d.Lines.empty() ? "no picture" : WhatWasDecoded(d.Lines[0]);
    r.Found = r.Line.rfind(modeName + ", VIS", 0) == 0;
    if (d.Picture) {
        const PictureScore s = ScorePicture(sent, *d.Picture);
        r.Psnr = s.Psnr;
        r.Dx = s.Dx;
        r.Dy = s.Dy;
        r.Slant = Slant(sent, *d.Picture, s.Dy);
        r.Gain = ColourDifferenceGain(sent, *d.Picture, s.Dx, s.Dy);
    }
    return r;
}

void Report(benchmark::State& state, const Result& r)
{
    state.counters["psnr"] = r.Psnr;
    state.counters["found"] = r.Found ? 1 : 0;
    state.counters["dx"] = r.Dx;
    state.counters["dy"] = r.Dy;
    state.counters["slant"] = r.Slant;
    state.counters["cr"] = r.Gain.Cr;
    state.counters["cb"] = r.Gain.Cb;
    state.SetLabel(r.Line);
}

/// With KORVANE_BENCH_KEEP naming a folder, every case's recording and
/// picture are kept there, named by the case, to be looked at.
void Keep(const std::string& name, const std::string& wav, const std::string& png,
    const PictureBuffer& sent)
{
    const char* dir = std::getenv("KORVANE_BENCH_KEEP");
    if (dir == nullptr || *dir == '\0') {
        return;
    }
    std::string base = name;
    for (char& c : base) {
        if (c == '/') {
            c = '_';
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path to(dir);
    const auto copy = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(wav, to / (base + ".wav"), copy, ec);
    std::filesystem::copy_file(png, to / (base + ".png"), copy, ec);
    testing::SavePng(sent, (to / (base + "_sent.png")).string());
}

/// Results by "mode/source/condition/decoder".
std::map<std::string, Result>& Results()
{
    static std::map<std::string, Result> results;
    return results;
}

/// The recording of the last case, which its classic twin decodes again.
struct LastRecording {
    std::string Key;
    std::string Wav;
    PictureBuffer Sent { 1, 1 };
};
LastRecording& Last()
{
    static LastRecording last;
    return last;
}

void BM_Decode(benchmark::State& state, std::string mode, std::string source, Condition how,
    std::string decoder)
{
    if (decoder == "classic" && !HasClassic()) {
        state.SkipWithError("this korvane decode has no --classic");
        for (auto _ : state) { }
        return;
    }
    const std::string key = mode + "/" + source + "/" + how.Name;
    if (Last().Key != key) {
        const Clean clean = CleanRecording(source, mode);
        if (clean.Mode == nullptr) {
            state.SkipWithError("the other encoder's pictures are not here");
            for (auto _ : state) { }
            return;
        }
        Last().Wav = Folder().File("case.wav");
        WriteWav16(Last().Wav, Recording(clean, how, NoiseSeed()), kRate);
        Last().Sent = clean.Sent;
        Last().Key = key;
    }
    const std::vector<std::string> options = decoder == "classic"
        ? std::vector<std::string> { "--classic" }
        : std::vector<std::string> {};
    Result r;
    for (auto _ : state) {
        const Decoded d = DecodeFile(Last().Wav, Folder().File("case.png"), options);
        state.PauseTiming();
        r = Score(d, Last().Sent, mode);
        state.ResumeTiming();
    }
    Report(state, r);
    Results()[key + "/" + decoder] = r;
    Keep(key + "/" + decoder, Last().Wav, Folder().File("case.png"), Last().Sent);
}

// ---- The other encoder's recordings ----

struct OtherRecording {
    const char* File;
    const char* Mode;
    const char* Picture;
    double SyncEnd; // [s] from the start of a line, by the published layout
};

const OtherRecording kOthers[] {
    { "m1.flac", "M1-S", "card_320x256.png", 4.862e-3 },
    { "s1.flac", "SC1-S", "card_320x256.png", (4 * 1.5 + 2 * (138.24 - 1.5) + 9.0) * 1e-3 },
    { "r36.flac", "RC36-S", "card_320x240.png", 9.0e-3 },
    { "pd120.flac", "PD120-L", "card_640x496.png", 20.0e-3 },
    { "p3.flac", "P3-L", "card_640x496.png", 25.0 / 4800.0 },
};

/// Decodes of one recording and of the reference sender's own rendering of
/// the same picture, as they come and after half a second of silence.
void BM_OtherEncoder(benchmark::State& state, OtherRecording other, std::string sender, double lead,
    std::string decoder)
{
    const std::string dir = RecordingsFolder();
    const auto sent = testing::LoadPicture(dir + "/" + other.Picture);
    const std::vector<double> theirs = ReadSound(dir + "/" + other.File);
    if (!sent || theirs.empty()) {
        state.SkipWithError("the other encoder's recordings are not here");
        for (auto _ : state) { }
        return;
    }
    if (decoder == "classic" && !HasClassic()) {
        state.SkipWithError("this korvane decode has no --classic");
        for (auto _ : state) { }
        return;
    }
    const ReferenceMode& mode = *FindReferenceMode(other.Mode);
    const std::vector<double> signal
        = sender == "other" ? theirs : Render(Send(mode, *sent), { .Rate = kRate });
    // Both at the same level: the other encoder's peak.
    std::vector<double> scaled = signal;
    const double gain = PeakOf(theirs) / std::max(1e-9, PeakOf(signal));
    for (double& v : scaled) {
        v *= gain;
    }
    const std::string wav = Folder().File("other.wav");
    WriteWav16(wav, Impair(scaled, kRate, { .LevelDbfs = 0.0, .LeadSeconds = lead }), kRate);
    const std::vector<std::string> options = decoder == "classic"
        ? std::vector<std::string> { "--classic" }
        : std::vector<std::string> {};
    Result r;
    for (auto _ : state) {
        const Decoded d = DecodeFile(wav, Folder().File("other.png"), options);
        state.PauseTiming();
        r = Score(d, *sent, other.Mode);
        state.ResumeTiming();
    }
    Report(state, r);
    const std::string leadName = lead > 0.0 ? "lead0.5s" : "lead0s";
    Results()[std::string("other/") + other.Mode + "/" + sender + "/" + leadName + "/" + decoder]
        = r;
}

/// The reference sender's line timing against the other encoder's: the end
/// of every line sync, in samples.
void PrintTimingCheck()
{
    const std::string dir = RecordingsFolder();
    std::printf("\nLine syncs of the other encoder's recordings against the published timings "
                "(the reference sender's):\n");
    for (const OtherRecording& other : kOthers) {
        int rate = 0;
        const std::vector<double> x = ReadSound(dir + "/" + other.File, &rate);
        if (x.empty()) {
            std::printf("  %-10s not here\n", other.File);
            continue;
        }
        const ReferenceMode& mode = *FindReferenceMode(other.Mode);
        const VisReading vis = ReadVisHeader(x, rate, 0.0);
        const double header = 0.910;
        const std::vector<double> ends = SyncEnds(x, rate, 0.003, 0.4e-3, header);
        double worst = 0.0;
        for (const double end : ends) {
            const double line = std::round((end - header - other.SyncEnd) / mode.Line);
            worst = std::max(
                worst, std::abs(end - (header + line * mode.Line + other.SyncEnd)) * rate);
        }
        const double length = header + LinesFor(mode, mode.Height) * mode.Line;
        std::printf("  %-10s VIS %3d%s, %3zu of %3d syncs, worst %.2f samples off; length %.4f s "
                    "(published %.4f s)\n",
            other.File, vis.Code, vis.TonesRight && vis.BitsClean && vis.EvenParity ? "" : " (?)",
            ends.size(), LinesFor(mode, mode.Height), worst, static_cast<double>(x.size()) / rate,
            length);
    }
}

std::string Cell(const std::string& key)
{
    const auto it = Results().find(key);
    if (it == Results().end()) {
        return "-";
    }
    char text[32];
    if (!it->second.Found && it->second.Psnr == 0.0) {
        return "none";
    }
    std::snprintf(text, sizeof text, "%.1f%s", it->second.Psnr, it->second.Found ? "" : "*");
    return text;
}

void PrintTables()
{
    for (const bool snrTable : { true, false }) {
        std::printf(snrTable ? "\nPSNR [dB] against SNR (* = not started by its VIS header):\n"
                             : "\nPSNR [dB] through the other conditions:\n");
        std::vector<const Condition*> columns;
        for (const Condition& c : Conditions()) {
            const bool bySnr = c.Name == "clean" || c.Name.rfind("snr", 0) == 0;
            if (bySnr == snrTable) {
                columns.push_back(&c);
            }
        }
        std::printf("  %-8s %-5s %-8s", "mode", "from", "decoder");
        for (const Condition* c : columns) {
            std::printf(" %12s", c->Name.c_str());
        }
        std::printf("\n");
        for (const std::string& mode : kModes) {
            for (const char* source : { "ref", "ours", "card" }) {
                if (!snrTable && std::string(source) == "card") {
                    continue;
                }
                for (const char* decoder : { "classic", "new" }) {
                    std::printf("  %-8s %-5s %-8s", mode.c_str(), source, decoder);
                    for (const Condition* c : columns) {
                        std::printf(" %12s",
                            Cell(mode + "/" + source + "/" + c->Name + "/" + decoder).c_str());
                    }
                    std::printf("\n");
                }
            }
        }
    }
    std::printf("\nFine detail, the reference sender's clean recordings (the bench's card, the "
                "other encoder's):\n");
    std::printf(
        "  %-8s %10s %10s %12s %10s\n", "mode", "classic", "new", "card classic", "card new");
    for (const std::string& mode : kDetailModes) {
        std::printf("  %-8s %10s %10s %12s %10s\n", mode.c_str(),
            Cell(mode + "/ref/clean/classic").c_str(), Cell(mode + "/ref/clean/new").c_str(),
            Cell(mode + "/card/clean/classic").c_str(), Cell(mode + "/card/clean/new").c_str());
    }
    std::printf("\nThe other encoder's recordings beside the reference sender's rendering of "
                "the same pictures:\n");
    std::printf(
        "  %-8s %-8s %-10s %10s %10s\n", "mode", "decoder", "sender", "as is", "0.5 s lead");
    for (const OtherRecording& other : kOthers) {
        for (const char* decoder : { "classic", "new" }) {
            for (const char* sender : { "other", "reference" }) {
                const std::string key = std::string("other/") + other.Mode + "/" + sender + "/";
                std::printf("  %-8s %-8s %-10s %10s %10s\n", other.Mode, decoder, sender,
                    Cell(key + "lead0s/" + decoder).c_str(),
                    Cell(key + "lead0.5s/" + decoder).c_str());
            }
        }
    }
}

void RegisterAll()
{
    for (const std::string& mode : kModes) {
        for (const char* source : { "ref", "ours", "card" }) {
            for (const Condition& how : Conditions()) {
                const bool bySnr = how.Name == "clean" || how.Name.rfind("snr", 0) == 0;
                if (!bySnr && std::string(source) == "card") {
                    continue;
                }
                for (const char* decoder : { "new", "classic" }) {
                    const std::string name
                        = "Decode/" + mode + "/" + source + "/" + how.Name + "/" + decoder;
                    benchmark::RegisterBenchmark(name.c_str(), BM_Decode, mode, std::string(source),
                        how, std::string(decoder))
                        ->Iterations(1)
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
    for (const std::string& mode : kDetailModes) {
        for (const char* source : { "ref", "card" }) {
            for (const char* decoder : { "new", "classic" }) {
                const std::string name = "Decode/" + mode + "/" + source + "/clean/" + decoder;
                benchmark::RegisterBenchmark(name.c_str(), BM_Decode, mode, std::string(source),
                    Conditions().front(), std::string(decoder))
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    for (const OtherRecording& other : kOthers) {
        for (const char* sender : { "other", "reference" }) {
            for (const double lead : { 0.0, 0.5 }) {
                for (const char* decoder : { "new", "classic" }) {
                    const std::string name = std::string("OtherEncoder/") + other.Mode + "/"
                        + sender + (lead > 0.0 ? "/lead0.5s/" : "/lead0s/") + decoder;
                    benchmark::RegisterBenchmark(name.c_str(), BM_OtherEncoder, other,
                        std::string(sender), lead, std::string(decoder))
                        ->Iterations(1)
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTables();
    PrintTimingCheck();
    return 0;
}
