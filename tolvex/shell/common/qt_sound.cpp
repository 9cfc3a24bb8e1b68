// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/common/qt_sound.h"

#include "korvane/sound.h"

#include <QCoreApplication>
#include <atomic>
#include <thread>

namespace tolvex::shell {

namespace {

// Plays a sound on a worker thread while the caller runs Qt's events and the PendingMessages hook
// until it ends. An event handled in that loop may call PlaySound again, with an empty path, to
// cut the sound off.
constexpr int kEventSliceMs = 10;

} // namespace

bool QtSoundPort::PlaySound(const std::string& path)
{
    if (path.empty()) {
        return kv_sound_play(nullptr) != 0; // cuts off the sound that plays
    }
    std::atomic<bool> done { false };
    std::atomic<int> played { 0 };
    std::thread player([&] {
        played = kv_sound_play(path.c_str());
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSliceMs);
        if (PendingMessages) {
            PendingMessages();
        }
        // processEvents returns at once when nothing is queued; the pause keeps the loop from
        // spinning.
        if (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The thread uses path, played and done by reference, so it must end before they do.
    player.join();
    return played != 0;
}

void QtSoundPort::SetVolume(uint32_t volume)
{
    platform_.SetVolume(volume);
}

uint32_t QtSoundPort::GetVolume()
{
    return platform_.GetVolume();
}

} // namespace tolvex::shell
