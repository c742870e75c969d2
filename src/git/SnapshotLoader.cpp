#include "git/GitService.h"
#include "git/SnapshotParsers.h"

#include <QFileInfo>

namespace tarnwick {

QCoro::Task<RepositorySnapshot> GitService::load(QString folder, QStringList extraGraphRevisions)
{
    if (!QFileInfo(folder).isDir())
        throw GitError(QStringLiteral("Папка не найдена: ") + folder);

    QStringList workTreeTest{QStringLiteral("rev-parse"), QStringLiteral("--is-inside-work-tree")};
    const GitResult inside = co_await git(folder, readOnly(std::move(workTreeTest)));
    if (inside.exitCode != 0) {
        const QString message = inside.message();
        throw GitError(message.isEmpty() ? QStringLiteral("Не удалось проверить Git-репозиторий в этой папке.")
                                         : message);
    }
    if (inside.standardOutput.trimmed() != u"true")
        throw GitError(QStringLiteral("Выбранная папка не находится внутри Git-репозитория."));

    // Tasks start at once: all seven children run together and are collected afterwards.
    auto branchRun = git(folder, readOnly(snapshot::branchArguments()));
    auto statusRun = git(folder, readOnly(snapshot::statusArguments()));
    auto commitRun = git(folder, readOnly(snapshot::recentCommitArguments()));
    auto remoteRun = git(folder, readOnly(snapshot::remoteArguments()));
    auto tagRun = git(folder, readOnly(snapshot::tagArguments()));
    auto topLevelRun = git(folder, readOnly(snapshot::topLevelArguments()));
    auto graphRun = git(folder, readOnly(snapshot::graphArguments(extraGraphRevisions)));

    const GitResult branches = co_await branchRun;
    const GitResult status = co_await statusRun;
    const GitResult commits = co_await commitRun;
    const GitResult remotes = co_await remoteRun;
    const GitResult tags = co_await tagRun;
    const GitResult topLevel = co_await topLevelRun;
    const GitResult graph = co_await graphRun;

    if (branches.exitCode != 0 || status.exitCode != 0) {
        const QString statusMessage = status.message();
        throw GitError(statusMessage.isEmpty() ? branches.message() : statusMessage);
    }

    RepositorySnapshot snapshot;
    const QString top = topLevel.standardOutput.trimmed();
    snapshot.path = top.isEmpty() ? folder : top;
    snapshot.name = snapshot::repositoryName(snapshot.path);

    snapshot::BranchList branchList = snapshot::parseBranches(branches.standardOutput);
    snapshot.branch = branchList.branch;
    snapshot.branches = std::move(branchList.branches);
    snapshot.hasUpstream = branchList.hasUpstream;

    snapshot::WorkingTreeStatus workingTree = snapshot::parseStatus(status.standardOutput);
    snapshot.changes = std::move(workingTree.changes);
    snapshot.ahead = workingTree.ahead;
    snapshot.behind = workingTree.behind;
    snapshot.clean = snapshot.changes.isEmpty();

    snapshot.commits = snapshot::parseRecentCommits(commits.standardOutput);
    snapshot::RemoteList remoteList = snapshot::parseRemotes(remotes.standardOutput);
    snapshot.remotes = std::move(remoteList.remotes);
    snapshot.remoteNames = std::move(remoteList.remoteNames);
    snapshot.tags = snapshot::parseTags(tags.standardOutput);
    snapshot.graph = snapshot::parseGraph(graph.standardOutput);
    co_return snapshot;
}

} // namespace tarnwick
