#include "app/CommitGraphKeeper.h"

#include "git/GitService.h"

#include <QFileInfo>
#include <QTimer>

namespace tarnwick {

CommitGraphKeeper::CommitGraphKeeper(std::shared_ptr<GitService> git, QObject *parent)
    : QObject(parent)
    , m_git(std::move(git))
{
    // Opening a repository draws it first; the write comes after, when nothing else wants the disk.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(std::chrono::milliseconds(1500));
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        if (m_busy && m_busy()) {
            m_quiet.start();
            return;
        }
        write(std::exchange(m_pending, {}));
    });
}

void CommitGraphKeeper::maintain(const QString &path, const QString &gitFolder)
{
    if (!m_enabled || m_failed.contains(path) || m_run || gitFolder.isEmpty())
        return;
    m_pending = {path, GitService::commonFolderOf(gitFolder)};
    m_quiet.stop();
    look(m_pending);
}

QCoro::Task<> CommitGraphKeeper::look(Target target)
{
    // Looked at at once: a few file dates, on a worker thread. Only a write that is due waits for
    // the moment of quiet, so that a repository whose cache is current leaves nothing to wake for
    // once it is drawn.
    const quint64 look = ++m_looks;
    m_looking = true;
    QPointer<CommitGraphKeeper> self(this);
    const bool due = co_await GitService::commitGraphOutdated(target.commonFolder, m_covered.value(target.path));
    if (!self || look != m_looks)
        co_return; // gone, or a later load looks again
    m_looking = false;
    if (due)
        m_quiet.start(); // again from the start: each load moves the moment on
    else
        m_pending = {};
}

void CommitGraphKeeper::yieldToOperation()
{
    // Asked to stop, not killed: git removes its lock file on the way out.
    delete m_run.data();
}

QString CommitGraphKeeper::note() const
{
    return m_noteShown ? QStringLiteral("Ускоряю работу с большим репозиторием…") : QString();
}

QCoro::Task<> CommitGraphKeeper::write(Target target)
{
    // One write at a time, for any repository; the next load looks again.
    const QString path = target.path;
    if (!m_enabled || m_run || m_failed.contains(path) || path.isEmpty())
        co_return;
    QPointer<CommitGraphKeeper> self(this);
    const auto git = m_git;
    const QPointer<QObject> token = new QObject(this);
    m_run = token;
    // Looked at again: the moment of quiet may have come long after the look (it waits for
    // operations), and another program may have written the cache meanwhile. A repository that
    // has gone has nothing to speed up.
    bool outdated = false;
    if (QFileInfo(target.commonFolder).isDir()) {
        outdated = co_await GitService::commitGraphOutdated(target.commonFolder, m_covered.value(path));
        if (!self)
            co_return;
    }
    if (outdated && token) {
        // Said only when it takes long enough to be noticed.
        QTimer::singleShot(std::chrono::milliseconds(800), token.data(), [this] {
            m_noteShown = true;
            Q_EMIT changed();
        });
        const QDateTime began = QDateTime::currentDateTime();
        const GitResult written = co_await git->writeCommitGraph(path, token.data());
        if (!self)
            co_return;
        if (written.exitCode == 0)
            m_covered.insert(path, began);
        else if (token)
            m_failed.insert(path); // read-only, shallow, or git too old: it stays as fast as it was
        else
            m_interrupted.insert(path); // gave way to an operation: written after it instead
    }
    delete token.data();
    if (std::exchange(m_noteShown, false))
        Q_EMIT changed();
}

} // namespace tarnwick
