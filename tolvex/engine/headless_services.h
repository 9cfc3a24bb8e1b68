// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TOLVEX_ENGINE_HEADLESS_SERVICES_H
#define TOLVEX_ENGINE_HEADLESS_SERVICES_H

#include "engine/services.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace tolvex {

/// `Services` without a display, for the command line and the tests.
///
/// Each message box is printed to standard error as "error: TEXT" (or
/// "warning:", "information:", "confirmation:") and answered with the box's
/// first button, unless a test has queued other answers. Everything else is
/// recorded so a test can read back what the engine asked for.
class HeadlessServices : public Services {
public:
    struct ShownMessage {
        MessageKind Kind;
        std::string Text;
        MessageButtons Buttons;
        MessageResult Answer;
    };
    struct Repaint {
        PictureId Picture;
        uint16_t FirstRow;
        uint16_t LastRow;
    };

    /// Prints to `log` (standard error by default; nullptr prints nothing).
    HeadlessServices();
    explicit HeadlessServices(std::ostream* log);

    MessageResult ShowMessage(
        MessageKind kind, std::string_view text, MessageButtons buttons) override;
    void Beep() override;
    void ProcessPendingMessages() override;
    PictureId PictureOnShow() override;
    void RepaintRows(PictureId picture, uint16_t firstRow, uint16_t lastRow) override;
    void ControlsChanged() override;
    void StatusHook() override;
    void RxStartedHook() override;
    void StampHeader(PictureId target) override;
    void EndOfPictureHandOff(const PictureHandOff& picture) override;

    /// Answers for the next message boxes, oldest first; when none is left the
    /// first button answers.
    std::deque<MessageResult> Answers;
    /// Runs for every ProcessPendingMessages (the command line pumps its message
    /// loop here); empty: nothing.
    std::function<void()> OnProcessPendingMessages;
    /// What PictureOnShow returns.
    PictureId OnShow = PictureId::RXBox;

    std::vector<ShownMessage> Messages;
    std::vector<Repaint> Repaints;
    std::vector<PictureId> Stamps;
    std::vector<PictureHandOff> HandOffs;
    uint32_t Beeps = 0;
    uint32_t PendingMessageRuns = 0;
    uint32_t ControlChanges = 0;
    uint32_t StatusRefreshes = 0;
    uint32_t RxStarts = 0;

private:
    std::ostream* log_;
};

/// The prefix a message kind is printed with ("error", "warning", ...).
const char* MessageKindName(MessageKind kind);

} // namespace tolvex

#endif
