#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace tarnwick {

// One Tarnwick per user: the first start takes a lock file in the user's own application folder
// and listens on a local socket there (a named pipe on Windows); a later start hands its folder to
// it and ends.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    explicit InstanceChannel(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                             QObject *parent = nullptr);
    ~InstanceChannel() override;

    enum class Claim {
        Owner,      // this start is the one Tarnwick (listening, when the socket could be made)
        HandedOver, // a running Tarnwick took the folder: this start ends
        NoAnswer,   // one holds the lock but did not take the folder in time
    };
    // Decides, before any window is built, which start runs: takes the lock and listens, or hands
    // `folder` (empty: only bring the window forward) to the one that holds it, trying again for
    // `patience` while that one is still starting. A socket is removed only once the lock shows
    // that its owner has gone. Without an application folder there is nothing to share: Owner.
    Claim claim(const QString &folder, std::function<void(const QString &folder)> received,
                std::chrono::milliseconds patience = std::chrono::seconds(20));

    // The socket's name for this user; empty when the application folder cannot be made.
    QString name() const;
    // Hands `folder` to a running Tarnwick; false when none answers within the time given.
    bool handOver(const QString &folder, std::chrono::milliseconds answerWithin = std::chrono::seconds(5)) const;

    // What a folder argument means: an absolute, clean path; `.` and relative paths are taken
    // from `currentFolder`.
    static QString absoluteFolder(const QString &argument, const QString &currentFolder);

    static constexpr int maximumMessage = 64 * 1024;

private:
    bool listen(std::function<void(const QString &folder)> received);

    QProcessEnvironment m_environment;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace tarnwick
