#include "app/CommitGraphKeeper.h"

#include "git/GitService.h"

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
        write(std::exchange(m_pending, QString()));
    });
}

void CommitGraphKeeper::maintain(const QString &path, const QString &gitFolder)
{
    if (!m_enabled || m_failed.contains(path) || m_run)
        return;
    if (!gitFolder.isEmpty())
        m_gitFolders.insert(path, GitService::commonFolderOf(gitFolder));
    m_pending = path;
    m_quiet.stop();
    look(path);
}

QCoro::Task<> CommitGraphKeeper::look(QString path)
{
    // Looked at at once, when the git folder is known: a few file dates, on a worker thread. Only
    // a write that is due waits for the moment of quiet, so that a repository whose cache is
    // current leaves nothing to wake for once it is drawn.
    const quint64 look = ++m_looks;
    m_looking = true;
    const QString gitFolder = m_gitFolders.value(path);
    bool due = true; // unknown folder: the write asks git for it, and looks then
    if (!gitFolder.isEmpty()) {
        QPointer<CommitGraphKeeper> self(this);
        due = co_await GitService::commitGraphOutdated(gitFolder, m_covered.value(path));
        if (!self)
            co_return;
    }
    if (look != m_looks)
        co_return; // a later load looks again
    m_looking = false;
    if (due)
        m_quiet.start(); // again from the start: each load moves the moment on
    else
        m_pending.clear();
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

QCoro::Task<> CommitGraphKeeper::write(QString path)
{
    // One write at a time, for any repository; the next load looks again.
    if (!m_enabled || m_run || m_failed.contains(path) || path.isEmpty())
        co_return;
    QPointer<CommitGraphKeeper> self(this);
    const auto git = m_git;
    const QPointer<QObject> token = new QObject(this);
    m_run = token;
    QString gitFolder = m_gitFolders.value(path);
    if (gitFolder.isEmpty()) {
        gitFolder = co_await git->commonFolder(path);
        if (!self)
            co_return;
        if (!gitFolder.isEmpty())
            m_gitFolders.insert(path, gitFolder);
    }
    // Not a repository any more: nothing to speed up.
    bool outdated = false;
    if (!gitFolder.isEmpty()) {
        outdated = co_await GitService::commitGraphOutdated(gitFolder, m_covered.value(path));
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
    }
    delete token.data();
    if (std::exchange(m_noteShown, false))
        Q_EMIT changed();
}

} // namespace tarnwick
