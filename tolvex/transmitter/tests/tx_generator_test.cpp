// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Whole transmissions through the page-done handler into the paged fake: the
// phases in order, their tones and lengths, the refill across refusals, the
// tail and the end of the transmission.
#include "engine/avt_header.h"
#include "engine/mode_table.h"
#include "transmitter/tests/tx_rig.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tolvex {
namespace {

using testing::TxRig;

using Runs = std::vector<std::pair<uint16_t, uint32_t>>;

Runs RunsOf(const std::vector<uint16_t>& tones, std::size_t from = 0,
    std::size_t to = static_cast<std::size_t>(-1))
{
    Runs runs;
    for (std::size_t i = from; i < tones.size() && i < to; ++i) {
        if (!runs.empty() && runs.back().first == tones[i]) {
            ++runs.back().second;
        } else {
            runs.emplace_back(tones[i], 1);
        }
    }
    return runs;
}

/// Fills a picture with a pattern that changes along both axes.
void Paint(PictureBuffer& p)
{
    for (int y = 0; y < p.Height(); ++y) {
        for (int x = 0; x < p.Width(); ++x) {
            p.SetPixel(x, y,
                MakeColour(static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 3),
                    static_cast<uint8_t>(255 - x)));
        }
    }
}

struct Recording {
    std::vector<uint16_t> Tones;
    std::vector<std::size_t> FlushAt;
    std::vector<double> ToneTimes;
    bool Ended = false;
};

/// One whole transmission of a painted picture in the mode.
Recording Transmit(std::string_view mode, uint32_t pageRequests, bool fastDevice = false)
{
    TxRig rig;
    rig.Dsp.PageRequests = pageRequests;
    rig.PlayAllWhileWaiting = fastDevice;
    EXPECT_TRUE(rig.Select(mode)) << mode;
    Paint(rig.Pictures->TXBox);
    Paint(rig.Pictures->Limage);
    rig.Session->Button3Click();
    Recording r;
    r.Ended = rig.RunToEnd();
    r.Tones = rig.Dsp.Tones;
    r.FlushAt = rig.Dsp.FlushAt;
    r.ToneTimes = rig.Dsp.ToneTimes;
    return r;
}

TEST(TxGenerator, M1SFromCallSignToTail)
{
    const Recording r = Transmit("M1-S", 4096);
    ASSERT_TRUE(r.Ended);
    // T = 0.4578923745 ms: VisBitTicks 65, IdBitTicks 32.
    const Runs runs = RunsOf(r.Tones);
    // Call-sign ID "~" and CR: leader (30 VIS bits) with the first start tone.
    EXPECT_EQ(runs[0], std::make_pair(uint16_t { 2100 }, uint32_t { 30 * 65 + 32 }));
    const std::size_t idTones = 30 * 65 + 2 * 9 * 32;
    // VIS header of code 44 (0101100, least significant bit first; odd parity).
    const Runs vis = RunsOf(r.Tones, idTones, idTones + 30 * 65 + 32 + 10 * 65 + 10 * 65);
    const Runs expectedVis
        = { { 1900, 1950 }, { 1200, 32 }, { 1900, 650 }, { 1200, 65 }, { 1300, 130 }, { 1100, 130 },
              { 1300, 65 }, { 1100, 65 }, { 1300, 65 }, { 1100, 65 }, { 1200, 65 } };
    EXPECT_EQ(vis, expectedVis);
    const std::size_t headerTones = idTones + 1950 + 32 + 650 + 650;
    // 256 lines of 975, each opened by 11 x 1200 Hz.
    const std::size_t pictureTones = 256 * 975;
    for (std::size_t line = 0; line < 256; ++line) {
        const std::size_t at = headerTones + line * 975;
        ASSERT_EQ(
            RunsOf(r.Tones, at, at + 12)[0], std::make_pair(uint16_t { 1200 }, uint32_t { 11 }))
            << "line " << line;
    }
    // The tail: 20 VIS bits of 1600 Hz, then the flush that queues the last page.
    ASSERT_EQ(r.Tones.size(), headerTones + pictureTones + 20 * 65);
    EXPECT_EQ(RunsOf(r.Tones, headerTones + pictureTones).front(),
        std::make_pair(uint16_t { 1600 }, uint32_t { 1300 }));
    EXPECT_EQ(r.FlushAt, std::vector<std::size_t> { r.Tones.size() });
}

TEST(TxGenerator, RefusalsNeitherLoseNorRepeatARequest)
{
    for (const char* mode : { "M1-S", "SC1-S", "PD120-L", "RC36-S", "AVT90-S", "FAX480-L" }) {
        SCOPED_TRACE(mode);
        const Recording reference = Transmit(mode, 16384);
        ASSERT_TRUE(reference.Ended);
        for (const uint32_t page : { 97u, 1000u }) {
            SCOPED_TRACE(page);
            const Recording r = Transmit(mode, page);
            ASSERT_TRUE(r.Ended);
            EXPECT_TRUE(r.Tones == reference.Tones);
            EXPECT_EQ(r.FlushAt, reference.FlushAt);
        }
    }
}

TEST(TxGenerator, AFastDeviceLosesNoPageDoneMessage)
{
    // Every page comes back while a header step lets messages run: those
    // notifications reach a busy handler, which must still serve them.
    for (const char* mode : { "M1-S", "AVT24-S" }) {
        SCOPED_TRACE(mode);
        const Recording reference = Transmit(mode, 16384);
        const Recording r = Transmit(mode, 500, true);
        ASSERT_TRUE(r.Ended);
        EXPECT_TRUE(r.Tones == reference.Tones);
    }
}

TEST(TxGenerator, EndsOnlyWhenAllTwelvePagesAreBack)
{
    TxRig rig;
    rig.Dsp.PageRequests = 2000;
    ASSERT_TRUE(rig.Select("BW8-S"));
    bool allBackAtClose = false;
    rig.Dsp.OnEvent = [&](const std::string& e) {
        if (e == "CLOSETX") {
            allBackAtClose = rig.Dsp.Free == 12 && rig.Dsp.Queued == 0;
        }
    };
    rig.Session->Button3Click();
    // Play until the last page is queued, then one page at a time.
    while (rig.Dsp.Flushes == 0) {
        ASSERT_TRUE(rig.Dsp.PlayOne());
        kv_process_messages(rig.Window);
    }
    ASSERT_GT(rig.Dsp.Queued, 1u);
    while (rig.Dsp.Queued > 1) {
        rig.Dsp.PlayOne();
        kv_process_messages(rig.Window);
        EXPECT_TRUE(rig.State.Transmitting) << rig.Dsp.Queued << " pages still to play";
        EXPECT_EQ(rig.Session->Generator().Phase(), TxPhase::ImageLines);
    }
    const uint32_t beeps = rig.Ui.Beeps;
    rig.Dsp.PlayOne();
    kv_process_messages(rig.Window);
    EXPECT_FALSE(rig.State.Transmitting);
    EXPECT_TRUE(allBackAtClose);
    EXPECT_EQ(rig.Ui.Beeps, beeps + 1);
    EXPECT_EQ(rig.Session->Generator().Phase(), TxPhase::Idle);
    EXPECT_EQ(rig.Dsp.Flushes, 1u);
    // Receiving again: capture opened and started after the playback closed.
    const auto& log = rig.Dsp.Log;
    const auto close = std::find(log.begin(), log.end(), "CLOSETX");
    ASSERT_NE(close, log.end());
    const auto open = std::find(close, log.end(), "OPENRX");
    ASSERT_NE(open, log.end());
    EXPECT_NE(std::find(open, log.end(), "AUDIOINON"), log.end());
}

TEST(TxGenerator, FaxStartSignalInsteadOfVis)
{
    const Recording r = Transmit("FAX480-L", 4096);
    ASSERT_TRUE(r.Ended);
    // T = 0.4099141104 ms: VisBitTicks 73, IdBitTicks 36; a half of 2.05 ms is
    // 5 pixel periods.
    const std::size_t idTones = 30 * 73 + 2 * 9 * 36;
    const Runs fax = RunsOf(r.Tones, idTones, idTones + 2440 * 5);
    ASSERT_EQ(fax.size(), 2440u);
    for (std::size_t i = 0; i < fax.size(); ++i) {
        ASSERT_EQ(
            fax[i], std::make_pair(static_cast<uint16_t>(i % 2 == 0 ? 2300 : 1500), uint32_t { 5 }))
            << "half " << i;
    }
    // No VIS tone anywhere; the picture follows at once, its top 16 rows white.
    for (uint16_t f : r.Tones) {
        ASSERT_TRUE(f != 1100 && f != 1300 && f != 1900);
    }
    const Runs first = RunsOf(r.Tones, idTones + 2440 * 5, idTones + 2440 * 5 + 652);
    EXPECT_EQ(first, (Runs { { 1200, 12 }, { 2296, 640 } }));
    EXPECT_EQ(r.Tones.size(), idTones + 2440 * 5 + 496 * 652 + 20 * 73);
}

TEST(TxGenerator, AvtHeaderRunsAtItsOwnPixelTime)
{
    struct Case {
        const char* mode;
        uint16_t firstHi; // first header word: hi, then lo = 255 - hi
    };
    for (const Case& c :
        { Case { "AVT24-S", 191 }, Case { "AVT90-S", 95 }, Case { "AVT188-L", 159 } }) {
        SCOPED_TRACE(c.mode);
        const Recording r = Transmit(c.mode, 4096);
        ASSERT_TRUE(r.Ended);
        std::size_t first = r.ToneTimes.size(), count = 0;
        for (std::size_t i = 0; i < r.ToneTimes.size(); ++i) {
            if (r.ToneTimes[i] == kAvtHeaderPixelTime) {
                first = std::min(first, i);
                ++count;
            }
        }
        ASSERT_EQ(count, 32u * 544u);
        // One block, right after the third VIS header, the picture after it.
        EXPECT_EQ(r.ToneTimes[first + count - 1], kAvtHeaderPixelTime);
        EXPECT_NE(r.ToneTimes[first + count], kAvtHeaderPixelTime);
        EXPECT_EQ(r.Tones[first - 1], 1200); // VIS stop bit
        const Runs word = RunsOf(r.Tones, first, first + 544);
        // Marker, then hi and lo most significant bit first: 1600 one, 2200 zero.
        const uint16_t w = static_cast<uint16_t>(c.firstHi << 8 | (255 - c.firstHi));
        std::vector<uint16_t> expected(32, 1900);
        for (int bit = 15; bit >= 0; --bit) {
            expected.insert(expected.end(), 32, ((w >> bit) & 1) != 0 ? 1600 : 2200);
        }
        EXPECT_EQ(RunsOf(expected), word);
    }
}

// The operator stops ("StopRun") or aborts (a second "&TX ") while a header
// step lets messages run, at a point inside the step or on its very last tone:
// the step ends there, no later phase begins, nothing more is sent, and a
// page-done message that comes afterwards finds nothing to do.
TEST(TxGenerator, AStopOrAbortInsideAStepEndsTheTransmission)
{
    using testing::PagedDsp;
    const auto afterTones
        = [](std::size_t n) { return [n](const PagedDsp& dsp) { return dsp.Tones.size() == n; }; };
    // M1-S: the call-sign ID is 2526 tones, the VIS header 3282 more.
    // FAX480-L: the call-sign ID is 2838 tones, the start signal 12200 more.
    struct Case {
        const char* what;
        const char* mode;
        std::function<bool(const PagedDsp&)> when;
        bool abort;
    };
    const Case cases[] = {
        { "inside the call-sign ID", "M1-S", afterTones(1000), false },
        { "on the last call-sign ID tone", "M1-S", afterTones(2526), false },
        { "on the last call-sign ID tone, abort", "M1-S", afterTones(2526), true },
        { "inside the VIS header", "M1-S", afterTones(2526 + 1000), false },
        { "on the last VIS tone", "M1-S", afterTones(2526 + 3282), false },
        { "on the last VIS tone, abort", "M1-S", afterTones(2526 + 3282), true },
        { "inside the FAX start signal", "FAX480-L", afterTones(2838 + 5001), false },
        { "on the last FAX start tone", "FAX480-L", afterTones(2838 + 12200), true },
        { "inside the AVT header", "AVT24-S",
            [](const PagedDsp& dsp) {
                return std::count(dsp.ToneTimes.begin(), dsp.ToneTimes.end(), kAvtHeaderPixelTime)
                    == 5000;
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TxRig rig;
        rig.Dsp.PageRequests = 1000;
        ASSERT_TRUE(rig.Select(c.mode));
        const uint16_t mode = rig.State.CurrentMode;
        std::size_t stoppedAt = 0;
        uint32_t callsAfterStop = 0;
        const auto process = rig.Ui.OnProcessPendingMessages;
        rig.Ui.OnProcessPendingMessages = [&] {
            if (stoppedAt == 0 && c.when(rig.Dsp)) {
                stoppedAt = rig.Dsp.Tones.size();
                if (c.abort) {
                    rig.Session->Button3Click();
                } else {
                    rig.Session->StopRun();
                }
            } else if (stoppedAt != 0 && ++callsAfterStop > 100000) {
                throw std::runtime_error("the generator runs on after the stop");
            }
            process();
        };
        rig.Session->Button3Click();
        for (int page = 0; page < 1000 && stoppedAt == 0; ++page) {
            ASSERT_TRUE(rig.Dsp.PlayOne());
            kv_process_messages(rig.Window);
        }
        ASSERT_NE(stoppedAt, 0u);
        EXPECT_FALSE(rig.State.Transmitting);
        EXPECT_EQ(rig.Session->Generator().Phase(), TxPhase::Idle);
        // A page-done message still on its way finds the transmission over.
        kv_post_message(rig.Window, KV_MM_WOM_DONE, 0, 0);
        kv_process_messages(rig.Window);
        EXPECT_EQ(rig.Session->Generator().Phase(), TxPhase::Idle);
        EXPECT_EQ(rig.Dsp.Tones.size(), stoppedAt) << "nothing is sent after the stop";
        EXPECT_EQ(rig.Dsp.Flushes, 0u) << "no tail";
        EXPECT_EQ(rig.State.CurrentMode, mode);
        // Receiving again.
        const auto& log = rig.Dsp.Log;
        const auto close = std::find(log.begin(), log.end(), "CLOSETX");
        ASSERT_NE(close, log.end());
        EXPECT_NE(std::find(close, log.end(), "OPENRX"), log.end());
    }
}

TEST(TxGenerator, EveryTransmittableModeRunsToTheEnd)
{
    for (const uint16_t row : TransmittableModes()) {
        const ModeInfo& m = ModeTable[row];
        SCOPED_TRACE(m.Name);
        TxRig rig;
        ASSERT_TRUE(rig.Select(m.Name));
        rig.Session->Button3Click();
        ASSERT_TRUE(rig.RunToEnd());
        const auto& tones = rig.Dsp.Tones;
        const uint32_t tail = 20u * rig.State.VisBitTicks;
        ASSERT_GT(tones.size(), tail);
        EXPECT_EQ(RunsOf(tones, tones.size() - tail).size(), 1u);
        EXPECT_EQ(tones.back(), 1600);
        EXPECT_EQ(rig.Dsp.FlushAt, std::vector<std::size_t> { tones.size() });
        EXPECT_EQ(rig.Session->Generator().Phase(), TxPhase::Idle);
        EXPECT_EQ(rig.State.CurrentMode, row);
    }
}

} // namespace
} // namespace tolvex
