#pragma once

#include "git/GitResult.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarnwick {

// One working-tree status entry of `git status --porcelain=v1`.
struct GitChange {
    QString path;   // relative to the top level, unquoted; the new path of a rename or copy
    QString status; // the two letters XY

    // Both sides changed the file and git could not merge them (UU, AA, DD, AU, UA, DU, UD).
    bool conflicted() const
    {
        return status == u"UU" || status == u"AA" || status == u"DD" || status == u"AU" || status == u"UA"
            || status == u"DU" || status == u"UD";
    }
    // The index holds a change for the file (it may have unstaged changes too). A conflicted file
    // is not: the index holds both sides until it is marked resolved.
    bool staged() const { return !status.isEmpty() && status[0] != u' ' && status[0] != u'?' && !conflicted(); }
    bool untracked() const { return status == u"??"; }

    bool operator==(const GitChange &) const = default;
};

struct GitBranch {
    QString name;
    bool current = false;
    bool remote = false;
    std::optional<QString> upstream;

    bool operator==(const GitBranch &) const = default;
};

struct GitTag {
    QString name;
    QString hash; // abbreviated; the tag object's name for an annotated tag

    bool operator==(const GitTag &) const = default;
};

struct GitCommit {
    QString hash;
    QString subject;
    QString author;
    std::optional<QDateTime> date;

    bool operator==(const GitCommit &) const = default;
};

struct GitGraphRow {
    QString hash; // full 40-character hash
    QStringList parents;
    QString subject;
    QString author;
    std::optional<QDateTime> date;
    QString refs; // git's decoration, e.g. "(HEAD -> main, origin/main, tag: 1.0)"

    bool operator==(const GitGraphRow &) const = default;
};

// The two sides of the conflicts of an unfinished operation, named for the user: "mine" is the
// user's own work, "theirs" what the operation brings to it. In a rebase git's words say the
// opposite: its "ours" is the branch being rebased onto, its "theirs" the user's commit replayed.
struct ConflictSides {
    QString mine;   // a branch, or a short hash; empty when none is unfinished
    QString theirs; // a branch or a short hash; a picked commit with its subject; a reverted one
    bool mineIsGitTheirs = false;

    bool operator==(const ConflictSides &) const = default;
};

// The immutable picture of an open repository that every view reads.
struct RepositorySnapshot {
    QString path;
    QString name;
    QString branch;
    QList<GitBranch> branches;
    QList<GitCommit> commits;
    QList<GitGraphRow> graph;
    QList<GitChange> changes;
    QStringList remotes;     // "name · fetch address"
    QStringList remoteNames;
    QList<GitTag> tags;
    int ahead = 0;
    int behind = 0;
    bool hasUpstream = false;
    bool clean = true;
    // HEAD names a commit, not a branch (`branch` is then "HEAD"); false on an unborn branch.
    bool detached = false;
    // An operation git stopped in the middle of (started here or anywhere else), waiting for its
    // conflicts to be resolved and for it to be finished or aborted.
    enum class Unfinished { None, Merge, Rebase, CherryPick, Revert };
    Unfinished unfinished = Unfinished::None;
    QString gitFolder; // absolute; a linked worktree's own
    ConflictSides sides;
    // Changes left on the current branch when the user switched away from it (their ref), and how
    // many discarded changes can still be brought back.
    QString leftHere;
    int discardedCount = 0;
    // Git's message when a command for the commits, remotes, tags or graph failed (their lists are
    // then empty or short); empty when every command succeeded.
    QString loadProblem;

    bool operator==(const RepositorySnapshot &) const = default;
};

// The two ways of a pull when the branch and its upstream have both moved on: a merge commit that
// joins them, or the branch's own commits replayed on top of the upstream.
enum class PullWay { Merge, Rebase };

// What is previewed: a pull or a push of the current branch against its upstream (`target` is
// ignored), a merge of `target` into HEAD, a switch to the branch `target`, a rollback of the
// current branch to the commit `target`.
enum class MoveKind { Pull, Push, Merge, Switch, Rollback };

// What a move of HEAD would do, told without touching the work tree or the index.
struct MovePreview {
    static constexpr int keptSubjects = 3;
    static constexpr int keptFiles = 8;

    QString target;      // what HEAD is compared with, as the user knows it ("origin/main", a short hash)
    bool available = false; // false: nothing to compare with (no upstream, no commit yet)
    // Commits that come to HEAD (a pull's incoming, the merged branch's, the switched-to branch's
    // own), and those that leave it (a pull's or push's outgoing, a rollback's dropped, what a
    // switch leaves behind); newest first, the first keptSubjects subjects.
    int arriving = 0;
    QStringList arrivingSubjects;
    int leaving = 0;
    QStringList leavingSubjects;
    // Of the leaving commits: how many a remote-tracking branch already has, and how many no branch,
    // tag or remote-tracking branch holds at all (lost from sight once HEAD moves away).
    int leavingOnRemote = 0;
    int leavingUnheld = 0;
    // Files the work tree will change (the first keptFiles; fileCount is all of them).
    QStringList files;
    int fileCount = 0;
    // The user's uncommitted files: ones the move also changes (in its way), and the rest (carried).
    QStringList changesInTheWay;
    int changesCarried = 0;
    // Pull (of a diverged branch) and merge only: conflicts foreseen with git merge-tree.
    enum class Conflicts { NotChecked, None, Expected, Unknown };
    Conflicts conflicts = Conflicts::NotChecked;
    QStringList conflictFiles;
    // Pull and push: when the remote-tracking branches were last fetched; none when never.
    std::optional<QDateTime> fetchedAt;

    bool operator==(const MovePreview &) const = default;
};

// Work Tarnwick put aside before it touched the work tree (discarded changes, changes left on a
// branch, the state before an undo): a commit of git's stash shape under Tarnwick's own refs, kept
// by git's garbage collection until it is restored or expires.
struct SavedWork {
    QString ref;        // the full ref name, refs/tarnwick/...
    QString commit;     // its full hash
    QDateTime when;
    QString branch;     // the branch it was taken on; empty on a detached HEAD
    QString description;
    QStringList files;  // what it holds, relative to the top level
    QStringList untracked; // those of them that were new files

    bool operator==(const SavedWork &) const = default;
};

// Where a repository stands, for undoing the action that comes next: the branch (empty on a
// detached HEAD), its commit, and the uncommitted changes to tracked files as git's stash shape
// (a commit whose tree is the work tree and whose second parent holds the index; empty when there
// are none). Untracked files are only named: no action an undo reverses writes them.
struct WorkState {
    QString branch;
    QString head;
    QString stash;
    QString worktreeTree; // the stash's trees, or HEAD's when there is no stash
    QString indexTree;
    QStringList untracked;

    // The same place with the same changes, whenever either was captured.
    bool sameAs(const WorkState &other) const
    {
        return branch == other.branch && head == other.head && worktreeTree == other.worktreeTree
            && indexTree == other.indexTree && untracked == other.untracked;
    }
    bool operator==(const WorkState &) const = default;
};

// One side of a file's diff for choosing lines, as git wrote it. `tooLarge`: past the bound, only
// counted (whole-file staging only).
struct RawDiff {
    QByteArray bytes;
    bool tooLarge = false;

    bool operator==(const RawDiff &) const = default;
};

// The diff of one changed file: what is staged, and what is not yet. For an untracked file,
// `unstagedDiff` is a preview built from the file itself.
struct GitFileDiff {
    QString stagedDiff;
    QString unstagedDiff;
    bool untracked = false;
    // Lines of git's output left out after the kept ones (a change to a huge generated file).
    qsizetype stagedOmittedLines = 0;
    qsizetype unstagedOmittedLines = 0;

    bool operator==(const GitFileDiff &) const = default;
};

// The first element of a sequence, or none.
template<typename Sequence>
auto firstOrNull(const Sequence &sequence) -> std::optional<typename Sequence::value_type>
{
    if (sequence.begin() == sequence.end())
        return std::nullopt;
    return *sequence.begin();
}

// The first element that satisfies the predicate, or none.
template<typename Sequence, typename Predicate>
auto firstOrNull(const Sequence &sequence, Predicate predicate) -> std::optional<typename Sequence::value_type>
{
    for (const auto &element : sequence) {
        if (predicate(element))
            return element;
    }
    return std::nullopt;
}

// The outcome of the start-up check of a repository's first SSH remote.
struct GitSshCheck {
    QString remote;
    QString host;
    GitResult result; // exit code 0: git reached the remote without asking anything

    bool operator==(const GitSshCheck &) const = default;
};

// Whether `text` is a full, lower-case object name: 40 hexadecimal digits (SHA-1), or 64 in a
// repository that uses SHA-256.
bool isFullCommitHash(const QString &text);

} // namespace tarnwick
