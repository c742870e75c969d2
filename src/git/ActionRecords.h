#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarnwick {

// A commit applied to the current branch as a new commit ("Перенести в текущую ветку"), or a new
// commit that undoes it ("Создать обратный коммит").
enum class PickKind { Copy, Reverse };

// What a copy or a reverse would do, told before it runs, without touching the work tree or the
// index.
struct PickPreview {
    enum class Conflicts { None, Expected, Unknown };
    QStringList files;           // the files the new commit would change
    Conflicts conflicts = Conflicts::Unknown;
    QStringList conflictFiles;   // when Expected
    // The user's own changes git would refuse to run over: every staged file, and changed or new
    // files that the commit touches. Empty: nothing stands in the way.
    QStringList changesInTheWay;
    // The new commit would change nothing: the change is on the branch already (a copy) or undone
    // already (a reverse).
    bool nothingToDo = false;

    bool operator==(const PickPreview &) const = default;
};

// Where the repository stood at a moment, kept so that it can be come back to: the branch (empty
// when HEAD was detached), its commit, and the uncommitted changes (staged, unstaged and new files)
// kept in the saved-work store under `changes` (empty: there were none).
struct KeptState {
    QString branch;
    QString head;
    QString changes;

    bool operator==(const KeptState &) const = default;
};

// A move of a branch or of HEAD as the reflog tells it, newest first.
struct ReflogMove {
    QString ref;     // "HEAD" or "refs/heads/main"
    QString from;    // empty when the ref was created
    QString to;
    QDateTime at;
    QString message; // git's own words ("reset: moving to HEAD~1")

    bool operator==(const ReflogMove &) const = default;
};

} // namespace tarnwick
