#pragma once

#include "git/GitRecords.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The command lines of a snapshot load, each beside the parser of its output. Parsers are pure:
// they take git's text and never run anything.
namespace tarnwick::snapshot {

// Fields of one record are separated by NUL ("%00" / "%x00" in the formats).
inline constexpr QChar fieldSeparator = QChar(u'\0');

QStringList branchArguments();
struct BranchList {
    QList<GitBranch> branches;
    QString branch; // the current branch, or "HEAD" when none is marked current
    bool hasUpstream = false;
};
BranchList parseBranches(const QString &output);

QStringList statusArguments();
struct WorkingTreeStatus {
    QList<GitChange> changes;
    int ahead = 0;
    int behind = 0;
    bool detached = false; // "## HEAD (no branch)": HEAD names a commit, not a branch
};
WorkingTreeStatus parseStatus(const QString &output);

// One commit a line: full hash, subject, author, strict ISO author date.
QString commitFormat();
QString excludeOwnRefs();
// The newest commits of every branch, a few more than shown, each with its parents.
QStringList recentCommitArguments();
inline constexpr qsizetype recentCommitCount = 5;
// The history list keeps full hashes; the snapshot's recent commits cut them to 7 characters.
QList<GitCommit> parseCommits(const QString &output, qsizetype hashLength = -1);
// The first recentCommitCount of them with every child above its parents (date order puts a parent
// first when both were made in the same second).
QList<GitCommit> parseRecentCommits(const QString &output);

QStringList remoteArguments();
struct RemoteList {
    QStringList remotes;     // "name · address", fetch lines only
    QStringList remoteNames;
};
RemoteList parseRemotes(const QString &output);

QStringList tagArguments();
QList<GitTag> parseTags(const QString &output);

// Whether the folder is inside a work tree ("true" or "false" on the first line) and, when it is,
// the work tree's top-level folder on the second and its git folder on the third.
QStringList topLevelArguments();
// The display name of a top-level path: its last component, for '/' and '\' alike.
QString repositoryName(const QString &path);

// Only full lower-case commit hashes from `extraRevisions` reach git.
QStringList graphArguments(const QStringList &extraRevisions);
// The rows with every commit after all of its children among them, otherwise in the order given.
QList<GitGraphRow> childrenFirst(QList<GitGraphRow> rows);
QList<GitGraphRow> parseGraph(const QString &output);

std::optional<QDateTime> parseIsoDate(const QString &text);

// One entry of `git status --porcelain=v1 -z`: its two letters, its path and, for a rename or
// copy, the path it came from.
struct StatusEntry {
    QString letters;
    QString path;
    QString original;

    bool untracked() const { return letters == u"??"; }
    // Added with intent only (`git add -N`): nothing of it is in the index yet, so it is kept and
    // brought back as a new file.
    bool intentToAdd() const { return letters == u" A"; }
    bool staged() const { return !untracked() && letters[0] != u' '; }
    bool conflicted() const { return GitChange{path, letters}.conflicted(); }
    bool operator==(const StatusEntry &) const = default;
};
// Every new file named, not only its folder; ignored files not. Paths may follow.
QStringList statusEntryArguments();
QList<StatusEntry> parseStatusEntries(const QString &output);

// Saved work whose refs begin with `prefix`: one ref a line, its name, commit, committer date and
// subject (git's stash shape: "On <branch>: <description>").
QStringList savedWorkArguments(const QString &prefix);
struct SavedWorkRef {
    QString ref;
    QString commit;
    std::optional<QDateTime> committed;
    QString branch; // empty on a detached HEAD
    QString description;
    bool operator==(const SavedWorkRef &) const = default;
};
QList<SavedWorkRef> parseSavedWork(const QString &output);
// What saved work in git's stash shape holds, one listing each: the tracked files its work tree
// changed, those its index changed, and the new files of its third parent (a run that fails
// there has none).
QList<QStringList> savedFilesArguments(const QString &commit);

// The clean and smudge driver of each path: "path NUL filter NUL value NUL" for each one;
// "unspecified" and "unset" name none (an empty value).
QStringList filterArguments(const QStringList &paths);
QList<std::pair<QString, QString>> parseFilters(const QString &output);

// The index against HEAD as the status compares them (a rename is only found with its source in
// view): "R<score> NUL from NUL to NUL", or "<letter> NUL path NUL". Each rename's target with
// its source.
QStringList stagedChangeArguments();
QHash<QString, QString> parseRenameSources(const QString &output);

} // namespace tarnwick::snapshot
