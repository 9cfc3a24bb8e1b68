// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Drives the library's exports the way the station does: a window receives the
// 957 and 960 notifications, and its handler issues WRITEFREQ or drains READFREQ.
// For the tests that run over the real platform backends.
#ifndef SONDRA_TESTING_STATION_DRIVER_H
#define SONDRA_TESTING_STATION_DRIVER_H

#include "korvane/messages.h"
#include "sondra.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sondra::testing {

/** A window of the platform's message layer whose handler calls a function. */
class MessageWindow {
public:
    MessageWindow()
        : id_(kv_window_create(&MessageWindow::Dispatch, this))
    { }
    ~MessageWindow() { kv_window_destroy(id_); }
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    KvWindow id() const { return id_; }
    std::function<void(const KvMessage&)> onMessage;

    /** Waits up to timeoutMs for messages and dispatches them; false on a timeout. */
    bool Pump(int timeoutMs)
    {
        if (kv_wait_message(id_, timeoutMs) == 0)
            return false;
        kv_process_messages(id_);
        return true;
    }

private:
    static int32_t Dispatch(void* context, const KvMessage* message)
    {
        auto* self = static_cast<MessageWindow*>(context);
        if (self->onMessage)
            self->onMessage(*message);
        return 0;
    }
    KvWindow id_;
};

/**
 * Plays the tones, one per pixel period, through OPENTX: requests are issued
 * until one is refused and resumed at each 957, as the transmitter does. Then
 * one more request (so the last tone sounds its full pixel), the flush, and a
 * wait until every page has come back; then CLOSETX. Returns an empty string, or
 * what went wrong.
 */
inline std::string TransmitTones(
    MessageWindow& window, const std::vector<int16_t>& tones, int timeoutMs = 10000)
{
    const uint16_t rc = OPENTX(window.id());
    if (rc != 0)
        return "OPENTX returned " + std::to_string(rc);
    std::vector<int16_t> all = tones;
    all.push_back(1600);
    size_t next = 0;
    auto pump = [&] {
        while (next < all.size() && WRITEFREQ(all[next]) == 1)
            ++next;
    };
    window.onMessage = [&](const KvMessage& m) {
        if (m.message == SONDRA_MSG_PLAYBACK_DONE)
            pump();
    };
    pump();
    while (next < all.size()) {
        if (!window.Pump(timeoutMs)) {
            CLOSETX();
            return "no page came back after request " + std::to_string(next);
        }
    }
    WRITEFREQ(-1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (NUMOFBUFSINQUE() < SONDRA_PAGE_COUNT) {
        if (std::chrono::steady_clock::now() > deadline || !window.Pump(timeoutMs)) {
            CLOSETX();
            return "the last pages did not come back";
        }
    }
    window.onMessage = nullptr;
    CLOSETX();
    return {};
}

/**
 * Captures through OPENRX and AUDIOINON, draining READFREQ at each 960, until
 * no notification has come for idleMs after the capture reported its end (or
 * for timeoutMs at all). Returns every value; *error says what went wrong.
 */
inline std::vector<uint16_t> ReceiveUntilEnded(
    MessageWindow& window, std::string* error, int idleMs = 300, int timeoutMs = 10000)
{
    std::vector<uint16_t> values;
    const uint16_t rc = OPENRX(window.id());
    if (rc != 0) {
        *error = "OPENRX returned " + std::to_string(rc);
        return values;
    }
    auto drain = [&] {
        for (uint16_t v = READFREQ(); v != 65535; v = READFREQ())
            values.push_back(v);
        APPRECEIVEDIT();
    };
    window.onMessage = [&](const KvMessage& m) {
        if (m.message == SONDRA_MSG_CAPTURE_FULL)
            drain();
    };
    if (AUDIOINON() != 0)
        *error = "AUDIOINON failed";
    for (;;) {
        if (window.Pump(INPUTENDED() ? idleMs : timeoutMs))
            continue;
        if (!INPUTENDED())
            *error = "the capture stalled before its end";
        break;
    }
    do
        drain();
    while (NUMOFBUFSINQUE() > 0);
    window.onMessage = nullptr;
    CLOSERX();
    return values;
}

} // namespace sondra::testing

#endif
