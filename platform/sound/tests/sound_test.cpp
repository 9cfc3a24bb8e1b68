// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The synchronous sound player: it plays to the end and only then returns, at
// the selected pace; an empty name stops it; bad files and absent devices give
// 0; it leaves a file playback's recording and the open devices alone; and for
// real through PortAudio into a private PulseAudio server.
#include "korvane/sound.h"
#include "korvane/wave.h"
#include "pulse_server.h"
#include "wave_rig.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace korvane::wave::testing;
using namespace std::chrono_literals;

// Each test makes its own small tone files, plays them through kv_sound_play and judges the result
// by the return value, the time the call took and what is left in other files. The playback
// selection and pace come from kv_wave_select: SetUp puts "null" at "realtime" in place first, and
// a test that needs another target or pace selects again before it plays. Because the player
// blocks, the tests that interrupt a sound run it on a second thread and act from the first. The
// last test replaces the null target with a sound server and measures what a recorder heard.
class Sound : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a selection
    // left over from the one before.
    void SetUp() override { ASSERT_EQ(kv_wave_select("silence", "null", "realtime"), 0u); }
    void TearDown() override { kv_wave_out_set_volume(0xFFFFFFFFu); }

    // A tone file of the given length [s], in stereo at 44.1 kHz like most sound files.
    std::string ToneFile(const std::string& name, double seconds, double freq = 880)
    {
        const std::string path = dir_.File(name);
        const auto frames = static_cast<size_t>(seconds * 44100);
        const std::vector<float> mono = ToneFrames(freq, frames, 44100, 0.5);
        std::vector<float> stereo;
        // Stereo samples are interleaved, so each mono value goes in twice, left then right: 0.5 s
        // is 22050 frames and 44100 values.
        for (float v : mono) {
            stereo.push_back(v);
            stereo.push_back(v);
        }
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void; after a
        // failed write the path is still returned.
        EXPECT_TRUE(WriteAudio(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, stereo));
        return path;
    }

    // GoogleTest builds a new fixture object for each test, so names such as "start.wav" can be
    // used again.
    TempDir dir_;
};

TEST_F(Sound, PlaysToTheEndBeforeItReturnsAtTheSelectedPace)
{
    const std::string path = ToneFile("start.wav", 0.5);
    struct Case {
        const char* pace;
        milliseconds atLeast;
        milliseconds below;
    };
    // The tone lasts 500 ms. In real time the call may return at most 50 ms early; at the fast
    // pace it must take less than 300 ms, which is shorter than the sound itself.
    const Case cases[] = { { "realtime", 450ms, 2000ms }, { "fast", 0ms, 300ms } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pace);
        ASSERT_EQ(kv_wave_select(nullptr, "null", c.pace), 0u);
        const auto start = steady_clock::now();
        EXPECT_EQ(kv_sound_play(path.c_str()), 1);
        const auto took = steady_clock::now() - start;
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.below);
    }
}

TEST_F(Sound, FilesThatCannotBeReadGiveZero)
{
    const std::string text = dir_.File("notes.wav");
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the player opens it.
    std::ofstream(text) << "not a sound\n";
    const std::string paths[] = { dir_.File("absent.wav"), text, dir_.File("") };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(kv_sound_play(path.c_str()), 0);
    }
}

TEST_F(Sound, NoDeviceGivesZero)
{
    const std::string path = ToneFile("tone.wav", 0.2);
    // The selection itself succeeds although the device does not exist; the absence shows only
    // when a sound is played.
    ASSERT_EQ(kv_wave_select(nullptr, "portaudio:korvane-no-such-device", nullptr), 0u);
    const auto start = steady_clock::now();
    EXPECT_EQ(kv_sound_play(path.c_str()), 0);
    EXPECT_LT(steady_clock::now() - start, 10s);
}

TEST_F(Sound, AnEmptyNameStopsTheSoundThatPlays)
{
    // Stopping counts as success even when nothing is playing.
    EXPECT_EQ(kv_sound_play(nullptr), 1);
    EXPECT_EQ(kv_sound_play(""), 1);
    const std::string path = ToneFile("long.wav", 20.0);
    const auto start = steady_clock::now();
    // launch::async forces a real thread. With the default policy the call could be deferred until
    // get(), and there would be no sound to stop.
    auto playing = std::async(std::launch::async, [&] { return kv_sound_play(path.c_str()); });
    // Gives the other thread time to start playing. The real-time pace from SetUp matters here, as
    // the 20 s sound must still be running after the wait.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(kv_sound_play(""), 1);
    // If this fails, the destructor of the future still blocks until the player returns, so the
    // test ends only then.
    ASSERT_EQ(playing.wait_for(3s), std::future_status::ready) << "the sound must stop";
    EXPECT_EQ(playing.get(), 1);
    EXPECT_LT(steady_clock::now() - start, 3s);
}

TEST_F(Sound, ALaterSoundCutsTheEarlierOneShort)
{
    const std::string longSound = ToneFile("long.wav", 20.0);
    const std::string shortSound = ToneFile("short.wav", 0.3);
    const auto start = steady_clock::now();
    auto first = std::async(std::launch::async, [&] { return kv_sound_play(longSound.c_str()); });
    std::this_thread::sleep_for(300ms);
    // This call blocks for its own 0.3 s, so the earlier sound has normally been cut off well
    // before the wait below. Both calls return 1: being cut short is not an error.
    EXPECT_EQ(kv_sound_play(shortSound.c_str()), 1);
    ASSERT_EQ(first.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(first.get(), 1);
    EXPECT_LT(steady_clock::now() - start, 3s);
}

// The transmitter plays its sounds around a transmission; with a file playback
// selection that file is the transmission's recording and must stay as it is.
TEST_F(Sound, AFilePlaybackRecordingIsLeftAlone)
{
    const std::string recording = dir_.File("transmission.wav");
    ASSERT_TRUE(WriteWav16(recording, 11025, ToneSamples(1900, 11025, 11025, 0.5)));
    const WavContent before = ReadAudio(recording);
    ASSERT_EQ(kv_wave_select(nullptr, ("file:" + recording).c_str(), "fast"), 0u);
    EXPECT_EQ(kv_sound_play(ToneFile("end.wav", 0.3).c_str()), 1);
    const WavContent after = ReadAudio(recording);
    EXPECT_EQ(after.samples, before.samples);

    // The same selection with a file that does not exist yet: playing must not create it. The
    // ifstream check opens for reading only and so cannot create it either.
    const std::string notYet = dir_.File("not-yet.wav");
    ASSERT_EQ(kv_wave_select(nullptr, ("file:" + notYet).c_str(), "fast"), 0u);
    EXPECT_EQ(kv_sound_play(ToneFile("start.wav", 0.3).c_str()), 1);
    EXPECT_FALSE(std::ifstream(notYet).good()) << "no file is made for a sound";
}

// A capture that has reached the end of its file stays as it is while a sound plays.
TEST_F(Sound, OpenDevicesAreNotDisturbed)
{
    const std::string input = dir_.File("input.wav");
    // 300 samples at 8000 Hz are 37.5 ms, so the capture soon runs out of input.
    ASSERT_TRUE(WriteWav16(input, 8000, ToneSamples(500, 300, 8000, 0.5)));
    ASSERT_EQ(kv_wave_select(("file:" + input).c_str(), "null", "fast"), 0u);
    WaveRig rig(1000, 2);
    ASSERT_EQ(rig.OpenCapture(8000), 0u);
    ASSERT_EQ(rig.QueueAllAndStart(), 0u);
    rig.CaptureFor(SIZE_MAX, 3000ms);
    ASSERT_TRUE(rig.lastSeen());
    ASSERT_EQ(kv_wave_in_ended(), 1);

    EXPECT_EQ(kv_sound_play(ToneFile("beep.wav", 0.2).c_str()), 1);
    EXPECT_EQ(kv_wave_in_ended(), 1);
    rig.requeue = false;
    EXPECT_EQ(kv_wave_in_reset(rig.device()), 0u);
    EXPECT_EQ(rig.Close(), 0u);
}

TEST_F(Sound, PlaysThroughASoundServer)
{
    korvane::testing::PulseServer pulse;
    if (!pulse.Start())
        GTEST_SKIP() << pulse.failure();
    const std::string heard = dir_.File("heard.wav");
    ASSERT_TRUE(pulse.StartRecording(heard));
    // The recorder has to be connected before the sound starts, or the beginning of the tone would
    // be missing from the file.
    ASSERT_TRUE(pulse.WaitForStreams("source-outputs", 1));
    ASSERT_EQ(kv_wave_select(nullptr, "portaudio:pulse", "realtime"), 0u);
    const auto start = steady_clock::now();
    EXPECT_EQ(kv_sound_play(ToneFile("start.wav", 0.6, 1500).c_str()), 1);
    EXPECT_GE(steady_clock::now() - start, 500ms);
    // Leaves time for the last of the sound to pass through the server to the recorder before the
    // recording ends.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(pulse.StopRecording());

    const WavContent wav = ReadAudio(heard);
    ASSERT_TRUE(wav.opened);
    const std::vector<ToneRun> runs = ToneSequence(wav.samples, static_cast<uint32_t>(wav.rate),
        { 880, 1500 }, static_cast<size_t>(wav.rate) / 50, 4, 0.01);
    // Exactly one run may be found, at 1500 Hz. Its length is samples divided by the rate, so at
    // 22050 Hz about 13230 samples give the expected 0.6 s.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].frequency, 1500);
    EXPECT_NEAR(static_cast<double>(runs[0].samples) / wav.rate, 0.6, 0.1);
}

} // namespace
