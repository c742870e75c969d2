/*
 * Each entry point answers without running git or reading the repository. The two that give a
 * record, commitDetails and commitFileDiff, throw a GitError. The three that stream, fileHistory,
 * blame and searchHistory, end at once with a refusal and never call their `found` callback.
 */
#include "git/GitService.h"

// Reading the history: a commit whole, one file of it, a file's story, who changed each line,
// and the search.
namespace tarnwick {

QCoro::Task<CommitDetails> GitService::commitDetails(QString folder, QString revision)
{
    (void)folder;
    (void)revision;
    // The co_return after the throw is never reached; it is there because a function body needs a
    // co_return, co_await or co_yield to be a coroutine and so to return a QCoro::Task.
    throw GitError(QStringLiteral("not built yet"));
    co_return {};
}

QCoro::Task<CommitFileDiff> GitService::commitFileDiff(QString folder, QString commit, CommitFileChange file)
{
    (void)folder;
    (void)commit;
    (void)file;
    throw GitError(QStringLiteral("not built yet"));
    co_return {};
}

QCoro::Task<GitResult> GitService::fileHistory(QString folder, QString path, QObject *owner,
                                               std::function<void(QList<FileHistoryEntry>)> found)
{
    (void)folder, (void)path, (void)owner, (void)found;
    // A refusal is a GitResult, so the caller's awaiting ends normally rather than through an
    // exception.
    co_return GitResult::refusal(QStringLiteral("not built yet"));
}

QCoro::Task<GitResult> GitService::blame(QString folder, QString path, QString revision, QObject *owner,
                                         std::function<void(QList<BlameLine>)> found, int firstScreen)
{
    (void)folder, (void)path, (void)revision, (void)owner, (void)found, (void)firstScreen;
    co_return GitResult::refusal(QStringLiteral("not built yet"));
}

QCoro::Task<GitResult> GitService::searchHistory(QString folder, HistorySearch search, QObject *owner,
                                                 std::function<void(QList<SearchMatch>)> found)
{
    (void)folder, (void)search, (void)owner, (void)found;
    co_return GitResult::refusal(QStringLiteral("not built yet"));
}

} // namespace tarnwick
