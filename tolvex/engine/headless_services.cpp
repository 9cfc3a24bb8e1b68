// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/headless_services.h"

#include <iostream>

namespace tolvex {

const char* MessageKindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return "error";
    case MessageKind::Warning:
        return "warning";
    case MessageKind::Information:
        return "information";
    case MessageKind::Confirmation:
        return "confirmation";
    }
    // Reached only by a value outside the four kinds; the switch has no default.
    return "message";
}

HeadlessServices::HeadlessServices()
    : log_(&std::cerr)
{ }

// The stream is not owned, so it must outlive this object.
HeadlessServices::HeadlessServices(std::ostream* log)
    : log_(log)
{ }

MessageResult HeadlessServices::ShowMessage(
    MessageKind kind, std::string_view text, MessageButtons buttons)
{
    // The first button is only the fallback. A queued answer replaces it and is used up, so each
    // one serves a single box.
    MessageResult answer = FirstButton(buttons);
    if (!Answers.empty()) {
        answer = Answers.front();
        Answers.pop_front();
    }
    if (log_ != nullptr) {
        *log_ << MessageKindName(kind) << ": " << text << '\n' << std::flush;
    }
    // Recorded even when nothing is printed. The text is copied because the view may not outlive
    // the call, and the answer is kept beside it so a test can check both.
    Messages.push_back({ kind, std::string(text), buttons, answer });
    return answer;
}

void HeadlessServices::Beep()
{
    ++Beeps;
}

void HeadlessServices::ProcessPendingMessages()
{
    // Counted before the callback runs, so the callback already sees its own run in the total.
    ++PendingMessageRuns;
    if (OnProcessPendingMessages) {
        OnProcessPendingMessages();
    }
}

PictureId HeadlessServices::PictureOnShow()
{
    return OnShow;
}

void HeadlessServices::RepaintRows(PictureId picture, uint16_t firstRow, uint16_t lastRow)
{
    // Rows are kept as passed, without merging or sorting, so a test sees the order of the
    // requests.
    Repaints.push_back({ picture, firstRow, lastRow });
}

void HeadlessServices::ControlsChanged()
{
    ++ControlChanges;
}

void HeadlessServices::StatusHook()
{
    ++StatusRefreshes;
}

void HeadlessServices::RxStartedHook()
{
    ++RxStarts;
}

void HeadlessServices::StampHeader(PictureId target)
{
    Stamps.push_back(target);
}

void HeadlessServices::EndOfPictureHandOff(const PictureHandOff& picture)
{
    HandOffs.push_back(picture);
}

} // namespace tolvex
