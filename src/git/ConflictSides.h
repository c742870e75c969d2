#pragma once

#include "git/GitRecords.h"

namespace tarnwick {

// Whether the user's own side is the one git calls "theirs": in a rebase git replays the user's
// commits onto the other branch, so its "ours" is that branch.
inline bool mineIsGitTheirs(RepositorySnapshot::Unfinished operation)
{
    return operation == RepositorySnapshot::Unfinished::Rebase;
}

// Both sides of the conflicts of `operation`, named from git's own small files in `gitFolder`
// (nothing is read when no operation is unfinished). A commit git names only by its hash gets a
// branch that points at it in `graph`, preferring one of `branches`, else its short hash.
ConflictSides conflictSidesIn(const QString &gitFolder, RepositorySnapshot::Unfinished operation,
                              const QList<GitGraphRow> &graph, const QList<GitBranch> &branches);

// What git's prepared merge message says is merged ("Merge branch 'x' into main" → "x"); empty
// when the message names nothing (one the user gave with -m, say).
QString mergedNameIn(const QString &message);

} // namespace tarnwick
