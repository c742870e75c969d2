#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>

namespace tarnwick {

class GitService;

// Keeps git's commit-graph cache of the repositories Tarnwick opens up to date, in the
// background and outside the operation slot: written when it is missing or behind the refs, one
// write at a time; a failure is silent and not tried again in this run. Writes end (git asked to
// stop, so that it removes its lock) when the keeper goes.
class CommitGraphKeeper : public QObject
{
    Q_OBJECT

public:
    CommitGraphKeeper(std::shared_ptr<GitService> git, QObject *parent = nullptr);

    // Off when the settings file says "writeCommitGraph": false.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Looks at the repository at `path` (after each load) and writes its cache when it is behind.
    QCoro::Task<> maintain(QString path);
    bool running() const { return !m_run.isNull(); }
    // A line about a write that has run for longer than a moment; empty otherwise.
    QString note() const;

Q_SIGNALS:
    // The note appeared or went.
    void changed();

private:
    std::shared_ptr<GitService> m_git;
    bool m_enabled = true;
    QPointer<QObject> m_run;             // destroyed to stop the running write
    QSet<QString> m_failed;              // not tried again in this run
    QHash<QString, QDateTime> m_covered; // when the last successful write began
    QHash<QString, QString> m_gitFolders; // repository path → its git folder, asked once
    bool m_noteShown = false;
};

} // namespace tarnwick
