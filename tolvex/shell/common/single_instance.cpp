// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/common/single_instance.h"

#include <QLocalSocket>
#include <unistd.h>

namespace tolvex::shell {

namespace {

// Keeps one station running per user and caption: a start tries HandOverToRunning first and calls
// Listen when that returns false. HandOverBytes builds the line for both sender and receiver, so
// the two stay in step.
QByteArray HandOverBytes()
{
    return QByteArray::number(kHandOverMessage) + "\n";
}

} // namespace

// The caption "My Station" with user id 1000 gives the socket name My-Station-1000.
SingleInstance::SingleInstance(const QString& caption, QObject* parent)
    : QObject(parent)
    , name_(QString(caption).replace(' ', '-') + "-" + QString::number(::getuid()))
{
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // Only the hand-over is understood; anything else is dropped.
                if (peer->readAll().startsWith(HandOverBytes())) {
                    Q_EMIT HandedOver();
                }
                peer->disconnectFromServer();
            });
            // The peer is still emitting when it disconnects, so its deletion waits for the event
            // loop.
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
}

bool SingleInstance::HandOverToRunning(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(HandOverBytes());
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

// Belongs after a failed HandOverToRunning, since the second try removes whatever holds the name.
bool SingleInstance::Listen()
{
    // Must be set before listen to limit the socket to this user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(name_)) {
        return true;
    }
    // A socket left by a station that died: nobody answers on it.
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

} // namespace tolvex::shell
