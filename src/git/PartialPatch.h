#pragma once

#include "git/GitRecords.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace tarnwick {

// One file's diff as git wrote it (`git diff` or `git diff --cached` of a single path, without
// colour or external tools), split into its header and its hunks. Bytes are kept exactly: line
// endings (CRLF stays CRLF), tabs, trailing spaces, text in any encoding.
struct FileDiffHunks {
    struct Line {
        char kind = ' ';  // ' ' context, '-' removed, '+' added, '\\' "\ No newline at end of file"
        QByteArray text;  // after the kind character, with its line ending exactly as git wrote it
        int oldNumber = 0; // its line in the old side (context and removed lines), else 0
        int newNumber = 0; // its line in the new side (context and added lines), else 0

        bool isChange() const { return kind == '-' || kind == '+'; }
        bool operator==(const Line &) const = default;
    };
    struct Hunk {
        int oldStart = 0;
        int oldCount = 0;
        int newStart = 0;
        int newCount = 0;
        QByteArray section; // what follows the closing "@@" on the header line (a function name), raw
        QList<Line> lines;

        bool operator==(const Hunk &) const = default;
    };

    QByteArray header; // every line before the first hunk, exactly ("diff --git", "index", "---", "+++", ...)
    QString oldPath;   // from the header; empty for a new file
    QString newPath;   // empty for a deleted file
    bool newFile = false;
    bool deletedFile = false;
    bool binary = false;     // "Binary files ... differ", or a binary patch: whole-file staging only
    bool modeChange = false; // "old mode" / "new mode"
    bool symlink = false;    // either side is a symbolic link (mode 120000): its target is one value, never lines
    bool renamed = false;
    QList<Hunk> hunks;

    // None when the text is not one file's diff git would write.
    static std::optional<FileDiffHunks> parse(const QByteArray &diff);
    // Whether a header line of `diff` gives a side the mode of a symbolic link; also for a diff
    // that does not parse (a file turned into a link is two diffs, a deletion and a creation).
    static bool mentionsSymlink(const QByteArray &diff);

    // Which change lines to apply: (hunk index, line index within the hunk). Lines that are not
    // changes, and indexes out of range, are ignored.
    using Selection = QSet<std::pair<int, int>>;
    // Stage: the diff is the unstaged one (index → work tree), the patch goes to the index with
    // `git apply --cached`. Unstage: the diff is the staged one (HEAD → index), the patch goes to
    // the index with `git apply --cached --reverse`. Discard: the diff is the unstaged one, the
    // patch goes to the work tree with `git apply --reverse`.
    enum class Direction { Stage, Unstage, Discard };
    // The patch that applies exactly the selected lines and nothing else: hunks without a selected
    // line are left out, the side's unselected lines are kept as context or dropped as the
    // direction needs, and every hunk header is counted again. Mode changes are left out (a part
    // of a file is its lines, not its mode). Empty when nothing is selected, and for a binary file
    // or a symbolic link.
    QByteArray patch(const Selection &selected, Direction direction) const;
    // Every change line of hunk `hunk`.
    Selection wholeHunk(int hunk) const;
};

// Both sides of a file's diff for choosing lines, and why only the whole file can be staged
// (binary, a submodule, too large, deleted), when it can. Each side is parsed once, here: its
// hunks are none for an empty side, one past the size bound, or one that does not parse.
struct DiffSides {
    RawDiff unstaged;
    RawDiff staged;
    bool untracked = false;
    QString wholeFileOnly;
    std::optional<FileDiffHunks> unstagedHunks;
    std::optional<FileDiffHunks> stagedHunks;
};

} // namespace tarnwick
