// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The sound services the transmit session uses: the synchronous play of a WAV
// file for the start and end sounds, and the wave-out volume word.
#ifndef TOLVEX_TRANSMITTER_TX_SOUND_H
#define TOLVEX_TRANSMITTER_TX_SOUND_H

#include <cstdint>
#include <string>

namespace tolvex {

class TxSoundPort {
public:
    virtual ~TxSoundPort() = default;
    /// Plays the sound file to its end and returns then; an empty name cuts
    /// off a sound that plays. True when it played.
    virtual bool PlaySound(const std::string& path) = 0;
    /// The output volume word: low 16 bits left, high 16 bits right.
    virtual void SetVolume(uint32_t volume) = 0;
    virtual uint32_t GetVolume() = 0;
};

/// The platform's own: kv_sound_play and kv_wave_out_set_volume /
/// kv_wave_out_get_volume.
class PlatformSoundPort final : public TxSoundPort {
public:
    bool PlaySound(const std::string& path) override;
    void SetVolume(uint32_t volume) override;
    uint32_t GetVolume() override;
};

} // namespace tolvex

#endif
