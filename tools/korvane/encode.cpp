// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// korvane encode: sends a picture through the station's own transmit session
// into SONDRA's file playback, as fast as the machine allows. The session runs
// on the first-start settings (no TOLVEX.CFG is read or written), with PTT and
// the start and end sounds off, capture "silence" and pacing "fast". The
// recording is written to a hidden working file and committed by the rule of
// every output (output_file.h) only when it is whole.
#include "command_options.h"
#include "commands.h"
#include "engine/mode_table.h"
#include "output_file.h"
#include "picture_load.h"
#include "signals.h"
#include "sondra.h"
#include "transmit_run.h"
#include "transmitter/tx_generator.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace korvane {

namespace {

constexpr const char* kEncodeUsage
    = "usage: korvane encode [--mode NAME] [--rate 22050|44100] [--call CALLSIGN]\n"
      "                      [--timing HZ] IN_PICTURE OUT_WAV\n"
      "\n"
      "Sends the picture as the station's transmitter does: the digital call-sign ID,\n"
      "the VIS header (or the FAX start signal), the AVT header of the AVT modes,\n"
      "every line and the tail, into a 16-bit mono WAV file at the base rate.\n"
      "\n"
      "  --mode NAME      a mode of `korvane modes` (any case); default SC1-S\n"
      "  --rate HZ        the base sample rate, 22050 (default) or 44100\n"
      "  --call CALLSIGN  the call sign sent in the digital ID (up to 10 characters\n"
      "                   of printable ASCII); default none\n"
      "  --timing HZ      runs the transmit clock HZ hertz off the base rate (in steps\n"
      "                   of 0.1 from -499.9 to 500), as the TX offset slider does:\n"
      "                   every pixel then lasts (base + HZ) / base of its time and\n"
      "                   every tone sounds base / (base + HZ) as high (to the\n"
      "                   synthesizer's step of base / 4096 Hz). A receiver whose\n"
      "                   timing is trimmed by the same HZ reads it straight.\n"
      "\n"
      "The picture (BMP, PNG, JPEG, and what else Qt reads) is fitted as \"&LOAD TX\"\n"
      "(320 x 256) or the Large Screen's \"LO&AD\" (640 x 496, the modes above 256\n"
      "lines) fit it: shrunk with its aspect kept, centred, grey around it, and below\n"
      "a 16-row band when it leaves room. On an error nothing is written.\n";

int Fail(const std::string& text)
{
    std::fprintf(stderr, "error: %s\n", text.c_str());
    return 2;
}

uint32_t Le32(const uint8_t* p)
{
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16
        | uint32_t { p[3] } << 24;
}

/// Whether the recording is whole: the file holds as many samples as its
/// header says, in whole pages, and ends as a transmission ends, in the
/// silence after the tail (or, when the tail filled its page exactly, in the
/// tail's 1600 Hz). Writing that fails on the way (a full disk) ends the file
/// early, in the middle of the signal.
bool RecordingComplete(const std::string& path, uint32_t rate)
{
    constexpr std::size_t kHeader = 44;
    constexpr std::size_t kPage = SONDRA_PAGE_BYTES;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    struct stat st { };
    if (!f || ::fstat(::fileno(f.get()), &st) != 0) {
        return false;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    uint8_t header[kHeader];
    if (size < kHeader + kPage || std::fread(header, 1, kHeader, f.get()) != kHeader) {
        return false;
    }
    const uint64_t data = Le32(header + 40);
    if (data != size - kHeader || data % kPage != 0 || Le32(header + 4) != size - 8) {
        return false;
    }
    std::vector<uint8_t> page(kPage);
    if (std::fseek(f.get(), static_cast<long>(size - kPage), SEEK_SET) != 0
        || std::fread(page.data(), 1, kPage, f.get()) != kPage) {
        return false;
    }
    std::vector<int16_t> s(kPage / 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<int16_t>(page[2 * i] | page[2 * i + 1] << 8);
    }
    bool silentEnd = true;
    for (std::size_t i = s.size() - 32; i < s.size(); ++i) {
        silentEnd = silentEnd && s[i] == 0;
    }
    if (silentEnd) {
        return true;
    }
    // The tail's tone over the last 50 ms: its zero crossings [Hz].
    const std::size_t span = rate / 20;
    uint32_t crossings = 0;
    for (std::size_t i = s.size() - span; i + 1 < s.size(); ++i) {
        crossings += (s[i] > 0) != (s[i + 1] > 0) ? 1 : 0;
    }
    const double hz = crossings * 10.0; // two crossings a cycle, 20 spans a second
    return std::fabs(hz - tolvex::kTailFreq) < 60.0;
}

} // namespace

int RunEncode(int argc, char** argv)
{
    using namespace tolvex;
    RemoveFilesOnSignals();
    EncodeOptions o;
    bool help = false;
    if (const auto error = ParseEncodeOptions(argc, argv, o, help)) {
        std::fprintf(stderr, "error: %s (korvane encode --help tells more)\n", error->c_str());
        return 2;
    }
    if (help) {
        std::fputs(kEncodeUsage, stdout);
        return 0;
    }
    const std::optional<uint16_t> row = FindSelectableMode(o.Mode);
    if (!row) {
        return Fail("unknown mode \"" + o.Mode + "\"; the modes are: " + TransmittableModeNames());
    }
    const ModeInfo& mode = ModeTable[*row];

    auto pictures = std::make_unique<PictureBuffers>();
    PictureBuffer& target = mode.IsLarge() ? pictures->Limage : pictures->TXBox;
    const PictureLoadResult loaded = LoadPicture(o.In, target, target.Width(), target.Height());
    if (!loaded.Loaded) {
        return Fail(loaded.Error);
    }

    OutputFile output;
    std::string error;
    if (!output.Prepare(o.Out, { IdentityOf(o.In) }, error) || !output.Begin(error)) {
        return Fail(error);
    }
    TransmitSetup setup;
    setup.Row = *row;
    setup.Rate = o.Rate;
    setup.Timing = o.Timing;
    setup.Call = o.Call;
    setup.Playback = "file:" + output.WorkPath();
    setup.Pace = "fast";
    switch (RunTransmission(setup, *pictures, error)) {
    case TransmitEnd::Done:
        break;
    case TransmitEnd::Refused:
        return 2;
    case TransmitEnd::Failed:
    case TransmitEnd::Aborted:
        return Fail("cannot write \"" + o.Out + "\": " + error);
    }
    if (!RecordingComplete(output.WorkPath(), o.Rate)) {
        return Fail("writing \"" + o.Out + "\" failed (is the disk full?)");
    }
    struct stat st { };
    ::stat(output.WorkPath().c_str(), &st);
    if (!output.Commit(error)) {
        return Fail(error);
    }
    const double seconds = static_cast<double>(st.st_size - 44) / 2.0 / static_cast<double>(o.Rate);
    std::printf("%s: %s at %u Hz, %.1f s\n", o.Out.c_str(), std::string(mode.Name).c_str(), o.Rate,
        seconds);
    return 0;
}

} // namespace korvane
