/*
 * Keeps, lists and returns to the action journal's moments. keepState records HEAD's branch and
 * commit and saves any uncommitted changes under a ref. keepCommits copies commits that no ref
 * reaches into the saved-work store, so that gc cannot take them. reflogMoves lists HEAD's reflog
 * as moves. Before a return, stateObstacle checks that the commit and the saved changes still
 * exist and that the return would not drop commits already pushed. returnToState then moves HEAD,
 * resets and cleans the work tree, and restores the saved changes from a copy of their ref.
 */
#include "git/GitService.h"
#include "git/PathLists.h"
#include "git/ProcessRun.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

// The action journal's states: kept, read from the reflog, and returned to.
namespace tarnwick {
namespace {

// Unmerged entries of `git status --porcelain=v1 -z`: an operation is in the middle.
bool hasConflicts(const QString &status)
{
    // These are the XY codes git gives the unmerged entries of a conflict.
    static const QStringList unmerged{QStringLiteral("DD"), QStringLiteral("AU"), QStringLiteral("UD"),
                                      QStringLiteral("UA"), QStringLiteral("DU"), QStringLiteral("AA"),
                                      QStringLiteral("UU")};
    // Each NUL-separated entry starts with its two-letter XY code, so only the first two
    // characters are compared.
    for (const QString &entry : status.split(QChar(u'\0'), Qt::SkipEmptyParts))
        if (unmerged.contains(entry.left(2)))
            return true;
    return false;
}

} // namespace

QCoro::Task<std::optional<KeptState>> GitService::keepState(QString folder, QString ref)
{
    // With no commit to stand on there is nothing to keep.
    const std::optional<WorkState> headed = co_await headState(folder, true);
    if (!headed)
        co_return std::nullopt;
    KeptState kept{headed->branch, headed->head, QString()};
    QStringList status{QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
                       QStringLiteral("--untracked-files=all")};
    const GitResult listed = co_await git(folder, readOnly(std::move(status)));
    // No state is kept while a conflict is open, nor when status fails.
    if (listed.exitCode != 0 || hasConflicts(listed.standardOutput))
        co_return std::nullopt;
    // A clean tree keeps only the branch and the commit, and `changes` stays empty.
    if (listed.standardOutput.isEmpty())
        co_return kept;
    // Every change, new files included: what a return to this moment writes back.
    const GitResult saved = co_await saveChanges(folder, {}, ref, QStringLiteral("Журнал действий"), true);
    if (saved.exitCode != 0)
        co_return std::nullopt;
    // `changes` holds the ref name, and returnToState looks it up in the store.
    kept.changes = ref;
    co_return kept;
}

QCoro::Task<GitResult> GitService::keepCommits(QString folder, QStringList heads)
{
    // Empty names and duplicates are dropped first, so an empty list ends here without running
    // git.
    heads.removeAll(QString());
    heads.removeDuplicates();
    if (heads.isEmpty())
        co_return GitResult{};
    // What only these commits hold: objects no ref reaches (reflogs do not count, gc expires them).
    QStringList walk{QStringLiteral("rev-list"), QStringLiteral("--objects"), QStringLiteral("--ignore-missing")};
    walk += heads;
    // With `--not --all`, rev-list lists every object reachable from the heads but from no ref.
    // `--ignore-missing` passes over heads the repository no longer has.
    walk += {QStringLiteral("--not"), QStringLiteral("--all")};
    const GitResult orphaned = co_await git(folder, readOnly(std::move(walk)));
    if (orphaned.exitCode != 0)
        co_return orphaned;
    // As nearly always, every one of them is still on a branch: nothing to keep.
    if (orphaned.standardOutput.trimmed().isEmpty())
        co_return GitResult{};
    // The store is created here if needed.
    const QString store = co_await savedWorkStore(folder, true);
    if (store.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Не удалось создать хранилище сохранённых изменений в папке .git."));
    {
        // The scratch directory and its list file last only to the end of this block.
        QTemporaryDir scratch;
        QFile list(scratch.filePath(QStringLiteral("objects")));
        const QByteArray names = orphaned.standardOutput.toUtf8();
        // A short write counts as a failure, so the pack is never built from a truncated list.
        if (!scratch.isValid() || !list.open(QIODevice::WriteOnly) || list.write(names) != names.size() || !list.flush())
            co_return GitResult::refusal(QStringLiteral("Не удалось сохранить коммиты журнала: нет места во временной папке."));
        list.close();
        // A pack of the store's own: the store reads the rest through its alternates.
        QStringList pack{QStringLiteral("pack-objects"), QStringLiteral("--quiet"), store + QStringLiteral("/objects/pack/pack")};
        detail::ProcessRequest request = inRepository(folder, std::move(pack));
        request.inputFile = list.fileName();
        const GitResult packed = co_await execute(std::move(request));
        if (packed.exitCode != 0)
            co_return packed;
    }
    for (const QString &head : std::as_const(heads)) {
        // A head the store cannot find as a commit is skipped rather than failing the call.
        QStringList exists{QStringLiteral("cat-file"), QStringLiteral("-e"), head + QStringLiteral("^{commit}")};
        if ((co_await inStore(store, std::move(exists))).exitCode != 0)
            continue;
        // The ref names the commit inside the store, which is where stateObstacle and
        // returnToState look for it.
        QStringList name{QStringLiteral("update-ref"), keptCommitRef(head), head};
        const GitResult named = co_await inStore(store, std::move(name));
        if (named.exitCode != 0)
            co_return named;
    }
    co_return GitResult{};
}

QCoro::Task<QList<ReflogMove>> GitService::reflogMoves(QString folder, int limit)
{
    // One more than asked: the oldest move shown needs the one before it for where it came from.
    QStringList query{QStringLiteral("reflog"), QStringLiteral("show"), QStringLiteral("--date=unix"),
                      QStringLiteral("--format=%H%x00%gd%x00%gs%x00"),
                      QStringLiteral("-n") + QString::number(limit + 1), QStringLiteral("HEAD"), QStringLiteral("--")};
    // With `--date=unix`, each `%gd` ends in `@{seconds}`; for example `HEAD@{60}` is 60 seconds
    // past the epoch. Each entry is three NUL-ended fields followed by the newline git writes
    // between entries.
    const GitResult listed = co_await git(std::move(folder), readOnly(std::move(query)));
    QList<ReflogMove> moves;
    if (listed.exitCode != 0)
        co_return moves;
    static const QRegularExpression stamp(QStringLiteral("@\\{(\\d+)\\}$"));
    // The output ends in a NUL, so the last piece is empty. The loop takes only whole triples of
    // fields.
    const QStringList fields = listed.standardOutput.split(QChar(u'\0'));
    for (qsizetype at = 0; at + 2 < fields.size(); at += 3) {
        ReflogMove move;
        move.ref = QStringLiteral("HEAD");
        // The newline that ends the previous entry begins this field, and trimming removes it. For
        // example, `a\0HEAD@{5}\0msg\0\nb` splits into "a", "HEAD@{5}", "msg" and "\nb".
        move.to = fields[at].trimmed();
        const QRegularExpressionMatch time = stamp.match(fields[at + 1]);
        if (time.hasMatch())
            move.at = QDateTime::fromSecsSinceEpoch(time.captured(1).toLongLong());
        move.message = fields[at + 2];
        // The reflog runs newest first, so each move came from the commit the next older entry
        // moved to.
        if (!moves.isEmpty())
            moves.last().from = move.to;
        moves.append(std::move(move));
    }
    // The extra entry is only there to give the oldest shown move its `from`; when the reflog
    // holds no more entries than `limit`, the oldest move keeps an empty `from`.
    if (moves.size() > limit)
        moves.resize(limit);
    co_return moves;
}

// An empty string means the return may go ahead; any other string is the reason it may not.
QCoro::Task<QString> GitService::stateObstacle(QString folder, KeptState target)
{
    QStringList exists{QStringLiteral("cat-file"), QStringLiteral("-e"), target.head + QStringLiteral("^{commit}")};
    if ((co_await git(folder, std::move(exists))).exitCode != 0) {
        // The store is only looked up, never created. A missing commit is still acceptable if the
        // store keeps it under its kept ref.
        const QString store = co_await savedWorkStore(folder, false);
        QStringList kept{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                         keptCommitRef(target.head)};
        if (store.isEmpty() || (co_await inStore(store, std::move(kept))).exitCode != 0)
            co_return QStringLiteral("Коммита этого момента больше нет в репозитории: его удалила сборка мусора.");
    }
    if (!target.changes.isEmpty()) {
        const QString store = co_await savedWorkStore(folder, false);
        QStringList saved{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), target.changes};
        if (store.isEmpty() || (co_await inStore(store, std::move(saved))).exitCode != 0)
            co_return QStringLiteral("Изменения этого момента больше не хранятся.");
    }
    // The branch the return moves: commits it would lose that a remote already has were built on,
    // perhaps by others; taking them back is a force push, not a return.
    QString tip;
    // A detached moment moves no branch, so there are no commits to lose.
    if (target.branch.isEmpty()) {
        co_return QString();
    } else {
        QStringList branchTip{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                              QStringLiteral("refs/heads/") + target.branch + QStringLiteral("^{commit}")};
        const GitResult found = co_await git(folder, std::move(branchTip));
        tip = found.exitCode == 0 ? found.standardOutput.trimmed() : QString();
    }
    // A branch that is gone, or already at the moment's commit, loses nothing.
    if (tip.isEmpty() || tip == target.head)
        co_return QString();
    QStringList leaving{QStringLiteral("rev-list"), QStringLiteral("--count"), tip, QStringLiteral("^") + target.head};
    QStringList unpublished = leaving;
    unpublished += {QStringLiteral("--not"), QStringLiteral("--remotes")};
    const GitResult all = co_await historyWalk(folder, std::move(leaving));
    const GitResult local = co_await historyWalk(folder, std::move(unpublished));
    // Counts that fail do not block the return.
    if (all.exitCode != 0 || local.exitCode != 0)
        co_return QString();
    // The first count is the commits the branch would leave behind; the second is those not
    // reachable from any remote-tracking ref. For example, 5 left behind with 2 unpublished means
    // 3 are already on a remote.
    const int published = all.standardOutput.trimmed().toInt() - local.standardOutput.trimmed().toInt();
    if (published > 0)
        co_return QStringLiteral("Коммиты ветки «%1» после этого момента уже отправлены на сервер (%2). Вернуть их можно "
                                 "только принудительной отправкой.")
            .arg(target.branch)
            .arg(published);
    co_return QString();
}

QCoro::Task<GitResult> GitService::returnToState(QString folder, KeptState target)
{
    // The store is looked up without being created; an empty path means there is none.
    const QString store = co_await savedWorkStore(folder, false);
    QStringList exists{QStringLiteral("cat-file"), QStringLiteral("-e"), target.head + QStringLiteral("^{commit}")};
    if ((co_await git(folder, std::move(exists))).exitCode != 0) {
        // Taken from the repository by gc, kept in the store: it comes back first.
        const GitResult fetched = store.isEmpty() ? GitResult::refusal(QString())
                                                  : co_await fetchSaved(folder, store, keptCommitRef(target.head));
        if (fetched.exitCode != 0)
            co_return GitResult::refusal(
                QStringLiteral("Коммита этого момента больше нет в репозитории: его удалила сборка мусора."));
    }
    const std::optional<WorkState> now = co_await headState(folder, true);
    if (!now)
        co_return GitResult::refusal(QStringLiteral("В репозитории ещё нет коммитов."));
    // Any answer from filesInTheWay is a refusal, and it is returned as it is.
    if (auto refused = co_await filesInTheWay(
            folder, now->head, target.head,
            QStringLiteral("Возврат не выполнен: он перезаписал бы ваши файлы, которых нет в текущем коммите. "
                           "Переместите их и повторите: ")))
        co_return *refused;

    // From here on, the branch, the index and the work tree change: all of it runs to its end.
    GitService whole = *this;
    // The copy carries a fresh Stopper in place of this service's own.
    whole.m_stopper = Stopper{};
    if (target.branch.isEmpty()) {
        // `--no-deref` writes the commit into HEAD itself, so HEAD ends detached.
        QStringList detach{QStringLiteral("update-ref"), QStringLiteral("-m"), QStringLiteral("tarnwick: return"),
                           QStringLiteral("--no-deref"), QStringLiteral("HEAD"), target.head};
        const GitResult detached = co_await whole.git(folder, std::move(detach));
        if (detached.exitCode != 0)
            co_return detached;
    } else if (target.branch != now->branch) {
        const QString ref = QStringLiteral("refs/heads/") + target.branch;
        QStringList point{QStringLiteral("symbolic-ref"), QStringLiteral("-m"), QStringLiteral("tarnwick: return"),
                          QStringLiteral("HEAD"), ref};
        const GitResult pointed = co_await whole.git(folder, std::move(point));
        if (pointed.exitCode != 0)
            co_return pointed;
    }
    // Moves the branch HEAD now names (made again when it was deleted) and rewrites the index and
    // the work tree. New files go too (the present was kept with them); ignored ones stay.
    QStringList reset{QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("--quiet"), target.head};
    const GitResult wasReset = co_await whole.git(folder, std::move(reset));
    if (wasReset.exitCode != 0)
        co_return wasReset;
    // Untracked files and directories are removed, but ignored ones stay because `-x` is not
    // given.
    QStringList clean{QStringLiteral("clean"), QStringLiteral("-f"), QStringLiteral("-d"), QStringLiteral("-q")};
    const GitResult cleaned = co_await whole.git(folder, std::move(clean));
    if (cleaned.exitCode != 0)
        co_return cleaned;
    if (target.changes.isEmpty())
        co_return GitResult{};
    // Brought back from a copy, so that the moment's own entry stays for the next return.
    QStringList resolve{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), target.changes};
    const GitResult saved = store.isEmpty() ? GitResult::refusal(QString()) : co_await inStore(store, std::move(resolve));
    if (saved.exitCode != 0)
        co_return GitResult::refusal(QStringLiteral("Изменения этого момента больше не хранятся."));
    // The copy points at the same commit as the saved ref, and restoreSaved is given the copy's
    // name, so the moment's own ref is left untouched.
    const QString copy = target.changes + QStringLiteral("-return");
    QStringList name{QStringLiteral("update-ref"), copy, saved.standardOutput.trimmed()};
    const GitResult named = co_await inStore(store, std::move(name));
    if (named.exitCode != 0)
        co_return named;
    co_return co_await whole.restoreSaved(std::move(folder), copy);
}

} // namespace tarnwick
