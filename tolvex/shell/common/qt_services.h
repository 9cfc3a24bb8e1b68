// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The engine's services for the windows: message boxes, the beep, pending
// messages (Qt's events and the platform's queue), and the display requests,
// which reach the windows as signals.
#ifndef TOLVEX_SHELL_COMMON_QT_SERVICES_H
#define TOLVEX_SHELL_COMMON_QT_SERVICES_H

#include "engine/services.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>

namespace tolvex::shell {

class QtServices final : public QObject, public Services {
    Q_OBJECT
public:
    explicit QtServices(QObject* parent = nullptr);

    /// The window message boxes are shown over.
    void SetDialogParent(QWidget* parent) { dialogParent_ = parent; }
    /// Runs the platform's pending messages (the station's window).
    std::function<void()> PlatformMessages;
    /// Answers for the next message boxes instead of showing them, oldest
    /// first (the tests: a modal box would wait for a click).
    std::deque<MessageResult> Answers;
    /// When set, every box is answered with its first button without being
    /// shown (the tests); the text still reaches MessageShown.
    bool AnswerWithoutShowing = false;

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

    /// What the main window shows now; it keeps this current.
    PictureId OnShow = PictureId::RXBox;

Q_SIGNALS:
    void MessageShown(int kind, const QString& text);
    void RowsChanged(int picture, int firstRow, int lastRow);
    void ControlsNeedUpdate();
    void StatusNeedsRefresh();
    void ReceptionStarted();
    void HeaderStampRequested(int picture);
    void PictureEnded(const tolvex::PictureHandOff& picture);

private:
    QPointer<QWidget> dialogParent_;
};

} // namespace tolvex::shell

#endif
