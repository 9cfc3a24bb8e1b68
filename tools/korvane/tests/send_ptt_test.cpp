// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The transmit wiring of `korvane send` with PTT on a serial line, in
// process, over the serial layer's test interface: keyed on the chosen line
// for the transmission and released at its end, and released when the run
// is aborted.
#include "../command_options.h"
#include "../transmit_run.h"
#include "korvane/serial.h"
#include "run_command.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace korvane::test {
namespace {

struct FakeLines {
    int lines = 0;
    std::vector<int> written; ///< every value set, in order
    std::vector<std::string> opened;

    static int Open(void* c, const char* name, int* fd)
    {
        static_cast<FakeLines*>(c)->opened.emplace_back(name);
        *fd = 99;
        return 0;
    }
    static int Get(void* c, int, int* lines)
    {
        *lines = static_cast<FakeLines*>(c)->lines;
        return 0;
    }
    static int Set(void* c, int, int lines)
    {
        auto* f = static_cast<FakeLines*>(c);
        f->lines = lines;
        f->written.push_back(lines);
        return 0;
    }
    static void Close(void*, int) { }
};

class SendPtt : public ::testing::Test {
protected:
    void SetUp() override
    {
        const KvSerialDeviceOps ops { &FakeLines::Open, &FakeLines::Get, &FakeLines::Set,
            &FakeLines::Close, &fake_ };
        kv_serial_set_device_ops(&ops);
        setup_.Row = FindSelectableMode("BW8-S").value_or(0);
        setup_.Playback = "file:" + dir_ / "sent.wav";
        setup_.PttPortBase = 760; // COM2
    }
    void TearDown() override { kv_serial_set_device_ops(nullptr); }

    FakeLines fake_;
    TempDir dir_;
    TransmitSetup setup_;
    std::unique_ptr<tolvex::PictureBuffers> pictures_ = std::make_unique<tolvex::PictureBuffers>();
};

TEST_F(SendPtt, KeysTheChosenLineForTheTransmission)
{
    for (const auto& [line, bit] :
        { std::pair { uint8_t { 0 }, KV_LINE_RTS }, std::pair { uint8_t { 1 }, KV_LINE_DTR } }) {
        SCOPED_TRACE(line);
        fake_.written.clear();
        setup_.PttLine = line;
        std::string error;
        ASSERT_EQ(RunTransmission(setup_, *pictures_, error), TransmitEnd::Done) << error;
        ASSERT_GE(fake_.written.size(), 2u);
        EXPECT_NE(fake_.written.front() & bit, 0); // keyed first
        EXPECT_EQ(fake_.lines & bit, 0); // released at the end
        EXPECT_EQ(fake_.opened.front(), "/dev/ttyS1");
        EXPECT_GT(ReadFile(dir_ / "sent.wav").size(), 44u);
    }
}

TEST_F(SendPtt, AnAbortReleasesPtt)
{
    setup_.Pace = "realtime";
    setup_.Stop = [] { return true; };
    std::string error;
    EXPECT_EQ(RunTransmission(setup_, *pictures_, error), TransmitEnd::Aborted);
    ASSERT_FALSE(fake_.written.empty());
    EXPECT_NE(fake_.written.front() & KV_LINE_RTS, 0);
    EXPECT_EQ(fake_.lines & KV_LINE_RTS, 0);
}

} // namespace
} // namespace korvane::test
