// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The fuzz target is built without PortAudio: a sound card selection finds no device.
#include "backend.h"

namespace korvane::wave {

std::unique_ptr<Backend> MakePortAudioBackend(BufferQueue&, const std::string&)
{
    return nullptr;
}

} // namespace korvane::wave
