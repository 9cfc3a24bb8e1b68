// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A sound server that goes away under an open PortAudio device (killed with
// TERM or KILL, its sink unloaded, or hung without an answer): the device says
// so once (KV_WAVE_LOST),
// no wave call blocks on the dead stream, PortAudio's complaints stay off
// standard error, and a capture device records again once a server is back.
// Against a private PulseAudio server; skipped, with the reason, where none
// can be started.
#include "korvane/wave.h"
#include "pulse_server.h"
#include "wave_rig.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace korvane::wave::testing;
using namespace std::chrono_literals;
using korvane::testing::PulseServer;

constexpr uint32_t kRate = 22050;

// Standard error (file descriptor 2) goes to a file while this lives.
class StderrCapture {
public:
    explicit StderrCapture(std::string path)
        : path_(std::move(path))
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrCapture() { Restore(); }
    std::string Text()
    {
        Restore();
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

size_t CountEvents(const WaveRig& rig, uint32_t event)
{
    return static_cast<size_t>(std::count_if(rig.events.begin(), rig.events.end(),
        [event](const WaveRig::Event& e) { return e.event == event; }));
}

// Handles messages until the event has come (true) or the time is out.
bool WaitForEvent(WaveRig& rig, uint32_t event, milliseconds timeout, size_t count = 1)
{
    const auto deadline = steady_clock::now() + timeout;
    while (CountEvents(rig, event) < count && steady_clock::now() < deadline)
        rig.Drain(20ms);
    return CountEvents(rig, event) >= count;
}

double Seconds(steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

enum class Loss { Kill, Term, Unload, Hang };

class PulseLoss : public ::testing::TestWithParam<Loss> {
protected:
    void Lose(PulseServer& pulse)
    {
        switch (GetParam()) {
        case Loss::Kill:
            ASSERT_TRUE(pulse.Kill(SIGKILL));
            break;
        case Loss::Term:
            ASSERT_TRUE(pulse.Kill(SIGTERM));
            break;
        case Loss::Unload:
            ASSERT_TRUE(pulse.UnloadSink());
            break;
        case Loss::Hang:
            ASSERT_TRUE(pulse.Pause());
            break;
        }
    }
    TempDir dir_;
};

TEST_P(PulseLoss, APlaybackThatLosesItsServerSaysSoAndNeverBlocks)
{
    PulseServer pulse;
    if (!pulse.Start())
        GTEST_SKIP() << pulse.failure();
    ASSERT_EQ(kv_wave_select(nullptr, "portaudio:pulse", "realtime"), 0u);
    StderrCapture err(dir_.File("stderr.txt"));
    WaveRig rig(kRate / 10, 6);
    ASSERT_EQ(rig.OpenPlayback(kRate), 0u);
    // Queue a few buffers' worth and let them play a while, then lose the server.
    const std::vector<int16_t> tone = ToneSamples(1000, kRate * 2, kRate, 0.5);
    ASSERT_FALSE(rig.Play(std::vector<int16_t>(tone.begin(), tone.begin() + kRate / 2), 300ms));
    Lose(pulse);
    ASSERT_TRUE(WaitForEvent(rig, KV_WAVE_LOST, 5s)) << "the loss was not reported";

    // What the station does next: reset and close. A hung server gets a short
    // bounded wait at the close; nothing waits for ever.
    auto t = steady_clock::now();
    EXPECT_EQ(kv_wave_out_reset(rig.device()), 0u);
    EXPECT_LT(Seconds(steady_clock::now() - t), 2.0) << "the reset waited on the dead stream";
    t = steady_clock::now();
    EXPECT_EQ(rig.Close(), 0u);
    EXPECT_LT(Seconds(steady_clock::now() - t), 2.0) << "the close waited on the dead stream";
    EXPECT_EQ(CountEvents(rig, KV_WAVE_LOST), 1u) << "told once";
    const std::string text = err.Text();
    EXPECT_EQ(text.find("Expression '"), std::string::npos) << text;
}

TEST_P(PulseLoss, ACaptureThatLosesItsServerRecordsAgainOnceOneIsBack)
{
    auto pulse = std::make_unique<PulseServer>();
    if (!pulse->Start())
        GTEST_SKIP() << pulse->failure();
    ASSERT_EQ(kv_wave_select("portaudio:pulse", nullptr, "realtime"), 0u);
    StderrCapture err(dir_.File("stderr.txt"));
    WaveRig rig(kRate / 20, 8); // 50 ms buffers
    ASSERT_EQ(rig.OpenCapture(kRate), 0u);
    ASSERT_EQ(rig.QueueAllAndStart(), 0u);
    ASSERT_TRUE(WaitForEvent(rig, KV_WIM_DATA, 5s, 4)) << "the capture does not record";

    Lose(*pulse);
    ASSERT_TRUE(WaitForEvent(rig, KV_WAVE_LOST, 5s)) << "the loss was not reported";
    const size_t pagesAtLoss = CountEvents(rig, KV_WIM_DATA);
    // A server again: the hung one answering, or a new one, as after a restart.
    if (GetParam() == Loss::Hang) {
        ASSERT_TRUE(pulse->Continue());
    } else {
        pulse.reset();
        pulse = std::make_unique<PulseServer>();
        ASSERT_TRUE(pulse->Start()) << pulse->failure();
    }
    ASSERT_TRUE(WaitForEvent(rig, KV_WAVE_BACK, 10s)) << "the capture did not come back";
    EXPECT_TRUE(WaitForEvent(rig, KV_WIM_DATA, 5s, pagesAtLoss + 4)) << "no pages after it";
    EXPECT_EQ(CountEvents(rig, KV_WAVE_LOST), 1u) << "told once";

    rig.requeue = false;
    const auto t = steady_clock::now();
    ASSERT_EQ(kv_wave_in_reset(rig.device()), 0u);
    EXPECT_EQ(rig.Close(), 0u);
    EXPECT_LT(Seconds(steady_clock::now() - t), 2.0);
    const std::string text = err.Text();
    EXPECT_EQ(text.find("Expression '"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Ways, PulseLoss,
    ::testing::Values(Loss::Kill, Loss::Term, Loss::Unload, Loss::Hang),
    [](const ::testing::TestParamInfo<Loss>& info) {
        switch (info.param) {
        case Loss::Kill:
            return std::string("Killed");
        case Loss::Term:
            return std::string("Terminated");
        case Loss::Unload:
            return std::string("SinkUnloaded");
        case Loss::Hang:
            return std::string("Hung");
        }
        return std::string();
    });

TEST(PulseDeviceName, MatchesWithoutRegardToCase)
{
    PulseServer pulse;
    if (!pulse.Start())
        GTEST_SKIP() << pulse.failure();
    const KvWaveFormat format = PcmFormat(kRate);
    for (const char* name : { "portaudio:Pulse", "portaudio:PULSE" }) {
        SCOPED_TRACE(name);
        ASSERT_EQ(kv_wave_select(name, name, "realtime"), 0u);
        KvWaveDevice* device = nullptr;
        ASSERT_EQ(kv_wave_out_open(&device, &format, nullptr, nullptr), 0u);
        EXPECT_EQ(kv_wave_out_close(device), 0u);
        ASSERT_EQ(kv_wave_in_open(&device, &format, nullptr, nullptr), 0u);
        EXPECT_EQ(kv_wave_in_close(device), 0u);
    }
}

} // namespace
