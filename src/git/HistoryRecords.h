#pragma once

#include "git/GitRecords.h"
#include "git/PartialPatch.h"

#include <QChar>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What reading the history gives: a commit whole, a file's story, who changed each line, search.
namespace tarnwick {

// One file a commit changed, against its first parent (a root commit: against nothing).
struct CommitFileChange {
    QString path;    // the new path; the only one unless renamed or copied
    QString oldPath; // a rename's or copy's earlier path, else empty
    QChar status;    // git's letter: A, M, D, R, C, T
    int added = -1;  // lines; -1 for a binary file
    int removed = -1;

    bool binary() const { return added < 0; }
    bool operator==(const CommitFileChange &) const = default;
};

// A commit as its view shows it.
struct CommitDetails {
    QString hash;                  // full
    QList<GitCommit> parents;      // full hashes, in git's order (the first is the main line)
    QString author;
    QString authorEmail;
    std::optional<QDateTime> date; // the author's
    QString committer;
    std::optional<QDateTime> committedAt;
    QString message;               // whole, as written (subject, blank line, body)
    QStringList branches;          // local then remote-tracking branches at it ("main", "origin/main")
    QStringList tags;
    QList<CommitFileChange> files; // against the first parent, renames found
    bool head = false;             // HEAD is at it

    bool merge() const { return parents.size() > 1; }
    bool operator==(const CommitDetails &) const = default;
};

// One file's diff in a commit, against the commit's first parent. `hunks` is none for a binary
// file or a diff past the size bound (`diff.tooLarge`).
struct CommitFileDiff {
    RawDiff diff;
    std::optional<FileDiffHunks> hunks;
    bool binary = false;
};

// A commit that changed a file, and the file's path in it (it differs before a rename).
struct FileHistoryEntry {
    GitCommit commit; // full hash
    QString path;
    QChar status;     // A, M, D, R, C, T for the file in that commit

    bool operator==(const FileHistoryEntry &) const = default;
};

// One line of a file with the commit that last changed it.
struct BlameLine {
    int line = 0;                  // 1-based, in the file as shown
    QString hash;                  // full; all zeros for a line not committed yet
    QString author;
    std::optional<QDateTime> date;
    QString summary;               // the commit's subject
    QString path;                  // the file's path in that commit (a move across files keeps it)
    int originalLine = 0;          // the line's number in that commit
    QString text;                  // without its line ending

    bool uncommitted() const { return !hash.isEmpty() && hash.count(u'0') == hash.size(); }
    bool operator==(const BlameLine &) const = default;
};

// What "Поиск по истории" looks for: words of the message, the author, a hash prefix, a path;
// with `inContent`, also the text the changes add or remove.
struct HistorySearch {
    QString text;
    bool inContent = false;
};

// A commit the search found, and where the text was found in it.
struct SearchMatch {
    enum class Where { Hash, Message, Author, Path, Content };
    GitCommit commit; // full hash
    Where where = Where::Message;

    bool operator==(const SearchMatch &) const = default;
};

} // namespace tarnwick
