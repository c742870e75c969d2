#include "git/GitService.h"
#include "git/PathLists.h"
#include "git/SnapshotParsers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

// Saving changes into the store without touching the work tree or the index, and putting them
// aside: saved first, then taken out.
namespace tarnwick {
namespace {

using Variables = QList<std::pair<QString, QString>>;

// Tarnwick's own commits do not need the user's name, which may not even be set.
Variables ownIdentity(Variables variables = {})
{
    variables += {{QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Tarnwick")},
                  {QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("tarnwick@localhost")},
                  {QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Tarnwick")},
                  {QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("tarnwick@localhost")}};
    return variables;
}

// Removes the new files the user discarded, and the folders they leave empty; never a folder that
// still holds anything (an ignored file, say).
void removeNewFiles(const QString &top, const QStringList &paths)
{
    const QDir root(top);
    for (const QString &path : paths) {
        QFile::remove(root.filePath(path));
        QString folder = QFileInfo(path).path();
        while (!folder.isEmpty() && folder != u"." && root.rmdir(folder))
            folder = QFileInfo(folder).path();
    }
}

} // namespace

QCoro::Task<GitResult> GitService::saveChanges(QString folder, QStringList paths, QString ref, QString description,
                                               bool withNewFiles)
{
    // The whole status, not limited to the paths: a rename is paired only when both its names
    // are in view.
    const GitResult status = co_await git(folder, snapshot::statusEntryArguments());
    if (status.exitCode != 0)
        co_return status;
    // A path of the list, or inside a folder of it ("docs/"). A set: the list may name every one of
    // a hundred thousand changed files.
    QSet<QString> named;
    QStringList folders;
    for (const QString &wanted : std::as_const(paths)) {
        if (wanted.endsWith(u'/'))
            folders.append(wanted);
        else
            named.insert(wanted);
    }
    const auto chosen = [&paths, &named, &folders](const QString &path) {
        return paths.isEmpty() || named.contains(path)
            || std::any_of(folders.cbegin(), folders.cend(), [&path](const QString &folder) { return path.startsWith(folder); });
    };
    QStringList conflicted;
    QStringList tracked;   // changed in the index or the work tree
    QStringList untracked; // new files, and files only added with intent
    QStringList otherStaged;
    QStringList indexed;   // of those, the ones the index has
    QStringList intents;   // files only added with intent: in the index, yet saved as new
    for (const snapshot::StatusEntry &entry : snapshot::parseStatusEntries(status.standardOutput)) {
        // A rename goes whole: alone, one of its names would leave half of it staged.
        if (!chosen(entry.path) && (entry.original.isEmpty() || !chosen(entry.original))) {
            if (entry.staged()) {
                otherStaged.append(entry.path);
                if (!entry.original.isEmpty())
                    otherStaged.append(entry.original);
            }
            continue;
        }
        if (entry.conflicted())
            conflicted.append(entry.path);
        else if (entry.untracked() || entry.intentToAdd())
            untracked.append(entry.path);
        if (entry.intentToAdd())
            intents.append(entry.path);
        else
            tracked.append(entry.path);
        // Not in the index (a staged deletion, a rename's old name): nothing of the work tree to add.
        if (!entry.conflicted() && !entry.untracked() && !entry.intentToAdd() && entry.letters[0] != u'D')
            indexed.append(entry.path);
        if (!entry.original.isEmpty())
            tracked.append(entry.original);
    }
    if (!conflicted.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Сначала разрешите конфликты в: ") + pathlists::firstNames(conflicted));
    if (!withNewFiles)
        untracked.clear();
    if (tracked.isEmpty() && untracked.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Здесь нечего откладывать: изменений нет."));

    QStringList where{QStringLiteral("rev-parse"), QStringLiteral("--git-dir"), QStringLiteral("--verify"),
                      QStringLiteral("-q"), QStringLiteral("HEAD^{commit}")};
    const QStringList place = (co_await git(folder, std::move(where))).standardOutput.split(u'\n', Qt::SkipEmptyParts);
    if (place.size() != 2)
        co_return GitResult::refusal(QStringLiteral("Отложить изменения можно после первого коммита."));
    const QString index = QDir(folder).absoluteFilePath(place[0].trimmed()) + QStringLiteral("/index");
    const QString head = place[1].trimmed();
    const QString branch = co_await branchForSubject(folder);

    // Git's stash shape, built in indexes of our own: the work tree and the user's index are only
    // read. The index commit holds the staged state of exactly these paths, the tree of the top
    // commit their work tree state, the third parent the new files.
    QTemporaryDir scratch;
    const QString ownIndex = scratch.filePath(QStringLiteral("index"));
    const QString trackedList = scratch.filePath(QStringLiteral("tracked"));
    const QString otherList = scratch.filePath(QStringLiteral("other"));
    const QString untrackedList = scratch.filePath(QStringLiteral("untracked"));
    if (!scratch.isValid() || !pathlists::writePathList(trackedList, indexed) || !pathlists::writePathList(otherList, otherStaged)
        || !pathlists::writePathList(untrackedList, untracked))
        co_return GitResult::refusal(QStringLiteral("Не удалось подготовить сохранение изменений во временной папке."));
    const Variables withIndex = ownIdentity({{QStringLiteral("GIT_INDEX_FILE"), ownIndex}});
    if (QFileInfo::exists(index) && !QFile::copy(index, ownIndex))
        co_return GitResult::refusal(QStringLiteral("Не удалось прочитать индекс репозитория."));
    if (!QFileInfo::exists(ownIndex)) {
        QStringList read{QStringLiteral("read-tree"), head};
        const GitResult readTree = co_await gitWithVariables(folder, std::move(read), withIndex);
        if (readTree.exitCode != 0)
            co_return readTree;
    }
    if (!otherStaged.isEmpty()) {
        QStringList reset{QStringLiteral("reset"), QStringLiteral("-q"), head};
        reset += pathlists::fromFile(otherList);
        const GitResult others = co_await gitWithVariables(folder, std::move(reset), withIndex, true);
        if (others.exitCode != 0)
            co_return others;
    }
    const auto writeTree = [this, &folder](Variables variables) {
        return gitWithVariables(folder, QStringList{QStringLiteral("write-tree")}, std::move(variables));
    };
    const GitResult indexTree = co_await writeTree(withIndex);
    if (indexTree.exitCode != 0)
        co_return indexTree;
    QStringList indexCommitArguments{QStringLiteral("commit-tree"), indexTree.standardOutput.trimmed(),
                                     QStringLiteral("-p"), head, QStringLiteral("-m"),
                                     QStringLiteral("index on ") + branch + QStringLiteral(": ") + description};
    const GitResult indexCommit = co_await gitWithVariables(folder, std::move(indexCommitArguments), withIndex);
    if (indexCommit.exitCode != 0)
        co_return indexCommit;

    if (paths.isEmpty() && !intents.isEmpty()) {
        // A path only added with intent is not saved as tracked: it goes with the new files.
        QStringList drop{QStringLiteral("update-index"), QStringLiteral("--force-remove"), QStringLiteral("--")};
        drop += intents;
        const GitResult dropped = co_await gitWithVariables(folder, std::move(drop), withIndex, true);
        if (dropped.exitCode != 0)
            co_return dropped;
    }
    if (!indexed.isEmpty()) {
        QStringList update{QStringLiteral("--update")};
        // Every change: no pathspec at all, which git would match against every entry one by one.
        if (!paths.isEmpty())
            update += pathlists::fromFile(trackedList);
        const GitResult added = co_await addAsInWorkTree(folder, std::move(update), indexed, ownIndex);
        if (added.exitCode != 0)
            co_return added;
    }
    const GitResult worktreeTree = co_await writeTree(withIndex);
    if (worktreeTree.exitCode != 0)
        co_return worktreeTree;

    QStringList top{QStringLiteral("commit-tree"), worktreeTree.standardOutput.trimmed(), QStringLiteral("-p"), head,
                    QStringLiteral("-p"), indexCommit.standardOutput.trimmed()};
    if (!untracked.isEmpty()) {
        const QString newIndex = scratch.filePath(QStringLiteral("untracked-index"));
        const Variables withNewIndex = ownIdentity({{QStringLiteral("GIT_INDEX_FILE"), newIndex}});
        QStringList force{QStringLiteral("--force")};
        force += pathlists::fromFile(untrackedList);
        const GitResult added = co_await addAsInWorkTree(folder, std::move(force), untracked, newIndex);
        if (added.exitCode != 0)
            co_return added;
        const GitResult newTree = co_await writeTree(withNewIndex);
        if (newTree.exitCode != 0)
            co_return newTree;
        QStringList newCommitArguments{QStringLiteral("commit-tree"), newTree.standardOutput.trimmed(), QStringLiteral("-m"),
                                       QStringLiteral("untracked files on ") + branch + QStringLiteral(": ") + description};
        const GitResult newCommit = co_await gitWithVariables(folder, std::move(newCommitArguments), withNewIndex);
        if (newCommit.exitCode != 0)
            co_return newCommit;
        top += {QStringLiteral("-p"), newCommit.standardOutput.trimmed()};
    }
    top += {QStringLiteral("-m"), QStringLiteral("On ") + branch + QStringLiteral(": ") + description};
    const GitResult saved = co_await gitWithVariables(folder, std::move(top), withIndex);
    if (saved.exitCode != 0)
        co_return saved;
    const QString commit = saved.standardOutput.trimmed();

    // Work left on a branch before is not replaced: it joins the discarded, where it is kept for the
    // whole time from now on.
    if (ref.startsWith(leftPrefix())) {
        const QString store = co_await savedWorkStore(folder, false);
        QStringList oldQuery{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), ref};
        const QString old = store.isEmpty() ? QString() : (co_await inStore(store, std::move(oldQuery))).standardOutput.trimmed();
        if (!old.isEmpty()) {
            QStringList keep{QStringLiteral("update-ref"), newDiscardedRef() + QStringLiteral("-left"), old, QString()};
            const GitResult kept = co_await inStore(store, std::move(keep));
            if (kept.exitCode != 0)
                co_return kept;
        }
    }
    const GitResult stored = co_await keepInStore(folder, commit, ref);
    if (stored.exitCode != 0)
        co_return stored;
    co_return GitResult{commit, QString(), 0};
}

QCoro::Task<GitResult> GitService::addAsInWorkTree(QString folder, QStringList options, QStringList paths, QString index)
{
    QStringList add{QStringLiteral("add")};
    add += options;
    const GitResult added =
        co_await gitWithVariables(folder, std::move(add), {{QStringLiteral("GIT_INDEX_FILE"), index}}, true);
    if (added.exitCode != 0)
        co_return added;
    // A `clean` filter may change what it stores (drop a line, say), and the file would come back
    // different: files with a filter are kept as the work tree has them.
    QStringList filtered;
    constexpr qsizetype chunk = 500;
    for (qsizetype at = 0; at < paths.size(); at += chunk) {
        const GitResult answer = co_await git(folder, snapshot::filterArguments(paths.mid(at, chunk)));
        if (answer.exitCode != 0)
            co_return answer;
        for (const auto &[path, filter] : snapshot::parseFilters(answer.standardOutput)) {
            const QFileInfo file(QDir(folder).filePath(path));
            if (!filter.isEmpty() && file.isFile() && !file.isSymLink())
                filtered.append(path);
        }
    }
    if (filtered.isEmpty())
        co_return GitResult{};
    QStringList hash{QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--no-filters"), QStringLiteral("--")};
    hash += filtered;
    const GitResult hashed = co_await git(folder, std::move(hash));
    const QStringList blobs = hashed.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    if (hashed.exitCode != 0 || blobs.size() != filtered.size())
        co_return hashed.exitCode != 0 ? hashed : GitResult::refusal(QStringLiteral("Не удалось сохранить файлы."));
    QStringList place{QStringLiteral("update-index"), QStringLiteral("--add")};
    for (qsizetype i = 0; i < filtered.size(); ++i) {
        const bool executable = QFileInfo(QDir(folder).filePath(filtered[i])).isExecutable();
        place += {QStringLiteral("--cacheinfo"),
                  (executable ? QStringLiteral("100755,") : QStringLiteral("100644,")) + blobs[i].trimmed() + u','
                      + filtered[i]};
    }
    co_return co_await gitWithVariables(std::move(folder), std::move(place), {{QStringLiteral("GIT_INDEX_FILE"), index}});
}

QCoro::Task<GitResult> GitService::putAside(QString folder, QStringList paths, QString ref, QString description)
{
    const GitResult saved = co_await saveChanges(folder, paths, ref, description);
    if (saved.exitCode != 0)
        co_return saved;
    // Saved first; only now is anything taken out of the work tree and the index, and exactly what
    // the saved commit holds.
    const QList<QStringList> queries = snapshot::savedFilesArguments(saved.standardOutput);
    const GitResult held = co_await git(folder, queries[0]);
    const GitResult heldInIndex = co_await git(folder, queries[1]);
    const GitResult heldNew = co_await git(folder, queries[2]);
    if (held.exitCode != 0 || heldInIndex.exitCode != 0)
        co_return held.exitCode != 0 ? held : heldInIndex;
    QStringList tracked = pathlists::nulSeparated(held.standardOutput) + pathlists::nulSeparated(heldInIndex.standardOutput);
    tracked.removeDuplicates();
    const QStringList untracked = heldNew.exitCode == 0 ? pathlists::nulSeparated(heldNew.standardOutput) : QStringList();
    // A file added with intent is in the index but kept as new: it leaves the index too.
    QStringList intents;
    if (!untracked.isEmpty()) {
        QStringList inIndex{QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--")};
        inIndex += untracked;
        intents = pathlists::nulSeparated((co_await gitWithPaths(folder, std::move(inIndex))).standardOutput);
    }
    tracked += intents;
    if (!tracked.isEmpty()) {
        QTemporaryDir scratch;
        const QString list = scratch.filePath(QStringLiteral("paths"));
        if (!scratch.isValid() || !pathlists::writePathList(list, tracked))
            co_return GitResult::refusal(QStringLiteral("Изменения сохранены в «Недавно отменённые», но не убраны: не "
                                                        "удалось подготовить список файлов."));
        QStringList restore{QStringLiteral("restore"), QStringLiteral("--source=HEAD"), QStringLiteral("--staged"),
                            QStringLiteral("--worktree")};
        // Every change: the whole tree, not each file named (git would match every name against
        // every entry of a big index).
        if (paths.isEmpty())
            restore += {QStringLiteral("--"), QStringLiteral(".")};
        else
            restore += pathlists::fromFile(list);
        const GitResult restored = co_await gitWithPaths(folder, std::move(restore));
        if (restored.exitCode != 0)
            co_return restored;
    }
    removeNewFiles(folder, untracked);
    co_return saved;
}

} // namespace tarnwick
