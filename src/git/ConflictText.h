#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace tarnwick {

// A conflicted text file as git left it: the lines both sides agree on, and between them the
// blocks git could not merge, each with the user's side, the other side and (in the diff3 and
// zdiff3 styles) the common ancestor's. Bytes are kept exactly as they are in the file (line
// endings, encoding).
struct ConflictText {
    struct Segment {
        bool conflict = false;
        QByteArray common;  // a run of lines outside any block (conflict false)
        QByteArray mine;    // the user's lines (conflict true), each with its line ending
        QByteArray base;    // the ancestor's lines, when the file shows them
        QByteArray theirs;  // the other side's lines
        QString mineLabel;   // git's label of that side: what follows its marker (e.g. "HEAD")
        QString theirsLabel;

        bool operator==(const Segment &) const = default;
    };
    QList<Segment> segments;

    // How one block is resolved.
    enum class Choice { Mine, Theirs, Both };

    qsizetype blockCount() const;
    // Whether `line` (with its line ending or without) is one of git's markers: seven '<', '|' or
    // '>' followed by a space and a label or by the line's end, or exactly seven '='.
    static bool isMarkerLine(QByteArrayView line);
    // None when the text has no complete block, or a block that is not closed (a marker missing,
    // or markers nested): such a file is left for the editor. Git writes its "ours" above the
    // separator; `mineIsGitTheirs` (a rebase) reads the lines below it as the user's.
    static std::optional<ConflictText> parse(const QByteArray &bytes, bool mineIsGitTheirs = false);
    // The file with every block replaced by the chosen side (Both: mine, then theirs). `choices`
    // holds one choice per block, in order; the rest of the bytes are written back unchanged.
    QByteArray resolved(const QList<Choice> &choices) const;

    bool operator==(const ConflictText &) const = default;
};

} // namespace tarnwick
