// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// `korvane decode`: the real receive session over SONDRA's file capture, as
// fast as the machine allows, with "Auto Start" on. A VIS header (or a run of
// sync pulses, or the FAX480 start) starts a picture in its mode; each picture
// that completes is written when its last row is in, and a picture that the
// end of the recording cuts off is written as far as it got. One line per
// picture on standard output: the file, the mode, the VIS code, the rows, the
// call sign when one was decoded.
//
// The recording first passes the receiver's input filter, as the audio of a
// radio does: a band-pass of the SSTV tones (950 to 2400 Hz), written to a
// working copy at the base rate that SONDRA then captures. The frequency
// estimator counts zero crossings, and noise above the tones would add
// crossings of its own.
//
// The engine runs on the normalised first-start settings, never on a
// TOLVEX.CFG. Exit status: 0 when at least one picture was written, 1 when the
// recording held none, 2 on errors.
#include "commands.h"
#include "decode_options.h"
#include "decode_output.h"
#include "engine/dsp_controls.h"
#include "engine/engine_context.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/settings_normalise.h"
#include "engine/sondra_port.h"
#include "image/picture_buffer.h"
#include "korvane/messages.h"
#include "korvane/wave.h"
#include "receiver/receive_session.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvane {

namespace {

using namespace tolvex;

/// How long the capture may stay silent, once the file has ended, before the
/// last page is taken as drained [ms].
constexpr int kEndQuietMs = 150;
/// How long the capture may stay silent before the file has ended [s].
constexpr auto kStall = std::chrono::seconds(30);

/// The folder of the running program, ending in '/' (KORVANE_HOME overrides).
std::string ProgramFolder()
{
    if (const char* home = std::getenv("KORVANE_HOME"); home != nullptr && *home != '\0') {
        std::string folder = home;
        return folder.back() == '/' ? folder : folder + "/";
    }
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return "./";
    }
    std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

/// One second-order section of a Butterworth filter, in double precision.
class Biquad {
public:
    /// High-pass (true) or low-pass at corner [Hz] for the sampling rate [Hz],
    /// quality 1 / sqrt(2).
    Biquad(bool highPass, double corner, double rate)
    {
        const double w = 2.0 * std::numbers::pi * corner / rate;
        const double c = std::cos(w);
        const double alpha = std::sin(w) / std::numbers::sqrt2; // Q = 1 / sqrt(2)
        const double a0 = 1.0 + alpha;
        const double edge = highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
        b0_ = edge / a0;
        b1_ = (highPass ? -2.0 : 2.0) * edge / a0;
        b2_ = edge / a0;
        a1_ = -2.0 * c / a0;
        a2_ = (1.0 - alpha) / a0;
    }
    double Run(double x)
    {
        const double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    double b0_, b1_, b2_, a1_, a2_;
    double z1_ = 0.0;
    double z2_ = 0.0;
};

/// A 16-bit mono WAV file written as it goes; the sizes are filled in at Finish.
class WavOut {
public:
    ~WavOut()
    {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    bool Open(int fd, uint32_t rate)
    {
        file_ = ::fdopen(fd, "wb");
        if (file_ == nullptr) {
            ::close(fd);
            return false;
        }
        rate_ = rate;
        return WriteHeader(0);
    }
    bool Write(const int16_t* samples, std::size_t n)
    {
        bytes_.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto u = static_cast<uint16_t>(samples[i]);
            bytes_[2 * i] = static_cast<uint8_t>(u);
            bytes_[2 * i + 1] = static_cast<uint8_t>(u >> 8);
        }
        dataBytes_ += 2 * n;
        return std::fwrite(bytes_.data(), 1, bytes_.size(), file_) == bytes_.size();
    }
    bool Finish()
    {
        const bool ok = std::fseek(file_, 0, SEEK_SET) == 0
            && WriteHeader(static_cast<uint32_t>(std::min<uint64_t>(dataBytes_, 0xFFFFFFD3u)))
            && std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    bool WriteHeader(uint32_t data)
    {
        uint8_t h[44] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
            16, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a' };
        auto put = [&h](int at, uint32_t v) {
            for (int i = 0; i < 4; ++i) {
                h[at + i] = static_cast<uint8_t>(v >> (8 * i));
            }
        };
        put(4, 36 + data);
        put(24, rate_);
        put(28, 2 * rate_);
        put(40, data);
        return std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    }

    std::FILE* file_ = nullptr;
    uint32_t rate_ = 0;
    uint64_t dataBytes_ = 0;
    std::vector<uint8_t> bytes_;
};

/// The receiver's input filter: the recording read through the platform's
/// file capture at the base rate (any format and rate it reads), band-passed
/// to the SSTV tones, as a working copy that is removed again.
class FilteredRecording {
public:
    FilteredRecording() = default;
    FilteredRecording(const FilteredRecording&) = delete;
    FilteredRecording& operator=(const FilteredRecording&) = delete;
    ~FilteredRecording()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }

    /// Makes the working copy of `input` at `rate` [Hz]; false with a message.
    bool Make(const std::string& input, uint16_t rate, std::string& error);
    const std::string& Path() const { return path_; }

private:
    static constexpr std::size_t kBuffers = 4;
    static constexpr std::size_t kBufferSamples = 16384;
    // One high-pass section below the VIS tones, three equal low-pass sections
    // above white: the low-pass falls early and steeply, because the noise
    // above the tones adds the most crossings (the white end loses a few dB
    // of level, which a crossing counter does not mind).
    static constexpr double kLowCorner = 950.0; // [Hz]
    static constexpr double kHighCorner = 2400.0; // [Hz]
    static constexpr int kLowPassSections = 3;
    static constexpr double kGain = 0.9; // headroom for the filter's overshoot

    static void Completed(KvWaveDevice*, uint32_t event, void* instance, KvWaveHeader* header)
    {
        // Device thread: only a post, which neither allocates nor locks.
        if (event == KV_WIM_DATA && header != nullptr) {
            kv_post_message(*static_cast<KvWindow*>(instance), KV_WIM_DATA, 0,
                static_cast<int32_t>(header->user));
        }
    }

    std::string path_;
};

bool FilteredRecording::Make(const std::string& input, uint16_t rate, std::string& error)
{
    // The system's temporary folder; /tmp when TMPDIR names none.
    std::error_code noTemp;
    std::filesystem::path folder = std::filesystem::temp_directory_path(noTemp);
    if (noTemp) {
        folder = "/tmp";
    }
    std::string pattern = (folder / "korvane-decode-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = "no room for a working copy of the recording";
        return false;
    }
    path_ = pattern;
    WavOut out;
    if (!out.Open(fd, rate)) {
        error = "cannot write a working copy of the recording";
        return false;
    }
    if (kv_wave_select(("file:" + input).c_str(), nullptr, "fast") != 0) {
        error = "\"" + input + "\" cannot be used as a recording";
        return false;
    }
    KvWindow window = kv_window_create(nullptr, nullptr);
    if (window == 0) {
        error = "no window for the capture messages";
        return false;
    }
    const KvWaveFormat format { 1, 1, rate, 2u * rate, 2, 16 };
    KvWaveDevice* device = nullptr;
    const uint32_t code = kv_wave_in_open(&device, &format, Completed, &window);
    if (code != KV_MMSYSERR_NOERROR) {
        char text[256];
        kv_wave_error_text(code, text, sizeof text);
        std::string reason(text);
        if (const auto stop = reason.find('.'); stop != std::string::npos) {
            reason.resize(stop + 1); // its first sentence
        }
        error = "\"" + input + "\" is not audio that can be read: " + reason;
        kv_window_destroy(window);
        return false;
    }
    std::array<std::vector<int16_t>, kBuffers> samples;
    std::array<KvWaveHeader, kBuffers> headers {};
    for (std::size_t i = 0; i < kBuffers; ++i) {
        samples[i].resize(kBufferSamples);
        headers[i].data = samples[i].data();
        headers[i].bufferLength = kBufferSamples * 2;
        headers[i].user = i;
        kv_wave_in_prepare(device, &headers[i]);
        kv_wave_in_add_buffer(device, &headers[i]);
    }
    kv_wave_in_start(device);

    Biquad highPass(true, kLowCorner, rate);
    Biquad lowPass1(false, kHighCorner, rate);
    Biquad lowPass2(false, kHighCorner, rate);
    Biquad lowPass3(false, kHighCorner, rate);
    static_assert(kLowPassSections == 3);
    std::vector<int16_t> filtered(kBufferSamples);
    bool ok = true;
    // One captured buffer, band-passed into the copy; again==true queues it anew.
    auto take = [&](const KvMessage& message, bool again) {
        KvWaveHeader& h = headers[static_cast<std::size_t>(message.lparam) % kBuffers];
        const std::size_t n = std::min<std::size_t>(h.bytesRecorded / 2, kBufferSamples);
        for (std::size_t i = 0; i < n; ++i) {
            const double v
                = kGain * lowPass3.Run(lowPass2.Run(lowPass1.Run(highPass.Run(h.data[i]))));
            // Rounded to the nearest: offset to positive, truncated, offset back.
            const double u = std::clamp(v, -32768.0, 32767.0) + 32768.5;
            filtered[i] = static_cast<int16_t>(static_cast<int32_t>(u) - 32768);
        }
        if (ok && !out.Write(filtered.data(), n)) {
            error = "cannot write a working copy of the recording";
            ok = false;
        }
        if (again) {
            kv_wave_in_add_buffer(device, &h);
        }
    };
    auto last = std::chrono::steady_clock::now();
    KvMessage message;
    while (ok && kv_wave_in_ended() == 0) {
        if (kv_wait_message(window, 100) == 0) {
            if (std::chrono::steady_clock::now() - last > kStall) {
                error = "the capture of \"" + input + "\" stopped delivering";
                ok = false;
            }
            continue;
        }
        while (kv_get_message(window, &message) != 0) {
            take(message, true);
        }
        last = std::chrono::steady_clock::now();
    }
    // The reset waits for the device to finish the page it fills and returns
    // every buffer it holds: after it, every page of the file has a message.
    kv_wave_in_reset(device);
    while (kv_get_message(window, &message) != 0) {
        take(message, false);
    }
    kv_wave_in_close(device);
    kv_window_destroy(window);
    if (ok && !out.Finish()) {
        error = "cannot write a working copy of the recording";
        ok = false;
    }
    return ok;
}

/// Headless services whose end-of-picture hand-off writes the picture, and
/// whose "process pending messages" runs the command line's message loop.
class DecodeServices final : public HeadlessServices {
public:
    explicit DecodeServices(PictureWriter& writer)
        : writer_(writer)
    { }
    void EndOfPictureHandOff(const PictureHandOff& picture) override
    {
        const int height
            = picture.Picture == PictureId::Limage ? kLargePictureHeight : kSmallPictureHeight;
        writer_.Write(picture, height);
    }
    void ProcessPendingMessages() override
    {
        if (window_ != 0) {
            kv_process_messages(window_);
        }
    }
    // Nothing is shown: keep no record of repaints or refreshes.
    void RepaintRows(PictureId, uint16_t, uint16_t) override { }
    void ControlsChanged() override { }
    void StatusHook() override { }
    void RxStartedHook() override { }
    void Beep() override { }

    KvWindow window_ = 0;

private:
    PictureWriter& writer_;
};

int32_t CaptureHandler(void* context, const KvMessage* message)
{
    if (message->message == KV_MM_WIM_DATA) {
        static_cast<ReceiveSession*>(context)->SoundCallBack();
    }
    return 0;
}

/// Closes the window when the decode ends.
struct WindowGuard {
    KvWindow window = 0;
    ~WindowGuard()
    {
        if (window != 0) {
            kv_window_destroy(window);
        }
    }
};

} // namespace

int RunDecode(int argc, char** argv)
{
    std::string error;
    const std::optional<DecodeOptions> parsed = ParseDecodeOptions(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "error: %s\n%s\n", error.c_str(), kDecodeUsage);
        return 2;
    }
    const DecodeOptions& options = *parsed;
    const std::optional<PictureFormat> format = PictureFormatOf(options.Output);
    if (!format) {
        std::fprintf(stderr, "error: \"%s\": the picture must be a .png or .bmp file\n",
            options.Output.c_str());
        return 2;
    }
    if (!CanCreate(options.Output, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 2;
    }
    if (::access(options.Input.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "error: cannot read \"%s\"\n", options.Input.c_str());
        return 2;
    }

    FilteredRecording recording;
    if (!recording.Make(options.Input, options.Rate, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 2;
    }
    SondraPort dsp;
    const std::string capture = "file:" + recording.Path();
    if (dsp.SETAUDIODEVICES(capture.c_str(), "null", "fast") != 0) {
        std::fprintf(stderr, "error: cannot capture from \"%s\"\n", capture.c_str());
        return 2;
    }

    auto state = std::make_unique<EngineState>();
    SettingsRecord settings {};
    ApplyFirstStartDefaults(settings);
    NormaliseSettings(settings, ProgramFolder());
    settings.OptionFlags |= kOptionAutoStart;
    settings.SampleRateChoice = options.Rate;
    settings.PcmTiming = options.PcmTiming;
    TimingSlotFor(settings, options.Rate) = options.PcmTiming;

    auto pictures = std::make_unique<PictureBuffers>();
    PictureWriter writer(options.Output, *format, *pictures);
    DecodeServices ui(writer);
    EngineContext ctx { *state, settings, dsp, ui };
    EngineStartUp(ctx);
    state->SyncLock = options.SyncLock;
    state->Panel.TimingBarPosition = options.PcmTiming;
    ScrollBar2Change(ctx, settings.Sharpness);
    dsp.SETDSPFILTER(settings.DspFlags);
    SencebarChange(ctx, settings.Squelch);
    // The base rate and the trimmed rate before the open, so the estimator's
    // tables are built for them.
    dsp.SETBASESAMPLERATE(options.Rate);
    ScrollBar1Change(ctx, options.PcmTiming);
    SelectMode(ctx, options.Mode.value_or(0));

    ReceiveSession session(ctx, *pictures);
    WindowGuard window { kv_window_create(CaptureHandler, &session) };
    if (window.window == 0) {
        std::fprintf(stderr, "error: no window for the capture messages\n");
        return 2;
    }
    ui.window_ = window.window;
    session.SetWindow(window.window);
    session.StartSound();
    if (dsp.GETOPENERROR() != 0) {
        dsp.CLOSERX();
        return 2; // the receiver has shown the device's error
    }
    if (options.Start) {
        session.StartRX();
    }

    auto lastMessage = std::chrono::steady_clock::now();
    while (!writer.Failed()) {
        if (kv_wait_message(window.window, kEndQuietMs) != 0) {
            kv_process_messages(window.window);
            lastMessage = std::chrono::steady_clock::now();
            continue;
        }
        if (dsp.INPUTENDED() != 0 && dsp.NUMOFBUFSINQUE() == 0) {
            break; // the last page has been drained
        }
        if (std::chrono::steady_clock::now() - lastMessage > kStall) {
            std::fprintf(stderr,
                "error: the capture of \"%s\" stopped delivering (ring %u ended %u "
                "pending %u)\n",
                options.Input.c_str(), dsp.NUMOFBUFSINQUE(), dsp.INPUTENDED(),
                kv_pending_messages(window.window));
            dsp.CLOSERX();
            return 2;
        }
    }
    if (!writer.Failed() && state->Receiving && !state->AvtHeaderActive && state->RxRow > 0) {
        writer.Write(session.CurrentPicture(), state->RxRow + state->LineOffset);
    }
    session.StopReception();
    dsp.CLOSERX();
    if (writer.Failed()) {
        return 2;
    }
    if (writer.Written() == 0) {
        std::fprintf(stderr, "korvane decode: no picture found in \"%s\"\n", options.Input.c_str());
        return 1;
    }
    return 0;
}

} // namespace korvane
