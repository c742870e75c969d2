#include "git/GitService.h"
#include "git/PathLists.h"

#include <algorithm>

// Where the repository stands before an action, and the undo that puts it back there.
namespace tarnwick {

QCoro::Task<std::optional<WorkState>> GitService::headState(QString folder, bool shortBranch)
{
    WorkState state;
    QStringList branchQuery{QStringLiteral("symbolic-ref"), QStringLiteral("-q")};
    if (shortBranch)
        branchQuery.append(QStringLiteral("--short"));
    branchQuery.append(QStringLiteral("HEAD"));
    state.branch = (co_await git(folder, std::move(branchQuery))).standardOutput.trimmed();
    QStringList headQuery{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                          QStringLiteral("HEAD^{commit}")};
    const GitResult head = co_await git(std::move(folder), std::move(headQuery));
    state.head = head.standardOutput.trimmed();
    if (head.exitCode != 0 || state.head.isEmpty())
        co_return std::nullopt;
    co_return state;
}

QCoro::Task<std::optional<WorkState>> GitService::captureState(QString folder)
{
    const std::optional<WorkState> headed = co_await headState(folder, true);
    if (!headed)
        co_return std::nullopt;
    WorkState state = *headed;
    // A commit of the changes, written without touching the work tree, the index or the stash list.
    QStringList create{QStringLiteral("stash"), QStringLiteral("create"),
                        QStringLiteral("Перед отменой действия")};
    const GitResult created = co_await git(folder, std::move(create));
    if (created.exitCode != 0)
        co_return std::nullopt; // conflicted files: an operation is in the middle
    state.stash = created.standardOutput.trimmed();
    const QString base = state.stash.isEmpty() ? state.head : state.stash;
    QStringList trees{QStringLiteral("rev-parse"), base + QStringLiteral("^{tree}"),
                      (state.stash.isEmpty() ? base : base + QStringLiteral("^2")) + QStringLiteral("^{tree}")};
    const GitResult resolved = co_await git(folder, std::move(trees));
    const QStringList ids = resolved.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    if (resolved.exitCode != 0 || ids.size() != 2)
        co_return std::nullopt;
    state.worktreeTree = ids[0];
    state.indexTree = ids[1];
    QStringList others{QStringLiteral("ls-files"), QStringLiteral("--others"), QStringLiteral("--exclude-standard"),
                       QStringLiteral("-z")};
    const GitResult listed = co_await git(folder, readOnly(std::move(others)));
    if (listed.exitCode != 0)
        co_return std::nullopt;
    state.untracked = pathlists::nulSeparated(listed.standardOutput);
    std::sort(state.untracked.begin(), state.untracked.end());
    co_return state;
}

QCoro::Task<std::optional<WorkState>> GitService::captureHead(QString folder)
{
    // The full name of the branch: moveHeadBack gives it to update-ref.
    co_return co_await headState(std::move(folder), false);
}

QCoro::Task<GitResult> GitService::moveHeadBack(QString folder, WorkState before, WorkState after)
{
    const std::optional<WorkState> now = co_await captureHead(folder);
    if (!now || now->branch != after.branch || now->head != after.head || before.branch != after.branch)
        co_return GitResult::refusal(QStringLiteral("После этого действия в репозитории что-то изменилось (новые "
                                                    "коммиты или правки). Отменить его уже нельзя."));
    // Only if the ref still points where it did: a commit made meanwhile elsewhere is never lost.
    QStringList move{QStringLiteral("update-ref"), QStringLiteral("-m"), QStringLiteral("tarnwick: undo")};
    if (after.branch.isEmpty())
        move += {QStringLiteral("--no-deref"), QStringLiteral("HEAD")};
    else
        move.append(after.branch);
    move += {before.head, after.head};
    co_return co_await git(std::move(folder), std::move(move));
}

QCoro::Task<GitResult> GitService::restoreState(QString folder, WorkState before, WorkState after)
{
    const std::optional<WorkState> now = co_await captureState(folder);
    if (!now || !now->sameAs(after))
        co_return GitResult::refusal(QStringLiteral("После этого действия в репозитории что-то изменилось (новые "
                                                    "коммиты или правки). Отменить его уже нельзя."));
    if (auto refused = co_await filesInTheWay(
            folder, now->head, before.head,
            QStringLiteral("Отмена не выполнена: она перезаписала бы ваши файлы, которых нет в текущем коммите. "
                           "Переместите их и повторите: ")))
        co_return *refused;

    // Saved first: the changes there are now go into the store before anything is reset, so that a
    // crash or a failure half-way leaves them in "Недавно отменённые".
    QString kept;
    bool replaced = false;
    if (!now->stash.isEmpty()) {
        QStringList worktreeQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                                  QStringLiteral("-z"), now->head, now->stash};
        QStringList indexQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                               QStringLiteral("-z"), now->head, now->stash + QStringLiteral("^2")};
        QStringList changed = pathlists::nulSeparated((co_await git(folder, std::move(worktreeQuery))).standardOutput);
        const QStringList staged = pathlists::nulSeparated((co_await git(folder, std::move(indexQuery))).standardOutput);
        changed += staged;
        changed.removeDuplicates();
        const QString ref = newDiscardedRef();
        // Every tracked change, without naming each file; new files are never touched by the reset.
        const GitResult saved = co_await saveChanges(folder, {}, ref, QStringLiteral("Перед отменой действия"), false);
        if (saved.exitCode != 0)
            co_return saved;
        kept = ref;
        // Replaced: a changed file whose content, in the work tree or the index, the earlier state
        // does not have. A commit, a switch that carried the changes or a pull replaces nothing.
        const QString beforeWorktree = before.stash.isEmpty() ? before.head : before.stash;
        const QString beforeIndex = before.stash.isEmpty() ? before.head : before.stash + QStringLiteral("^2");
        QStringList worktreeDiffers{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                                    QStringLiteral("-z"), now->stash, beforeWorktree, QStringLiteral("--")};
        worktreeDiffers += changed;
        QStringList indexDiffers{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                                 QStringLiteral("-z"), now->stash + QStringLiteral("^2"), beforeIndex, QStringLiteral("--")};
        indexDiffers += staged;
        const GitResult worktreeAnswer = co_await gitWithPaths(folder, std::move(worktreeDiffers));
        const GitResult indexAnswer = staged.isEmpty() ? GitResult{} : co_await gitWithPaths(folder, std::move(indexDiffers));
        replaced = worktreeAnswer.exitCode != 0 || indexAnswer.exitCode != 0
            || !worktreeAnswer.standardOutput.isEmpty() || !indexAnswer.standardOutput.isEmpty();
    }

    // From here on, the branch, the index and the work tree change: all of it runs to its end, so that
    // a stop never leaves HEAD on one commit and the files of another.
    GitService whole = *this;
    whole.m_stopper = Stopper{};
    if (before.branch != now->branch) {
        if (before.branch.isEmpty()) {
            QStringList detach{QStringLiteral("update-ref"), QStringLiteral("--no-deref"), QStringLiteral("HEAD"),
                               before.head};
            const GitResult detached = co_await whole.git(folder, std::move(detach));
            if (detached.exitCode != 0)
                co_return detached;
        } else {
            const QString ref = QStringLiteral("refs/heads/") + before.branch;
            QStringList exists{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), ref};
            if ((co_await whole.git(folder, std::move(exists))).exitCode != 0) {
                QStringList recreate{QStringLiteral("update-ref"), ref, before.head, QString()};
                const GitResult made = co_await whole.git(folder, std::move(recreate));
                if (made.exitCode != 0)
                    co_return made;
            }
            QStringList point{QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), ref};
            const GitResult pointed = co_await whole.git(folder, std::move(point));
            if (pointed.exitCode != 0)
                co_return pointed;
        }
    }
    QStringList reset{QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("--quiet"), before.head};
    const GitResult wasReset = co_await whole.git(folder, std::move(reset));
    if (wasReset.exitCode != 0)
        co_return wasReset;
    if (!before.stash.isEmpty()) {
        // On exactly the commit it was made on: it applies cleanly.
        QStringList apply{QStringLiteral("stash"), QStringLiteral("apply"), QStringLiteral("--index"),
                          QStringLiteral("--quiet"), before.stash};
        const GitResult applied = co_await whole.git(folder, std::move(apply));
        if (applied.exitCode != 0)
            co_return applied;
    }
    // Back exactly as it was, with nothing lost: the copy made to be safe is not worth listing.
    if (!kept.isEmpty() && !replaced)
        co_await deleteSaved(folder, kept);
    co_return GitResult{};
}

} // namespace tarnwick
