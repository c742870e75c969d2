#include "app/InstanceChannel.h"

#include "platform/ApplicationFolder.h"
#include "platform/Platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace tarnwick {

InstanceChannel::InstanceChannel(QProcessEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
}

QString InstanceChannel::name() const
{
    const QString folder = platform::ensureApplicationFolder(m_environment, platform::pathSeparator());
#ifdef Q_OS_WIN
    // A pipe name, not a path: one per user's application folder.
    return QStringLiteral("tarnwick-")
        + QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
#else
    // Inside the user's own folder, so that no other user can take the name first.
    return folder + QStringLiteral("/instance");
#endif
}

bool InstanceChannel::handOver(const QString &folder) const
{
    QLocalSocket socket;
    socket.connectToServer(name());
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(folder.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(2000))
        return false;
    // The running window answers once it has taken the folder.
    socket.waitForReadyRead(2000);
    socket.disconnectFromServer();
    return true;
}

bool InstanceChannel::listen(std::function<void(const QString &)> received)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString socketName = name();
    if (!m_server->listen(socketName)) {
        // A socket left by a Tarnwick that crashed: nobody answers on it.
        QLocalServer::removeServer(socketName);
        if (!m_server->listen(socketName))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this, received = std::move(received)] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [socket, received] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > maximumMessage)
                        socket->abort();
                    return;
                }
                const QString folder = QString::fromUtf8(socket->readLine(maximumMessage)).trimmed();
                socket->write("ok\n");
                socket->flush();
                received(folder);
            });
        }
    });
    return true;
}

QString InstanceChannel::absoluteFolder(const QString &argument, const QString &currentFolder)
{
    return QDir::cleanPath(QDir(currentFolder).absoluteFilePath(argument));
}

} // namespace tarnwick
