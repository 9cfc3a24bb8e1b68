// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// `korvane devices`: the capture and playback devices by the names that
// `--device`, SONDRA_CAPTURE and SONDRA_PLAYBACK take, and the serial ports
// for `--ptt`. Serial devices are only listed from /dev, never opened.
#include "commands.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <portaudio.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace korvane {

namespace {

constexpr const char* kDevicesHelp
    = "usage: korvane devices\n"
      "\n"
      "Lists the sound devices that can capture (for `korvane listen --device NAME`\n"
      "and SONDRA_CAPTURE=portaudio:NAME) and play (for `korvane send --device NAME`\n"
      "and SONDRA_PLAYBACK=portaudio:NAME), and the serial ports for `korvane send\n"
      "--ptt PORT`. A NAME may be any part of a device's name, in any case.\n";

struct Devices {
    std::vector<std::string> Capture;
    std::vector<std::string> Playback;
    bool Ready = false;
};

/// The PortAudio devices; the sound libraries' own chatter while they look
/// (ALSA's notes on absent cards) is kept off the terminal.
Devices SoundDevices()
{
    Devices d;
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, 2);
        ::close(null);
    }
    if (Pa_Initialize() == paNoError) {
        d.Ready = true;
        for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (info == nullptr || info->name == nullptr) {
                continue;
            }
            if (info->maxInputChannels > 0) {
                d.Capture.emplace_back(info->name);
            }
            if (info->maxOutputChannels > 0) {
                d.Playback.emplace_back(info->name);
            }
        }
        Pa_Terminate();
    }
    if (saved >= 0) {
        ::dup2(saved, 2);
        ::close(saved);
    }
    return d;
}

/// Serial devices in /dev by name: the four COM ports and USB adapters.
std::vector<std::string> SerialDevices()
{
    std::vector<std::string> names;
    DIR* dev = ::opendir("/dev");
    if (dev == nullptr) {
        return names;
    }
    while (const dirent* e = ::readdir(dev)) {
        const std::string_view name = e->d_name;
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) {
            names.push_back("/dev/" + std::string(name));
        }
    }
    ::closedir(dev);
    std::sort(names.begin(), names.end());
    return names;
}

void List(const char* title, const std::vector<std::string>& names, const char* none)
{
    std::printf("%s\n", title);
    for (const std::string& n : names) {
        std::printf("  %s\n", n.c_str());
    }
    if (names.empty()) {
        std::printf("  %s\n", none);
    }
}

} // namespace

int RunDevices(int argc, char** argv)
{
    if (argc > 0) {
        const std::string_view a = argv[0];
        if (a == "--help" || a == "-h") {
            std::fputs(kDevicesHelp, stdout);
            return 0;
        }
        std::fprintf(stderr, "error: devices takes no arguments\n");
        return 2;
    }
    const Devices d = SoundDevices();
    const char* none = d.Ready ? "(none)" : "(the sound system cannot be reached)";
    List("capture (listen --device NAME, SONDRA_CAPTURE=portaudio:NAME; also default, "
         "file:PATH, silence):",
        d.Capture, none);
    List("playback (send --device NAME, SONDRA_PLAYBACK=portaudio:NAME; also default, "
         "file:PATH, null):",
        d.Playback, none);
    std::printf("serial ports (send --ptt PORT):\n");
    for (int i = 0; i < 4; ++i) {
        std::printf("  COM%d  /dev/ttyS%d\n", i + 1, i);
    }
    for (const std::string& n : SerialDevices()) {
        std::printf("  %s\n", n.c_str());
    }
    return 0;
}

} // namespace korvane
