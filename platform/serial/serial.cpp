// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "korvane/serial.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// glibc's headers leave out the two auxiliary outputs; these are the kernel's values.
#ifndef TIOCM_OUT1
#define TIOCM_OUT1 0x2000
#endif
#ifndef TIOCM_OUT2
#define TIOCM_OUT2 0x4000
#endif

// The KV_LINE bits go to and from the modem-control ioctls untranslated, so a differing value
// would move the wrong line.
static_assert(KV_LINE_DTR == TIOCM_DTR && KV_LINE_RTS == TIOCM_RTS && KV_LINE_OUT1 == TIOCM_OUT1
        && KV_LINE_OUT2 == TIOCM_OUT2,
    "line bits must be the kernel's");

namespace {

constexpr int kPortCount = 4;
constexpr uint8_t kLineBits = KV_MCR_DTR | KV_MCR_RTS | KV_MCR_OUT1 | KV_MCR_OUT2;
constexpr int kAllLines = KV_LINE_DTR | KV_LINE_RTS | KV_LINE_OUT1 | KV_LINE_OUT2;

// Returns 0 or an errno value, with EIO standing in when errno is 0, so that a failure cannot look
// like success. *fd is written only on success.
int SystemOpen(void*, const char* name, int* fd)
{
    // Non-blocking, so that opening does not wait for a carrier; no controlling terminal.
    const int f = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0)
        return errno != 0 ? errno : EIO;
    *fd = f;
    return 0;
}

int SystemGetLines(void*, int fd, int* lines)
{
    return ::ioctl(fd, TIOCMGET, lines) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

int SystemSetLines(void*, int fd, int lines)
{
    // TIOCMSET replaces the whole set of lines, so the caller has to pass back the bits it does
    // not mean to change.
    return ::ioctl(fd, TIOCMSET, &lines) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

void SystemClose(void*, int fd)
{
    ::close(fd);
}

constexpr KvSerialDeviceOps kSystemOps
    = { SystemOpen, SystemGetLines, SystemSetLines, SystemClose, nullptr };

struct OpenDevice {
    bool used = false;
    int fd = -1;
    uint8_t kept = 0; ///< last register value written (bits 4..7 live only here)
    char name[KV_SERIAL_MAX_NAME + 1] = {};
};

// The ops table is held by value, so the caller's struct may go away after it is installed, but
// whatever its context points to has to live as long as the table is in force.
struct SerialState {
    KvSerialDeviceOps ops = kSystemOps;
    OpenDevice devices[kPortCount];
};

SerialState& State()
{
    static SerialState state;
    return state;
}

// The index serves twice: as the digit of the default device name and as the slot to give up when
// all are taken. Only the exact base matches; 1017 gives -1.
int ComIndex(uint16_t base)
{
    switch (base) {
    case 1016:
        return 0;
    case 760:
        return 1;
    case 1000:
        return 2;
    case 744:
        return 3;
    default:
        return -1;
    }
}

/// The device name of a base into out (KV_SERIAL_MAX_NAME + 1 bytes).
uint32_t NameOf(uint16_t base, char* out)
{
    out[0] = '\0';
    const int com = ComIndex(base);
    if (com < 0)
        return KV_SERIAL_NO_PORT;
    // Read on each call, so a change takes effect at the next request, while devices already open
    // under other names stay open.
    const char* chosen = std::getenv("KORVANE_PTT_DEVICE");
    if (chosen != nullptr && chosen[0] != '\0') {
        if (std::strlen(chosen) > KV_SERIAL_MAX_NAME)
            return KV_SERIAL_INVALID_PARAM; // never a cut name: that would be another device
        std::strcpy(out, chosen);
        return KV_SERIAL_OK;
    }
    std::strcpy(out, "/dev/ttyS0");
    // Index 9 is the final digit of the ten-character name: base 744 gives com 3 and so
    // /dev/ttyS3.
    out[9] = static_cast<char>('0' + com);
    return KV_SERIAL_OK;
}

void Close(OpenDevice& d)
{
    // A free slot has no descriptor to close and is just reset. The reset also drops the kept bits
    // 4..7.
    if (d.used)
        State().ops.close(State().ops.context, d.fd);
    d = OpenDevice {};
}

uint32_t LineError(int err)
{
    return (err == ENOTTY || err == EINVAL) ? KV_SERIAL_NO_MODEM_LINES : KV_SERIAL_IO_ERROR;
}

/// The open device of a base, opening it at its first use.
OpenDevice* Acquire(uint16_t base, uint32_t* code)
{
    static char name[KV_SERIAL_MAX_NAME + 1];
    *code = NameOf(base, name);
    if (*code != KV_SERIAL_OK)
        return nullptr;
    SerialState& s = State();
    // Matched by name, not by base: ports that the variable sends to one device share its
    // descriptor and its kept bits.
    for (OpenDevice& d : s.devices) {
        if (d.used && std::strcmp(d.name, name) == 0)
            return &d;
    }
    OpenDevice* slot = nullptr;
    for (OpenDevice& d : s.devices) {
        if (!d.used) {
            slot = &d;
            break;
        }
    }
    // The default names need no more than four slots. They run out only when the variable has
    // brought in further names; then the slot at the base's index is closed, whichever device it
    // holds. For base 760 that is slot 1.
    if (slot == nullptr) {
        slot = &s.devices[ComIndex(base)];
        Close(*slot);
    }
    int fd = -1;
    if (s.ops.open(s.ops.context, name, &fd) != 0) {
        *code = KV_SERIAL_OPEN_FAILED;
        return nullptr;
    }
    slot->used = true;
    slot->fd = fd;
    slot->kept = 0;
    std::strcpy(slot->name, name);
    return slot;
}

} // namespace

extern "C" {

void kv_serial_set_device_ops(const KvSerialDeviceOps* ops)
{
    // The descriptors belong to the old table, so they must be closed before it is replaced.
    kv_serial_close_all();
    const bool complete = ops != nullptr && ops->open != nullptr && ops->get_lines != nullptr
        && ops->set_lines != nullptr && ops->close != nullptr;
    State().ops = complete ? *ops : kSystemOps;
}

uint32_t kv_serial_device_name(uint16_t base, char* buf, size_t size)
{
    if (buf == nullptr || size == 0)
        return KV_SERIAL_INVALID_PARAM;
    static char name[KV_SERIAL_MAX_NAME + 1];
    const uint32_t code = NameOf(base, name);
    buf[0] = '\0';
    if (code != KV_SERIAL_OK)
        return code;
    // The terminator counts: /dev/ttyS0 needs 11 bytes. Too small a buffer gets an empty string,
    // not a cut name.
    if (std::strlen(name) >= size)
        return KV_SERIAL_INVALID_PARAM;
    std::strcpy(buf, name);
    return KV_SERIAL_OK;
}

uint32_t kv_serial_read_modem_control(uint16_t base, uint8_t* value)
{
    if (value == nullptr)
        return KV_SERIAL_INVALID_PARAM;
    *value = 0;
    uint32_t code = KV_SERIAL_OK;
    OpenDevice* d = Acquire(base, &code);
    if (d == nullptr)
        return code;
    SerialState& s = State();
    int lines = 0;
    const int err = s.ops.get_lines(s.ops.context, d->fd, &lines);
    if (err != 0) {
        // Closing frees the slot, so the next call opens the device afresh.
        Close(*d);
        return LineError(err);
    }
    // Bits 0..3 come from the lines as they are now, bits 4..7 from the last write: kept 0xA0 with
    // RTS and OUT2 raised reads as 0xAA.
    uint8_t v = d->kept & static_cast<uint8_t>(~kLineBits);
    v |= (lines & KV_LINE_DTR) ? KV_MCR_DTR : 0u;
    v |= (lines & KV_LINE_RTS) ? KV_MCR_RTS : 0u;
    v |= (lines & KV_LINE_OUT1) ? KV_MCR_OUT1 : 0u;
    v |= (lines & KV_LINE_OUT2) ? KV_MCR_OUT2 : 0u;
    *value = v;
    return KV_SERIAL_OK;
}

uint32_t kv_serial_write_modem_control(uint16_t base, uint8_t value)
{
    uint32_t code = KV_SERIAL_OK;
    OpenDevice* d = Acquire(base, &code);
    if (d == nullptr)
        return code;
    SerialState& s = State();
    int lines = 0;
    int err = s.ops.get_lines(s.ops.context, d->fd, &lines);
    if (err == 0) {
        lines &= ~kAllLines;
        lines |= (value & KV_MCR_DTR) ? KV_LINE_DTR : 0;
        lines |= (value & KV_MCR_RTS) ? KV_LINE_RTS : 0;
        lines |= (value & KV_MCR_OUT1) ? KV_LINE_OUT1 : 0;
        lines |= (value & KV_MCR_OUT2) ? KV_LINE_OUT2 : 0;
        err = s.ops.set_lines(s.ops.context, d->fd, lines);
    }
    if (err != 0) {
        Close(*d);
        return LineError(err);
    }
    // Kept only once the lines are set. The low four bits are stored too, but a read masks them
    // out.
    d->kept = value;
    return KV_SERIAL_OK;
}

void kv_serial_close_all(void)
{
    for (OpenDevice& d : State().devices)
        Close(d);
}

const char* kv_serial_error_text(uint32_t code)
{
    switch (code) {
    case KV_SERIAL_OK:
        return "No error.";
    case KV_SERIAL_NO_PORT:
        return "No serial port is chosen for PTT.";
    case KV_SERIAL_OPEN_FAILED:
        return "The PTT serial device cannot be opened. Check that it exists and that you may use "
               "it.";
    case KV_SERIAL_NO_MODEM_LINES:
        return "The PTT device is not a serial port. It has no modem-control lines.";
    case KV_SERIAL_IO_ERROR:
        return "The modem-control lines of the PTT device cannot be read or set.";
    case KV_SERIAL_INVALID_PARAM:
        return "Invalid serial port request. The device name may be too long.";
    default:
        return "Unknown serial port error.";
    }
}

} // extern "C"
