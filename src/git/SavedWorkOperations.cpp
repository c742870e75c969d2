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

QStringList nulSeparated(const QString &output)
{
    return output.split(QChar(0), Qt::SkipEmptyParts);
}

// The file names git lists, one per tab-indented line, under a refusal.
QStringList namedInMessage(const QString &message)
{
    QStringList names;
    for (const QString &line : message.split(u'\n')) {
        if (line.startsWith(u'\t'))
            names.append(line.trimmed());
    }
    return names;
}

QString firstNames(const QStringList &names)
{
    constexpr qsizetype named = 5;
    QString list = names.mid(0, named).join(QStringLiteral(", "));
    if (names.size() > named)
        list += QStringLiteral(", …");
    return list;
}

// "On main: message" → "message"; a branch name never holds ": ".
QString stashDescription(const QString &subject)
{
    const qsizetype at = subject.indexOf(QStringLiteral(": "));
    return at < 0 ? subject : subject.mid(at + 2);
}

QString stashBranch(const QString &subject)
{
    static const QRegularExpression onBranch(QStringLiteral("^(?:On|WIP on) ([^:]+):"));
    const QRegularExpressionMatch match = onBranch.match(subject);
    const QString branch = match.hasMatch() ? match.captured(1) : QString();
    return branch == u"(no branch)" ? QString() : branch;
}

} // namespace

QString GitService::leftRef(const QString &branch)
{
    // Hexadecimal: "feature" and "feature/x" can both have work left on them, which as ref names
    // would clash (one would have to be a folder of the other).
    return leftPrefix() + QString::fromLatin1(branch.toUtf8().toHex());
}

QCoro::Task<GitResult> GitService::putAside(QString folder, QStringList paths, QString ref, QString description)
{
    // The whole status, not limited to the paths: a rename is paired only when both its names
    // are in view.
    QStringList statusQuery{QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
                            QStringLiteral("--untracked-files=all")};
    const GitResult status = co_await git(folder, std::move(statusQuery));
    if (status.exitCode != 0)
        co_return status;
    // A path of the list, or inside a folder of it ("docs/").
    const auto chosen = [&paths](const QString &path) {
        return paths.isEmpty() || std::any_of(paths.cbegin(), paths.cend(), [&path](const QString &wanted) {
                   return path == wanted || (wanted.endsWith(u'/') && path.startsWith(wanted));
               });
    };
    QStringList conflicted;
    QStringList extra;
    QStringList unstageFirst;
    bool anything = false;
    const QStringList entries = nulSeparated(status.standardOutput);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &entry = entries[i];
        const bool renamed = entry.startsWith(u'R') || entry.startsWith(u'C');
        // The original path follows a rename: it goes with the new one, or its deletion would stay
        // staged on its own.
        const QString original = renamed && i + 1 < entries.size() ? entries[++i] : QString();
        if (entry.size() < 4 || !chosen(entry.mid(3)))
            continue;
        anything = true;
        const GitChange change{entry.mid(3), entry.left(2)};
        if (change.conflicted())
            conflicted.append(change.path);
        if (!original.isEmpty() && !paths.isEmpty() && !paths.contains(original))
            extra.append(original);
        // A path named on its own must be in the index for git to stash it: a staged deletion, or
        // a rename's two names, are unstaged first (their content is kept all the same).
        if (!paths.isEmpty() && (entry.startsWith(u'D') || renamed)) {
            unstageFirst.append(change.path);
            if (!original.isEmpty())
                unstageFirst.append(original);
        }
    }
    paths += extra;
    if (!conflicted.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Сначала разрешите конфликты в: ") + firstNames(conflicted));
    if (!anything)
        co_return GitResult::refusal(QStringLiteral("Здесь нечего откладывать: изменений нет."));
    if (!co_await hasHead(folder))
        co_return GitResult::refusal(QStringLiteral("Отложить изменения можно после первого коммита."));

    if (!unstageFirst.isEmpty()) {
        QStringList reset{QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--")};
        reset += unstageFirst;
        const GitResult unstaged = co_await gitWithPaths(folder, std::move(reset));
        if (unstaged.exitCode != 0)
            co_return unstaged;
    }
    QStringList topQuery{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                         QStringLiteral("refs/stash")};
    const QString stashBefore = (co_await git(folder, topQuery)).standardOutput.trimmed();
    QStringList push{QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--include-untracked"),
                     QStringLiteral("--quiet"), QStringLiteral("-m"), description};
    if (!paths.isEmpty()) {
        push.append(QStringLiteral("--"));
        push += paths;
    }
    // Without paths, not through gitWithPaths: git 2.39 leaves new files out of a stash pushed with
    // --literal-pathspecs and no path.
    const GitResult pushed = paths.isEmpty() ? co_await git(folder, std::move(push))
                                             : co_await gitWithPaths(folder, std::move(push));
    if (pushed.exitCode != 0)
        co_return pushed;
    const QString saved = (co_await git(folder, topQuery)).standardOutput.trimmed();
    if (saved.isEmpty() || saved == stashBefore)
        co_return GitResult::refusal(QStringLiteral("Здесь нечего откладывать: изменений нет."));

    // What was under the same ref (work left on this branch before) joins the discarded.
    QStringList oldQuery{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), ref};
    const QString old = (co_await git(folder, std::move(oldQuery))).standardOutput.trimmed();
    if (!old.isEmpty() && ref.startsWith(leftPrefix())) {
        QStringList keep{QStringLiteral("update-ref"),
                         discardedPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral("-older"),
                         old};
        const GitResult kept = co_await git(folder, std::move(keep));
        if (kept.exitCode != 0)
            co_return kept;
    }
    QStringList store{QStringLiteral("update-ref"), QStringLiteral("-m"), description, ref, saved};
    const GitResult stored = co_await git(folder, std::move(store));
    if (stored.exitCode != 0)
        co_return stored; // still in git's stash list: nothing is lost
    // Out of the user's own stash list again, which is left as it was.
    QStringList drop{QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("--quiet")};
    co_await git(folder, std::move(drop));

    // Discarded work older than the kept days goes; work left on a branch stays until taken back.
    const QList<SavedWork> discarded = co_await savedWork(folder, discardedPrefix());
    const QDateTime limit = QDateTime::currentDateTime().addDays(-discardedDays);
    for (const SavedWork &entry : discarded) {
        if (entry.when.isValid() && entry.when < limit) {
            QStringList expire{QStringLiteral("update-ref"), QStringLiteral("-d"), entry.ref, entry.commit};
            co_await git(folder, std::move(expire));
        }
    }
    co_return GitResult{saved, QString(), 0};
}

QCoro::Task<QList<SavedWork>> GitService::savedWork(QString folder, QString prefix)
{
    QStringList list{QStringLiteral("for-each-ref"), QStringLiteral("--sort=-committerdate"),
                     QStringLiteral("--format=%(refname)%00%(objectname)%00%(committerdate:iso-strict)%00%(subject)"),
                     prefix};
    const GitResult listed = co_await git(folder, readOnly(std::move(list)));
    if (listed.exitCode != 0)
        throw GitError(listed.message());
    QList<SavedWork> entries;
    for (const QString &line : listed.standardOutput.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QChar(0));
        if (parts.size() < 4)
            continue;
        SavedWork entry;
        entry.ref = parts[0];
        entry.commit = parts[1];
        entry.when = snapshot::parseIsoDate(parts[2]).value_or(QDateTime());
        entry.branch = stashBranch(parts[3]);
        entry.description = stashDescription(parts[3]);
        if (entry.description.startsWith(discardedLinesDescription())) {
            // Lines of one file, kept as the patch that took them away.
            entry.files = {entry.description.mid(discardedLinesDescription().size())};
            entries.append(std::move(entry));
            continue;
        }
        // Tracked files as the work tree had them, then the new files kept in the third parent.
        QStringList tracked{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                            QStringLiteral("-z"), entry.commit + QStringLiteral("^1"), entry.commit};
        entry.files = nulSeparated((co_await git(folder, readOnly(std::move(tracked)))).standardOutput);
        QStringList added{QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"),
                          QStringLiteral("-z"), entry.commit + QStringLiteral("^3")};
        const GitResult untracked = co_await git(folder, readOnly(std::move(added)));
        if (untracked.exitCode == 0) {
            entry.untracked = nulSeparated(untracked.standardOutput);
            entry.files += entry.untracked;
        }
        entries.append(std::move(entry));
    }
    co_return entries;
}

QCoro::Task<GitResult> GitService::restoreSaved(QString folder, QString ref)
{
    if (!ref.startsWith(QStringLiteral("refs/tarnwick/")))
        co_return GitResult::refusal(QStringLiteral("Сохранённые изменения не найдены."));
    QStringList resolve{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                        ref + QStringLiteral("^{commit}")};
    const GitResult resolved = co_await git(folder, std::move(resolve));
    const QString commit = resolved.standardOutput.trimmed();
    if (resolved.exitCode != 0 || commit.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Сохранённые изменения не найдены."));

    const QList<SavedWork> all = co_await savedWork(folder, ref);
    const auto entry = firstOrNull(all, [&ref](const SavedWork &work) { return work.ref == ref; });
    if (entry && entry->description.startsWith(discardedLinesDescription())) {
        const GitResult lines = co_await restoreDiscardedLines(folder, commit);
        if (lines.exitCode == 0) {
            QStringList forget{QStringLiteral("update-ref"), QStringLiteral("-d"), ref, commit};
            co_await git(folder, std::move(forget));
        }
        co_return lines;
    }
    // Git writes the new files before it checks the others: check first, so that a refusal leaves
    // the work tree exactly as it was.
    if (entry && !entry->files.isEmpty()) {
        QStringList statusQuery{QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
                                QStringLiteral("--untracked-files=all"), QStringLiteral("--ignored"),
                                QStringLiteral("--")};
        statusQuery += entry->files;
        const GitResult status = co_await gitWithPaths(folder, std::move(statusQuery));
        if (status.exitCode != 0)
            co_return status;
        QStringList listed;
        const QStringList lines = nulSeparated(status.standardOutput);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].size() > 3)
                listed.append(lines[i].mid(3));
            if (lines[i].startsWith(u'R') || lines[i].startsWith(u'C'))
                ++i;
        }
        // A file already as the saved work has it is no obstacle (a staged file a discard of another
        // file kept in its index part, say): only one whose content differs would be overwritten.
        QStringList differs{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                            QStringLiteral("-z"), commit, QStringLiteral("--")};
        differs += listed;
        const GitResult different = listed.isEmpty() ? GitResult{} : co_await gitWithPaths(folder, std::move(differs));
        const QStringList differing = nulSeparated(different.standardOutput);
        QStringList changed;
        for (const QString &path : listed)
            if (differing.contains(path) || entry->untracked.contains(path))
                changed.append(path);
        if (!changed.isEmpty())
            co_return GitResult::refusal(QStringLiteral("Не возвращено: эти файлы изменились с тех пор. Сохраните или "
                                                        "отмените их изменения и повторите: ")
                                         + firstNames(changed));
    }

    QStringList apply{QStringLiteral("stash"), QStringLiteral("apply"), QStringLiteral("--index"), commit};
    GitResult applied = co_await git(folder, apply);
    if (applied.exitCode != 0 && applied.message().contains(QStringLiteral("--index"))) {
        // The staged part no longer fits the index: bring the files back unstaged.
        apply.removeOne(QStringLiteral("--index"));
        applied = co_await git(folder, std::move(apply));
    }
    if (applied.exitCode != 0) {
        const QStringList names = namedInMessage(applied.message());
        if (!names.isEmpty())
            co_return GitResult::refusal(QStringLiteral("Не возвращено: эти файлы изменились с тех пор. Сохраните или "
                                                        "отмените их изменения и повторите: ")
                                         + firstNames(names));
        co_return applied; // kept under its ref: it can be tried again
    }
    QStringList forget{QStringLiteral("update-ref"), QStringLiteral("-d"), ref, commit};
    co_await git(folder, std::move(forget));
    co_return GitResult{};
}

QCoro::Task<GitResult> GitService::lastCommitMessage(QString folder)
{
    QStringList arguments{QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B"),
                          QStringLiteral("HEAD")};
    GitResult result = co_await git(std::move(folder), readOnly(std::move(arguments)));
    result.standardOutput = result.standardOutput.trimmed();
    co_return result;
}

QCoro::Task<GitResult> GitService::lastCommitPublished(QString folder)
{
    QStringList arguments{QStringLiteral("for-each-ref"), QStringLiteral("--count=1"),
                          QStringLiteral("--format=%(refname)"), QStringLiteral("--contains"), QStringLiteral("HEAD"),
                          QStringLiteral("refs/remotes/")};
    GitResult result = co_await git(std::move(folder), readOnly(std::move(arguments)));
    if (result.exitCode == 0)
        result.standardOutput = result.standardOutput.trimmed().isEmpty() ? QString() : QStringLiteral("yes");
    co_return result;
}

QCoro::Task<GitResult> GitService::undoLastCommit(QString folder)
{
    QStringList branchQuery{QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"),
                            QStringLiteral("HEAD")};
    if ((co_await git(folder, std::move(branchQuery))).standardOutput.trimmed().isEmpty())
        co_return GitResult::refusal(QStringLiteral("Отменить коммит можно только на ветке."));
    QStringList parentsQuery{QStringLiteral("rev-list"), QStringLiteral("--parents"), QStringLiteral("-n"),
                             QStringLiteral("1"), QStringLiteral("HEAD")};
    const GitResult parents = co_await git(folder, std::move(parentsQuery));
    if (parents.exitCode != 0)
        co_return GitResult::refusal(QStringLiteral("На этой ветке ещё нет коммитов."));
    const GitResult published = co_await lastCommitPublished(folder);
    if (published.exitCode != 0)
        co_return published;
    if (!published.standardOutput.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Этот коммит уже отправлен в удалённый репозиторий, и у других он "
                                                    "может уже быть. Отменить его здесь нельзя."));
    const qsizetype count = parents.standardOutput.trimmed().split(u' ', Qt::SkipEmptyParts).size() - 1;
    if (count == 0)
        co_return GitResult::refusal(QStringLiteral("Это первый коммит репозитория: отменить его так нельзя."));
    if (count > 1)
        co_return GitResult::refusal(QStringLiteral("Последний коммит — слияние. Его так отменить нельзя; сразу после "
                                                    "слияния поможет «Отменить действие»."));
    const GitResult message = co_await lastCommitMessage(folder);
    if (message.exitCode != 0)
        co_return message;
    QStringList reset{QStringLiteral("reset"), QStringLiteral("--soft"), QStringLiteral("HEAD~1")};
    const GitResult undone = co_await git(std::move(folder), std::move(reset));
    if (undone.exitCode != 0)
        co_return undone;
    co_return GitResult{message.standardOutput, QString(), 0};
}

QCoro::Task<GitResult> GitService::amendLastCommit(QString folder, QString message)
{
    QStringList arguments{QStringLiteral("commit"), QStringLiteral("--amend"), QStringLiteral("--cleanup=whitespace"),
                          QStringLiteral("-m"), std::move(message)};
    co_return co_await gitWithoutEditor(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::switchBranch(QString folder, QString branch)
{
    QStringList resolve{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), endOfOptions(),
                        QStringLiteral("refs/heads/") + branch + QStringLiteral("^{commit}")};
    const GitResult target = co_await git(folder, std::move(resolve));
    if (target.exitCode != 0 || target.standardOutput.trimmed().isEmpty())
        co_return GitResult::refusal(QStringLiteral("Ветка «") + branch + QStringLiteral("» не найдена."));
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
    if (message.contains(QStringLiteral("untracked working tree files would be overwritten")))
        co_return GitResult::refusal(QStringLiteral("На ветке «") + branch
                                     + QStringLiteral("» есть файлы с теми же именами, что у ваших новых файлов. Оставьте "
                                                      "изменения здесь или переместите эти файлы: ")
                                     + firstNames(names));
    if (message.contains(QStringLiteral("would be overwritten")))
        co_return GitResult::refusal(QStringLiteral("Ваши изменения нельзя перенести: на ветке «") + branch
                                     + QStringLiteral("» эти файлы другие. Оставьте изменения здесь или создайте коммит: ")
                                     + firstNames(names));
    if (message.contains(QStringLiteral("resolve your current index")) || message.contains(QStringLiteral("unmerged")))
        co_return GitResult::refusal(
            QStringLiteral("Сначала разрешите конфликты и завершите или прервите незавершённую операцию."));
    co_return switched;
}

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
    state.untracked = nulSeparated(listed.standardOutput);
    std::sort(state.untracked.begin(), state.untracked.end());
    co_return state;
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

    // Changes the action made that the earlier state does not hold are kept, not thrown away.
    if (!now->stash.isEmpty() && now->worktreeTree != before.worktreeTree) {
        QStringList keep{QStringLiteral("update-ref"), QStringLiteral("-m"), QStringLiteral("Перед отменой действия"),
                         discardedPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch()), now->stash};
        const GitResult kept = co_await git(folder, std::move(keep));
        if (kept.exitCode != 0)
            co_return kept;
    }

    if (before.branch != now->branch) {
        if (before.branch.isEmpty()) {
            QStringList detach{QStringLiteral("update-ref"), QStringLiteral("--no-deref"), QStringLiteral("HEAD"),
                               before.head};
            const GitResult detached = co_await git(folder, std::move(detach));
            if (detached.exitCode != 0)
                co_return detached;
        } else {
            const QString ref = QStringLiteral("refs/heads/") + before.branch;
            QStringList exists{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), ref};
            if ((co_await git(folder, std::move(exists))).exitCode != 0) {
                QStringList recreate{QStringLiteral("update-ref"), ref, before.head, QString()};
                const GitResult made = co_await git(folder, std::move(recreate));
                if (made.exitCode != 0)
                    co_return made;
            }
            QStringList point{QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), ref};
            const GitResult pointed = co_await git(folder, std::move(point));
            if (pointed.exitCode != 0)
                co_return pointed;
        }
    }
    QStringList reset{QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("--quiet"), before.head};
    const GitResult wasReset = co_await git(folder, std::move(reset));
    if (wasReset.exitCode != 0)
        co_return wasReset;
    if (!before.stash.isEmpty()) {
        // On exactly the commit it was made on: it applies cleanly.
        QStringList apply{QStringLiteral("stash"), QStringLiteral("apply"), QStringLiteral("--index"),
                          QStringLiteral("--quiet"), before.stash};
        const GitResult applied = co_await git(folder, std::move(apply));
        if (applied.exitCode != 0)
            co_return applied;
    }
    co_return GitResult{};
}

} // namespace tarnwick
