// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A stand-in for serial devices, installed in place of the system's device calls, so
// that no test ever opens a real port (on the build machines /dev/ttyS0 is the console).

#include "korvane/serial.h"

#include <map>
#include <string>
#include <vector>

namespace korvane::test {

class FakeSerialDevice {
public:
    FakeSerialDevice() { kv_serial_set_device_ops(&ops_); }
    ~FakeSerialDevice() { InstallRefusingDevice(); }
    FakeSerialDevice(const FakeSerialDevice&) = delete;
    FakeSerialDevice& operator=(const FakeSerialDevice&) = delete;

    /// Device calls that open nothing: left in place between tests.
    static void InstallRefusingDevice()
    {
        static const KvSerialDeviceOps refusing = {
            [](void*, const char*, int*) {
                return 19; /* ENODEV */
            },
            [](void*, int, int*) {
                return 25; /* ENOTTY */
            },
            [](void*, int, int) { return 25; },
            [](void*, int) {},
            nullptr,
        };
        kv_serial_set_device_ops(&refusing);
    }

    /// The lines of each device, as the hardware holds them (kept across opens).
    std::map<std::string, int> lines;
    /// Every open asked for, in order, and every close.
    std::vector<std::string> opens;
    int closes = 0;
    int getCalls = 0;
    int setCalls = 0;
    /// errno values the next calls fail with (0: they succeed).
    int openError = 0;
    int getError = 0;
    int setError = 0;

    int OpenCount() const { return static_cast<int>(opens.size()); }
    int IoctlCount() const { return getCalls + setCalls; }

private:
    static FakeSerialDevice& Self(void* c) { return *static_cast<FakeSerialDevice*>(c); }

    static int Open(void* c, const char* name, int* fd)
    {
        FakeSerialDevice& f = Self(c);
        f.opens.emplace_back(name);
        if (f.openError != 0)
            return f.openError;
        const int handle = f.nextFd_++;
        f.nameOfFd_[handle] = name;
        f.lines.try_emplace(name, 0);
        *fd = handle;
        return 0;
    }
    static int Get(void* c, int fd, int* lines)
    {
        FakeSerialDevice& f = Self(c);
        ++f.getCalls;
        if (f.getError != 0)
            return f.getError;
        *lines = f.lines.at(f.nameOfFd_.at(fd));
        return 0;
    }
    static int Set(void* c, int fd, int lines)
    {
        FakeSerialDevice& f = Self(c);
        ++f.setCalls;
        if (f.setError != 0)
            return f.setError;
        f.lines.at(f.nameOfFd_.at(fd)) = lines;
        return 0;
    }
    static void Close(void* c, int fd)
    {
        FakeSerialDevice& f = Self(c);
        ++f.closes;
        f.nameOfFd_.erase(fd);
    }

    int nextFd_ = 100;
    std::map<int, std::string> nameOfFd_;
    const KvSerialDeviceOps ops_ { Open, Get, Set, Close, this };
};

} // namespace korvane::test
