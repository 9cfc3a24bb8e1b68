// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/headless_services.h"

#include <gtest/gtest.h>
#include <sstream>

namespace tolvex {
namespace {

// With no scripted answers, a box returns its first button: Ok for Ok and OkCancel, Yes for YesNo.
// The printed line is the kind in lower case, a colon and the text.
TEST(HeadlessServices, PrintsEachBoxAndAnswersWithItsFirstButton)
{
    struct Case {
        MessageKind kind;
        MessageButtons buttons;
        const char* printed;
        MessageResult answer;
    };
    const Case cases[] = {
        { MessageKind::Error, MessageButtons::Ok, "error: T\n", MessageResult::Ok },
        { MessageKind::Warning, MessageButtons::OkCancel, "warning: T\n", MessageResult::Ok },
        { MessageKind::Information, MessageButtons::Ok, "information: T\n", MessageResult::Ok },
        { MessageKind::Confirmation, MessageButtons::YesNo, "confirmation: T\n",
            MessageResult::Yes },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        std::ostringstream log;
        // A new object for each case keeps its record at one message. The log is passed by pointer
        // and must outlive the services.
        HeadlessServices ui(&log);
        EXPECT_EQ(ui.ShowMessage(c.kind, "T", c.buttons), c.answer);
        EXPECT_EQ(log.str(), c.printed);
        ASSERT_EQ(ui.Messages.size(), 1u);
        EXPECT_EQ(ui.Messages[0].Text, "T");
        EXPECT_EQ(ui.Messages[0].Answer, c.answer);
    }
}

// Queued answers are used front first, one per box, and the third box falls back to the default.
// No and Cancel are not first buttons, so they can only have come from the queue.
TEST(HeadlessServices, ScriptedAnswersComeFirst)
{
    HeadlessServices ui(nullptr);
    ui.Answers = { MessageResult::No, MessageResult::Cancel };
    EXPECT_EQ(
        ui.ShowMessage(MessageKind::Confirmation, "You Really Want to Quit", MessageButtons::YesNo),
        MessageResult::No);
    EXPECT_EQ(
        ui.ShowMessage(MessageKind::Warning, "x", MessageButtons::OkCancel), MessageResult::Cancel);
    EXPECT_EQ(
        ui.ShowMessage(MessageKind::Warning, "y", MessageButtons::OkCancel), MessageResult::Ok);
}

} // namespace
} // namespace tolvex
