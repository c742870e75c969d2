/*
 * Adds to GitService the operations that take back or amend the last commit, switch branches with
 * refusals that explain themselves, and record and restore whole repository states for undo. Undo
 * works in pairs: captureState or captureHead records a WorkState before and after an action, and
 * restoreState or moveHeadBack later compare the present with the "after" state, refuse if
 * anything moved, and then put back the "before" state. restoreState first saves the current
 * tracked changes under a ref built from discardedPrefix(), then moves the branch, index and work
 * tree with a copy of the service that has a fresh Stopper. Refusals carry Russian messages, some
 * built from git's own error text.
 */
#include "git/GitService.h"
#include "git/ProcessRun.h"
#include "git/SnapshotParsers.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

// Never stuck, never lost: work put aside before the work tree is touched, the last commit taken
// back or amended, a branch switch that explains itself, and the undo.
namespace tarnwick {
namespace {

// Splits the output of a -z command on NUL; SkipEmptyParts drops the empty piece after the final
// NUL, and empty output gives an empty list.
QStringList nulSeparated(const QString &output)
{
    return output.split(QChar(0), Qt::SkipEmptyParts);
}

// The file names git lists, one per tab-indented line, under a refusal.
QStringList namedInMessage(const QString &message)
{
    QStringList names;
    for (const QString &line : message.split(u'\n')) {
        // Only tab-indented lines are taken; trimmed() strips the tab, so "\tsrc/a.txt" becomes
        // "src/a.txt".
        if (line.startsWith(u'\t'))
            names.append(line.trimmed());
    }
    return names;
}

// Joins at most five names; seven names give "a, b, c, d, e, …", and an empty list gives an empty
// string.
QString firstNames(const QStringList &names)
{
    constexpr qsizetype named = 5;
    QString list = names.mid(0, named).join(QStringLiteral(", "));
    if (names.size() > named)
        list += QStringLiteral(", …");
    return list;
}

} // namespace

QCoro::Task<GitResult> GitService::lastCommitMessage(QString folder)
{
    // %B is the raw subject and body of HEAD; the trim below drops the newline git prints after
    // it.
    QStringList arguments{QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B"),
                          QStringLiteral("HEAD")};
    GitResult result = co_await git(std::move(folder), readOnly(std::move(arguments)));
    result.standardOutput = result.standardOutput.trimmed();
    co_return result;
}

QCoro::Task<GitResult> GitService::lastCommitPublished(QString folder)
{
    // --contains HEAD limited to refs/remotes/ lists remote-tracking refs that already hold the
    // commit; --count=1 stops after the first one found.
    QStringList arguments{QStringLiteral("for-each-ref"), QStringLiteral("--count=1"),
                          QStringLiteral("--format=%(refname)"), QStringLiteral("--contains"), QStringLiteral("HEAD"),
                          QStringLiteral("refs/remotes/")};
    GitResult result = co_await git(std::move(folder), readOnly(std::move(arguments)));
    // Only on success is the output rewritten to "yes" or an empty string, so callers test
    // emptiness; on failure git's output is left as it was.
    if (result.exitCode == 0)
        result.standardOutput = result.standardOutput.trimmed().isEmpty() ? QString() : QStringLiteral("yes");
    co_return result;
}

QCoro::Task<GitResult> GitService::undoLastCommit(QString folder)
{
    QStringList branchQuery{QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"),
                            QStringLiteral("HEAD")};
    // symbolic-ref -q prints nothing when HEAD is detached, so empty output means there is no
    // branch to move back; the exit code is not checked.
    if ((co_await git(folder, std::move(branchQuery))).standardOutput.trimmed().isEmpty())
        co_return GitResult::refusal(QStringLiteral("Отменить коммит можно только на ветке."));
    QStringList parentsQuery{QStringLiteral("rev-list"), QStringLiteral("--parents"), QStringLiteral("-n"),
                             QStringLiteral("1"), QStringLiteral("HEAD")};
    // rev-list --parents prints the HEAD commit followed by its parents' ids, and fails when HEAD
    // has no commit yet.
    const GitResult parents = co_await git(folder, std::move(parentsQuery));
    if (parents.exitCode != 0)
        co_return GitResult::refusal(QStringLiteral("На этой ветке ещё нет коммитов."));
    // The published check comes before the parent count, so a pushed root or merge commit gets the
    // "already sent" refusal.
    const GitResult published = co_await lastCommitPublished(folder);
    if (published.exitCode != 0)
        co_return published;
    if (!published.standardOutput.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Этот коммит уже отправлен в удалённый репозиторий, и у других он "
                                                    "может уже быть. Отменить его здесь нельзя."));
    // Words minus one is the parent count: "c p" gives 1, a root commit "c" gives 0, and a merge
    // "c p1 p2" gives 2.
    const qsizetype count = parents.standardOutput.trimmed().split(u' ', Qt::SkipEmptyParts).size() - 1;
    if (count == 0)
        co_return GitResult::refusal(QStringLiteral("Это первый коммит репозитория: отменить его так нельзя."));
    if (count > 1)
        co_return GitResult::refusal(QStringLiteral("Последний коммит — слияние. Его так отменить нельзя; сразу после "
                                                    "слияния поможет «Отменить действие»."));
    // Read before the reset, while HEAD still names the commit being undone.
    const GitResult message = co_await lastCommitMessage(folder);
    if (message.exitCode != 0)
        co_return message;
    // --soft moves only the branch back one commit; the index and work tree keep the commit's
    // content, so its changes stay staged.
    QStringList reset{QStringLiteral("reset"), QStringLiteral("--soft"), QStringLiteral("HEAD~1")};
    const GitResult undone = co_await git(std::move(folder), std::move(reset));
    if (undone.exitCode != 0)
        co_return undone;
    // On success the old commit message is returned as standardOutput.
    co_return GitResult{message.standardOutput, QString(), 0};
}

QCoro::Task<GitResult> GitService::amendLastCommit(QString folder, QString message)
{
    // --cleanup=whitespace strips leading and trailing blank lines and trailing spaces but keeps
    // lines starting with #.
    QStringList arguments{QStringLiteral("commit"), QStringLiteral("--amend"), QStringLiteral("--cleanup=whitespace"),
                          QStringLiteral("-m"), std::move(message)};
    co_return co_await gitWithoutEditor(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::switchBranch(QString folder, QString branch)
{
    // The full refs/heads/ path means only a local branch resolves, and ^{commit} makes the result
    // a commit id that filesInTheWay can compare against HEAD.
    QStringList resolve{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), endOfOptions(),
                        QStringLiteral("refs/heads/") + branch + QStringLiteral("^{commit}")};
    const GitResult target = co_await git(folder, std::move(resolve));
    if (target.exitCode != 0 || target.standardOutput.trimmed().isEmpty())
        co_return GitResult::refusal(QStringLiteral("Ветка «") + branch + QStringLiteral("» не найдена."));
    // Without a HEAD commit the files-in-the-way check is skipped; when it does return a refusal,
    // that refusal is returned as is.
    if (co_await hasHead(folder)) {
        if (auto refused = co_await filesInTheWay(
                folder, QStringLiteral("HEAD"), target.standardOutput.trimmed(),
                QStringLiteral("Переключение отменено: файлы ветки «") + branch
                    + QStringLiteral("» заменили бы ваши файлы, которых нет в текущем коммите. Переместите их и повторите: ")))
            co_return *refused;
    }
    const GitResult switched = co_await checkout(folder, branch);
    if (switched.exitCode == 0)
        co_return switched;
    const QString message = switched.message();
    const QStringList names = namedInMessage(message);
    // Checked before the plain "would be overwritten" test below, because git's message about
    // untracked files contains that phrase too.
    if (message.contains(QStringLiteral("untracked working tree files would be overwritten")))
        co_return GitResult::refusal(QStringLiteral("На ветке «") + branch
                                     + QStringLiteral("» есть файлы с теми же именами, что у ваших новых файлов. Оставьте "
                                                      "изменения здесь или переместите эти файлы: ")
                                     + firstNames(names));
    if (message.contains(QStringLiteral("would be overwritten")))
        co_return GitResult::refusal(QStringLiteral("Ваши изменения нельзя перенести: на ветке «") + branch
                                     + QStringLiteral("» эти файлы другие. Оставьте изменения здесь или создайте коммит: ")
                                     + firstNames(names));
    // An index with unmerged entries blocks checkout; both phrases map to the same refusal.
    if (message.contains(QStringLiteral("resolve your current index")) || message.contains(QStringLiteral("unmerged")))
        co_return GitResult::refusal(
            QStringLiteral("Сначала разрешите конфликты и завершите или прервите незавершённую операцию."));
    // Any other failure is passed on unchanged.
    co_return switched;
}

// Records branch (short name, empty when detached), head commit, a stash commit of the changes,
// the work tree and index trees, and the sorted untracked names; any failed query gives nullopt.
QCoro::Task<std::optional<WorkState>> GitService::captureState(QString folder)
{
    WorkState state;
    QStringList branchQuery{QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"),
                            QStringLiteral("HEAD")};
    state.branch = (co_await git(folder, std::move(branchQuery))).standardOutput.trimmed();
    QStringList headQuery{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                          QStringLiteral("HEAD^{commit}")};
    const GitResult head = co_await git(folder, std::move(headQuery));
    state.head = head.standardOutput.trimmed();
    if (head.exitCode != 0 || state.head.isEmpty())
        co_return std::nullopt;
    // A commit of the changes, written without touching the work tree, the index or the stash list.
    QStringList create{QStringLiteral("stash"), QStringLiteral("create"),
                        QStringLiteral("Перед отменой действия")};
    // stash create prints nothing when there are no local changes, which leaves state.stash empty.
    const GitResult created = co_await git(folder, std::move(create));
    if (created.exitCode != 0)
        co_return std::nullopt; // conflicted files: an operation is in the middle
    state.stash = created.standardOutput.trimmed();
    // A stash commit's tree is the work tree and its second parent holds the index; without one
    // both trees are HEAD's, e.g. "H^{tree}" twice, otherwise "S^{tree}" and "S^2^{tree}".
    const QString base = state.stash.isEmpty() ? state.head : state.stash;
    QStringList trees{QStringLiteral("rev-parse"), base + QStringLiteral("^{tree}"),
                      (state.stash.isEmpty() ? base : base + QStringLiteral("^2")) + QStringLiteral("^{tree}")};
    const GitResult resolved = co_await git(folder, std::move(trees));
    const QStringList ids = resolved.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    // Exactly two ids, work tree then index, are required.
    if (resolved.exitCode != 0 || ids.size() != 2)
        co_return std::nullopt;
    state.worktreeTree = ids[0];
    state.indexTree = ids[1];
    QStringList others{QStringLiteral("ls-files"), QStringLiteral("--others"), QStringLiteral("--exclude-standard"),
                       QStringLiteral("-z")};
    const GitResult listed = co_await git(folder, readOnly(std::move(others)));
    if (listed.exitCode != 0)
        co_return std::nullopt;
    state.untracked = nulSeparated(listed.standardOutput);
    // Sorted, so the list has one order however git happens to list the files.
    std::sort(state.untracked.begin(), state.untracked.end());
    co_return state;
}

// Records only branch and head; the branch is the full ref name (no --short), which moveHeadBack
// hands straight to update-ref.
QCoro::Task<std::optional<WorkState>> GitService::captureHead(QString folder)
{
    WorkState state;
    QStringList branchQuery{QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")};
    state.branch = (co_await git(folder, std::move(branchQuery))).standardOutput.trimmed();
    QStringList headQuery{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                          QStringLiteral("HEAD^{commit}")};
    const GitResult head = co_await git(folder, std::move(headQuery));
    state.head = head.standardOutput.trimmed();
    if (head.exitCode != 0 || state.head.isEmpty())
        co_return std::nullopt;
    co_return state;
}

QCoro::Task<GitResult> GitService::moveHeadBack(QString folder, WorkState before, WorkState after)
{
    const std::optional<WorkState> now = co_await captureHead(folder);
    // Refused unless HEAD still sits on the same branch and commit as right after the action, and
    // the action itself did not change branch.
    if (!now || now->branch != after.branch || now->head != after.head || before.branch != after.branch)
        co_return GitResult::refusal(QStringLiteral("После этого действия в репозитории что-то изменилось (новые "
                                                    "коммиты или правки). Отменить его уже нельзя."));
    // Only if the ref still points where it did: a commit made meanwhile elsewhere is never lost.
    QStringList move{QStringLiteral("update-ref"), QStringLiteral("-m"), QStringLiteral("tarnwick: undo")};
    // When detached, --no-deref updates HEAD itself instead of a branch it points to.
    if (after.branch.isEmpty())
        move += {QStringLiteral("--no-deref"), QStringLiteral("HEAD")};
    else
        move.append(after.branch);
    // New value before.head, expected old value after.head: git updates the ref only if it still
    // holds after.head.
    move += {before.head, after.head};
    co_return co_await git(std::move(folder), std::move(move));
}

QCoro::Task<GitResult> GitService::restoreState(QString folder, WorkState before, WorkState after)
{
    const std::optional<WorkState> now = co_await captureState(folder);
    // The whole present state, changes and untracked files included, must match what was recorded
    // right after the action.
    if (!now || !now->sameAs(after))
        co_return GitResult::refusal(QStringLiteral("После этого действия в репозитории что-то изменилось (новые "
                                                    "коммиты или правки). Отменить его уже нельзя."));
    // Checks the step from the present HEAD back to before.head, refusing when it would overwrite
    // files not in the current commit.
    if (auto refused = co_await filesInTheWay(
            folder, now->head, before.head,
            QStringLiteral("Отмена не выполнена: она перезаписала бы ваши файлы, которых нет в текущем коммите. "
                           "Переместите их и повторите: ")))
        co_return *refused;

    // Saved first: the changes there are now go into the store before anything is reset, so that a
    // crash or a failure half-way leaves them in "Недавно отменённые".
    QString kept;
    bool replaced = false;
    // Nothing is saved, and replaced stays false, when there are no local changes.
    if (!now->stash.isEmpty()) {
        QStringList worktreeQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                                  QStringLiteral("-z"), now->head, now->stash};
        QStringList indexQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                               QStringLiteral("-z"), now->head, now->stash + QStringLiteral("^2")};
        // Union of paths whose work tree or index content differs from HEAD, each listed once.
        QStringList changed = nulSeparated((co_await git(folder, std::move(worktreeQuery))).standardOutput);
        const QStringList staged = nulSeparated((co_await git(folder, std::move(indexQuery))).standardOutput);
        changed += staged;
        changed.removeDuplicates();
        // The saved ref is named by the prefix plus the current time in milliseconds.
        const QString ref = discardedPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch());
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
        // Limited to the changed paths, so only files the reset would actually overwrite are
        // compared.
        worktreeDiffers += changed;
        QStringList indexDiffers{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                                 QStringLiteral("-z"), now->stash + QStringLiteral("^2"), beforeIndex, QStringLiteral("--")};
        indexDiffers += staged;
        const GitResult worktreeAnswer = co_await gitWithPaths(folder, std::move(worktreeDiffers));
        // The index comparison is skipped when nothing is staged, leaving an empty result in its
        // place.
        const GitResult indexAnswer = staged.isEmpty() ? GitResult{} : co_await gitWithPaths(folder, std::move(indexDiffers));
        // Any failed diff also counts as replaced, so in doubt the saved copy is kept.
        replaced = worktreeAnswer.exitCode != 0 || indexAnswer.exitCode != 0
            || !worktreeAnswer.standardOutput.isEmpty() || !indexAnswer.standardOutput.isEmpty();
    }

    // From here on, the branch, the index and the work tree change: all of it runs to its end, so that
    // a stop never leaves HEAD on one commit and the files of another.
    GitService whole = *this;
    whole.m_stopper = Stopper{};
    // The branch is restored first, so the hard reset below moves the branch that was checked out
    // before.
    if (before.branch != now->branch) {
        if (before.branch.isEmpty()) {
            // Going back to a detached HEAD: before.head is written into HEAD itself, leaving
            // every branch where it is.
            QStringList detach{QStringLiteral("update-ref"), QStringLiteral("--no-deref"), QStringLiteral("HEAD"),
                               before.head};
            const GitResult detached = co_await whole.git(folder, std::move(detach));
            if (detached.exitCode != 0)
                co_return detached;
        } else {
            const QString ref = QStringLiteral("refs/heads/") + before.branch;
            QStringList exists{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), ref};
            // When the branch was deleted since, it is recreated; the empty expected old value
            // makes update-ref succeed only if the ref does not exist.
            if ((co_await whole.git(folder, std::move(exists))).exitCode != 0) {
                QStringList recreate{QStringLiteral("update-ref"), ref, before.head, QString()};
                const GitResult made = co_await whole.git(folder, std::move(recreate));
                if (made.exitCode != 0)
                    co_return made;
            }
            // Points HEAD at the branch without touching the index or any files.
            QStringList point{QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), ref};
            const GitResult pointed = co_await whole.git(folder, std::move(point));
            if (pointed.exitCode != 0)
                co_return pointed;
        }
    }
    // Sets HEAD's target, the index and the tracked files to before.head; untracked files stay as
    // they are.
    QStringList reset{QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("--quiet"), before.head};
    const GitResult wasReset = co_await whole.git(folder, std::move(reset));
    if (wasReset.exitCode != 0)
        co_return wasReset;
    if (!before.stash.isEmpty()) {
        // On exactly the commit it was made on: it applies cleanly.
        QStringList apply{QStringLiteral("stash"), QStringLiteral("apply"), QStringLiteral("--index"),
                          QStringLiteral("--quiet"), before.stash};
        // --index restores the staged and unstaged parts separately, as they were recorded.
        const GitResult applied = co_await whole.git(folder, std::move(apply));
        if (applied.exitCode != 0)
            co_return applied;
    }
    // Back exactly as it was, with nothing lost: the copy made to be safe is not worth listing.
    if (!kept.isEmpty() && !replaced)
        co_await deleteSaved(folder, kept);
    // Success with an empty result.
    co_return GitResult{};
}

} // namespace tarnwick
