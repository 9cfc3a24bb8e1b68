// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// korvane encode: sends a picture through the station's own transmit session
// into SONDRA's file playback, as fast as the machine allows. The session runs
// on the first-start settings (no TOLVEX.CFG is read or written), with PTT and
// the start and end sounds off, capture "silence" and pacing "fast", driven by
// a plain message loop over the page-done messages of a window of its own.
#include "commands.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/settings_normalise.h"
#include "engine/sondra_port.h"
#include "image/file_names.h"
#include "korvane/messages.h"
#include "picture_load.h"
#include "settings/settings_file.h"
#include "sondra.h"
#include "transmitter/tx_session.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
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

/// Longest wait for a page-done message before the playback counts as stalled [ms].
constexpr int kStallMs = 10000;

int Fail(const std::string& text)
{
    std::fprintf(stderr, "error: %s\n", text.c_str());
    return 2;
}

struct Options {
    std::string Mode = "SC1-S"; // the station's first mode
    uint16_t Rate = 22050;
    std::string Call;
    double Timing = 0.0;
    std::string In;
    std::string Out;
};

std::optional<uint16_t> FindMode(std::string_view name)
{
    for (uint16_t row = 0; row < tolvex::kModeCount; ++row) {
        const tolvex::ModeInfo& m = tolvex::ModeTable[row];
        if (m.Selectable() && tolvex::SameIgnoringCase(m.Name, name)) {
            return row;
        }
    }
    return std::nullopt;
}

std::string ModeNames()
{
    std::string names;
    for (const tolvex::ModeInfo& m : tolvex::ModeTable) {
        if (m.Selectable()) {
            names += names.empty() ? "" : ", ";
            names += m.Name;
        }
    }
    return names;
}

bool ParseDouble(const std::string& text, double& value)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end != nullptr && *end == '\0' && std::isfinite(value);
}

/// Parses the arguments; an error text, or nothing when they are good.
std::optional<std::string> Parse(int argc, char** argv, Options& o, bool& help)
{
    std::vector<std::string> positional;
    bool optionsDone = false;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsDone = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            help = true;
            return std::nullopt;
        }
        std::string value;
        const std::size_t eq = a.find('=');
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
            a.resize(eq);
        } else if (a == "--mode" || a == "--rate" || a == "--call" || a == "--timing") {
            if (i + 1 >= argc) {
                return a + " needs a value";
            }
            value = argv[++i];
        }
        if (a == "--mode") {
            o.Mode = value;
        } else if (a == "--rate") {
            if (value == "22050") {
                o.Rate = 22050;
            } else if (value == "44100") {
                o.Rate = 44100;
            } else {
                return "--rate takes 22050 or 44100, not \"" + value + "\"";
            }
        } else if (a == "--call") {
            if (value.size() > 10) {
                return "--call takes up to 10 characters, not " + std::to_string(value.size());
            }
            for (const char c : value) {
                if (c < 0x20 || c > 0x7E) {
                    return "--call takes printable ASCII characters only";
                }
            }
            o.Call = value;
        } else if (a == "--timing") {
            double hz = 0.0;
            const bool number = ParseDouble(value, hz);
            const double tenths = std::round(hz * 10.0);
            if (!number || std::fabs(hz * 10.0 - tenths) > 1e-6 || tenths < -4999.0
                || tenths > 5000.0) {
                return "--timing takes hertz in steps of 0.1 from -499.9 to 500, not \"" + value
                    + "\"";
            }
            o.Timing = tenths / 10.0;
        } else {
            return "unknown option " + a;
        }
    }
    if (positional.size() != 2) {
        return "encode needs IN_PICTURE and OUT_WAV";
    }
    o.In = positional[0];
    o.Out = positional[1];
    return std::nullopt;
}

/// The recording is made under a hidden name beside OUT_WAV and takes its
/// name only when it is complete, so a failure leaves no output (and does not
/// touch an earlier file of that name).
class PendingOutput {
public:
    explicit PendingOutput(const std::string& out)
        : out_(out)
    {
        const std::size_t slash = out.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : out.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? out : out.substr(slash + 1);
        std::string pattern = folder + "." + name + ".XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            error_ = std::strerror(errno);
            return;
        }
        ::close(fd);
        path_ = pattern;
    }
    ~PendingOutput()
    {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    bool Ready() const { return !path_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }

    /// Gives the recording its name; false (errno set) when it cannot.
    bool Commit()
    {
        // mkstemp makes it private; a recording is an ordinary file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(path_.c_str(), 0666 & ~mask);
        if (::rename(path_.c_str(), out_.c_str()) != 0) {
            return false;
        }
        path_.clear();
        return true;
    }

private:
    std::string out_;
    std::string path_;
    std::string error_;
};

/// The window of the run: page-done messages go to the session.
struct Station {
    tolvex::TxSession* Session = nullptr;

    static int32_t Handle(void* context, const KvMessage* m)
    {
        auto* station = static_cast<Station*>(context);
        if (m->message == SONDRA_MSG_PLAYBACK_DONE && station->Session != nullptr) {
            station->Session->TxCallBack();
        }
        return 0;
    }
};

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

/// Closes the window when the run ends.
class Window {
public:
    explicit Window(Station& station)
        : handle_(kv_window_create(&Station::Handle, &station))
    { }
    ~Window()
    {
        if (handle_ != 0) {
            kv_window_destroy(handle_);
        }
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    KvWindow Handle() const { return handle_; }

private:
    KvWindow handle_;
};

} // namespace

int RunEncode(int argc, char** argv)
{
    using namespace tolvex;
    Options o;
    bool help = false;
    if (const auto error = Parse(argc, argv, o, help)) {
        std::fprintf(stderr, "error: %s (korvane encode --help tells more)\n", error->c_str());
        return 2;
    }
    if (help) {
        std::fputs(kEncodeUsage, stdout);
        return 0;
    }
    const std::optional<uint16_t> row = FindMode(o.Mode);
    if (!row) {
        return Fail("unknown mode \"" + o.Mode + "\"; the modes are: " + ModeNames());
    }
    const ModeInfo& mode = ModeTable[*row];

    auto pictures = std::make_unique<PictureBuffers>();
    PictureBuffer& target = mode.IsLarge() ? pictures->Limage : pictures->TXBox;
    const PictureLoadResult loaded = LoadPicture(o.In, target, target.Width(), target.Height());
    if (!loaded.Loaded) {
        return Fail(loaded.Error);
    }

    PendingOutput output(o.Out);
    if (!output.Ready()) {
        return Fail("cannot write \"" + o.Out + "\": " + output.Error());
    }
    SondraPort dsp;
    const std::string playback = "file:" + output.Path();
    if (dsp.SETAUDIODEVICES("silence", playback.c_str(), "fast") != 0) {
        return Fail("cannot write \"" + o.Out + "\": not a name the audio library takes");
    }

    // The first-start settings, normalised as the station's start-up does.
    EngineState state;
    SettingsRecord settings {};
    ApplyFirstStartDefaults(settings);
    NormaliseSettings(settings, ProgramFolder());
    settings.SampleRateChoice = o.Rate;
    settings.TxOffset = static_cast<uint16_t>(5000 + std::lround(o.Timing * 10.0));
    settings.CallSign.Assign(o.Call);
    HeadlessServices ui;
    EngineContext ctx { state, settings, dsp, ui };

    Station station;
    Window window(station);
    if (window.Handle() == 0) {
        return Fail("no window for the audio notifications is left");
    }
    ui.OnProcessPendingMessages = [&window] { kv_process_messages(window.Handle()); };

    EngineStartUp(ctx);
    state.DigitalIdText = MakeDigitalIdText(o.Call);
    dsp.SETBASESAMPLERATE(o.Rate);
    dsp.SETSAMPLERATE(RxSampleRate(ctx));
    SelectMode(ctx, *row);
    PlatformSoundPort sound;
    TxSession session(ctx, *pictures, sound, window.Handle());
    session.ReadSavedVolume();
    station.Session = &session;

    session.Button3Click();
    if (mode.VisCount == 0) {
        return 2; // a receive-only mode: the session has said why
    }
    // At fast pace the pages can come back while the first page-done message
    // is still being handled, so a short transmission may already have ended
    // here; the recording is checked below either way.
    if (const uint16_t code = dsp.GETOPENERROR(); code != 0) {
        char text[256];
        dsp.GETERRORTEXT(code, text, sizeof text);
        session.StopRun();
        dsp.CLOSERX();
        return Fail("cannot write \"" + o.Out + "\": " + text);
    }
    bool stalled = false;
    while (state.Transmitting) {
        if (kv_wait_message(window.Handle(), kStallMs) == 0) {
            stalled = true;
            session.StopRun();
            break;
        }
        kv_process_messages(window.Handle());
    }
    station.Session = nullptr;
    dsp.CLOSERX(); // the stop reopened the (silent) capture
    if (stalled) {
        return Fail("the recording of \"" + o.Out + "\" stalled");
    }
    if (!RecordingComplete(output.Path(), o.Rate)) {
        return Fail("writing \"" + o.Out + "\" failed (is the disk full?)");
    }
    struct stat st { };
    ::stat(output.Path().c_str(), &st);
    if (!output.Commit()) {
        return Fail("cannot write \"" + o.Out + "\": " + std::strerror(errno));
    }
    const double seconds = static_cast<double>(st.st_size - 44) / 2.0 / static_cast<double>(o.Rate);
    std::printf("%s: %s at %u Hz, %.1f s\n", o.Out.c_str(), std::string(mode.Name).c_str(), o.Rate,
        seconds);
    return 0;
}

} // namespace korvane
