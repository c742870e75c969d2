/*
 * Decides whether the repository's commit-graph cache lags behind its refs, by comparing file
 * times, and writes a new layer of it in the background. The check runs on a worker thread and
 * compares the newest of the graph files and a caller-given covered time with packed-refs and
 * every loose ref file. commonFolderOf gives the folder those files live in, shared by linked
 * worktrees.
 */
#include "git/GitService.h"
#include "git/ProcessRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>

namespace tarnwick {
namespace {

QDateTime modified(const QString &path)
{
    const QFileInfo info(path);
    // An invalid date stands for a missing file; the checks below skip it.
    return info.exists() ? info.lastModified() : QDateTime();
}

} // namespace

bool GitService::commitGraphOutdatedAt(const QString &commonFolder, const QDateTime &coveredAt)
{
    // A single file, or a chain of layers whose list is rewritten with every new layer.
    QDateTime graph = modified(commonFolder + QStringLiteral("/objects/info/commit-graphs/commit-graph-chain"));
    if (const QDateTime single = modified(commonFolder + QStringLiteral("/objects/info/commit-graph"));
        single.isValid() && (!graph.isValid() || single > graph))
        graph = single;
    // coveredAt counts as a graph time too: the newest of the two graph files and coveredAt is
    // what the refs are compared with.
    if (coveredAt.isValid() && (!graph.isValid() || coveredAt > graph))
        graph = coveredAt;
    // Nothing to compare with: no graph file and no covered time.
    if (!graph.isValid())
        return true;
    // Every ref update rewrites its file (or packed-refs): a newer one may point past the cache.
    if (const QDateTime packed = modified(commonFolder + QStringLiteral("/packed-refs")); packed.isValid() && packed > graph)
        return true;
    QDirIterator refs(commonFolder + QStringLiteral("/refs"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (refs.hasNext()) {
        refs.next();
        if (refs.fileInfo().lastModified() > graph)
            return true;
    }
    return false;
}

QCoro::Task<bool> GitService::commitGraphOutdated(QString commonFolder, QDateTime coveredAt)
{
    const auto outdated = std::make_shared<bool>(true);
    // The walk over refs runs on a worker thread; the shared result starts true, so outdated is
    // the answer unless the job sets it.
    co_await detail::onWorkerThread(
        [outdated, commonFolder, coveredAt] { *outdated = commitGraphOutdatedAt(commonFolder, coveredAt); });
    co_return *outdated;
}

QString GitService::commonFolderOf(const QString &gitFolder)
{
    // A linked worktree's git folder holds a commondir file naming the shared folder, resolved
    // against the git folder when relative; without one, or when it is empty, the git folder is
    // its own common folder.
    QFile named(gitFolder + QStringLiteral("/commondir"));
    if (!named.open(QIODevice::ReadOnly))
        return gitFolder;
    const QString common = QString::fromUtf8(named.readAll()).trimmed();
    return common.isEmpty() ? gitFolder : QDir::cleanPath(QDir(gitFolder).absoluteFilePath(common));
}

QCoro::Task<GitResult> GitService::writeCommitGraph(QString folder, QObject *owner)
{
    // --split adds a layer to the chain instead of rewriting the whole graph; --reachable covers
    // the commits reachable from refs.
    QStringList arguments{QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable"),
                          QStringLiteral("--split"), QStringLiteral("--no-progress")};
    detail::ProcessRequest write = inRepository(std::move(folder), std::move(arguments));
    write.owner = owner;
    write.hasOwner = owner != nullptr;
    write.stopGently = true;
    write.background = true;
    co_return co_await execute(std::move(write));
}

} // namespace tarnwick
