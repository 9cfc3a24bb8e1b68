// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Opening, closing and the completion callback, against a fake device that
// returns pages only when the test says so.
#include "devices/devices.h"
#include "estimator/estimator.h"
#include "synth/tone_synth.h"
#include "testing/sondra_fixture.h"

#include <gtest/gtest.h>

namespace sondra {
namespace {

using testing::FakeStation;

// At 22050 Hz this is 22050 * 0.0004578923745 = about 10.0965 samples a pixel, so a page of 16384
// samples takes some 1623 requests and usually ends inside a pixel.
constexpr double kM1SPixel = 0.0004578923745; // [s]
constexpr KvWindow kWindow = 5;

// Each test gets its own station with the rates already set, since every open derives the clock,
// tables and wave format from them. No page completes until the test calls CompleteOldest or a
// reset hands it back, so ring counts can be checked exactly between steps.
class Devices : public ::testing::Test {
protected:
    Devices() { station.SetRates(22050, 22050.0, kM1SPixel); }
    FakeStation station;
    // Refers into station, so it has to stay declared after it: members are initialised in
    // declaration order.
    testing::FakeWave& fake = station.fake;
};

TEST_F(Devices, OpenRxTwiceDoesNotReopen)
{
    ASSERT_EQ(OpenRx(*station, kWindow), 0);
    EXPECT_EQ(fake.opens, 1);
    EXPECT_EQ(fake.added.size(), kPageCount) << "all 12 pages queued for capture";
    // The different window is deliberate: the early return comes before NotifyWindow is stored, so
    // window 6 must not replace 5.
    EXPECT_EQ(OpenRx(*station, kWindow + 1), 0);
    EXPECT_EQ(fake.opens, 1);
    EXPECT_EQ(station->device.NotifyWindow.load(), kWindow) << "nothing changed";
    EXPECT_TRUE(station->device.InputOpen.load());
}

TEST_F(Devices, OpenTxClosesCaptureAndStartsWithTwelveFreePages)
{
    ASSERT_EQ(OpenRx(*station, kWindow), 0);
    ASSERT_EQ(AudioInOn(*station), 0);
    // OpenTx runs CloseRx first, which accounts for the one stop, reset and close counted below;
    // the second open is the playback one.
    ASSERT_EQ(OpenTx(*station, kWindow), 0);
    EXPECT_EQ(fake.stops, 1);
    EXPECT_EQ(fake.resets, 1);
    EXPECT_EQ(fake.closes, 1);
    EXPECT_EQ(fake.opens, 2);
    EXPECT_FALSE(fake.capture);
    EXPECT_FALSE(station->device.InputOpen.load());
    EXPECT_TRUE(station->device.OutputOpen.load());
    EXPECT_EQ(RingCount(station->ring), 12);
    // The reset hands back the queued capture pages, but CloseRx has cleared InputOpen by then, so
    // the callback neither pushes nor posts them.
    EXPECT_TRUE(fake.posts.empty()) << "pages returned by the reset are not reported";
    EXPECT_EQ(OpenTx(*station, kWindow), 0);
    EXPECT_EQ(fake.opens, 2) << "a second OpenTx does not reopen";
}

TEST_F(Devices, ThreePagesInTheDeviceLeaveNineFreeUntilTheyComeBack)
{
    ASSERT_EQ(OpenTx(*station, kWindow), 0);
    // Ends with two pages sent and a third taken from the ring for filling, so 12 - 2 - 1 = 9
    // remain free.
    while (fake.written.size() < 2)
        ASSERT_EQ(WriteFreq(*station, 1500), 1);
    EXPECT_EQ(RingCount(station->ring), 9) << "the third page is current";
    // The flush sends the partly filled third page. It had already left the ring, so the count
    // stays at 9 while written goes from 2 to 3.
    EXPECT_EQ(WriteFreq(*station, kFlushRequest), 1);
    EXPECT_EQ(fake.written.size(), 3u);
    EXPECT_EQ(RingCount(station->ring), 9);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fake.CompleteOldest());
    EXPECT_EQ(RingCount(station->ring), 12);
    ASSERT_EQ(fake.posts.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fake.posts[i].message, kPlaybackPageDone);
        // OpenTx pushes the pages as 0 to 11 and they are taken from the front, so the first three
        // to come back are 0, 1 and 2.
        EXPECT_EQ(fake.posts[i].wparam, i);
        EXPECT_EQ(fake.posts[i].window, kWindow);
    }
}

TEST_F(Devices, ThreeFullPagesTakeTheFourthAtOnce)
{
    // One-sample pixels: three pages are three times 16384 requests, and the
    // page after them is not taken until the next request.
    station.SetRates(22050, 22050.0, 1.0 / 22050.0);
    ASSERT_EQ(OpenTx(*station, kWindow), 0);
    // Stops one sample short of the third page's end: 3 * 16384 - 1 = 49151 requests, with two
    // pages sent and the third lacking one sample.
    for (uint32_t i = 0; i < 3 * kPageSamples - 1; ++i)
        ASSERT_EQ(WriteFreq(*station, 1500), 1);
    ASSERT_EQ(fake.written.size(), 2u);
    ASSERT_EQ(WriteFreq(*station, 1500), 1);
    EXPECT_EQ(fake.written.size(), 3u);
    // Three pages are in the device and one is current: 12 - 3 - 1 = 8.
    EXPECT_EQ(RingCount(station->ring), 8) << "the next page is taken as the third is sent";
}

TEST_F(Devices, AudioInOnNeedsCaptureAloneOpen)
{
    EXPECT_EQ(AudioInOn(*station), kNotCapturing) << "nothing open";
    ASSERT_EQ(OpenTx(*station, kWindow), 0);
    EXPECT_EQ(AudioInOn(*station), kNotCapturing) << "playback open";
    EXPECT_EQ(fake.starts, 0);
    ASSERT_EQ(OpenRx(*station, kWindow), 0);
    // An ordinary device code passes through DeviceCode unchanged, unlike kNotCapturing, which is
    // returned without calling the device.
    fake.startResult = KV_MMSYSERR_ALLOCATED;
    EXPECT_EQ(AudioInOn(*station), KV_MMSYSERR_ALLOCATED) << "the device's own result";
    EXPECT_EQ(fake.starts, 1);
}

TEST_F(Devices, CloseWhenNothingIsOpenChangesNothing)
{
    CloseTx(*station);
    CloseRx(*station);
    EXPECT_EQ(fake.resets + fake.closes + fake.stops, 0);
    ASSERT_EQ(OpenRx(*station, kWindow), 0);
    CloseTx(*station);
    // Both closes test their own direction's flag as well as deviceOpen, because the one handle
    // serves capture and playback alike.
    EXPECT_EQ(fake.closes, 0) << "CloseTx leaves capture alone";
    EXPECT_TRUE(station->device.InputOpen.load());
    CloseRx(*station);
    EXPECT_EQ(fake.closes, 1);
    CloseRx(*station);
    EXPECT_EQ(fake.closes, 1);
}

TEST_F(Devices, WaveFormatIsSixteenBitMonoAtTheBaseRate)
{
    const struct {
        uint16_t base;
        uint32_t bytesPerSecond;
    } cases[] = { { 11025, 22050 }, { 22050, 44100 }, { 44100, 88200 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        // Written straight into the clock; the open below is what carries it into the format.
        station->clock.BaseSampleRate = c.base;
        ASSERT_EQ(OpenTx(*station, kWindow), 0);
        EXPECT_EQ(fake.format.formatTag, 1);
        EXPECT_EQ(fake.format.channels, 1);
        EXPECT_EQ(fake.format.samplesPerSec, c.base);
        EXPECT_EQ(fake.format.avgBytesPerSec, c.bytesPerSecond);
        EXPECT_EQ(fake.format.blockAlign, 2);
        EXPECT_EQ(fake.format.bitsPerSample, 16);
        // Needed before the next rate: an OpenTx while playback is open returns 0 before
        // PrepareOpen, and the format would keep the previous rate.
        CloseTx(*station);
    }
}

TEST_F(Devices, OpenRebuildsTheTablesFromTheRates)
{
    station->clock.BaseSampleRate = 44100;
    SetSampleRate(station->clock, 44100.0);
    ASSERT_EQ(OpenRx(*station, kWindow), 0);
    EXPECT_EQ(station->clock.AnalysisRate, 22050.0);
    EXPECT_EQ(station->estimatorTables.MinHalfPeriod, 9);
    EXPECT_EQ(IncrementFor(station->toneTables, 1200), 111);
    // A trim while open changes the pixel period but not the tables.
    SetSampleRate(station->clock, 44000.0);
    // The tone tables are rebuilt in PrepareOpen only, so the increment stays as the open left it
    // until the next open.
    EXPECT_EQ(IncrementFor(station->toneTables, 1200), 111);
    EXPECT_EQ(station->clock.AnalysisRate, 22050.0);
}

// One way for an open to fail: openError refuses the device itself, while failPrepareAt is the
// index of the page whose prepare call fails after the device has opened (-1 for none).
struct FailureCase {
    const char* name;
    bool capture;
    uint32_t openError;
    int failPrepareAt;
};

class DeviceFailure : public ::testing::TestWithParam<FailureCase> { };

// A failed open keeps its code, leaves the direction closed with an empty ring,
// and a device that did open is reset and closed again, not leaked.
TEST_P(DeviceFailure, KeepsTheCodeAndReleasesTheDevice)
{
    const FailureCase& c = GetParam();
    FakeStation station;
    station.SetRates(22050, 22050.0, kM1SPixel);
    station.fake.openError = c.openError;
    station.fake.failPrepareAt = c.failPrepareAt;
    // A refused open never reaches the prepare calls, so its own code comes first; otherwise the
    // prepare error is what the open returns.
    const uint16_t expected
        = static_cast<uint16_t>(c.openError != 0 ? c.openError : station.fake.prepareError);
    const uint16_t rc = c.capture ? OpenRx(*station, kWindow) : OpenTx(*station, kWindow);
    EXPECT_EQ(rc, expected);
    EXPECT_EQ(station->device.LastOpenError, expected);
    EXPECT_FALSE(station->device.InputOpen.load());
    EXPECT_FALSE(station->device.OutputOpen.load());
    EXPECT_FALSE(station->device.deviceOpen);
    // A failed playback open may already have pushed pages: with a failure at index 11, pages 0 to
    // 10 are in the ring and must be cleared.
    EXPECT_EQ(RingCount(station->ring), 0);
    EXPECT_FALSE(station.fake.open) << "the device is not left open";
    EXPECT_TRUE(station.fake.queue.empty());
    // The reset that releases the device may return queued pages, but neither direction's flag is
    // set at that point, so the callback ignores them.
    EXPECT_TRUE(station.fake.posts.empty());
    // Only a device that did open has a handle to release; after a refused open OpeningDevice
    // holds null and calls nothing.
    if (c.failPrepareAt >= 0) {
        EXPECT_EQ(station.fake.resets, 1);
        EXPECT_EQ(station.fake.closes, 1);
    }
    // Nothing works, nothing hangs.
    EXPECT_EQ(WriteFreq(*station, 1500), 0);
    EXPECT_EQ(ReadFreq(*station), kNoFrequency);
    EXPECT_EQ(AudioInOn(*station), kNotCapturing);
    CloseRx(*station);
    CloseTx(*station);
    // A later open that succeeds works normally and clears the code.
    station.fake.openError = 0;
    station.fake.failPrepareAt = -1;
    EXPECT_EQ(c.capture ? OpenRx(*station, kWindow) : OpenTx(*station, kWindow), 0);
    EXPECT_EQ(station->device.LastOpenError, 0);
}

// The page indexes cover both ends and the middle: at 0 nothing has been queued yet, at 5 five
// capture pages are already in the device, and at 11 only the last page is lacking.
INSTANTIATE_TEST_SUITE_P(Opens, DeviceFailure,
    ::testing::Values(FailureCase { "RxNoDriver", true, KV_MMSYSERR_NODRIVER, -1 },
        FailureCase { "RxBadFormat", true, KV_WAVERR_BADFORMAT, -1 },
        FailureCase { "RxFirstPage", true, 0, 0 }, FailureCase { "RxSixthPage", true, 0, 5 },
        FailureCase { "TxNoDriver", false, KV_MMSYSERR_NODRIVER, -1 },
        FailureCase { "TxFirstPage", false, 0, 0 }, FailureCase { "TxLastPage", false, 0, 11 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Devices, CaptureCallbackPushesAndPostsOnlyWhileCapturing)
{
    ASSERT_EQ(OpenRx(*station, kWindow), 0);
    ASSERT_EQ(AudioInOn(*station), 0);
    ASSERT_TRUE(fake.CompleteOldest());
    ASSERT_TRUE(fake.CompleteOldest());
    EXPECT_EQ(RingCount(station->ring), 2);
    ASSERT_EQ(fake.posts.size(), 2u);
    for (const auto& post : fake.posts) {
        EXPECT_EQ(post.message, kCapturePageFull);
        EXPECT_EQ(post.wparam, 0u);
        EXPECT_EQ(post.window, kWindow);
    }
    // Damaged headers are ignored: no page index beyond 11, no header at all.
    KvWaveHeader bad {};
    // 12 equals kPageCount, the first index the callback must refuse.
    bad.user = 12;
    // The instance must be the SondraState itself, because the callback casts the untyped pointer
    // straight back to it.
    WaveCallback(fake.Handle(), KV_WIM_DATA, &*station, &bad);
    WaveCallback(fake.Handle(), KV_WIM_DATA, &*station, nullptr);
    // A valid header with the playback event is still dropped, since OutputOpen is false during
    // capture.
    WaveCallback(fake.Handle(), KV_WOM_DONE, &*station, &station->pages.headers[3]);
    WaveCallback(fake.Handle(), KV_WIM_DATA, nullptr, &station->pages.headers[3]);
    EXPECT_EQ(RingCount(station->ring), 2);
    EXPECT_EQ(fake.posts.size(), 2u);
    // Closing returns the rest without reporting them, and empties the ring.
    CloseRx(*station);
    EXPECT_EQ(fake.posts.size(), 2u);
    EXPECT_EQ(RingCount(station->ring), 0);
    EXPECT_EQ(station->current.position, kNoPagePosition);
}

TEST_F(Devices, CapturePagesGoBackToTheQueueInTheOrderRead)
{
    ASSERT_EQ(OpenRx(*station, kWindow), 0);
    ASSERT_EQ(AudioInOn(*station), 0);
    for (int i = 0; i < 3; ++i)
        fake.CompleteOldest();
    // Forgets the 12 pages queued by the open, so that only pages given back by the reader are
    // recorded.
    fake.added.clear();
    // -1 also ends a page that runs out inside a pixel; the next call goes on.
    while (ReadFreq(*station) != kNoFrequency || RingCount(station->ring) > 0) { }
    EXPECT_EQ(fake.added, (std::vector<uint8_t> { 0, 1, 2 }));
    // Three pages left the device and three were queued again, so capture has its full 12 once
    // more.
    EXPECT_EQ(fake.queue.size(), kPageCount);
}

TEST_F(Devices, PlaybackCloseDropsQueuedPagesAtOnce)
{
    ASSERT_EQ(OpenTx(*station, kWindow), 0);
    // With five pages sent the ring cannot hold all 12, which is how CloseTx tells a stop from a
    // finished transmission.
    while (fake.written.size() < 5)
        ASSERT_EQ(WriteFreq(*station, 1900), 1);
    CloseTx(*station);
    EXPECT_EQ(fake.resets, 1);
    EXPECT_EQ(fake.closes, 1);
    EXPECT_TRUE(fake.posts.empty()) << "no 957 for pages dropped by the reset";
    EXPECT_EQ(RingCount(station->ring), 0);
    EXPECT_EQ(WriteFreq(*station, 1900), 0) << "no page while closed";
}

// At the end of a transmission every page has come back: the close lets the
// device play out what it took (no reset), where a stop drops the rest at once.
TEST_F(Devices, PlaybackCloseAfterTheLastPageLetsTheDevicePlayItOut)
{
    ASSERT_EQ(OpenTx(*station, kWindow), 0);
    while (fake.written.size() < 3)
        ASSERT_EQ(WriteFreq(*station, 1900), 1);
    ASSERT_EQ(WriteFreq(*station, -1), 1); // the last page, padded
    while (fake.CompleteOldest()) { }
    // The close depends on this count: without the flush the page being filled would be missing
    // from the ring, and CloseTx would reset the device.
    ASSERT_EQ(RingCount(station->ring), kPageCount);
    CloseTx(*station);
    EXPECT_EQ(fake.resets, 0);
    EXPECT_EQ(fake.closes, 1);
    EXPECT_FALSE(station->device.OutputOpen.load());
}

TEST_F(Devices, ALostDeviceWakesItsHandlerAndIsToldOnce)
{
    struct Case {
        const char* name;
        bool capture;
        uint32_t message;
        uint32_t wparam;
    };
    const Case cases[] = {
        { "capture", true, kCapturePageFull, 0 },
        { "playback", false, kPlaybackPageDone, kNoPage },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.capture ? OpenRx(*station, kWindow) : OpenTx(*station, kWindow), 0);
        // Empty for capture and 12 for playback, so the check below covers both a ring that must
        // stay empty and one that must stay full.
        const uint8_t ring = RingCount(station->ring);
        fake.posts.clear();
        EXPECT_EQ(TakeDeviceLoss(*station), 0);
        WaveCallback(fake.Handle(), KV_WAVE_LOST, &*station, nullptr);
        ASSERT_EQ(fake.posts.size(), 1u);
        EXPECT_EQ(fake.posts[0].message, c.message);
        // kNoPage is one past the last index, so a playback handler can tell a loss from a
        // returned page.
        EXPECT_EQ(fake.posts[0].wparam, c.wparam);
        EXPECT_EQ(RingCount(station->ring), ring) << "no page moves";
        EXPECT_EQ(TakeDeviceLoss(*station), KV_WAVERR_DEVICELOST);
        EXPECT_EQ(TakeDeviceLoss(*station), 0) << "told once";
        // A loss not yet taken is forgotten by the next open.
        WaveCallback(fake.Handle(), KV_WAVE_LOST, &*station, nullptr);
        // Opens the opposite direction on purpose: opening the same one again would return early
        // and leave the loss pending.
        ASSERT_EQ(c.capture ? OpenTx(*station, kWindow) : OpenRx(*station, kWindow), 0);
        EXPECT_EQ(TakeDeviceLoss(*station), 0);
        // Only one direction is open here; closing both lets the next case start from a closed
        // device whichever it was.
        CloseRx(*station);
        CloseTx(*station);
    }
}

} // namespace
} // namespace sondra
