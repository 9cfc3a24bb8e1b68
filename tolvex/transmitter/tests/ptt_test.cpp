// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_serial_device.h"
#include "transmitter/ptt.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace tolvex {
namespace {

using korvane::test::FakeSerialDevice;

// Checks PTT switching first as pure register arithmetic, then through the serial layer down to a
// fake device that records line states and call counts and can inject errors. Bases 1016 (0x3F8)
// and 1000 (0x3E8) are expected to reach /dev/ttyS0 and /dev/ttyS2.
constexpr uint16_t kCom1 = 1016, kCom3 = 1000;

TEST(PttRegister, KeyAndReleaseArithmetic)
{
    struct Case {
        uint8_t line, reg;
        bool on;
        int expected; // -1: keys nothing
    };
    // For DTR, keying 0x1B gives 0x1B | 0x0D = 0x1F, and releasing that gives 0x1F & 0x0E = 0x0E:
    // RTS, OUT1 and OUT2 stay set.
    const Case cases[] = {
        { kPttLineDtr, 0x00, true, 0x0D }, // DTR, OUT1, OUT2 set
        { kPttLineDtr, 0x0D, false, 0x0C }, // DTR cleared
        { kPttLineDtr, 0x1B, true, 0x1F },
        { kPttLineDtr, 0x1F, false, 0x0E }, // bits 4..7 cleared too
        { kPttLineDtr, 0xFF, false, 0x0E },
        { kPttLineRts, 0x00, true, 0x0E }, // RTS, OUT1, OUT2 set
        { kPttLineRts, 0x0E, false, 0x0C },
        { kPttLineRts, 0x1B, true, 0x1F },
        { kPttLineRts, 0x1F, false, 0x0D },
        { kPttLineRts, 0xF0, true, 0xFE }, // keying keeps the high bits
        { 2, 0x00, true, -1 },
        { 255, 0x0D, false, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "line " << int(c.line) << " reg " << int(c.reg) << " on " << c.on);
        const std::optional<uint8_t> v = PttRegisterValue(c.on, c.line, c.reg);
        if (c.expected < 0) {
            EXPECT_FALSE(v.has_value());
        } else {
            // Must be fatal, because the next line dereferences the optional.
            ASSERT_TRUE(v.has_value());
            EXPECT_EQ(*v, c.expected);
        }
    }
}

class PttTest : public testing::Test {
protected:
    // Keeps a value from the developer's shell out of the tests.
    void SetUp() override { unsetenv("KORVANE_PTT_DEVICE"); }
    // Runs while `device` still exists, since members are destroyed after TearDown.
    void TearDown() override { kv_serial_close_all(); }

    uint8_t Register(uint16_t base)
    {
        uint8_t v = 0;
        EXPECT_EQ(kv_serial_read_modem_control(base, &v), KV_SERIAL_OK);
        return v;
    }

    FakeSerialDevice device;
};

// Key then release, from a register value, through the serial layer down to the lines.
TEST_F(PttTest, KeysAndReleasesTheChosenLine)
{
    // Keying sets both OUT lines and neither release mask clears them, so they appear in all
    // expected line sets.
    constexpr int kOut = KV_LINE_OUT1 | KV_LINE_OUT2;
    struct Case {
        uint8_t line, start, keyed, released;
        int keyedLines, releasedLines;
    };
    // The line not chosen keeps its state: in the last row DTR is on from 0x11 and survives the
    // RTS release.
    const Case cases[] = {
        { kPttLineDtr, 0x00, 0x0D, 0x0C, KV_LINE_DTR | kOut, kOut },
        { kPttLineDtr, 0x1B, 0x1F, 0x0E, KV_LINE_DTR | KV_LINE_RTS | kOut, KV_LINE_RTS | kOut },
        { kPttLineRts, 0x00, 0x0E, 0x0C, KV_LINE_RTS | kOut, kOut },
        { kPttLineRts, 0x11, 0x1F, 0x0D, KV_LINE_DTR | KV_LINE_RTS | kOut, KV_LINE_DTR | kOut },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << int(c.line) << " from " << int(c.start));
        // Keying ORs into the value it reads, so the start value must be in the register first;
        // the release then works from the keyed value.
        ASSERT_EQ(kv_serial_write_modem_control(kCom3, c.start), KV_SERIAL_OK);
        EXPECT_EQ(PttKey(kCom3, true, c.line), PttResult::Done);
        EXPECT_EQ(Register(kCom3), c.keyed);
        EXPECT_EQ(device.lines["/dev/ttyS2"], c.keyedLines);
        EXPECT_EQ(PttRelease(kCom3, true, c.line), PttResult::Done);
        EXPECT_EQ(Register(kCom3), c.released);
        EXPECT_EQ(device.lines["/dev/ttyS2"], c.releasedLines);
    }
}

TEST_F(PttTest, DoesNothingUnlessSwitchedOn)
{
    struct Case {
        uint16_t base;
        bool use;
        uint8_t line;
    };
    // The first three rows each break one condition alone, the last breaks all three.
    const Case cases[] = { { kCom1, false, kPttLineDtr }, { 0, true, kPttLineDtr },
        { kCom1, true, 2 }, { 0, false, 7 } };
    for (const Case& c : cases) {
        EXPECT_EQ(PttKey(c.base, c.use, c.line), PttResult::NotInUse);
        EXPECT_EQ(PttRelease(c.base, c.use, c.line), PttResult::NotInUse);
    }
    // Zero counts show that the refusal comes before any device access.
    EXPECT_EQ(device.OpenCount(), 0);
    EXPECT_EQ(device.IoctlCount(), 0);
}

TEST_F(PttTest, DeviceTroubleIsAResultNotACrash)
{
    EXPECT_EQ(PttKey(0x123, true, kPttLineRts), PttResult::NoPort);
    EXPECT_EQ(device.OpenCount(), 0);

    device.openError = EACCES;
    EXPECT_EQ(PttKey(kCom1, true, kPttLineRts), PttResult::CannotOpen);
    device.openError = 0;
    // The open error is cleared first, so this call gets past opening and fails at reading the
    // lines.
    device.getError = ENOTTY;
    EXPECT_EQ(PttKey(kCom1, true, kPttLineRts), PttResult::NoModemLines);
    device.getError = 0;
    device.setError = EIO;
    // Here the read succeeds and the write fails, which reaches the default case of FromSerial.
    EXPECT_EQ(PttRelease(kCom1, true, kPttLineRts), PttResult::DeviceError);
    device.setError = 0;
    // Earlier failures must not stick: once the errors are cleared, the same port keys normally.
    EXPECT_EQ(PttKey(kCom1, true, kPttLineRts), PttResult::Done);
    EXPECT_EQ(device.lines["/dev/ttyS0"], KV_LINE_RTS | KV_LINE_OUT1 | KV_LINE_OUT2);
}

} // namespace
} // namespace tolvex
