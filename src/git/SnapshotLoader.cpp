#include "git/ConflictSides.h"
#include "git/GitService.h"
#include "git/SnapshotParsers.h"

#include <QFileInfo>

namespace tarnwick {

RepositorySnapshot::Unfinished GitService::unfinishedIn(const QString &gitFolder)
{
    using Unfinished = RepositorySnapshot::Unfinished;
    if (gitFolder.isEmpty())
        return Unfinished::None;
    const auto has = [&gitFolder](const char *name) { return QFileInfo::exists(gitFolder + u'/' + QLatin1String(name)); };
    if (has("rebase-merge") || has("rebase-apply"))
        return Unfinished::Rebase;
    if (has("MERGE_HEAD"))
        return Unfinished::Merge;
    if (has("CHERRY_PICK_HEAD"))
        return Unfinished::CherryPick;
    if (has("REVERT_HEAD"))
        return Unfinished::Revert;
    return Unfinished::None;
}

void GitService::countSavedWork(RepositorySnapshot &snapshot)
{
    // Saved work is counted from the store's folder: no git run for it.
    snapshot.discardedCount = 0;
    snapshot.leftHere.clear();
    const QString store = storeFolderOf(commonFolderOf(snapshot.gitFolder));
    if (!snapshot.gitFolder.isEmpty() && QFileInfo::exists(store)) {
        snapshot.discardedCount = int(savedRefsOnDisk(store, discardedPrefix()).size());
        if (savedRefsOnDisk(store, leftPrefix()).contains(leftRef(snapshot.branch)))
            snapshot.leftHere = leftRef(snapshot.branch);
    }
}

QCoro::Task<RepositorySnapshot> GitService::loadChanges(RepositorySnapshot snapshot)
{
    const GitResult status = co_await git(snapshot.path, readOnly(snapshot::statusArguments()));
    if (status.exitCode != 0)
        throw GitError(status.message());
    snapshot::WorkingTreeStatus workingTree = snapshot::parseStatus(status.standardOutput);
    snapshot.changes = std::move(workingTree.changes);
    snapshot.ahead = workingTree.ahead;
    snapshot.behind = workingTree.behind;
    snapshot.detached = workingTree.detached;
    snapshot.clean = snapshot.changes.isEmpty();
    countSavedWork(snapshot);
    co_return snapshot;
}

QCoro::Task<RepositorySnapshot> GitService::load(QString folder, QStringList extraGraphRevisions)
{
    GraphRevisionsFor fixed = [extra = std::move(extraGraphRevisions)](const QString &) { return extra; };
    co_return co_await load(std::move(folder), std::move(fixed));
}

QCoro::Task<RepositorySnapshot> GitService::load(QString folder, GraphRevisionsFor graphRevisionsFor)
{
    if (!QFileInfo(folder).isDir())
        throw GitError(QStringLiteral("Папка не найдена: ") + folder);

    // Every run starts at once, in the folder as given: a reopened repository is named by its top
    // level, and each answer but the graph's is the same from anywhere in the work tree. One run
    // answers whether this is a work tree and where its top level is; the graph runs again only
    // when that top level wants other extra commits than the folder did.
    // The longest runs start first (the status of a large work tree, then the history walks):
    // starting each child holds this thread for a moment, and the load lasts as long as the
    // slowest of them.
    const QStringList guessedRevisions = graphRevisionsFor ? graphRevisionsFor(folder) : QStringList();
    auto statusRun = git(folder, readOnly(snapshot::statusArguments()));
    auto graphRun = historyWalk(folder, snapshot::graphArguments(guessedRevisions));
    auto commitRun = git(folder, readOnly(snapshot::recentCommitArguments()));
    auto branchRun = git(folder, readOnly(snapshot::branchArguments()));
    auto tagRun = git(folder, readOnly(snapshot::tagArguments()));
    auto insideRun = git(folder, readOnly(snapshot::topLevelArguments()));
    auto remoteRun = git(folder, readOnly(snapshot::remoteArguments()));

    // All of them are collected before any answer is judged: none is left running behind a refusal.
    const GitResult inside = co_await insideRun;
    const GitResult branches = co_await branchRun;
    const GitResult status = co_await statusRun;
    const GitResult commits = co_await commitRun;
    const GitResult remotes = co_await remoteRun;
    const GitResult tags = co_await tagRun;
    GitResult graph = co_await graphRun;

    const QString answer = inside.standardOutput;
    const qsizetype lineEnd = answer.indexOf(u'\n');
    if (answer.left(lineEnd).trimmed() == u"false")
        throw GitError(QStringLiteral("Выбранная папка не находится внутри Git-репозитория."));
    if (inside.exitCode != 0) {
        const QString message = inside.message();
        throw GitError(message.isEmpty() ? QStringLiteral("Не удалось проверить Git-репозиторий в этой папке.")
                                         : message);
    }
    if (answer.left(lineEnd).trimmed() != u"true")
        throw GitError(QStringLiteral("Выбранная папка не находится внутри Git-репозитория."));
    const QStringList answered = answer.mid(lineEnd + 1).split(u'\n');
    const QString top = answered.value(0).trimmed();
    const QString gitFolder = answered.value(1).trimmed();
    if (graphRevisionsFor && !top.isEmpty()) {
        const QStringList wanted = graphRevisionsFor(top);
        if (wanted != guessedRevisions) {
            QStringList arguments = snapshot::graphArguments(wanted);
            graph = co_await historyWalk(folder, std::move(arguments));
        }
    }

    if (branches.exitCode != 0 || status.exitCode != 0) {
        const QString statusMessage = status.message();
        throw GitError(statusMessage.isEmpty() ? branches.message() : statusMessage);
    }

    RepositorySnapshot snapshot;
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
    snapshot.detached = workingTree.detached;
    snapshot.clean = snapshot.changes.isEmpty();

    snapshot.commits = snapshot::parseRecentCommits(commits.standardOutput);
    snapshot::RemoteList remoteList = snapshot::parseRemotes(remotes.standardOutput);
    snapshot.remotes = std::move(remoteList.remotes);
    snapshot.remoteNames = std::move(remoteList.remoteNames);
    snapshot.tags = snapshot::parseTags(tags.standardOutput);
    snapshot.graph = snapshot::parseGraph(graph.standardOutput);
    snapshot.gitFolder = gitFolder;
    snapshot.unfinished = unfinishedIn(gitFolder);
    snapshot.sides = conflictSidesIn(gitFolder, snapshot.unfinished, snapshot.graph, snapshot.branches);
    countSavedWork(snapshot);
    // The rest of the picture is still worth showing, but a list that came back short or empty
    // because its command failed is said so, with git's own words.
    const GitResult *const optional[] = {&commits, &remotes, &tags, &graph};
    for (const GitResult *result : optional) {
        if (result->exitCode == 0)
            continue;
        const QString message = result->message();
        snapshot.loadProblem = message.isEmpty() ? QStringLiteral("Команда завершилась с ошибкой.") : message;
        break;
    }
    co_return snapshot;
}

} // namespace tarnwick
