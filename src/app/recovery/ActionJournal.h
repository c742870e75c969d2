#pragma once

#include "git/ActionRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tarnwick {

// One action Tarnwick took in a repository, or a move made outside it: when, what (a key and the
// names its sentence needs), and where the repository stood before and just after it. `after`
// keeps the uncommitted changes too, so that the repository can be returned to that moment.
struct JournalEntry {
    QString id;
    QDateTime at;      // when it ended
    QDateTime started; // when it began: the reflog's moves in between are its own
    // "commit", "amend", "uncommit", "merge", "pull", "push", "rollback", "switch", "switch-leave",
    // "branch-create", "branch-delete", "tag", "discard", "discard-lines", "restore", "conflict",
    // "finish", "abort", "undo", "copy", "reverse", "return", "before-return", "outside".
    QString action;
    QString detail;  // the name the sentence needs: a branch, a tag, a file, git's own words
    QString subject; // of the commit the action ended on
    KeptState before;
    KeptState after;
    QString repository; // the top-level folder it ran in; not written (the file is the repository's)

    bool outside() const { return action == QStringLiteral("outside"); }
    bool operator==(const JournalEntry &) const = default;
};

// The journal of one repository: a file of Tarnwick's own beside the saved work in its git folder,
// on this computer only, out of reach of gc and of every refspec. Written whole and atomically.
namespace journal {

constexpr qsizetype keptEntries = 1000;

// The journal's file for the repository whose (own or shared) git folder is `gitFolder`.
QString fileOf(const QString &gitFolder);
// The store ref that keeps an entry's changes.
QString changesRef(const QString &id);
// A new entry's id: the moment in milliseconds, unique within this run.
QString newId();

// Oldest first. A file that cannot be read gives none (and is set aside by the next append).
QList<JournalEntry> read(const QString &file);
// Adds `entry` (the oldest go past keptEntries). False when the file could not be written.
bool append(const QString &file, const JournalEntry &entry);

// The entry in plain words: "Коммит «Fix login» в main".
QString sentence(const JournalEntry &entry);

} // namespace journal
} // namespace tarnwick
