#include "git/GitService.h"
#include "git/PathLists.h"
#include "git/ProcessRun.h"
#include "git/SnapshotParsers.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace tarnwick {
namespace {

// Whether anything is at `name` in `folder`, a dangling symbolic link included; the name as it
// is on disk. Where the file system folds case, a name that differs only by case is the same file.
std::optional<QString> entryIn(const QString &folder, const QString &name, bool foldsCase,
                               QHash<QString, QStringList> &listings)
{
    const QFileInfo exact(folder + u'/' + name);
    if (exact.exists() || exact.isSymLink())
        return name;
    if (!foldsCase)
        return std::nullopt;
    auto listing = listings.constFind(folder);
    if (listing == listings.cend()) {
        listing = listings.insert(
            folder, QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }
    for (const QString &entry : *listing)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return std::nullopt;
}

// What reset --hard would write over, for paths (relative to the top level `root`) that the target
// tracks and HEAD does not: whatever is at the path itself, or a file or symbolic link where the
// path needs a folder. Paths as they are on disk.
QStringList occupiedPaths(const QString &root, const QStringList &paths, bool foldsCase)
{
    QStringList occupied;
    QHash<QString, QStringList> listings;
    for (const QString &path : paths) {
        const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
        QString folder = root;
        QString onDisk;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const std::optional<QString> entry = entryIn(folder, names[i], foldsCase, listings);
            if (!entry)
                break;
            onDisk += *entry;
            const QFileInfo info(folder + u'/' + *entry);
            if (i == names.size() - 1 || info.isSymLink() || !info.isDir()) {
                if (!occupied.contains(onDisk))
                    occupied.append(onDisk);
                break;
            }
            folder += u'/' + *entry;
            onDisk += u'/';
        }
    }
    return occupied;
}

} // namespace

QCoro::Task<std::optional<GitResult>> GitService::filesInTheWay(QString folder, QString from, QString to, QString refusal)
{
    QStringList addedQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                           QStringLiteral("--no-relative"), QStringLiteral("--diff-filter=A"), QStringLiteral("-z"),
                           endOfOptions(), from, to};
    const GitResult added = co_await git(folder, std::move(addedQuery));
    if (added.exitCode != 0)
        co_return added;
    const QStringList addedPaths = pathlists::nulSeparated(added.standardOutput);
    if (addedPaths.isEmpty())
        co_return std::nullopt;
    QStringList topQuery{QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")};
    const GitResult top = co_await git(folder, std::move(topQuery));
    if (top.exitCode != 0)
        co_return top;
    QStringList caseQuery{QStringLiteral("config"), QStringLiteral("--type=bool"), QStringLiteral("--get"),
                          QStringLiteral("core.ignoreCase")};
    const GitResult foldsCase = co_await git(folder, std::move(caseQuery));
    const QStringList occupied =
        occupiedPaths(top.standardOutput.trimmed(), addedPaths, foldsCase.standardOutput.trimmed() == u"true");
    if (occupied.isEmpty())
        co_return std::nullopt;
    co_return GitResult::refusal(refusal + pathlists::firstNames(occupied));
}

QCoro::Task<GitResult> GitService::checkout(QString folder, QString branch)
{
    // Names come from the repository's refs, where "-x" or "--orphan" can stand: never options.
    QStringList arguments{QStringLiteral("switch"), endOfOptions(), std::move(branch)};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::createBranch(QString folder, QString name)
{
    QStringList arguments{QStringLiteral("switch"), QStringLiteral("-c"), std::move(name)};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::deleteBranch(QString folder, QString branch)
{
    // -d, never -D: git keeps a branch whose work is not merged anywhere.
    QStringList arguments{QStringLiteral("branch"), QStringLiteral("-d"), endOfOptions(), std::move(branch)};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::recreateBranch(QString folder, QString branch, QString hash)
{
    // The empty old value: only where no such branch is, so one made since is never moved.
    QStringList arguments{QStringLiteral("update-ref"), QStringLiteral("refs/heads/") + branch, std::move(hash), QString()};
    const GitResult made = co_await git(std::move(folder), std::move(arguments));
    if (made.exitCode != 0)
        co_return GitResult::refusal(QStringLiteral("Ветку «") + branch + QStringLiteral("» не вернуть: такая ветка уже есть."));
    co_return made;
}

QCoro::Task<GitResult> GitService::branchHead(QString folder, QString branch)
{
    // The full name: a tag called like the branch would otherwise win.
    QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--verify"), endOfOptions(),
                          QStringLiteral("refs/heads/") + branch + QStringLiteral("^{commit}")};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<QStringList> GitService::remoteBranches(QString folder)
{
    QStringList arguments = readOnly({QStringLiteral("for-each-ref"),
                                      QStringLiteral("--format=%(refname:short)%00%(symref)"),
                                      QStringLiteral("refs/remotes/")});
    const GitResult listed = co_await git(std::move(folder), std::move(arguments));
    QStringList names;
    if (listed.exitCode != 0)
        co_return names;
    for (const QString &line : listed.standardOutput.split(u'\n', Qt::SkipEmptyParts)) {
        // origin/HEAD only points at another of them.
        if (line.section(QChar(0), 1).isEmpty())
            names.append(line.section(QChar(0), 0, 0));
    }
    co_return names;
}

QCoro::Task<GitResult> GitService::merge(QString folder, QString branch)
{
    QStringList arguments{QStringLiteral("merge"), QStringLiteral("--no-edit"), endOfOptions(), std::move(branch)};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::createTag(QString folder, QString tag, QString message)
{
    QStringList arguments{QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("-m"), std::move(message),
                          endOfOptions(), std::move(tag)};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::pushTag(QString folder, QString remote, QString tag)
{
    QStringList arguments{QStringLiteral("push"), endOfOptions(), std::move(remote), QStringLiteral("refs/tags/") + tag};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<QList<GitCommit>> GitService::loadHistory(QString folder)
{
    QStringList arguments{QStringLiteral("log"), QStringLiteral("--topo-order"), QStringLiteral("--date=iso-strict"),
                          snapshot::commitFormat()};
    const GitResult result = co_await git(std::move(folder), readOnly(std::move(arguments)));
    if (result.exitCode != 0) {
        const QString message = result.message();
        throw GitError(message.isEmpty() ? QStringLiteral("Не удалось загрузить историю коммитов.") : message);
    }
    co_return snapshot::parseCommits(result.standardOutput);
}

QCoro::Task<GitResult> GitService::streamHistory(QString folder, std::shared_ptr<CommitLog> log, QObject *owner,
                                                 std::function<void()> grown)
{
    // Git's own date order, not --topo-order: without a commit-graph the latter walks the whole
    // history before it writes a line. The log puts back a child that comes after its parent.
    QStringList arguments{QStringLiteral("log"), QStringLiteral("--date=iso-strict"), CommitLog::format()};
    // Read as git writes it, so the whole output never waits in a second buffer.
    auto onOutput = [log, grown](const QByteArray &chunk) {
        const qsizetype before = log->size();
        log->append(chunk);
        if (log->size() != before && grown)
            grown();
    };
    GitResult result = co_await streamWalk(std::move(folder), std::move(arguments), owner, std::move(onOutput));
    if (result.exitCode == 0) {
        const qsizetype before = log->size();
        log->finish();
        if (log->size() != before && grown)
            grown();
    } else if (result.message().isEmpty()) {
        result.standardError = QStringLiteral("Не удалось загрузить историю коммитов.");
    }
    co_return result;
}

QCoro::Task<GitResult> GitService::rollbackToCommit(QString folder, QString commitHash)
{
    // Each check sees the state the one before it left; nothing changes until the last step.
    QStringList branchQuery{QStringLiteral("branch"), QStringLiteral("--show-current")};
    const GitResult branch = co_await git(folder, std::move(branchQuery));
    if (branch.exitCode != 0 || branch.standardOutput.trimmed().isEmpty())
        co_return GitResult::refusal(QStringLiteral("Откат доступен только на локальной ветке, не в detached HEAD."));

    // Every untracked file, whatever the user's setting hides from the status.
    QStringList statusQuery{QStringLiteral("-c"), QStringLiteral("status.showUntrackedFiles=all"),
                            QStringLiteral("status"), QStringLiteral("--porcelain=v1")};
    const GitResult status = co_await git(folder, std::move(statusQuery));
    if (status.exitCode != 0)
        co_return status;
    if (!status.standardOutput.trimmed().isEmpty())
        co_return GitResult::refusal(QStringLiteral("Сначала сохраните или уберите незакоммиченные изменения."));

    QStringList resolve{QStringLiteral("rev-parse"), QStringLiteral("--verify"), endOfOptions(),
                        commitHash + QStringLiteral("^{commit}")};
    const GitResult resolved = co_await git(folder, std::move(resolve));
    if (resolved.exitCode != 0) {
        const QString message = resolved.message();
        co_return GitResult{QString(), message.isEmpty() ? QStringLiteral("Выбранный коммит не найден.") : message,
                            resolved.exitCode};
    }
    const QString target = resolved.standardOutput.trimmed();

    QStringList ancestry{QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), endOfOptions(), target,
                         QStringLiteral("HEAD")};
    const GitResult ancestor = co_await git(folder, std::move(ancestry));
    if (ancestor.exitCode != 0)
        co_return GitResult::refusal(
            QStringLiteral("Выбранный коммит не входит в историю текущей ветки. Откат отменён."));

    // reset --hard writes every file the target tracks. Where HEAD does not track one, whatever
    // is there is the user's own (ignored, or untracked since) and would be replaced silently.
    if (auto refused = co_await filesInTheWay(folder, QStringLiteral("HEAD"), target,
                                              QStringLiteral("Откат отменён: он перезаписал бы ваши файлы, которых нет в "
                                                             "текущем коммите. Переместите их и повторите: ")))
        co_return *refused;

    // A full hash, never read as an option: reset (in git 2.39 at least) refuses --end-of-options.
    QStringList reset{QStringLiteral("reset"), QStringLiteral("--hard"), target};
    co_return co_await git(std::move(folder), std::move(reset));
}

} // namespace tarnwick
