// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_serial_device.h"
#include "korvane/serial.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

using korvane::test::FakeSerialDevice;

// In hex these are 0x3F8, 0x2F8, 0x3E8 and 0x2E8; the tests below use addresses close to them as
// unknown bases.
constexpr uint16_t kCom1 = 1016, kCom2 = 760, kCom3 = 1000, kCom4 = 744;
/// Lines the register does not own: carrier, clear-to-send, loop-back.
constexpr int kOtherLines = 0x040 | 0x020 | 0x8000;

// The fake is a member, so it is installed before SetUp runs and still in force when TearDown
// closes the devices; its destructor then leaves the refusing calls in place.
class SerialTest : public testing::Test {
protected:
    void SetUp() override { unsetenv("KORVANE_PTT_DEVICE"); }
    void TearDown() override
    {
        kv_serial_close_all();
        unsetenv("KORVANE_PTT_DEVICE");
    }

    static std::string NameOf(uint16_t base)
    {
        char buf[256];
        kv_serial_device_name(base, buf, sizeof buf);
        return buf;
    }

    FakeSerialDevice device;
};

TEST_F(SerialTest, PortBasesNameTheirDevices)
{
    struct Case {
        uint16_t base;
        const char* name;
    };
    // An empty expected name also stands for KV_SERIAL_NO_PORT. 1020 and 0x3F9 lie just above the
    // first port's base 1016 and must not match it.
    const Case cases[]
        = { { kCom1, "/dev/ttyS0" }, { kCom2, "/dev/ttyS1" }, { kCom3, "/dev/ttyS2" },
              { kCom4, "/dev/ttyS3" }, { 0, "" }, { 1020, "" }, { 0x3F9, "" }, { 65535, "" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        char buf[64] = "x";
        EXPECT_EQ(kv_serial_device_name(c.base, buf, sizeof buf),
            c.name[0] != '\0' ? KV_SERIAL_OK : KV_SERIAL_NO_PORT);
        EXPECT_STREQ(buf, c.name);
    }
    char small[5];
    EXPECT_EQ(kv_serial_device_name(kCom1, small, sizeof small), KV_SERIAL_INVALID_PARAM);
    EXPECT_EQ(kv_serial_device_name(kCom1, nullptr, 10), KV_SERIAL_INVALID_PARAM);
}

TEST_F(SerialTest, VariableNamesAnotherDeviceForEveryPort)
{
    setenv("KORVANE_PTT_DEVICE", "/dev/ttyUSB3", 1);
    for (uint16_t base : { kCom1, kCom2, kCom3, kCom4 })
        EXPECT_EQ(NameOf(base), "/dev/ttyUSB3") << base;
    EXPECT_EQ(NameOf(0x100), "");
    // All four share the one device.
    uint8_t v = 0;
    // Written through the first port and read through the fourth: the value comes back and only
    // one open is logged, since devices are matched by name.
    EXPECT_EQ(kv_serial_write_modem_control(kCom1, 0x01), KV_SERIAL_OK);
    EXPECT_EQ(kv_serial_read_modem_control(kCom4, &v), KV_SERIAL_OK);
    EXPECT_EQ(v, 0x01);
    EXPECT_EQ(device.opens, std::vector<std::string> { "/dev/ttyUSB3" });

    // Too long a name is refused before any device call, so the open count stays at 1.
    setenv("KORVANE_PTT_DEVICE", std::string(5000, 'x').c_str(), 1);
    EXPECT_EQ(kv_serial_write_modem_control(kCom1, 0x01), KV_SERIAL_INVALID_PARAM);
    EXPECT_EQ(device.OpenCount(), 1);
}

TEST_F(SerialTest, RegisterBitsSetExactlyTheirLines)
{
    // Set before the first open; the fake keeps an existing entry, so these lines are already up
    // when the first write reads them.
    device.lines["/dev/ttyS1"] = kOtherLines;
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        ASSERT_EQ(kv_serial_write_modem_control(kCom2, static_cast<uint8_t>(value)), KV_SERIAL_OK);
        // Built from literal bits, not the KV_MCR constants, so a wrong constant would show. The
        // value 0x05 must give the other lines plus DTR and OUT1.
        int expected = kOtherLines;
        if (value & 0x01)
            expected |= KV_LINE_DTR;
        if (value & 0x02)
            expected |= KV_LINE_RTS;
        if (value & 0x04)
            expected |= KV_LINE_OUT1;
        if (value & 0x08)
            expected |= KV_LINE_OUT2;
        EXPECT_EQ(device.lines["/dev/ttyS1"], expected);
        uint8_t back = 0;
        ASSERT_EQ(kv_serial_read_modem_control(kCom2, &back), KV_SERIAL_OK);
        EXPECT_EQ(back, value); // bits 4..7 come back although no line holds them
    }
    EXPECT_EQ(device.OpenCount(), 1);
    EXPECT_EQ(device.closes, 0);
}

TEST_F(SerialTest, ReadsTheLinesAsTheyAre)
{
    ASSERT_EQ(kv_serial_write_modem_control(kCom1, 0xA0), KV_SERIAL_OK);
    // Something else changed the lines since.
    device.lines["/dev/ttyS0"] = KV_LINE_RTS | KV_LINE_OUT2 | kOtherLines;
    uint8_t v = 0;
    ASSERT_EQ(kv_serial_read_modem_control(kCom1, &v), KV_SERIAL_OK);
    EXPECT_EQ(v, 0xA0 | KV_MCR_RTS | KV_MCR_OUT2);
}

TEST_F(SerialTest, DevicesOpenOnceEachAndStayOpen)
{
    uint8_t v = 0;
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(kv_serial_read_modem_control(kCom3, &v), KV_SERIAL_OK);
        EXPECT_EQ(kv_serial_write_modem_control(kCom3, 0x0D), KV_SERIAL_OK);
    }
    EXPECT_EQ(kv_serial_write_modem_control(kCom4, 0x0E), KV_SERIAL_OK);
    EXPECT_EQ(device.opens, (std::vector<std::string> { "/dev/ttyS2", "/dev/ttyS3" }));
    EXPECT_EQ(device.closes, 0);
    // Closing forgets the kept bits but not the fake's lines, so after the third open 0x0D is read
    // from the lines alone.
    kv_serial_close_all();
    EXPECT_EQ(device.closes, 2);
    EXPECT_EQ(kv_serial_read_modem_control(kCom3, &v), KV_SERIAL_OK);
    EXPECT_EQ(v, 0x0D); // the lines stayed; bits 4..7 belonged to the closed device
    EXPECT_EQ(device.OpenCount(), 3);
}

TEST_F(SerialTest, UnknownBaseDoesNothing)
{
    // A nonzero start shows that the refused read clears the value.
    uint8_t v = 0x55;
    for (uint16_t base :
        { uint16_t { 0 }, uint16_t { 1020 }, uint16_t { 0x2F8 + 4 }, uint16_t { 1 } }) {
        EXPECT_EQ(kv_serial_read_modem_control(base, &v), KV_SERIAL_NO_PORT);
        EXPECT_EQ(v, 0);
        EXPECT_EQ(kv_serial_write_modem_control(base, 0x0D), KV_SERIAL_NO_PORT);
    }
    EXPECT_EQ(device.OpenCount(), 0);
    EXPECT_EQ(kv_serial_read_modem_control(kCom1, nullptr), KV_SERIAL_INVALID_PARAM);
}

TEST_F(SerialTest, FailuresGiveCodesAndTheNextUseTriesAgain)
{
    uint8_t v = 0;
    device.openError = ENOENT;
    EXPECT_EQ(kv_serial_write_modem_control(kCom1, 0x0D), KV_SERIAL_OPEN_FAILED);
    EXPECT_EQ(kv_serial_read_modem_control(kCom1, &v), KV_SERIAL_OPEN_FAILED);
    // A failed open takes no slot, so the read tries again: two opens, and no line call without a
    // device.
    EXPECT_EQ(device.OpenCount(), 2);
    EXPECT_EQ(device.IoctlCount(), 0);
    device.openError = 0;

    struct Case {
        int getError, setError;
        uint32_t code;
    };
    // With getError 0 the lines are read and only setting them fails, so both steps are covered.
    // ENOTTY gives the same code at either one.
    const Case cases[] = { { ENOTTY, 0, KV_SERIAL_NO_MODEM_LINES },
        { EINVAL, 0, KV_SERIAL_NO_MODEM_LINES }, { EIO, 0, KV_SERIAL_IO_ERROR },
        { 0, EIO, KV_SERIAL_IO_ERROR }, { 0, ENOTTY, KV_SERIAL_NO_MODEM_LINES } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.getError) + "/" + std::to_string(c.setError));
        device.getError = c.getError;
        device.setError = c.setError;
        const int closesBefore = device.closes;
        EXPECT_EQ(kv_serial_write_modem_control(kCom1, 0x0D), c.code);
        EXPECT_EQ(device.closes, closesBefore + 1); // a failed device is closed
        device.getError = device.setError = 0;
        const int opensBefore = device.OpenCount();
        // This success leaves the device open, so the next case fails on a device already in use
        // and the close count still rises by one.
        EXPECT_EQ(kv_serial_write_modem_control(kCom1, 0x0C), KV_SERIAL_OK);
        EXPECT_EQ(device.OpenCount(), opensBefore + 1);
    }
    // Six codes have a text of their own, so at least one of these seven reaches the default.
    for (uint32_t code = 0; code <= 6; ++code)
        EXPECT_NE(std::string(kv_serial_error_text(code)), "") << code;
}

// The system's own device calls, on devices that are safe to open: a pseudo-terminal
// (no modem-control lines), a plain file and a name that does not exist.
TEST_F(SerialTest, SystemDeviceCallsFailCleanly)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // ptsname may return shared static storage, hence the copy. The master stays open until the
    // end, because the terminal's other side needs it.
    const std::string pty = ptsname(master);
    // mkstemp writes the chosen name over the X's, so this must be an array and not a pointer to a
    // literal.
    char fileName[] = "/tmp/korvane-serial-XXXXXX";
    const int file = mkstemp(fileName);
    ASSERT_GE(file, 0);

    struct Case {
        std::string name;
        uint32_t code;
    };
    const Case cases[]
        = { { pty, KV_SERIAL_NO_MODEM_LINES }, { fileName, KV_SERIAL_NO_MODEM_LINES },
              { "/nonexistent/korvane-tty", KV_SERIAL_OPEN_FAILED } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("KORVANE_PTT_DEVICE", c.name.c_str(), 1);
        // Only ever with the variable in force: never the console on /dev/ttyS0.
        ASSERT_EQ(NameOf(kCom1), c.name);
        // Null selects the system's calls, so opens are real from here on.
        kv_serial_set_device_ops(nullptr);
        uint8_t v = 0;
        // Read and write each start with an open of their own, as a failure keeps no device.
        EXPECT_EQ(kv_serial_read_modem_control(kCom1, &v), c.code);
        EXPECT_EQ(kv_serial_write_modem_control(kCom1, 0x0D), c.code);
        // Installed at once, so that the system's calls are in force only for these two requests.
        FakeSerialDevice::InstallRefusingDevice();
    }
    close(file);
    unlink(fileName);
    close(master);
}

} // namespace
