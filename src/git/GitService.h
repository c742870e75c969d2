#pragma once

#include "git/ActionRecords.h"
#include "git/GitProgress.h"
#include "git/GitRecords.h"
#include "git/CommitLog.h"
#include "git/DiffCollector.h"
#include "git/GitResult.h"
#include "git/HistoryRecords.h"
#include "git/PartialPatch.h"

#include <QDateTime>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tarnwick {

// Git could not be started at all: discovery found no working executable.
class ProcessStartError : public std::runtime_error
{
public:
    ProcessStartError(QString executable, QStringList arguments, QString message);
    QString executable() const { return m_executable; }
    QStringList arguments() const { return m_arguments; }
    QString message() const { return m_message; }

private:
    QString m_executable;
    QStringList m_arguments;
    QString m_message;
};

namespace detail {
struct ProcessRequest;
// How one run in a repository differs from a plain `git -C <folder>`.
struct RunOptions {
    QList<std::pair<QString, QString>> variables; // added to git's environment
    bool literalPaths = false;                    // paths are file names, never patterns
    bool withoutEditor = false;                   // git's editor keeps the prepared text
    std::function<void(const QByteArray &)> onOutput;
};
}

// The only code that starts git. Remembers nothing but the path of the executable, so one
// service serves any number of repositories.
class GitService
{
public:
    // Every git child gets `environment` whole; by default the program's own environment.
    explicit GitService(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

    // The executable that last answered `--version` with exit code 0.
    std::optional<QString> gitExecutable;

    // Finds git (the remembered executable, then PATH, then the bare name) and returns the
    // result of its `--version` run.
    QCoro::Task<GitResult> checkGitInstallation();
    // The executable to run; discovers it when none is remembered. Throws ProcessStartError.
    QCoro::Task<QString> resolvedGit();
    QProcessEnvironment gitEnvironment() const;
    QStringList gitCandidates() const;
    static QStringList gitCandidates(const QString &pathVariable, QChar listSeparator, QChar pathSeparator);

    // One git run with exactly these arguments. Failures are results, never exceptions.
    QCoro::Task<GitResult> run(QString workingFolder, QStringList arguments);
    // A run in the repository at `repositoryFolder`.
    QCoro::Task<GitResult> git(QString repositoryFolder, QStringList arguments);
    // A run of `git` whose paths are file names only, never patterns: `*.txt` is that one file.
    // With `onOutput`, the standard output goes to it as git writes it, not into the result.
    QCoro::Task<GitResult> gitWithPaths(QString repositoryFolder, QStringList arguments,
                                        std::function<void(const QByteArray &)> onOutput = {});
    // For the runs that only read (the snapshot, diffs, the history): git's --no-optional-locks
    // first, so that they never take the index lock (a refreshed index is not written back) and
    // a user's own git command at the same moment never fails because of Tarnwick.
    static QStringList readOnly(QStringList arguments);
    // Put before names read from the repository (branches, tags, remotes): whatever follows is a
    // name even when it begins with "-" (git 2.24 and later).
    static QString endOfOptions() { return QStringLiteral("--end-of-options"); }

    // What a file diff keeps of git's output; the rest is only counted, so that a change to a
    // huge generated file is never held in memory whole (a view shows less than this).
    static constexpr qsizetype keptDiffLines = DiffCollector::keptLines;
    static constexpr qsizetype keptDiffLineBytes = DiffCollector::keptLineBytes;

    // The whole picture of the repository at `folder`. Throws GitError with a user-facing text.
    // `extraGraphRevisions`: commits the graph starts from besides every ref and reflog entry;
    // ones the repository does not have (pruned, or never its own) are passed over.
    QCoro::Task<RepositorySnapshot> load(QString folder, QStringList extraGraphRevisions = {});
    // The snapshot with what a change of the index or the work tree alone can alter read again:
    // the changes, ahead/behind and the saved work. One git run; for an action that moves no ref.
    QCoro::Task<RepositorySnapshot> loadChanges(RepositorySnapshot snapshot);
    // The saved work of the snapshot's repository, counted from the store's folder.
    static void countSavedWork(RepositorySnapshot &snapshot);
    // The same, with the extra commits chosen for the repository's top-level folder once git has
    // named it (a subfolder or a link to the repository gives the same answer as its top level).
    using GraphRevisionsFor = std::function<QStringList(const QString &topLevel)>;
    QCoro::Task<RepositorySnapshot> load(QString folder, GraphRevisionsFor graphRevisionsFor);

    // Working tree and index. Paths are relative to the top level, as the snapshot holds them.
    QCoro::Task<GitResult> stageFile(QString folder, QString path);
    QCoro::Task<GitResult> unstageFile(QString folder, QString path);
    QCoro::Task<GitResult> stageAll(QString folder);
    QCoro::Task<GitResult> unstageAll(QString folder);
    QCoro::Task<GitResult> commit(QString folder, QString message);
    QCoro::Task<bool> hasHead(QString folder);
    // Throws GitError when a diff run fails, or when an untracked file cannot be read.
    QCoro::Task<GitFileDiff> diffFile(QString folder, GitChange change);
    // A unified-diff-like preview of a new file, or a notice in its place (moved, too large, binary).
    QString untrackedFileDiff(QString folder, QString path) const;

    // Branches, tags, history and rollback.
    QCoro::Task<GitResult> checkout(QString folder, QString branch);
    QCoro::Task<GitResult> createBranch(QString folder, QString name);
    QCoro::Task<GitResult> deleteBranch(QString folder, QString branch);
    // A deleted branch made again at `hash`; refused when a branch of that name exists by now.
    QCoro::Task<GitResult> recreateBranch(QString folder, QString branch, QString hash);
    QCoro::Task<GitResult> branchHead(QString folder, QString branch);
    // The remote-tracking branches ("origin/feature"), without the remotes' symbolic HEADs.
    QCoro::Task<QStringList> remoteBranches(QString folder);
    QCoro::Task<GitResult> merge(QString folder, QString branch);
    QCoro::Task<GitResult> createTag(QString folder, QString tag, QString message);
    QCoro::Task<GitResult> pushTag(QString folder, QString remote, QString tag);
    // Every commit reachable from HEAD, newest first, with full hashes. Throws GitError.
    QCoro::Task<QList<GitCommit>> loadHistory(QString folder);
    // The same history, kept compact for a list of any length, into `log` as git writes it (newest
    // first by date, so that the first rows come at once even without a commit-graph; a child
    // that comes after its parent is put back before it), with `grown` called after each piece
    // that added rows. Ended (git stopped) when `owner` is destroyed first. Exit code 0 once the
    // whole history is in; a failure's message otherwise.
    QCoro::Task<GitResult> streamHistory(QString folder, std::shared_ptr<CommitLog> log, QObject *owner,
                                         std::function<void()> grown);

    // Reading the history (see HistoryRecords.h). Commits are named by full hash or any revision.
    // The commit whole, with its files against its first parent. Throws GitError.
    QCoro::Task<CommitDetails> commitDetails(QString folder, QString revision);
    // One file's diff in a commit against its first parent (a rename from its old path). Throws GitError.
    QCoro::Task<CommitFileDiff> commitFileDiff(QString folder, QString commit, CommitFileChange file);
    // The commits that changed `path` (as HEAD names it), newest first, following renames; each
    // piece as git writes it. Ended when `owner` goes. Exit code 0 once complete.
    QCoro::Task<GitResult> fileHistory(QString folder, QString path, QObject *owner,
                                       std::function<void(QList<FileHistoryEntry>)> found);
    // Who last changed each line of `path` at `revision` (empty: the file in the work tree, its
    // uncommitted lines with a zero hash), following lines moved within the file and leaving out
    // the revisions the repository's blame.ignoreRevsFile lists. Lines come in pieces: the first
    // `firstScreen` lines as soon as they are known, then the rest. Ended when `owner` goes.
    QCoro::Task<GitResult> blame(QString folder, QString path, QString revision, QObject *owner,
                                 std::function<void(QList<BlameLine>)> found, int firstScreen = 80);
    // Commits of HEAD's history that match `search`, newest first within each kind of match, as git
    // finds them; one commit is reported once. Ended (every git run stopped) when `owner` goes.
    QCoro::Task<GitResult> searchHistory(QString folder, HistorySearch search, QObject *owner,
                                         std::function<void(QList<SearchMatch>)> found);
    // Told of every history walk (the history, the graph, a search, a blame, ahead/behind) that took
    // longer than `slowWalk`, with the folder it ran in: the repository would gain from a commit-graph.
    static constexpr std::chrono::milliseconds slowWalk{1000};
    void setSlowWalkSink(std::function<void(const QString &folder)> sink) { m_slowWalkSink = std::move(sink); }
    // A read-only run that walks the history (a count, a graph), told to the slow-walk sink when slow.
    QCoro::Task<GitResult> historyWalk(QString folder, QStringList arguments);
    // Moves the current branch back to an ancestor commit, after checks that nothing is lost.
    QCoro::Task<GitResult> rollbackToCommit(QString folder, QString commitHash);

    // A commit copied onto the current branch, or reversed (see PickKind). `mainline`: for a merge
    // commit, which parent (from 1) is the main line; 0 for a commit with one parent (1 is taken
    // too, as git takes it). The preview is computed in git's object store alone: the work tree and
    // the index stay untouched. Throws GitError when the commit is not found, for a merge commit
    // without a mainline, for a mainline the commit has no parent for, and when the repository
    // cannot be read.
    QCoro::Task<PickPreview> previewPick(QString folder, QString commit, PickKind kind, int mainline);
    // With `asideRef`, the user's changes are put aside there first and brought back after; they
    // stay there (listed as left on the branch) when the commit stops with conflicts, which are left
    // for the conflicts card, or when they do not come back cleanly.
    QCoro::Task<GitResult> pickCommit(QString folder, QString commit, PickKind kind, int mainline, QString asideRef);

    // The action journal. Where the repository stands now, its uncommitted changes (new files
    // included) kept in the store under `ref` when there are any, and its commit kept from gc; none
    // when it cannot be told (no commit yet, conflicts).
    QCoro::Task<std::optional<KeptState>> keepState(QString folder, QString ref);
    // Keeps in the store those of `heads` (and what only they hold) that no ref holds any more:
    // commits a rollback, an amend or a move outside Tarnwick took off a branch, which gc would take.
    QCoro::Task<GitResult> keepCommits(QString folder, QStringList heads);
    // The store's name for a commit kept by keepCommits.
    static QString keptCommitRef(const QString &hash) { return QStringLiteral("refs/tarnwick/journal/commits/") + hash; }
    // Moves of HEAD as the reflog has them, newest first, at most `limit`.
    QCoro::Task<QList<ReflogMove>> reflogMoves(QString folder, int limit);
    // Why the repository cannot be returned to `target`: its commit is gone, or commits it would
    // take off the branch are already on a remote. Empty when it can.
    QCoro::Task<QString> stateObstacle(QString folder, KeptState target);
    // Returns the branch, the index and the work tree to `target`. Keep the present state first
    // (keepState): every tracked change is overwritten; new files `target` does not have stay.
    QCoro::Task<GitResult> returnToState(QString folder, KeptState target);

    // Work put aside before the work tree is touched (see SavedWork), kept in a repository of
    // Tarnwick's own inside the git folder (storeFolderOf): no refspec of the user's repository
    // reaches it, and it holds its own copy of what only the saved work has, so that neither a
    // mirror push or clone nor `git gc --prune=now` takes it. Discarded work lives under
    // discardedPrefix() for discardedDays days from when it entered that list; work left on a branch
    // under leftRef(branch) until it is taken back.
    static QString discardedPrefix() { return QStringLiteral("refs/tarnwick/discarded/"); }
    static QString leftPrefix() { return QStringLiteral("refs/tarnwick/left/"); }
    static QString leftRef(const QString &branch);
    // A new entry's name among the discarded: the moment it enters the list, which savedAt reads
    // back; `lines` for lines of one file kept as a patch.
    static QString newDiscardedRef(bool lines = false);
    static constexpr int discardedDays = 90;
    // The store of the repository whose shared git folder is `commonFolder`.
    static QString storeFolderOf(const QString &commonFolder);
    // The store's refs beginning with `prefix`, read from its folder without running git.
    static QStringList savedRefsOnDisk(const QString &store, const QString &prefix);
    // When an entry entered its list (its ref's name says), else `otherwise`.
    static QDateTime savedAt(const QString &ref, const QDateTime &otherwise);
    // Saves the changes of `paths` (every change when empty: modified, staged and new files;
    // ignored files never) under `ref` in the store, touching neither the work tree nor the index:
    // exactly those paths, staged and unstaged alike. Standard output: the saved commit. Refused
    // when there is nothing to save, a file is conflicted, or the repository has no commit yet. Work
    // already left under a left ref is kept among the discarded, never lost.
    // Without `withNewFiles`, new files are left out (they are only read by what comes next).
    QCoro::Task<GitResult> saveChanges(QString folder, QStringList paths, QString ref, QString description,
                                       bool withNewFiles = true);
    // Saves the changes of `paths` as saveChanges does, then takes exactly them out of the work
    // tree and the index.
    QCoro::Task<GitResult> putAside(QString folder, QStringList paths, QString ref, QString description);
    // The saved work whose refs begin with `prefix`, newest first, with the files each holds.
    QCoro::Task<QList<SavedWork>> savedWork(QString folder, QString prefix);
    // Brings saved work back (what was staged is staged again) and forgets it. Refused with
    // nothing changed when a file it would write has changed since; when the branch moved and the
    // files merge with conflicts, says so and keeps the entry.
    QCoro::Task<GitResult> restoreSaved(QString folder, QString ref);
    // Forgets saved work for good.
    QCoro::Task<GitResult> deleteSaved(QString folder, QString ref);
    // Moves work an earlier version kept under the repository's own refs/tarnwick/ into the store,
    // and removes discarded work past its days. Standard output "changed" when anything moved or went.
    QCoro::Task<GitResult> tidySavedWork(QString folder);
    // Whether tidySavedWork has anything to do for the repository whose git folder is `gitFolder`,
    // told from the folders alone: no git runs when, as nearly always, it has not.
    static bool savedWorkWantsTidying(const QString &gitFolder);
    // Keeps `commit` (with what only it holds) in the store under `ref`.
    QCoro::Task<GitResult> keepInStore(QString folder, QString commit, QString ref);

    // Conflicts of an unfinished merge, rebase, cherry-pick or revert, file by file: one side's
    // version (a side that deleted the file deletes it), or the file as it is now.
    QCoro::Task<GitResult> keepSide(QString folder, GitChange change, bool mine);
    QCoro::Task<GitResult> markResolved(QString folder, QString path);
    QCoro::Task<GitResult> abortUnfinished(QString folder, RepositorySnapshot::Unfinished operation);
    // The merge commit with `message`; for the others, git goes on with the next step.
    QCoro::Task<GitResult> finishUnfinished(QString folder, RepositorySnapshot::Unfinished operation, QString message);
    // The conflicted files of `changes` that still hold one of git's markers (ConflictText::isMarkerLine).
    static QStringList filesWithMarkers(const QString &folder, const QList<GitChange> &changes);
    // Git's prepared message for the merge commit, without git's own comment block at its end.
    static QString preparedMergeMessage(const QString &gitFolder);
    // The operation git left in `gitFolder` (a snapshot's) to be finished or aborted, if any.
    static RepositorySnapshot::Unfinished unfinishedIn(const QString &gitFolder);
    // The user's editor as git's core.editor gives it (a command for a shell); empty when unset.
    QCoro::Task<QString> editorSetting(QString folder);

    // The last commit: its message; whether a remote branch already has it (standard output "yes"
    // or empty); taking it back (its changes staged, its message as standard output); amending it.
    QCoro::Task<GitResult> lastCommitMessage(QString folder);
    QCoro::Task<GitResult> lastCommitPublished(QString folder);
    QCoro::Task<GitResult> undoLastCommit(QString folder);
    QCoro::Task<GitResult> amendLastCommit(QString folder, QString message);

    // Switches branch, carrying the uncommitted changes where git can; refused with a plain
    // explanation where it cannot, or where a file the branch tracks would replace one of the
    // user's own (ignored, or untracked and hidden).
    QCoro::Task<GitResult> switchBranch(QString folder, QString branch);
    // Switches from `from` to `to` leaving the uncommitted changes on `from` (under leftRef(from)),
    // every new file included; refused, they are brought back at once.
    QCoro::Task<GitResult> switchLeavingChanges(QString folder, QString from, QString to);
    // Where the repository stands now; none when it cannot be told (no commit yet, conflicts).
    QCoro::Task<std::optional<WorkState>> captureState(QString folder);
    // Where HEAD stands (its branch and commit), for an action that only moves it.
    QCoro::Task<std::optional<WorkState>> captureHead(QString folder);
    // Moves HEAD's branch (or a detached HEAD) from `after` back to `before`, provided it is still at
    // `after`; the index and the work tree stay as they are, so nothing of them can be lost.
    QCoro::Task<GitResult> moveHeadBack(QString folder, WorkState before, WorkState after);
    // Puts the repository back to `before`, provided it is still exactly at `after`; the branch a
    // switch left is checked out again. Changes made by the action that `before` does not hold are
    // kept among the discarded first.
    QCoro::Task<GitResult> restoreState(QString folder, WorkState before, WorkState after);

    // Parts of a file. The diff of one path exactly as git writes it, whatever the user's
    // configuration asks for (colour, prefixes, external tools): staged (HEAD → index) or not
    // (index → work tree); a new file's as against nothing. Throws GitError.
    // A staged rename is read with the path it comes from (`renamedFrom`), as a rename.
    static constexpr qsizetype partialDiffByteLimit = 32 * 1024 * 1024;
    QCoro::Task<RawDiff> rawDiff(QString folder, QString path, bool staged, bool untracked,
                                 QString renamedFrom = QString());
    // The path the index's rename of `path` comes from, as the status finds it; empty for none.
    QCoro::Task<QString> stagedRenameSource(QString folder, QString path);
    // The clean and smudge driver the attributes give `path` (its `filter`); empty for none. Throws
    // GitError.
    QCoro::Task<QString> filterAttribute(QString folder, QString path);
    // Applies a patch to the index (`cached`) or the work tree, forward or in reverse. Git checks
    // every hunk before it changes anything: a patch that no longer fits changes nothing.
    QCoro::Task<GitResult> applyPatch(QString folder, QByteArray patch, bool cached, bool reverse);
    // Keeps `patch` (the discard of some lines of `path`, applied in reverse to the work tree) among
    // the discarded under `ref`, to be applied forward again when they are brought back.
    QCoro::Task<GitResult> keepDiscardedLines(QString folder, QString path, QByteArray patch, QString ref);
    static QString discardedLinesDescription() { return QStringLiteral("Отменённые строки: "); }
    static QString discardedLinesFile() { return QStringLiteral("discarded.patch"); }
    // Adds the file to the index as an empty entry (intent to add), so that lines of it can be staged.
    QCoro::Task<GitResult> intendToAdd(QString folder, QString path);
    // Both sides of `change` as they are now, each parsed once, with the reason only the whole file
    // can be staged (a link, a submodule, binary, deleted, too large, passed through a filter).
    // Throws GitError.
    QCoro::Task<DiffSides> diffSides(QString folder, GitChange change);
    // Stages, unstages or discards the `selection` of the side `direction` works on, only if that
    // side is still `shown` byte for byte, and only for a file whose lines can be chosen. Discarded
    // lines are kept first among the discarded under `discardRef`. Throws GitError when a diff
    // cannot be read.
    QCoro::Task<GitResult> applyLines(QString folder, GitChange change, FileDiffHunks::Direction direction,
                                      FileDiffHunks::Selection selection, QByteArray shown, QString discardRef);

    // The repository's git folder shared by its worktrees (absolute), read from its own git
    // folder (a snapshot's) without running git: a linked worktree's names the shared one in its
    // "commondir" file.
    static QString commonFolderOf(const QString &gitFolder);
    // Writes the cache, or adds a layer to it, for every commit reachable from a ref. Touches only
    // git's own files under objects/info. Asked to stop (never killed, so that git removes its lock)
    // when `owner` is destroyed first.
    QCoro::Task<GitResult> writeCommitGraph(QString folder, QObject *owner);
    // Git's commit-graph cache, which makes every history walk of a big repository fast: whether
    // it is missing, or older than one of the refs (so that it no longer covers every tip), for a
    // repository whose git folder is `commonFolder`. `coveredAt`: when a write that succeeded
    // began, if one did (git leaves the files alone when there was nothing to add).
    static bool commitGraphOutdatedAt(const QString &commonFolder, const QDateTime &coveredAt = {});
    // The same check, walking the refs on a worker thread (a repository may have thousands).
    static QCoro::Task<bool> commitGraphOutdated(QString commonFolder, QDateTime coveredAt);

    // Remotes.
    QCoro::Task<GitResult> push(QString folder);
    // Whether a rejected push may be published by replacing the remote branch: only when every
    // commit on it was once on the local branch (it was rolled back), never when the remote has
    // commits the branch never had. Exit code 0 with the remote branch's commit as standard output
    // (empty when the remote has no such branch); else a refusal that says to pull first, or git's
    // failure.
    QCoro::Task<GitResult> checkForcePush(QString folder);
    // Replaces the remote branch only if it is still at `expectedTip` (the commit checkForcePush
    // gave; empty: only if the remote has no such branch), and only when that commit was once on
    // the local branch. Needs git 2.30 or later.
    QCoro::Task<GitResult> forcePushWithLease(QString folder, QString expectedTip);
    QCoro::Task<GitResult> pull(QString folder);
    // A pull of a branch that has diverged from its upstream: fetch, then merge the upstream's
    // remote-tracking branch (a merge commit) or rebase onto it; conflicts stop it unfinished, as
    // git leaves them. With `asideRef`, the uncommitted changes are first put aside under it in the
    // store (putAside) and brought back once the pull succeeded (restoreSaved); when it did not, or
    // they do not come back cleanly, they stay there and the result says so (exit code 1 when the
    // pull went through but they did not come back). Refused before anything is touched when a
    // file the upstream brings would replace one of the user's that HEAD does not track.
    QCoro::Task<GitResult> pullWith(QString folder, PullWay way, QString asideRef = QString());
    // The way the user's configuration asks pull to join diverged branches (branch.<name>.rebase,
    // then pull.rebase); none when neither is set.
    QCoro::Task<std::optional<PullWay>> preferredPullWay(QString folder);
    // Remembers `way` for pulls in this repository (its own config, pull.rebase).
    QCoro::Task<GitResult> rememberPullWay(QString folder, PullWay way);
    QCoro::Task<GitResult> fetch(QString folder);
    // What `kind` would do to the repository at `folder` (see MovePreview); reads only, and touches
    // neither the work tree nor the index. Throws GitError when the repository cannot be read.
    QCoro::Task<MovePreview> previewMove(QString folder, MoveKind kind, QString target = QString());
    // Switches to the local branch that tracks the remote-tracking branch `remoteBranch`
    // ("origin/feature"), making it when it does not exist, with the changes carried as
    // switchBranch carries them. Standard output: the local branch's name; "made" on the second
    // line when it was made. Refused when a local branch of that name tracks something else.
    QCoro::Task<GitResult> switchToRemoteBranch(QString folder, QString remoteBranch);
    QCoro::Task<GitResult> clone(QString address, QString parentFolder);
    // The same clone, reporting git's progress as it comes, and ended with its whole process tree
    // when `owner` is destroyed first. A cancelled clone leaves no trace: the folder it was making
    // is removed if it did not exist before, or emptied again if it was an empty folder; a folder
    // that held anything is never touched. Completes with `cancelledExitCode` then.
    QCoro::Task<GitResult> cloneWithProgress(QString address, QString parentFolder,
                                             std::function<void(const GitProgress &)> onProgress, QObject *owner);
    static QString cloneTargetPath(QString address, QString parentFolder, QChar separator = defaultSeparator());
    // The first remote with an SSH address and whether git reaches it; none without such a remote.
    QCoro::Task<std::optional<GitSshCheck>> checkSshRemote(QString folder);
    QCoro::Task<GitResult> checkSshRemoteAccess(QString folder, QString remoteName);
    static std::optional<QString> sshHost(QString address);

    // The program that answers git's and ssh's questions (user name, password, pass phrase) in a
    // dialog of its own, and the language it asks in ("ru" or "en"). None: git fails where it
    // would ask, instead of waiting for a terminal that is not there.
    void setAskpassProgram(std::optional<QString> program) { m_askpassProgram = std::move(program); }
    void setAskpassLanguage(QString language) { m_askpassLanguage = std::move(language); }
    // The variable that tells the askpass program that it was started to answer a question.
    static constexpr const char *askpassVariable = "TARNWICK_ASKPASS";

    // The exit code of a run ended because the object that wanted it went away.
    static constexpr int cancelledExitCode = 130;

    // How long the SSH access check may take before it is ended with exit code 124.
    void setSshCheckTimeout(std::chrono::milliseconds limit) { m_sshCheckTimeout = limit; }

    // A copy of the service whose every run ends (its whole tree) when `owner` is destroyed, and,
    // with `silenceLimit`, once git has written nothing for that long (exit code 124 with
    // silenceMessage()). A run that writes the work tree or the index (checkout, reset, merge, a
    // stash, a commit, …) is the exception: it runs to its end; only none starts once `owner` is gone.
    std::shared_ptr<GitService> stoppable(QObject *owner,
                                          std::optional<std::chrono::milliseconds> silenceLimit = std::nullopt) const;
    // Where push (a force push too), pull and fetch report git's progress (run with --progress) as
    // it comes: a phase with its percentage, or a phase alone (percent -1) for git's early
    // "remote: …" phases and for a transfer too small for git to count. None: they run without
    // --progress. A stoppable() copy keeps the sink; one set on the copy reports the copy's runs only.
    void setProgressSink(std::function<void(const GitProgress &)> sink) { m_progressSink = std::move(sink); }
    static QString silenceMessage();

private:
    static QChar defaultSeparator();
    // A refusal naming the user's files that moving from `from` to `to` (commits) would write
    // over: paths `to` tracks and `from` does not, where something is on disk. None when clear.
    QCoro::Task<std::optional<GitResult>> filesInTheWay(QString folder, QString from, QString to, QString refusal);
    // What previewPick tells, with what pickCommit needs besides. Throws GitError.
    struct PickPlan;
    QCoro::Task<PickPlan> planPick(QString folder, QString commit, PickKind kind, int mainline);
    // The store of the repository at `folder` (absolute), made when missing and `create`; empty when
    // git cannot tell the git folder or the store cannot be made.
    QCoro::Task<QString> savedWorkStore(QString folder, bool create);
    // HEAD's branch (its short name, or its full ref) and commit; none without a commit.
    QCoro::Task<std::optional<WorkState>> headState(QString folder, bool shortBranch);
    QCoro::Task<GitResult> inStore(QString store, QStringList arguments);
    // The branch as the subject of saved work names it: "(no branch)" on a detached HEAD, as git's
    // stash does.
    QCoro::Task<QString> branchForSubject(QString folder);
    // Writes the saved `commit` back where its files are as it found them: `tracked` into the work
    // tree and the index from its own trees, `untracked` (new files) into the work tree.
    QCoro::Task<GitResult> writeBack(QString folder, QString commit, QStringList tracked, QStringList untracked);
    // Copies the saved `ref` with its objects from the store into the repository.
    QCoro::Task<GitResult> fetchSaved(QString folder, QString store, QString ref);
    // `git add` with `options` into the index `index`; then files of `paths` that a `clean` filter
    // would change are put there as the work tree has them, byte for byte.
    QCoro::Task<GitResult> addAsInWorkTree(QString folder, QStringList options, QStringList paths, QString index);
    // Discarded lines brought back: the kept patch of `commit` applied forward to the work tree.
    QCoro::Task<GitResult> restoreDiscardedLines(QString folder, QString commit);
    // Tells the slow-walk sink of a walk in `folder` that began at `startedAt`, when it took longer
    // than slowWalk.
    void noteWalk(const QString &folder, std::chrono::steady_clock::time_point startedAt) const;
    // A read-only run of git in `folder` whose standard output goes to `onOutput` as it comes, ended
    // when `owner` is destroyed; timed as a history walk. Paths after `--` are taken literally.
    QCoro::Task<GitResult> streamWalk(QString folder, QStringList arguments, QObject *owner,
                                      std::function<void(const QByteArray &)> onOutput);
    using RunOptions = detail::RunOptions;
    // The one place a run in a repository is made: the folder, the options and the environment.
    detail::ProcessRequest inRepository(QString folder, QStringList arguments, RunOptions options = {}) const;
    // A run with `variables` added to git's environment.
    QCoro::Task<GitResult> gitWithVariables(QString folder, QStringList arguments,
                                            QList<std::pair<QString, QString>> variables, bool literalPaths = false,
                                            std::function<void(const QByteArray &)> onOutput = {});
    // A run with git's editor set to one that accepts the prepared message as it is.
    QCoro::Task<GitResult> gitWithoutEditor(QString folder, QStringList arguments);
    // A run of git with the service's environment and the askpass program.
    detail::ProcessRequest request(QString workingFolder, QStringList arguments) const;
    // Resolves git and runs the request with it; a time-out gives exit code 124 and `timeoutMessage`.
    QCoro::Task<GitResult> execute(detail::ProcessRequest request, QString timeoutMessage = QString());
    // A push or fetch (`arguments` begin with the subcommand): with a progress sink, run with
    // --progress and reported to it as it comes; git's other messages stay in the result.
    QCoro::Task<GitResult> transfer(QString folder, QStringList arguments);
    // The fetch half of a pull: refused on a detached HEAD, without an upstream, or when the
    // upstream is gone from the remote. Exit code 0: the branch's name as standard output, what
    // the fetch said as standard error.
    QCoro::Task<GitResult> fetchForPull(QString folder);
    // A refusal when the git in use is older than 2.30 (no --force-if-includes); asked once per
    // executable.
    QCoro::Task<std::optional<GitResult>> forcePushUnsupported(QString folder);
    // The executable whose version was read, and whether it has --force-if-includes.
    std::optional<std::pair<QString, bool>> m_forceIfIncludes;

    QProcessEnvironment m_environment;
    std::function<void(const GitProgress &)> m_progressSink;
    std::function<void(const QString &)> m_slowWalkSink;
    std::optional<QString> m_askpassProgram;
    QString m_askpassLanguage = QStringLiteral("ru");
    std::chrono::milliseconds m_sshCheckTimeout{12000};
    // What stops every run of a stoppable() copy.
    struct Stopper {
        QPointer<QObject> owner;
        bool hasOwner = false;
        std::optional<std::chrono::milliseconds> silenceLimit;
    } m_stopper;
};

} // namespace tarnwick
