#include "git/GitService.h"
#include "git/PathLists.h"
#include "git/SnapshotParsers.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

// Saved work brought back: exactly as it was where nothing moved, merged where the branch did, and
// refused with nothing changed where a file it would write has changed since.
namespace tarnwick {

QCoro::Task<GitResult> GitService::restoreSaved(QString folder, QString ref)
{
    const GitResult notFound = GitResult::refusal(QStringLiteral("Сохранённые изменения не найдены."));
    if (!ref.startsWith(QStringLiteral("refs/tarnwick/")))
        co_return notFound;
    const QString store = co_await savedWorkStore(folder, false);
    if (store.isEmpty())
        co_return notFound;
    QStringList resolve{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                        ref + QStringLiteral("^{commit}")};
    const GitResult resolved = co_await inStore(store, std::move(resolve));
    const QString commit = resolved.standardOutput.trimmed();
    if (resolved.exitCode != 0 || commit.isEmpty())
        co_return notFound;
    const GitResult fetched = co_await fetchSaved(folder, store, ref);
    if (fetched.exitCode != 0)
        co_return fetched;

    const QList<SavedWork> all = co_await savedWork(folder, ref);
    const auto entry = firstOrNull(all, [&ref](const SavedWork &work) { return work.ref == ref; });
    const auto forget = [this, &store, &ref, &commit]() -> QCoro::Task<GitResult> {
        QStringList remove{QStringLiteral("update-ref"), QStringLiteral("-d"), ref, commit};
        co_return co_await inStore(store, std::move(remove));
    };
    if (entry && entry->description.startsWith(discardedLinesDescription())) {
        const GitResult lines = co_await restoreDiscardedLines(folder, commit);
        if (lines.exitCode == 0)
            co_await forget();
        co_return lines;
    }
    const QString changedSince = QStringLiteral("Не возвращено: эти файлы изменились с тех пор. Сохраните или "
                                                "отмените их изменения и повторите: ");
    // Git writes the new files before it checks the others: check first, so that a refusal leaves
    // the work tree exactly as it was.
    if (entry && !entry->files.isEmpty()) {
        QStringList statusQuery = snapshot::statusEntryArguments();
        statusQuery += {QStringLiteral("--ignored"), QStringLiteral("--")};
        statusQuery += entry->files;
        const GitResult status = co_await gitWithPaths(folder, std::move(statusQuery));
        if (status.exitCode != 0)
            co_return status;
        QStringList listed;
        for (const snapshot::StatusEntry &line : snapshot::parseStatusEntries(status.standardOutput))
            listed.append(line.path);
        // A file already as the saved work has it is no obstacle: only one whose content differs
        // would be overwritten.
        QStringList differs{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                            QStringLiteral("-z"), commit, QStringLiteral("--")};
        differs += listed;
        const GitResult different = listed.isEmpty() ? GitResult{} : co_await gitWithPaths(folder, std::move(differs));
        const QStringList differingList = pathlists::nulSeparated(different.standardOutput);
        const QSet<QString> differing(differingList.cbegin(), differingList.cend());
        const QSet<QString> added(entry->untracked.cbegin(), entry->untracked.cend());
        QStringList changed;
        for (const QString &path : listed)
            if (differing.contains(path) || added.contains(path))
                changed.append(path);
        if (!changed.isEmpty())
            co_return GitResult::refusal(changedSince + pathlists::firstNames(changed));
        QStringList present;
        for (const QString &path : entry->untracked)
            if (QFileInfo::exists(QDir(folder).filePath(path)))
                present.append(path);
        if (!present.isEmpty())
            co_return GitResult::refusal(changedSince + pathlists::firstNames(present));
    }

    // Where the branch still has these files as they were when saved, each is written back exactly
    // as it was, in the index and in the work tree: no merge, so nothing another file has staged
    // stands in the way (git's own stash apply refuses then).
    if (entry && !entry->files.isEmpty()) {
        const QSet<QString> added(entry->untracked.cbegin(), entry->untracked.cend());
        QStringList tracked;
        for (const QString &path : entry->files)
            if (!added.contains(path))
                tracked.append(path);
        QStringList movedQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                               QStringLiteral("-z"), commit + QStringLiteral("^1"), QStringLiteral("HEAD"),
                               QStringLiteral("--")};
        movedQuery += tracked;
        const GitResult moved = tracked.isEmpty() ? GitResult{} : co_await gitWithPaths(folder, std::move(movedQuery));
        if (moved.exitCode == 0 && moved.standardOutput.isEmpty()) {
            const GitResult written = co_await writeBack(folder, commit, tracked, entry->untracked);
            if (written.exitCode == 0)
                co_await forget();
            co_return written;
        }
    }

    QStringList apply{QStringLiteral("stash"), QStringLiteral("apply"), QStringLiteral("--index"), QStringLiteral("--quiet"),
                      commit};
    GitResult applied = co_await git(folder, apply);
    if (applied.exitCode != 0 && applied.message().contains(QStringLiteral("--index"))) {
        // The staged part no longer fits the index (the branch moved): the files come back unstaged.
        apply.removeOne(QStringLiteral("--index"));
        applied = co_await git(folder, std::move(apply));
    }
    if (applied.exitCode == 0) {
        co_await forget();
        co_return GitResult{};
    }
    // Say what is on disk: files git merged with conflicts are in the work tree now, with markers.
    QStringList conflictQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U"),
                              QStringLiteral("-z")};
    const QStringList conflicts = pathlists::nulSeparated((co_await git(folder, std::move(conflictQuery))).standardOutput);
    if (!conflicts.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Изменения возвращены, но ветка с тех пор изменилась, и в этих файлах "
                                                    "конфликты: ")
                                     + pathlists::firstNames(conflicts)
                                     + QStringLiteral(". Выберите версию для каждого из них. Сохранённая копия осталась "
                                                      "в «Недавно отменённые»."));
    QStringList names;
    if (entry) {
        for (const QString &name : pathlists::namedInMessage(applied.message()))
            if (entry->files.contains(name))
                names.append(name);
    }
    if (!names.isEmpty())
        co_return GitResult::refusal(changedSince + pathlists::firstNames(names));
    co_return applied; // kept in the store: it can be tried again
}

QCoro::Task<GitResult> GitService::writeBack(QString folder, QString commit, QStringList tracked, QStringList untracked)
{
    QTemporaryDir scratch;
    const QString trackedList = scratch.filePath(QStringLiteral("tracked"));
    const QString untrackedList = scratch.filePath(QStringLiteral("untracked"));
    if (!scratch.isValid() || !pathlists::writePathList(trackedList, tracked) || !pathlists::writePathList(untrackedList, untracked))
        co_return GitResult::refusal(QStringLiteral("Не удалось подготовить сохранение изменений во временной папке."));
    const auto restore = [this, &folder](QString source, QStringList how, QString list) -> QCoro::Task<GitResult> {
        QStringList arguments{QStringLiteral("restore"), QStringLiteral("--source=") + source};
        arguments += how;
        arguments += pathlists::fromFile(list);
        co_return co_await gitWithPaths(folder, std::move(arguments));
    };
    // The work tree first, then the index: each side from its own tree of the saved commit.
    if (!tracked.isEmpty()) {
        const GitResult worktree = co_await restore(commit, {QStringLiteral("--worktree")}, trackedList);
        if (worktree.exitCode != 0)
            co_return worktree;
        const GitResult index = co_await restore(commit + QStringLiteral("^2"), {QStringLiteral("--staged")}, trackedList);
        if (index.exitCode != 0)
            co_return index;
    }
    if (!untracked.isEmpty()) {
        const GitResult added = co_await restore(commit + QStringLiteral("^3"), {QStringLiteral("--worktree")}, untrackedList);
        if (added.exitCode != 0)
            co_return added;
    }
    co_return GitResult{};
}

} // namespace tarnwick
