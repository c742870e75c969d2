#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace tarnwick {

// A conflicted text file as git left it: the lines both sides agree on, and between them the
// blocks git could not merge, each with our side, their side and (in the diff3 and zdiff3 styles)
// the common ancestor's. Bytes are kept exactly as they are in the file (line endings, encoding).
struct ConflictText {
    struct Segment {
        bool conflict = false;
        QByteArray common;  // a run of lines outside any block (conflict false)
        QByteArray mine;    // our side's lines (conflict true), each with its line ending
        QByteArray base;    // the ancestor's lines, when the file shows them
        QByteArray theirs;  // their side's lines
        QString mineLabel;   // what follows "<<<<<<< " (e.g. "HEAD")
        QString theirsLabel; // what follows ">>>>>>> " (e.g. the merged branch's name)

        bool operator==(const Segment &) const = default;
    };
    QList<Segment> segments;

    // How one block is resolved.
    enum class Choice { Mine, Theirs, Both };

    qsizetype blockCount() const;
    // None when the text has no complete block, or a block that is not closed (a marker missing,
    // or markers nested): such a file is left for the editor.
    static std::optional<ConflictText> parse(const QByteArray &bytes);
    // The file with every block replaced by the chosen side (Both: mine, then theirs). `choices`
    // holds one choice per block, in order; the rest of the bytes are written back unchanged.
    QByteArray resolved(const QList<Choice> &choices) const;

    bool operator==(const ConflictText &) const = default;
};

} // namespace tarnwick
