// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmitter/tx_sound.h"

#include "korvane/sound.h"
#include "korvane/wave.h"

namespace tolvex {

// An empty `path` is handed over as a pointer to an empty string, not as null; a nonzero result
// counts as played.
bool PlatformSoundPort::PlaySound(const std::string& path)
{
    return kv_sound_play(path.c_str()) != 0;
}

void PlatformSoundPort::SetVolume(uint32_t volume)
{
    kv_wave_out_set_volume(volume);
}

uint32_t PlatformSoundPort::GetVolume()
{
    return kv_wave_out_get_volume();
}

} // namespace tolvex
