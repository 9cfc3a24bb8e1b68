// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Services: the engine's only way out to the user interface.
//
// The engine (mode selection, DSP controls, transmitter, receiver) never
// includes a GUI header. Whatever it must show or ask goes through this
// interface: the Qt shell implements it at start-up, the command line and the
// tests use `HeadlessServices`. All calls come on the main thread; a call may
// run pending messages (which may enter engine handlers again, each guarded by
// its own busy flag).
#ifndef TOLVEX_ENGINE_SERVICES_H
#define TOLVEX_ENGINE_SERVICES_H

#include "engine/picture_id.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex {

/// Kind of a modal message box.
enum class MessageKind : uint8_t { Error, Warning, Information, Confirmation };

/// The buttons of a message box, in the order shown (the first is the default).
enum class MessageButtons : uint8_t { Ok, OkCancel, YesNo };

/// The button pressed.
enum class MessageResult : uint8_t { Ok, Cancel, Yes, No };

/// The first (default) button of a set.
constexpr MessageResult FirstButton(MessageButtons buttons)
{
    return buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::Ok;
}

/// What the engine hands over when a received picture ends, before
/// `EndOfPicture` resets the values it came from.
struct PictureHandOff {
    uint16_t Mode = 0; ///< mode table row the picture was received in
    uint8_t VisCode = 0; ///< the VIS code that started the picture; 0 for none
    std::string CallText; ///< last decoded call text, 10 characters or empty
    uint16_t RowsWritten = 0; ///< picture rows completed (`RxRow`)
    PictureId Picture = PictureId::RXBox; ///< the receive target
    /// The lines' length against the mode's, measured from the sync pulses
    /// (`RxClockPpm`), when ClockMeasured.
    double ClockPpm = 0.0; ///< [ppm]
    bool ClockMeasured = false;
};

class Services {
public:
    virtual ~Services() = default;

    /// Shows a modal message box with the exact text; returns the button pressed.
    virtual MessageResult ShowMessage(
        MessageKind kind, std::string_view text, MessageButtons buttons)
        = 0;
    /// The system's default beep (minor refusals, failed picture files).
    virtual void Beep() = 0;
    /// Lets pending window messages run (long operations call it in their middle).
    virtual void ProcessPendingMessages() = 0;
    /// The picture the main window's picture area shows now (RXBox or TXBox).
    virtual PictureId PictureOnShow() = 0;
    /// Rows firstRow..lastRow (inclusive) of a picture have changed; show them.
    virtual void RepaintRows(PictureId picture, uint16_t firstRow, uint16_t lastRow) = 0;
    /// Texts, positions or checks in `EngineState::Panel` have changed; show them.
    virtual void ControlsChanged() = 0;
    /// The state shown by the status lamps may have changed (`StatusHook`).
    virtual void StatusHook() = 0;
    /// Reception has started (`RxStartedHook`).
    virtual void RxStartedHook() = 0;
    /// Stamps the header band onto the top of a picture about to be sent.
    virtual void StampHeader(PictureId target) = 0;
    /// A received picture has ended: clipboard, thumbnails and displays take it.
    virtual void EndOfPictureHandOff(const PictureHandOff& picture) = 0;
};

} // namespace tolvex

#endif
