// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The start and end sounds for the windows: a sound plays to its end on a
// thread of its own while the window's events (and SONDRA's messages) keep
// running, so the station stays alive and a click during the sound can cut it
// off (an empty name stops the sound that plays).
#ifndef TOLVEX_SHELL_COMMON_QT_SOUND_H
#define TOLVEX_SHELL_COMMON_QT_SOUND_H

#include "transmitter/tx_sound.h"

#include <functional>

namespace tolvex::shell {

class QtSoundPort final : public TxSoundPort {
public:
    /// Runs between the event runs while a sound plays (the platform's
    /// pending messages); unset: nothing.
    std::function<void()> PendingMessages;

    bool PlaySound(const std::string& path) override;
    void SetVolume(uint32_t volume) override;
    uint32_t GetVolume() override;

private:
    PlatformSoundPort platform_;
};

} // namespace tolvex::shell

#endif
