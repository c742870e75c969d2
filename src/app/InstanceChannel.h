#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <functional>

class QLocalServer;

namespace tarnwick {

// One Tarnwick per user: the first start listens on a local socket in the user's own application
// folder (a named pipe on Windows); a later start hands its folder to it and ends.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    explicit InstanceChannel(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                             QObject *parent = nullptr);

    // The socket's name for this user.
    QString name() const;
    // Hands `folder` (empty: only bring the window forward) to a running Tarnwick; false when
    // none answers.
    bool handOver(const QString &folder) const;
    // Becomes the running Tarnwick: every hand-over calls `received` with its folder. False when
    // the socket cannot be made (Tarnwick then simply runs alone).
    bool listen(std::function<void(const QString &folder)> received);

    // What a folder argument means: an absolute, clean path; `.` and relative paths are taken
    // from `currentFolder`.
    static QString absoluteFolder(const QString &argument, const QString &currentFolder);

    static constexpr int maximumMessage = 64 * 1024;

private:
    QProcessEnvironment m_environment;
    QLocalServer *m_server = nullptr;
};

} // namespace tarnwick
