/*
 * Runs the git commands behind a pull that joins a diverged branch, the preview shown before HEAD
 * moves, and the switch to a branch of a remote. pullWith fetches, refuses when incoming files
 * would overwrite untracked ones, can set uncommitted work aside under a given ref, merges or
 * rebases onto the upstream and then brings that work back, folding git's messages and its own
 * into standard error. previewMove starts a status run, lets movedCommits count and list the
 * commits and files between HEAD and the other commit, then sorts each local change into those in
 * the way and those carried along. switchToRemoteBranch splits a remote branch name into remote
 * and local name, then reuses a local branch that already tracks it or makes one, deleting what it
 * made when the switch is refused.
 */
#include "git/GitService.h"

#include "git/PathLists.h"
#include "git/SnapshotParsers.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

// Pulling a diverged branch, the preview of a move, and the switch to a remote branch.
namespace tarnwick {
namespace {

// The closing line of a stopped or partly failed pull whose work was set aside; it names the
// branch as fetchForPull reported it.
QString keptAside(const QString &branch)
{
    return QStringLiteral("Ваши незакоммиченные изменения отложены для ветки «") + branch
        + QStringLiteral("»: вернуть их можно на ней кнопкой «Вернуть».");
}

QString joinedLines(const QStringList &parts)
{
    // Each part is trimmed and empty ones are dropped, so a run that printed nothing adds no blank
    // line: {"a\n", "", " b"} gives "a\nb".
    QStringList kept;
    for (const QString &part : parts)
        if (const QString trimmed = part.trimmed(); !trimmed.isEmpty())
            kept.append(trimmed);
    return kept.join(u'\n');
}

// The way a value of branch.<name>.rebase or pull.rebase asks for; none for a value git would not
// take either. A key written without a value is true.
std::optional<PullWay> pullWayOf(const QString &value)
{
    // The empty string stands for a key written without a value; a word in neither set, such as
    // "2" or "rebase", gives none.
    static const QSet<QString> rebase{QString(),           QStringLiteral("true"), QStringLiteral("yes"),
                                      QStringLiteral("on"), QStringLiteral("1"),    QStringLiteral("interactive"),
                                      QStringLiteral("i"),  QStringLiteral("merges"), QStringLiteral("m"),
                                      QStringLiteral("preserve"), QStringLiteral("p")};
    static const QSet<QString> merge{QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("off"),
                                     QStringLiteral("0")};
    // Trimming drops the newline git config prints, and lower-casing lets "Yes\n" count as "yes",
    // which gives Rebase.
    const QString word = value.trimmed().toLower();
    if (rebase.contains(word))
        return PullWay::Rebase;
    if (merge.contains(word))
        return PullWay::Merge;
    return std::nullopt;
}

QString shortRefName(const QString &ref)
{
    // Only the first matching prefix is stripped: "refs/remotes/origin/main" gives "origin/main",
    // and a ref with none of these prefixes comes back whole.
    for (const QString &prefix : {QStringLiteral("refs/remotes/"), QStringLiteral("refs/heads/"), QStringLiteral("refs/tags/")})
        if (ref.startsWith(prefix))
            return ref.mid(prefix.size());
    return ref;
}

int countIn(const GitResult &result)
{
    // A failed run or output that is not a number counts as 0.
    bool ok = false;
    const int count = result.standardOutput.trimmed().toInt(&ok);
    return result.exitCode == 0 && ok ? count : 0;
}

QStringList linesIn(const GitResult &result)
{
    // A failed run gives no lines, so no partial or error text becomes a subject.
    return result.exitCode == 0 ? result.standardOutput.split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

// A name for a glob of --exclude that matches only itself.
QString literalGlob(QString name)
{
    static const QString special = QStringLiteral("\\*?[");
    // Walking from the end means each inserted backslash only shifts characters already passed:
    // "a*b[" becomes "a\*b\[", and a backslash is doubled as well.
    for (qsizetype at = name.size() - 1; at >= 0; --at)
        if (special.contains(name.at(at)))
            name.insert(at, u'\\');
    return name;
}

} // namespace

// Each step returns the result of the first run that fails, so nothing after it touches the
// branch; with an empty asideRef uncommitted work is not set aside and the merge or rebase runs
// over it as it is.
QCoro::Task<GitResult> GitService::pullWith(QString folder, PullWay way, QString asideRef)
{
    const GitResult fetched = co_await fetchForPull(folder);
    if (fetched.exitCode != 0)
        co_return fetched;
    // The branch named by fetchForPull is used only in the texts about where set-aside work is
    // kept.
    const QString branch = fetched.standardOutput.trimmed();

    // The upstream's remote-tracking branch by its short name (git shortens it only where that
    // stays unambiguous), so that the merge commit and the sides of a conflict name it as git's
    // pull would; FETCH_HEAD only where the upstream has none.
    QStringList upstreamQuery{QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("@{upstream}")};
    const GitResult upstream = co_await git(folder, std::move(upstreamQuery));
    QString onto = upstream.standardOutput.trimmed();
    // A failed query or an empty answer both fall back to FETCH_HEAD, the commit the fetch just
    // wrote.
    if (upstream.exitCode != 0 || onto.isEmpty())
        onto = QStringLiteral("FETCH_HEAD");

    // Git writes tracked files over ignored ones without a word: refused before anything is touched.
    if (auto refused = co_await filesInTheWay(
            folder, QStringLiteral("HEAD"), onto,
            QStringLiteral("Получение отменено: файлы из «") + onto
                + QStringLiteral("» заменили бы ваши файлы, которых нет в текущем коммите. Переместите их и повторите: ")))
        co_return *refused;

    // True only once putAside succeeded; it decides whether the work must be brought back and
    // whether the messages mention it.
    bool aside = false;
    if (!asideRef.isEmpty()) {
        QStringList statusQuery = snapshot::statusEntryArguments();
        const GitResult status = co_await git(folder, std::move(statusQuery));
        if (status.exitCode != 0)
            co_return status;
        // An empty status listing means nothing to set aside: no ref is written and no restore
        // follows.
        if (!status.standardOutput.isEmpty()) {
            const GitResult put = co_await putAside(folder, {}, asideRef,
                                                    QStringLiteral("Оставлены на ветке «") + branch + QStringLiteral("»"));
            if (put.exitCode != 0)
                co_return put;
            aside = true;
        }
    }

    // endOfOptions() keeps onto from being read as an option.
    QStringList arguments = way == PullWay::Merge
        ? QStringList{QStringLiteral("merge"), QStringLiteral("--no-edit"), endOfOptions(), onto}
        : QStringList{QStringLiteral("rebase"), endOfOptions(), onto};
    // The branch's reflog says "pull", as after git's own pull.
    QList<std::pair<QString, QString>> reflog{
        {QStringLiteral("GIT_REFLOG_ACTION"), way == PullWay::Merge ? QStringLiteral("pull") : QStringLiteral("pull --rebase")}};
    GitResult joined = co_await gitWithVariables(folder, std::move(arguments), std::move(reflog));
    if (joined.exitCode != 0) {
        // Stopped, with conflicts or without: git's words (a merge says its conflicts on standard
        // output), then where the changes are.
        QStringList said{fetched.standardError, joined.standardOutput, joined.standardError};
        if (aside)
            said.append(keptAside(branch));
        // The set-aside work is not restored here: the stopped merge or rebase is still in
        // progress, so the work stays under asideRef and the message says where it is.
        joined.standardError = joinedLines(said);
        co_return joined;
    }
    // On success only the fetch's and the join's standard error are kept, without their standard
    // output.
    joined.standardError = joinedLines({fetched.standardError, joined.standardError});
    if (!aside)
        co_return joined;

    // When the work comes back cleanly the pull's result stands; otherwise the unmerged paths tell
    // whether it came back with conflicts or not at all.
    const GitResult restored = co_await restoreSaved(folder, asideRef);
    if (restored.exitCode == 0)
        co_return joined;
    QStringList conflictQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U"),
                              QStringLiteral("-z")};
    // --diff-filter=U lists only unmerged paths, the ones the restore left in conflict.
    const QStringList conflicts = pathlists::nulSeparated((co_await git(folder, std::move(conflictQuery))).standardOutput);
    const QString outcome = conflicts.isEmpty()
        ? QStringLiteral("Изменения получены, но ваши незакоммиченные изменения не вернулись и отложены для ветки «") + branch
            + QStringLiteral("»: вернуть их можно на ней кнопкой «Вернуть».")
        : QStringLiteral("Изменения получены, но ваши незакоммиченные изменения вернулись с конфликтами в файлах: ")
            + pathlists::firstNames(conflicts) + QStringLiteral(". Выберите версию для каждого из них. Их копия отложена для ветки «")
            + branch + QStringLiteral("».");
    joined.standardError = joinedLines({joined.standardError, outcome});
    // Exit code 1 reports a failure although the merge or rebase itself succeeded, because the
    // uncommitted work is not back as it was.
    joined.exitCode = 1;
    co_return joined;
}

// branch.<name>.rebase is asked before pull.rebase; on a detached HEAD symbolic-ref fails and only
// pull.rebase is read. A set value that pullWayOf rejects ends the search with none instead of
// falling through to the next key.
QCoro::Task<std::optional<PullWay>> GitService::preferredPullWay(QString folder)
{
    QStringList keys;
    QStringList branchQuery{QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"),
                            QStringLiteral("HEAD")};
    const GitResult current = co_await git(folder, std::move(branchQuery));
    if (current.exitCode == 0 && !current.standardOutput.trimmed().isEmpty())
        keys.append(QStringLiteral("branch.") + current.standardOutput.trimmed() + QStringLiteral(".rebase"));
    keys.append(QStringLiteral("pull.rebase"));
    for (const QString &key : std::as_const(keys)) {
        QStringList query{QStringLiteral("config"), QStringLiteral("--get"), key};
        const GitResult value = co_await git(folder, std::move(query));
        // Exit code 1: not set, and the next key decides.
        if (value.exitCode == 0)
            co_return pullWayOf(value.standardOutput);
    }
    co_return std::nullopt;
}

QCoro::Task<GitResult> GitService::rememberPullWay(QString folder, PullWay way)
{
    // Stored with --local as "true" for rebase and "false" for merge, words pullWayOf reads back
    // as the same way.
    QStringList arguments{QStringLiteral("config"), QStringLiteral("--local"), QStringLiteral("pull.rebase"),
                          way == PullWay::Rebase ? QStringLiteral("true") : QStringLiteral("false")};
    co_return co_await git(std::move(folder), std::move(arguments));
}

namespace {

// A preview of the commits and files a move brings, and every file it changes (the preview keeps
// the first few); `failure` when git could not count them.
struct MovedCommits {
    // Its available flag stays false when HEAD or the other commit cannot be resolved.
    MovePreview preview;
    // Every path the move changes, before the preview cuts the list to keptFiles.
    QStringList files;
    // Empty unless the left-right count failed; previewMove throws it as a GitError.
    QString failure;
};

QCoro::Task<GitResult> changedFiles(GitService &git, QString folder, QString from, QString to)
{
    // --no-renames lists a rename as both its old and its new path, and --no-relative gives paths
    // from the top level, the form status entries use, even when folder is a subfolder.
    QStringList query = GitService::readOnly(
        {QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"), QStringLiteral("--no-relative"),
         QStringLiteral("--no-ext-diff"), QStringLiteral("-z"), GitService::endOfOptions(), std::move(from), std::move(to)});
    co_return co_await git.git(std::move(folder), std::move(query));
}

QCoro::Task<GitResult> subjectsOf(GitService &git, QString folder, QString range)
{
    // At most keptSubjects subjects, newest first as log lists them.
    QStringList query = GitService::readOnly({QStringLiteral("log"), QStringLiteral("--no-decorate"),
                                              QStringLiteral("--no-show-signature"),
                                              QStringLiteral("-n%1").arg(MovePreview::keptSubjects),
                                              QStringLiteral("--format=%s"), std::move(range)});
    co_return co_await git.git(std::move(folder), std::move(query));
}

QCoro::Task<MovedCommits> movedCommits(GitService &git, QString folder, MoveKind kind, QString target)
{
    MovedCommits result;
    MovePreview &preview = result.preview;
    QStringList headQuery = GitService::readOnly({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                                                  QStringLiteral("HEAD^{commit}")});
    // Started now and awaited only after the other commit is resolved, so this query runs
    // alongside those.
    auto headRun = git.git(folder, std::move(headQuery));

    // What HEAD is compared with, by its full hash: never read as an option.
    QString other;
    // A pull or push compares HEAD with the upstream; every other kind compares it with target.
    if (kind == MoveKind::Pull || kind == MoveKind::Push) {
        // Its commit, then its name, shortened only where the short name stays unambiguous.
        QStringList upstreamQuery = GitService::readOnly({QStringLiteral("rev-parse"), QStringLiteral("@{upstream}^{commit}"),
                                                          QStringLiteral("--abbrev-ref"), QStringLiteral("@{upstream}")});
        // Git writes FETCH_HEAD in the git folder of the worktree that fetched: this one's, or the
        // shared one of the main worktree.
        QStringList fetchHeadQuery = GitService::readOnly({QStringLiteral("rev-parse"), QStringLiteral("--git-path"),
                                                           QStringLiteral("FETCH_HEAD"), QStringLiteral("--git-common-dir")});
        auto upstreamRun = git.git(folder, std::move(upstreamQuery));
        auto fetchHeadRun = git.git(folder, std::move(fetchHeadQuery));
        const GitResult upstream = co_await upstreamRun;
        const GitResult fetchHead = co_await fetchHeadRun;
        const QStringList places = fetchHead.standardOutput.split(u'\n', Qt::SkipEmptyParts);
        // The answer must be two lines: this worktree's FETCH_HEAD path and the common git folder.
        // QDir::filePath keeps an absolute answer and puts a relative one under folder; the newer
        // existing file wins, and with neither fetchedAt stays unset.
        if (fetchHead.exitCode == 0 && places.size() == 2) {
            const QString candidates[] = {places.at(0).trimmed(), places.at(1).trimmed() + QStringLiteral("/FETCH_HEAD")};
            for (const QString &place : candidates) {
                const QFileInfo fetched(QDir(folder).filePath(place));
                if (fetched.exists() && (!preview.fetchedAt || fetched.lastModified() > *preview.fetchedAt))
                    preview.fetchedAt = fetched.lastModified();
            }
        }
        const QStringList answer = upstream.standardOutput.split(u'\n', Qt::SkipEmptyParts);
        // With no upstream the query fails and other stays empty, which leaves the preview
        // unavailable.
        if (upstream.exitCode == 0 && answer.size() == 2) {
            other = answer.at(0).trimmed();
            preview.target = answer.at(1).trimmed();
        }
    } else if (!target.isEmpty()) {
        preview.target = target;
        QStringList names{target};
        // A switch names a local branch, which wins over a tag or a remote-tracking branch of that name.
        if (kind == MoveKind::Switch)
            names.prepend(QStringLiteral("refs/heads/") + target);
        // The first name that resolves wins: switching to "main" tries refs/heads/main^{commit}
        // before main^{commit}.
        for (const QString &name : std::as_const(names)) {
            QStringList resolve = GitService::readOnly({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                        QStringLiteral("-q"), GitService::endOfOptions(),
                                                        name + QStringLiteral("^{commit}")});
            const GitResult resolved = co_await git.git(folder, std::move(resolve));
            if (resolved.exitCode == 0) {
                other = resolved.standardOutput.trimmed();
                break;
            }
        }
        if (!other.isEmpty() && kind == MoveKind::Rollback) {
            QStringList shortQuery = GitService::readOnly({QStringLiteral("rev-parse"), QStringLiteral("--short"), other});
            const GitResult shortHash = co_await git.git(folder, std::move(shortQuery));
            // Without a short hash from git, the first 7 characters of the full hash stand in the
            // target.
            preview.target = shortHash.exitCode == 0 ? shortHash.standardOutput.trimmed() : other.left(7);
        }
    }
    const GitResult head = co_await headRun;
    const QString headCommit = head.exitCode == 0 ? head.standardOutput.trimmed() : QString();
    // No failure is set here, so previewMove still returns the preview, marked unavailable.
    if (other.isEmpty() || headCommit.isEmpty())
        co_return result;
    preview.available = true;

    // Only the two ranges are walked, never the whole history.
    QStringList countQuery{QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
                           headCommit + QStringLiteral("...") + other};
    const GitResult counted = co_await git.historyWalk(folder, std::move(countQuery));
    if (counted.exitCode != 0) {
        result.failure = counted.message();
        co_return result;
    }
    // The symmetric count prints "left\tright": "2\t5" means 5 commits arriving from other and 2
    // only on HEAD.
    const QStringList counts = counted.standardOutput.trimmed().split(u'\t');
    preview.arriving = counts.value(1).toInt();
    // A merge keeps HEAD's commits, so nothing counts as leaving.
    preview.leaving = kind == MoveKind::Merge ? 0 : counts.value(0).toInt();

    // The rest goes together.
    std::optional<QCoro::Task<GitResult>> arrivingRun, leavingRun, offRemoteRun, unheldRun;
    if (preview.arriving > 0)
        arrivingRun.emplace(subjectsOf(git, folder, headCommit + QStringLiteral("..") + other));
    if (preview.leaving > 0) {
        leavingRun.emplace(subjectsOf(git, folder, other + QStringLiteral("..") + headCommit));
        // HEAD's commits that neither other nor any remote-tracking branch reaches; with 4 leaving
        // and 1 of them here, leavingOnRemote is 3.
        QStringList offRemote = GitService::readOnly({QStringLiteral("rev-list"), QStringLiteral("--count"), headCommit,
                                                      QStringLiteral("--not"), other, QStringLiteral("--remotes")});
        offRemoteRun.emplace(git.git(folder, std::move(offRemote)));
        if (kind == MoveKind::Switch || kind == MoveKind::Rollback) {
            // HEAD's commits that no branch, tag or remote-tracking branch reaches apart from
            // other: after the move, nothing would hold them.
            QStringList unheld = GitService::readOnly(
                {QStringLiteral("rev-list"), QStringLiteral("--count"), headCommit, QStringLiteral("--not"), other});
            // A rollback moves the current branch itself: its commits are held by it no longer.
            if (kind == MoveKind::Rollback) {
                QStringList branchQuery = GitService::readOnly({QStringLiteral("symbolic-ref"), QStringLiteral("-q"),
                                                                QStringLiteral("--short"), QStringLiteral("HEAD")});
                const GitResult current = co_await git.git(folder, std::move(branchQuery));
                if (current.exitCode == 0 && !current.standardOutput.trimmed().isEmpty())
                    unheld.append(QStringLiteral("--exclude=") + literalGlob(current.standardOutput.trimmed()));
            }
            // Appended after --exclude, which applies only to the --branches, --tags and --remotes
            // that follow it.
            unheld << QStringLiteral("--branches") << QStringLiteral("--tags") << QStringLiteral("--remotes");
            unheldRun.emplace(git.git(folder, std::move(unheld)));
        }
    }

    QStringList &files = result.files;
    // A pull joins histories only when both sides have commits (otherwise it fast-forwards), and a
    // merge whenever anything arrives.
    const bool joins = (kind == MoveKind::Pull && preview.arriving > 0 && preview.leaving > 0)
        || (kind == MoveKind::Merge && preview.arriving > 0);
    if (kind == MoveKind::Pull || kind == MoveKind::Merge)
        preview.conflicts = MovePreview::Conflicts::None;
    if (joins) {
        QStringList mergeQuery = GitService::readOnly({QStringLiteral("merge-tree"), QStringLiteral("--write-tree"),
                                                       QStringLiteral("--name-only"), QStringLiteral("--no-messages"),
                                                       QStringLiteral("-z"), headCommit, other});
        const GitResult merged = co_await git.git(folder, std::move(mergeQuery));
        // With --write-tree the first field is the result tree's hash; on conflicts (exit code 1)
        // the fields after it name the conflicted files.
        const QStringList fields = merged.standardOutput.split(QChar(u'\0'), Qt::SkipEmptyParts);
        if (merged.exitCode == 0 && !fields.isEmpty()) {
            // The files the join changes are those between HEAD and the merged tree.
            files = pathlists::nulSeparated((co_await changedFiles(git, folder, headCommit, fields.first())).standardOutput);
        } else {
            if (merged.exitCode == 1 && !fields.isEmpty()) {
                preview.conflicts = MovePreview::Conflicts::Expected;
                // A conflicted file is listed once however often its name appears among the
                // fields.
                for (const QString &name : fields.mid(1))
                    if (!preview.conflictFiles.contains(name))
                        preview.conflictFiles.append(name);
            } else {
                // An older git (merge-tree --write-tree came with 2.38), or histories without a
                // common commit.
                preview.conflicts = MovePreview::Conflicts::Unknown;
            }
            // Without a merged tree, the files are those other changed since the common commit;
            // when there is none, merge-base fails and the list stays empty.
            QStringList baseQuery = GitService::readOnly({QStringLiteral("merge-base"), headCommit, other});
            const GitResult base = co_await git.git(folder, std::move(baseQuery));
            if (base.exitCode == 0)
                files = pathlists::nulSeparated(
                    (co_await changedFiles(git, folder, base.standardOutput.trimmed(), other)).standardOutput);
        }
    } else if (kind == MoveKind::Switch || kind == MoveKind::Rollback || (kind == MoveKind::Pull && preview.arriving > 0)) {
        // A move that does not join histories changes exactly the files that differ between the
        // two commits.
        files = pathlists::nulSeparated((co_await changedFiles(git, folder, headCommit, other)).standardOutput);
    }

    // Awaited last, so these runs went on alongside the merge-tree and the diffs.
    if (arrivingRun)
        preview.arrivingSubjects = linesIn(co_await *arrivingRun);
    if (leavingRun)
        preview.leavingSubjects = linesIn(co_await *leavingRun);
    if (offRemoteRun)
        preview.leavingOnRemote = preview.leaving - countIn(co_await *offRemoteRun);
    if (unheldRun)
        preview.leavingUnheld = countIn(co_await *unheldRun);
    co_return result;
}

} // namespace

QCoro::Task<MovePreview> GitService::previewMove(QString folder, MoveKind kind, QString target)
{
    // The status is the one run that costs on a big work tree: it goes alongside all the others.
    QStringList statusQuery = readOnly(snapshot::statusEntryArguments());
    // Started before movedCommits and awaited after it, so the status runs while the commits are
    // counted.
    auto statusRun = git(folder, std::move(statusQuery));
    MovedCommits moved = co_await movedCommits(*this, folder, kind, std::move(target));
    const GitResult status = co_await statusRun;
    // A failed status is thrown before a failure of the count.
    if (status.exitCode != 0)
        throw GitError(status.message());
    if (!moved.failure.isEmpty())
        throw GitError(moved.failure);

    MovePreview &preview = moved.preview;
    preview.fileCount = int(moved.files.size());
    // fileCount counts every changed file; only the first keptFiles are listed.
    preview.files = moved.files.mid(0, MovePreview::keptFiles);
    const QSet<QString> changing(moved.files.cbegin(), moved.files.cend());
    // An entry is in the way when the move changes its path or its rename source; untracked files
    // are counted too, so one at a path the move adds is in the way.
    for (const snapshot::StatusEntry &entry : snapshot::parseStatusEntries(status.standardOutput)) {
        if (changing.contains(entry.path) || (!entry.original.isEmpty() && changing.contains(entry.original)))
            preview.changesInTheWay.append(entry.path);
        else
            ++preview.changesCarried;
    }
    // The preview is copied out of the MovedCommits it belongs to.
    co_return MovePreview(preview);
}

QCoro::Task<GitResult> GitService::switchToRemoteBranch(QString folder, QString remoteBranch)
{
    // The same refusal is given when no remote matches and when the remote-tracking branch does
    // not resolve.
    const GitResult notFound =
        GitResult::refusal(QStringLiteral("Удалённая ветка «") + remoteBranch + QStringLiteral("» не найдена."));
    // Remote names may hold "/" themselves: the longest one the name begins with.
    QStringList remoteQuery{QStringLiteral("remote")};
    const GitResult remotes = co_await git(folder, std::move(remoteQuery));
    if (remotes.exitCode != 0)
        co_return remotes;
    QString remote;
    for (const QString &line : remotes.standardOutput.split(u'\n', Qt::SkipEmptyParts)) {
        const QString name = line.trimmed();
        // With remotes "a" and "a/b", "a/b/main" takes "a/b" and leaves "main" as the local name.
        if (remoteBranch.startsWith(name + u'/') && name.size() > remote.size())
            remote = name;
    }
    const QString local = remote.isEmpty() ? QString() : remoteBranch.mid(remote.size() + 1);
    // Also refused when the name is only "remote/" with nothing after it.
    if (local.isEmpty())
        co_return notFound;
    const QString tracking = QStringLiteral("refs/remotes/") + remoteBranch;
    QStringList resolve{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), endOfOptions(),
                        tracking + QStringLiteral("^{commit}")};
    // The remote-tracking ref must exist and name a commit.
    if ((co_await git(folder, std::move(resolve))).exitCode != 0)
        co_return notFound;

    QStringList localQuery{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), endOfOptions(),
                           QStringLiteral("refs/heads/") + local};
    // An existing local branch of that name is switched to only if its upstream is this very
    // remote-tracking ref.
    if ((co_await git(folder, std::move(localQuery))).exitCode == 0) {
        QStringList upstreamQuery{QStringLiteral("for-each-ref"), QStringLiteral("--format=%(upstream)"),
                                  QStringLiteral("refs/heads/") + local};
        const QString upstream = (co_await git(folder, std::move(upstreamQuery))).standardOutput.trimmed();
        // for-each-ref prints the full upstream ref, such as refs/remotes/origin/main, so it is
        // compared with tracking as it stands.
        if (upstream != tracking) {
            const QString named = QStringLiteral("Локальная ветка «") + local + QStringLiteral("» уже есть и ");
            co_return GitResult::refusal(
                upstream.isEmpty()
                    ? named + QStringLiteral("не следит за «") + remoteBranch + QStringLiteral("».")
                    : named + QStringLiteral("следит за «") + shortRefName(upstream) + QStringLiteral("», а не за «")
                        + remoteBranch + QStringLiteral("»."));
        }
        GitResult switched = co_await switchBranch(folder, local);
        if (switched.exitCode == 0)
            switched.standardOutput = local;
        co_return switched;
    }

    // Made first and switched to as any branch is, with the same checks; refused, it goes again
    // (the remote-tracking branch holds its commit).
    QStringList make{QStringLiteral("branch"), QStringLiteral("--quiet"), QStringLiteral("--track"), endOfOptions(),
                     local, tracking};
    const GitResult made = co_await git(folder, std::move(make));
    if (made.exitCode != 0)
        co_return made;
    // On refusal the branch made above is deleted again; its commit stays reachable from the
    // remote-tracking branch.
    GitResult switched = co_await switchBranch(folder, local);
    if (switched.exitCode != 0) {
        QStringList remove{QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("--quiet"), endOfOptions(), local};
        co_await git(folder, std::move(remove));
        co_return switched;
    }
    // The second line "made" marks a branch this call created, unlike the reuse path above.
    switched.standardOutput = local + QStringLiteral("\nmade");
    co_return switched;
}

} // namespace tarnwick
