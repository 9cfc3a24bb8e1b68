// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The sound devices by the names that "portaudio:NAME" takes, for the lists
// that let an operator choose one (the setup dialog, `korvane devices`).
#include "korvane/wave.h"
#include "portaudio_stream.h"

#include <cstring>
#include <portaudio.h>
#include <string>

extern "C" {

uint32_t kv_wave_device_names(int capture, char* out, uint32_t size)
{
    korvane::wave::QuietenSoundLibraries();
    std::string names;
    if (Pa_Initialize() == paNoError) {
        for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (info == nullptr || info->name == nullptr || info->name[0] == '\0'
                || std::strchr(info->name, '\n') != nullptr) {
                continue;
            }
            if ((capture != 0 ? info->maxInputChannels : info->maxOutputChannels) > 0) {
                names += info->name;
                names += '\n';
            }
        }
        Pa_Terminate();
    }
    if (out != nullptr && size > 0) {
        const std::size_t n = names.size() < size ? names.size() : size - 1;
        std::memcpy(out, names.data(), n);
        out[n] = '\0';
    }
    return static_cast<uint32_t>(names.size());
}

} // extern "C"
