// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// ALSA and JACK print every probe of a missing card or server to standard error
// while PortAudio enumerates devices, and PortAudio prints its own assertion
// lines ("Expression '...' failed in 'src/hostapi/...', line: N") when a device
// goes away under a stream. Our own result codes and texts say what went wrong,
// so none of that reaches the user.
//
// ALSA and JACK take a handler, reached through the symbols PortAudio already
// loaded, so nothing more is linked. PortAudio offers no such hook to a program:
// it writes through the C library's stderr stream, which the GNU C library lets
// a program replace. The replacement writes everything straight through to file
// descriptor 2, unbuffered as before, except PortAudio's assertion lines.
#include "portaudio_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string_view>
#include <unistd.h>

namespace korvane::wave {
namespace {

void QuietAlsa(const char*, int, const char*, int, const char*, ...) { }
void QuietJack(const char*) { }

bool IsPortAudioAssertion(std::string_view line)
{
    return line.starts_with("Expression '") && line.find("' failed in '") != std::string_view::npos;
}

bool WriteAll(const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(STDERR_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The stream is unbuffered, so each print arrives here whole, as one piece.
ssize_t WriteStderr(void*, const char* data, size_t size)
{
    std::string_view rest(data, size);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const size_t length = end == std::string_view::npos ? rest.size() : end + 1;
        const std::string_view line = rest.substr(0, length);
        if (!IsPortAudioAssertion(line) && !WriteAll(line.data(), line.size()))
            return -1;
        rest.remove_prefix(length);
    }
    return static_cast<ssize_t>(size);
}

void FilterStderr()
{
    cookie_io_functions_t io {};
    io.write = &WriteStderr;
    FILE* filtered = fopencookie(nullptr, "w", io);
    if (filtered == nullptr)
        return;
    setvbuf(filtered, nullptr, _IONBF, 0);
    std::fflush(stderr);
    stderr = filtered;
}

} // namespace

void QuietenSoundLibraries()
{
    static const bool done = [] {
        using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetAlsa = int (*)(AlsaHandler);
        using SetJack = void (*)(void (*)(const char*));
        if (auto* set = reinterpret_cast<SetAlsa>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")))
            set(&QuietAlsa);
        for (const char* name : { "jack_set_error_function", "jack_set_info_function" })
            if (auto* set = reinterpret_cast<SetJack>(dlsym(RTLD_DEFAULT, name)))
                set(&QuietJack);
        FilterStderr();
        return true;
    }();
    (void)done;
}

bool DeviceNameMatches(const char* name, const std::string& wanted)
{
    return name != nullptr && strcasestr(name, wanted.c_str()) != nullptr;
}

} // namespace korvane::wave
