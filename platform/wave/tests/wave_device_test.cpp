// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The device contract on the backends without hardware (silence capture, null
// playback): argument checks, buffer flags, open, close and reset events, and
// the pacing of a device that stands in for a sound card.
#include "korvane/wave.h"
#include "wave_rig.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

using namespace korvane::wave::testing;
using namespace std::chrono_literals;

// Checks the C interface of the wave devices, partly through direct calls with the tests' own
// headers and partly through WaveRig, whose recorded events and samples the tests compare. The
// selection belongs to the process and outlasts a test, so it is set afresh before each one. An
// open takes the pace in force at that moment, so the tests that need another pace select it
// before they open, passing null to keep silence and null as the endpoints.
class WaveDevice : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(kv_wave_select("silence", "null", "fast"), 0u); }
};

TEST_F(WaveDevice, OnlySixteenBitMonoPcmIsAccepted)
{
    struct Case {
        const char* name;
        KvWaveFormat format;
        uint32_t expected;
    };
    // The fields run tag, channels, rate, bytes per second, block alignment, bits. The stereo,
    // 8-bit and 24-bit rows keep their derived fields consistent (24 bits: 22050 * 3 = 66150), so
    // the refusal must come from the property the row names.
    const Case cases[] = {
        { "PCM 22050 Hz", { 1, 1, 22050, 44100, 2, 16 }, KV_MMSYSERR_NOERROR },
        { "PCM 44100 Hz", { 1, 1, 44100, 88200, 2, 16 }, KV_MMSYSERR_NOERROR },
        { "IEEE float tag", { 3, 1, 22050, 44100, 2, 16 }, KV_WAVERR_BADFORMAT },
        { "stereo", { 1, 2, 22050, 88200, 4, 16 }, KV_WAVERR_BADFORMAT },
        { "8 bits", { 1, 1, 22050, 22050, 1, 8 }, KV_WAVERR_BADFORMAT },
        { "24 bits", { 1, 1, 22050, 66150, 3, 24 }, KV_WAVERR_BADFORMAT },
        { "rate 0", { 1, 1, 0, 0, 2, 16 }, KV_WAVERR_BADFORMAT },
        { "block alignment 4", { 1, 1, 22050, 44100, 4, 16 }, KV_WAVERR_BADFORMAT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool capture : { true, false }) {
            // Starts as a junk non-null pointer, so the null check after a refused open proves
            // that the open itself cleared it.
            KvWaveDevice* device = reinterpret_cast<KvWaveDevice*>(uintptr_t { 1 });
            const uint32_t code = capture ? kv_wave_in_open(&device, &c.format, nullptr, nullptr)
                                          : kv_wave_out_open(&device, &c.format, nullptr, nullptr);
            EXPECT_EQ(code, c.expected) << (capture ? "capture" : "playback");
            if (code == 0) {
                ASSERT_NE(device, nullptr);
                EXPECT_EQ(capture ? kv_wave_in_close(device) : kv_wave_out_close(device), 0u);
            } else {
                EXPECT_EQ(device, nullptr) << "a failed open leaves no handle";
            }
        }
    }
}

TEST_F(WaveDevice, BadHandlesAndArgumentsAreRefused)
{
    const KvWaveFormat format = PcmFormat(22050);
    EXPECT_EQ(kv_wave_in_open(nullptr, &format, nullptr, nullptr),
        static_cast<uint32_t>(KV_MMSYSERR_INVALPARAM));
    KvWaveDevice* in = nullptr;
    EXPECT_EQ(kv_wave_in_open(&in, nullptr, nullptr, nullptr),
        static_cast<uint32_t>(KV_MMSYSERR_INVALPARAM));

    KvWaveDevice* out = nullptr;
    ASSERT_EQ(kv_wave_in_open(&in, &format, nullptr, nullptr), 0u);
    ASSERT_EQ(kv_wave_out_open(&out, &format, nullptr, nullptr), 0u);
    int16_t data[64] {};
    // The length is in bytes: 64 samples make 128.
    KvWaveHeader h { data, sizeof data, 0, 0, 0, 0 };

    // A device of the other direction, or none, is not an open device.
    EXPECT_EQ(kv_wave_in_prepare(out, &h), static_cast<uint32_t>(KV_MMSYSERR_INVALHANDLE));
    EXPECT_EQ(kv_wave_in_start(nullptr), static_cast<uint32_t>(KV_MMSYSERR_INVALHANDLE));
    EXPECT_EQ(kv_wave_out_write(in, &h), static_cast<uint32_t>(KV_MMSYSERR_INVALHANDLE));
    EXPECT_EQ(kv_wave_out_reset(in), static_cast<uint32_t>(KV_MMSYSERR_INVALHANDLE));
    EXPECT_EQ(kv_wave_in_close(out), static_cast<uint32_t>(KV_MMSYSERR_INVALHANDLE));

    EXPECT_EQ(kv_wave_in_prepare(in, nullptr), static_cast<uint32_t>(KV_MMSYSERR_INVALPARAM));
    // A length of zero is refused even though the data pointer is good; the next header has a
    // length but no data.
    KvWaveHeader empty { data, 0, 0, 0, 0, 0 };
    EXPECT_EQ(kv_wave_in_prepare(in, &empty), static_cast<uint32_t>(KV_MMSYSERR_INVALPARAM));
    KvWaveHeader noData { nullptr, 64, 0, 0, 0, 0 };
    EXPECT_EQ(kv_wave_out_prepare(out, &noData), static_cast<uint32_t>(KV_MMSYSERR_INVALPARAM));

    // This must come before the successful prepare below: the one earlier attempt with this header
    // was refused, so it is still unprepared in both directions.
    EXPECT_EQ(kv_wave_in_add_buffer(in, &h), static_cast<uint32_t>(KV_WAVERR_UNPREPARED));
    EXPECT_EQ(kv_wave_out_write(out, &h), static_cast<uint32_t>(KV_WAVERR_UNPREPARED));
    ASSERT_EQ(kv_wave_in_prepare(in, &h), 0u);
    EXPECT_NE(h.flags & KV_WHDR_PREPARED, 0u);
    ASSERT_EQ(kv_wave_in_add_buffer(in, &h), 0u);
    EXPECT_NE(h.flags & KV_WHDR_INQUEUE, 0u);
    EXPECT_EQ(kv_wave_in_add_buffer(in, &h), static_cast<uint32_t>(KV_WAVERR_STILLPLAYING))
        << "a buffer the device holds cannot be queued twice";
    // Close refuses while a buffer is queued and leaves the device open, so the reset that follows
    // still works and makes the second close succeed.
    EXPECT_EQ(kv_wave_in_close(in), static_cast<uint32_t>(KV_WAVERR_STILLPLAYING));
    EXPECT_EQ(kv_wave_in_reset(in), 0u);
    EXPECT_EQ(h.flags & KV_WHDR_INQUEUE, 0u);
    EXPECT_NE(h.flags & KV_WHDR_DONE, 0u);
    EXPECT_EQ(kv_wave_in_close(in), 0u);
    EXPECT_EQ(kv_wave_in_close(in), static_cast<uint32_t>(KV_MMSYSERR_INVALHANDLE))
        << "closed twice";
    EXPECT_EQ(kv_wave_out_close(out), 0u);
}

TEST_F(WaveDevice, CaptureEventsComeInOrderAndResetReturnsEveryBuffer)
{
    WaveRig rig(1000, 4);
    ASSERT_EQ(rig.OpenCapture(8000), 0u);
    // Buffers that come back are not to be queued again, so the reset below returns each one
    // exactly once.
    rig.requeue = false;
    // Queue without starting: nothing is filled.
    for (size_t i = 0; i < rig.bufferCount(); ++i) {
        ASSERT_EQ(kv_wave_in_prepare(rig.device(), &rig.header(i)), 0u);
        ASSERT_EQ(kv_wave_in_add_buffer(rig.device(), &rig.header(i)), 0u);
    }
    // Time for a device that wrongly fills buffers before its start to show itself; only the open
    // event may be there afterwards.
    rig.Drain(50ms);
    ASSERT_EQ(rig.events.size(), 1u);
    EXPECT_EQ(rig.events[0].event, static_cast<uint32_t>(KV_WIM_OPEN));
    EXPECT_EQ(rig.events[0].index, WaveRig::kNoBuffer);

    EXPECT_EQ(kv_wave_in_reset(rig.device()), 0u);
    EXPECT_EQ(rig.Close(), 0u);
    // One open, four returned buffers and one close make six.
    ASSERT_EQ(rig.events.size(), 6u);
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& e = rig.events[1 + i];
        EXPECT_EQ(e.event, static_cast<uint32_t>(KV_WIM_DATA));
        EXPECT_EQ(e.index, i) << "returned in the order queued";
        EXPECT_EQ(e.bytes, 0u) << "nothing was recorded";
        // Masking with both flags asks for done set and in-queue clear at once, and ignores the
        // other flags, such as prepared.
        EXPECT_EQ(e.flags & (KV_WHDR_DONE | KV_WHDR_INQUEUE), KV_WHDR_DONE);
    }
    EXPECT_EQ(rig.events[5].event, static_cast<uint32_t>(KV_WIM_CLOSE));
}

TEST_F(WaveDevice, SilenceFillsEveryBufferWithZerosAndNeverEnds)
{
    WaveRig rig(500, 3);
    ASSERT_EQ(rig.OpenCapture(8000), 0u);
    // Dirty buffers, so the zeros must come from the device.
    for (size_t i = 0; i < rig.bufferCount(); ++i)
        std::fill(rig.header(i).data, rig.header(i).data + 500, int16_t { 1234 });
    ASSERT_EQ(rig.QueueAllAndStart(), 0u);
    // 5000 samples are ten buffers of 500, so the three buffers must go round more than three
    // times. That is 0.625 s of audio at 8000 Hz, well within the limit.
    rig.CaptureFor(5000, 5000ms);
    ASSERT_GE(rig.captured.size(), 5000u);
    for (int16_t s : rig.captured)
        ASSERT_EQ(s, 0);
    EXPECT_FALSE(rig.lastSeen());
    EXPECT_EQ(kv_wave_in_ended(), 0);
}

TEST_F(WaveDevice, StopKeepsTheEmptyBuffersAndStartGoesOn)
{
    // A stopped device can only be told from a running one if buffers take time, hence the real
    // pace.
    ASSERT_EQ(kv_wave_select(nullptr, nullptr, "realtime"), 0u);
    WaveRig rig(400, 4); // 50 ms per buffer
    ASSERT_EQ(rig.OpenCapture(8000), 0u);
    ASSERT_EQ(rig.QueueAllAndStart(), 0u);
    EXPECT_EQ(kv_wave_in_start(rig.device()), 0u) << "starting twice is harmless";
    ASSERT_EQ(kv_wave_in_stop(rig.device()), 0u);
    // The first wait lets anything already under way arrive before the count is taken. The second
    // lasts as long as three buffers, so a device still running would raise the count.
    rig.Drain(150ms);
    const size_t stopped = rig.captured.size();
    rig.Drain(150ms);
    EXPECT_EQ(rig.captured.size(), stopped) << "nothing arrives while stopped";
    ASSERT_EQ(kv_wave_in_start(rig.device()), 0u);
    // 1600 more samples are four buffers, or 200 ms of audio.
    rig.CaptureFor(stopped + 1600, 3000ms);
    EXPECT_GE(rig.captured.size(), stopped + 1600);
}

// The open device's pace is the one selected at its open. Silence comes at
// the pace of the air even when "fast" is selected: it has no end to hurry
// to, and a receiver idling on it must not spin.
TEST_F(WaveDevice, RealtimeCaptureTakesTheDurationOfTheAudio)
{
    for (const char* pace : { "realtime", "fast" }) {
        SCOPED_TRACE(pace);
        ASSERT_EQ(kv_wave_select(nullptr, nullptr, pace), 0u);
        WaveRig rig(800, 4); // 0.1 s per buffer at 8000 Hz
        ASSERT_EQ(rig.OpenCapture(8000), 0u);
        const auto start = steady_clock::now();
        ASSERT_EQ(rig.QueueAllAndStart(), 0u);
        rig.CaptureFor(4000, 5000ms); // 0.5 s of audio
        const auto took = steady_clock::now() - start;
        ASSERT_GE(rig.captured.size(), 4000u);
        // The lower bound sits 50 ms under the 0.5 s of audio to allow for timing slack; a device
        // that hurried would finish far below it.
        EXPECT_GE(took, 450ms);
        EXPECT_LT(took, 1500ms);
    }
}

TEST_F(WaveDevice, NullPlaybackCompletesBuffersAtTheirPace)
{
    const std::vector<int16_t> sound = ToneSamples(1000, 4000, 8000, 0.5); // 0.5 s
    struct Case {
        const char* pace;
        milliseconds atLeast;
        milliseconds below;
    };
    // The fast limit of 200 ms is less than half the length of the sound, so a device that kept
    // real time would fail it.
    const Case cases[] = { { "realtime", 450ms, 1500ms }, { "fast", 0ms, 200ms } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pace);
        ASSERT_EQ(kv_wave_select(nullptr, nullptr, c.pace), 0u);
        WaveRig rig(400, 3);
        ASSERT_EQ(rig.OpenPlayback(8000), 0u);
        const auto start = steady_clock::now();
        ASSERT_TRUE(rig.Play(sound, 5000ms));
        const auto took = steady_clock::now() - start;
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.below);
        // Closing before the events are examined puts the close event at the back of the list.
        EXPECT_EQ(rig.Close(), 0u);
        size_t done = 0;
        for (const auto& e : rig.events)
            done += e.event == KV_WOM_DONE ? 1 : 0;
        // 4000 samples in buffers of 400 make ten completions, though only three buffers exist and
        // each is used several times.
        EXPECT_EQ(done, 10u) << "one completion per buffer";
        EXPECT_EQ(rig.events.front().event, static_cast<uint32_t>(KV_WOM_OPEN));
        EXPECT_EQ(rig.events.back().event, static_cast<uint32_t>(KV_WOM_CLOSE));
    }
}

TEST_F(WaveDevice, PlaybackResetReturnsEveryBufferAtOnceAndPlaysOnAfterwards)
{
    ASSERT_EQ(kv_wave_select(nullptr, nullptr, "realtime"), 0u);
    WaveRig rig(8000, 4); // 1 s per buffer
    ASSERT_EQ(rig.OpenPlayback(8000), 0u);
    for (size_t i = 0; i < rig.bufferCount(); ++i) {
        ASSERT_EQ(kv_wave_out_prepare(rig.device(), &rig.header(i)), 0u);
        ASSERT_EQ(kv_wave_out_write(rig.device(), &rig.header(i)), 0u);
    }
    // Four seconds of sound are queued, so the close is refused and the device stays usable for
    // the reset.
    EXPECT_EQ(kv_wave_out_close(rig.device()), static_cast<uint32_t>(KV_WAVERR_STILLPLAYING));
    const auto start = steady_clock::now();
    ASSERT_EQ(kv_wave_out_reset(rig.device()), 0u);
    // The limit is half the length of a single buffer, so waiting for even one to play out would
    // fail.
    EXPECT_LT(steady_clock::now() - start, 500ms) << "reset does not wait for the buffers to play";
    rig.Drain(20ms);
    // A set of indices counts distinct buffers: its size reaches four only if every one came back,
    // in whatever order.
    std::set<uint32_t> returned;
    for (const auto& e : rig.events)
        if (e.event == KV_WOM_DONE)
            returned.insert(e.index);
    EXPECT_EQ(returned.size(), rig.bufferCount());

    // After a reset the device plays what is written next.
    rig.header(0).bufferLength = 400 * 2; // 50 ms
    // The header is still prepared from the first round, so it can be written again without
    // another prepare. The wait below is six times its 50 ms.
    ASSERT_EQ(kv_wave_out_write(rig.device(), &rig.header(0)), 0u);
    rig.Drain(300ms);
    EXPECT_EQ(rig.events.back().event, static_cast<uint32_t>(KV_WOM_DONE));
    EXPECT_EQ(rig.events.back().index, 0u);
    EXPECT_EQ(rig.Close(), 0u);
}

TEST_F(WaveDevice, VolumeWordIsKept)
{
    // The volume calls take no device, so the word is saved here and put back at the end to keep
    // the change out of later tests.
    const uint32_t before = kv_wave_out_get_volume();
    kv_wave_out_set_volume(0xFF000000u);
    EXPECT_EQ(kv_wave_out_get_volume(), 0xFF000000u);
    kv_wave_out_set_volume(before);
    EXPECT_EQ(kv_wave_out_get_volume(), before);
}

} // namespace
