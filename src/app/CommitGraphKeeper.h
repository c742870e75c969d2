#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <QCoro/QCoroTask>
#include <memory>

namespace tarnwick {

class GitService;

// Keeps git's commit-graph cache of the repositories whose history walked slowly up to date, in the
// background and outside the operation slot: written when it is missing or behind the refs, one
// write at a time, in layers (--split), at the lowest priority, and only once the window has been
// quiet a moment and no operation runs; a failure is silent and not tried again in this run.
// Writes end (git asked to stop, so that it removes its lock) when an operation starts or the
// keeper goes.
class CommitGraphKeeper : public QObject
{
    Q_OBJECT

public:
    CommitGraphKeeper(std::shared_ptr<GitService> git, QObject *parent = nullptr);

    // Off when the settings file says "writeCommitGraph": false.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Looks at the repository at `path`, whose git folder is `gitFolder` (after each load), at
    // once, and writes its cache when it is behind, once things have been quiet for the delay.
    void maintain(const QString &path, const QString &gitFolder);
    // Whether a look or a write runs, or a write waits for its moment.
    bool running() const { return !m_run.isNull() || m_quiet.isActive() || m_looking; }
    // A running write is stopped (the next load looks again); a waiting one waits on.
    void yieldToOperation();
    // Whether a write for `path` was stopped for an operation and is still owed; asking forgets it.
    bool takeInterrupted(const QString &path) { return m_interrupted.remove(path); }
    // What counts as an operation running, which the write never competes with.
    void setBusy(std::function<bool()> busy) { m_busy = std::move(busy); }
    void setQuietDelay(std::chrono::milliseconds delay) { m_quiet.setInterval(delay); }
    // A line about a write that has run for longer than a moment; empty otherwise.
    QString note() const;

Q_SIGNALS:
    // The note appeared or went.
    void changed();

private:
    struct Target {
        QString path;         // the repository
        QString commonFolder; // its git folder shared by its worktrees, which holds the cache
    };
    QCoro::Task<> look(Target target);
    QCoro::Task<> write(Target target);

    std::shared_ptr<GitService> m_git;
    QTimer m_quiet;             // the moment of quiet before a write
    Target m_pending;           // the repository to write for when it ends
    quint64 m_looks = 0;        // the latest look; an earlier one's answer is dropped
    bool m_looking = false;
    std::function<bool()> m_busy;
    bool m_enabled = true;
    QPointer<QObject> m_run;             // destroyed to stop the running write
    QSet<QString> m_failed;              // not tried again in this run
    QSet<QString> m_interrupted;         // stopped for an operation, owed
    QHash<QString, QDateTime> m_covered; // when the last successful write began
    bool m_noteShown = false;
};

} // namespace tarnwick
