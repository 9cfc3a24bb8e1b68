// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// One station per user: the first start listens on a local socket named
// after the main window's caption; a second start finds it, sends it the
// hand-over (message 5024) and ends with exit code 0, and the first brings
// its window forward.
#ifndef TOLVEX_SHELL_COMMON_SINGLE_INSTANCE_H
#define TOLVEX_SHELL_COMMON_SINGLE_INSTANCE_H

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace tolvex::shell {

/// The message a second start sends.
inline constexpr int kHandOverMessage = 5024;

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    /// `caption` names the socket (with the user's id, so users do not meet).
    explicit SingleInstance(const QString& caption, QObject* parent = nullptr);

    /// True when another instance took the hand-over: this one ends.
    bool HandOverToRunning(int timeoutMs = 1000);
    /// Starts listening; false when the socket cannot be made (the station
    /// runs all the same).
    bool Listen();

Q_SIGNALS:
    /// A second start has handed over.
    void HandedOver();

private:
    QString name_;
    QLocalServer server_;
};

} // namespace tolvex::shell

#endif
