#include "app/InstanceChannel.h"

#include "platform/ApplicationFolder.h"
#include "platform/Platform.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QThread>

namespace tarnwick {
namespace {

Q_LOGGING_CATEGORY(instanceLog, "tarnwick.instance", QtWarningMsg)

} // namespace

InstanceChannel::InstanceChannel(QProcessEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::name() const
{
    const QString folder = platform::ensureApplicationFolder(m_environment, platform::pathSeparator());
    if (folder.isEmpty())
        return QString();
#ifdef Q_OS_WIN
    // A pipe name, not a path: one per user's application folder.
    return QStringLiteral("tarnwick-")
        + QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
#else
    // Inside the user's own folder, so that no other user can take the name first.
    return folder + QStringLiteral("/instance");
#endif
}

InstanceChannel::Claim InstanceChannel::claim(const QString &folder, std::function<void(const QString &)> received,
                                              std::chrono::milliseconds patience)
{
    const QString socketName = name();
    if (socketName.isEmpty())
        return Claim::Owner;
    const QString appFolder = platform::ensureApplicationFolder(m_environment, platform::pathSeparator());
    m_lock = std::make_unique<QLockFile>(appFolder + platform::pathSeparator() + QStringLiteral("instance.lock"));
    // Held for the life of the program; QLockFile still takes over a lock whose process is gone.
    m_lock->setStaleLockTime(0);

    const QDeadlineTimer deadline(patience);
    for (;;) {
        if (m_lock->tryLock(0)) {
            // The lock proves that whoever made a socket of this name has gone.
            QLocalServer::removeServer(socketName);
            if (!listen(std::move(received)))
                qCWarning(instanceLog, "cannot listen on %s: running without hand-over", qPrintable(socketName));
            return Claim::Owner;
        }
        // Another start holds the lock: it takes the folder once it listens, which it does
        // before it builds its window.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        if (handOver(folder, std::max(remaining, std::chrono::milliseconds(2000))))
            return Claim::HandedOver;
        if (deadline.hasExpired())
            return Claim::NoAnswer;
        QThread::msleep(50);
    }
}

bool InstanceChannel::handOver(const QString &folder, std::chrono::milliseconds answerWithin) const
{
    const QString socketName = name();
    if (socketName.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(folder.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(2000))
        return false;
    // The running window answers once it has taken the folder, which may be only after it has
    // finished starting; without the answer this start must not end as if the folder had arrived.
    if (!socket.waitForReadyRead(int(answerWithin.count())) || !socket.readAll().startsWith("ok"))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool InstanceChannel::listen(std::function<void(const QString &)> received)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name()))
        return false;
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
                qCInfo(instanceLog, "handed over: %s", qPrintable(folder));
                received(folder);
                socket->write("ok\n");
                socket->flush();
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
