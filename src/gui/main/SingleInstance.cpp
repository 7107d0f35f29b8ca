#include "gui/main/SingleInstance.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>
#include <unistd.h>

namespace {

const char kAcknowledge = '\x01';

} // namespace

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), m_name(serverName)
{
}

QString SingleInstance::defaultServerName()
{
    return QStringLiteral("Pylox.exe-") + QString::number(::getuid()) + QLatin1Char('-') +
           sessionKey();
}

// The runtime folder tells login sessions apart, the display the desktops of
// one login (a remote desktop shares the runtime folder of the local one).
QString SingleInstance::sessionKey()
{
    const QByteArray session =
        qgetenv("XDG_RUNTIME_DIR") + '\n' + qgetenv("WAYLAND_DISPLAY") + '\n' + qgetenv("DISPLAY");
    return QString::fromLatin1(
        QCryptographicHash::hash(session, QCryptographicHash::Sha1).toHex().left(12));
}

QString SingleInstance::handOverText(const QString& argument)
{
    // No argument stays none: it only brings the running program forward.
    return argument.isEmpty() ? argument : QFileInfo(argument).absoluteFilePath();
}

bool SingleInstance::handOver(const QString& text, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(1000))
        return false;
    // The path, then one zero byte, as the running instance reads it.
    socket.write(text.toUtf8() + '\0');
    socket.flush();
    // Waits until the running instance has handled the text.
    while (socket.state() == QLocalSocket::ConnectedState && socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
    }
    return true;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left behind by a program that ended without closing it.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
    return true;
}

void SingleInstance::serveConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QByteArray data = socket->property("data").toByteArray() + socket->readAll();
            const qsizetype end = data.indexOf('\0');
            if (end < 0) {
                socket->setProperty("data", data);
                return;
            }
            emit received(QString::fromUtf8(data.left(end)));
            socket->write(&kAcknowledge, 1);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}
