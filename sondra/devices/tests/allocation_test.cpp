// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A session allocates nothing per page once it is open: every heap allocation
// of the process (all threads: the device's too) is counted while pages are
// written or read through the exports over the platform's backends.
#include "sondra.h"
#include "testing/allocation_counter.h"
#include "testing/station_driver.h"
#include "testing/temp_file.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
namespace sondra {
namespace {

using testing::AllocationCount;
using testing::MessageWindow;

constexpr uint32_t kPageSamples = SONDRA_PAGE_BYTES / 2;
// Pages a session may take before the count starts: a backend may size a buffer
// of its own on its first page.
constexpr int kWarmUpPages = 2;
constexpr int kMeasuredPages = 40;

class Allocations : public ::testing::Test {
protected:
    void SetUp() override
    {
        SETBASESAMPLERATE(22050);
        SETSAMPLERATE(22050.0);
        SETPIXELTIMER(0.0004578923745);
        window_.onMessage = [this](const KvMessage& m) {
            if (m.message == SONDRA_MSG_PLAYBACK_DONE)
                ++pagesBack_;
            else if (m.message == SONDRA_MSG_CAPTURE_FULL)
                Drain();
        };
    }

    // Writes whole pages of changing tones; false when the device stopped returning pages.
    bool WritePages(int pages)
    {
        const int target = pagesSent_ + pages;
        while (pagesSent_ < target) {
            const uint8_t accepted = WRITEFREQ(tone_);
            if (accepted == 1) {
                tone_ = static_cast<int16_t>(tone_ >= 2300 ? 1200 : tone_ + 100);
                samplesWritten_ += 10;
                pagesSent_ = static_cast<int>(samplesWritten_ / kPageSamples);
            } else if (!window_.Pump(5000)) {
                return false;
            }
        }
        return true;
    }

    // Waits until the device has handed back this many pages in all.
    bool WaitForPagesBack(int pages)
    {
        while (pagesBack_ < pages) {
            if (!window_.Pump(5000))
                return false;
        }
        return true;
    }

    void Drain()
    {
        for (uint16_t v = READFREQ(); v != 65535; v = READFREQ())
            ++values_;
        APPRECEIVEDIT();
    }

    MessageWindow window_;
    int16_t tone_ = 1200;
    uint64_t samplesWritten_ = 0; // about: 10 of 10.0965 samples per pixel
    int pagesSent_ = 0;
    int pagesBack_ = 0;
    uint64_t values_ = 0;
};

TEST_F(Allocations, NoneWhilePlayingIntoAFileOrNowhere)
{
    const testing::TempFile file("allocations.wav");
    const std::string& path = file.path();
    for (const std::string& playback : { std::string("null"), "file:" + path }) {
        SCOPED_TRACE(playback);
        ASSERT_EQ(SETAUDIODEVICES(nullptr, playback.c_str(), "fast"), 0);
        ASSERT_EQ(OPENTX(window_.id()), 0);
        kv_process_messages(window_.id()); // what the last session left
        pagesSent_ = 0;
        pagesBack_ = 0;
        samplesWritten_ = 0;
        ASSERT_TRUE(WritePages(kWarmUpPages + 1));
        ASSERT_TRUE(WaitForPagesBack(kWarmUpPages));
        const uint64_t before = AllocationCount();
        ASSERT_TRUE(WritePages(kMeasuredPages));
        const uint64_t during = AllocationCount() - before;
        WRITEFREQ(-1);
        CLOSETX();
        EXPECT_EQ(during, 0u) << "heap allocations while " << kMeasuredPages << " pages played";
    }
}

TEST_F(Allocations, NoneWhileCapturingAFileOrSilence)
{
    // A recording of about 45 pages to capture.
    const testing::TempFile file("allocations-capture.wav");
    const std::string& path = file.path();
    ASSERT_EQ(SETAUDIODEVICES(nullptr, ("file:" + path).c_str(), "fast"), 0);
    ASSERT_EQ(OPENTX(window_.id()), 0);
    ASSERT_TRUE(WritePages(kWarmUpPages + kMeasuredPages + 3));
    WRITEFREQ(-1);
    while (NUMOFBUFSINQUE() < SONDRA_PAGE_COUNT && window_.Pump(5000)) { }
    CLOSETX();

    for (const std::string& capture : { "file:" + path, std::string("silence") }) {
        SCOPED_TRACE(capture);
        ASSERT_EQ(SETAUDIODEVICES(capture.c_str(), nullptr, "fast"), 0);
        ASSERT_EQ(OPENRX(window_.id()), 0);
        ASSERT_EQ(AUDIOINON(), 0);
        const uint64_t perPage = kPageSamples / 10;
        values_ = 0;
        while (values_ < kWarmUpPages * perPage)
            ASSERT_TRUE(window_.Pump(5000));
        const uint64_t before = AllocationCount();
        while (values_ < (kWarmUpPages + kMeasuredPages) * perPage)
            ASSERT_TRUE(window_.Pump(5000));
        const uint64_t during = AllocationCount() - before;
        CLOSERX();
        EXPECT_EQ(during, 0u) << "heap allocations while " << kMeasuredPages << " pages were read";
    }
}

} // namespace
} // namespace sondra
