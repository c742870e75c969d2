/*
 * Reads one commit whole for display and the diff of one of its files. commitDetails parses the
 * commit with its files and fills in its parents from a second listing; commitFileDiff collects a
 * file's diff as it streams, stops holding it past set bounds, and parses it into hunks when it
 * was kept whole.
 */
#include "git/GitService.h"
#include "git/HistoryParsers.h"
#include "git/SnapshotParsers.h"

// A commit whole, and one file of it.
namespace tarnwick {

QCoro::Task<CommitDetails> GitService::commitDetails(QString folder, QString revision)
{
    // Both together: the commit with its files, and its parents' subjects.
    auto detailsRun = git(folder, readOnly(history::commitDetailsArguments(revision)));
    // Both runs are created before either is awaited, so the two git commands do not wait on each
    // other.
    auto parentsRun = git(folder, readOnly(history::parentArguments(revision)));
    const GitResult shown = co_await detailsRun;
    const GitResult parents = co_await parentsRun;
    CommitDetails details = history::parseCommitDetails(shown.standardOutput);
    // A failed run and output without a hash end in the same error.
    if (shown.exitCode != 0 || details.hash.isEmpty())
        throw GitError(QStringLiteral("Коммит не найден в репозитории."));
    // A failed parents run is not an error: the parents keep what parseCommitDetails gave them, as
    // does any parent missing from the second listing.
    if (parents.exitCode == 0) {
        const QList<GitCommit> known = snapshot::parseCommits(parents.standardOutput);
        for (GitCommit &parent : details.parents) {
            const auto found = std::find_if(known.cbegin(), known.cend(),
                                            [&parent](const GitCommit &c) { return c.hash == parent.hash; });
            if (found != known.cend())
                parent = *found;
        }
    }
    co_return details;
}

QCoro::Task<CommitFileDiff> GitService::commitFileDiff(QString folder, QString commit, CommitFileChange file)
{
    // Shared pointers: collect is copied into the run and fills the same diff and line count the
    // coroutine reads after the run ends.
    auto diff = std::make_shared<CommitFileDiff>();
    auto lines = std::make_shared<qsizetype>(0);
    // A diff past the bound is only marked, never held whole.
    const auto collect = [diff, lines](const QByteArray &chunk) {
        if (diff->diff.tooLarge)
            return;
        *lines += chunk.count('\n');
        // Crossing either bound once marks the diff too large for good; the bytes held so far are
        // dropped and the check above ignores every later chunk.
        if (*lines > keptDiffLines || diff->diff.bytes.size() + chunk.size() > partialDiffByteLimit) {
            diff->diff.tooLarge = true;
            diff->diff.bytes = QByteArray();
            return;
        }
        diff->diff.bytes += chunk;
    };
    const GitResult result =
        co_await gitWithPaths(std::move(folder), readOnly(history::commitFileDiffArguments(commit, file)), collect);
    if (result.exitCode != 0) {
        const QString message = result.message();
        throw GitError(message.isEmpty() ? QStringLiteral("Не удалось получить diff файла.") : message);
    }
    if (!diff->diff.tooLarge) {
        diff->hunks = FileDiffHunks::parse(diff->diff.bytes);
        // Binary comes from the parsed hunks when parsing succeeds, otherwise from git's "Binary
        // files" line in the raw diff; a binary diff keeps no hunks.
        diff->binary = diff->hunks ? diff->hunks->binary : diff->diff.bytes.contains("\nBinary files ");
        if (diff->binary)
            diff->hunks.reset();
    }
    co_return *diff;
}

} // namespace tarnwick
