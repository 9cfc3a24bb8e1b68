// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/common/qt_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

namespace tolvex::shell {

namespace {

// Carries the engine's requests to the Qt windows as signals, and its messages as a signal
// followed by an answer. ShowMessage settles that answer in a fixed order: the queued Answers,
// then the first button, then a real modal box with the icon IconOf picks. Public members set from
// outside steer this: OnShow, Answers, AnswerWithoutShowing and PlatformMessages.
QMessageBox::Icon IconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QtServices::QtServices(QObject* parent)
    : QObject(parent)
{ }

MessageResult QtServices::ShowMessage(
    MessageKind kind, std::string_view text, MessageButtons buttons)
{
    const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Emitted before the answer is chosen, so listeners get the text even when no box appears.
    Q_EMIT MessageShown(static_cast<int>(kind), qtext);
    if (!Answers.empty()) {
        const MessageResult answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    if (AnswerWithoutShowing) {
        return FirstButton(buttons);
    }
    // dialogParent_ is a QPointer: once that window is destroyed it reads null and the box opens
    // without a parent.
    QMessageBox box(IconOf(kind), QCoreApplication::applicationName(), qtext, QMessageBox::NoButton,
        dialogParent_);
    switch (buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return MessageResult::Cancel;
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    default:
        // Covers the Ok button and other results; after a Yes/No question an unexpected result
        // counts as No, not as consent.
        return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
    }
}

void QtServices::Beep()
{
    QApplication::beep();
}

void QtServices::ProcessPendingMessages()
{
    QCoreApplication::processEvents();
    // Calling an empty std::function would throw, so an unset hook is skipped.
    if (PlatformMessages) {
        PlatformMessages();
    }
}

PictureId QtServices::PictureOnShow()
{
    return OnShow;
}

void QtServices::RepaintRows(PictureId picture, uint16_t firstRow, uint16_t lastRow)
{
    Q_EMIT RowsChanged(static_cast<int>(picture), firstRow, lastRow);
}

void QtServices::ControlsChanged()
{
    Q_EMIT ControlsNeedUpdate();
}

void QtServices::StatusHook()
{
    Q_EMIT StatusNeedsRefresh();
}

void QtServices::RxStartedHook()
{
    Q_EMIT ReceptionStarted();
}

void QtServices::StampHeader(PictureId target)
{
    // A receiver living in this thread runs inside the emit, so THeader has stamped the picture
    // before the engine goes on.
    Q_EMIT HeaderStampRequested(static_cast<int>(target));
}

void QtServices::EndOfPictureHandOff(const PictureHandOff& picture)
{
    Q_EMIT PictureEnded(picture);
}

} // namespace tolvex::shell
