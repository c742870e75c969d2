#pragma once

#include "git/HistoryRecords.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The commands that read the history, each beside the pure parser of its output.
namespace tarnwick::history {

// A commit's header and its files against the first parent (a root commit against nothing), in one
// run: the fields below NUL apart, the whole message last, then git's raw and numstat entries (-z).
QStringList commitDetailsArguments(const QString &revision);
// Everything but the parents' subjects (parents hold their full hashes only) and `head`, which
// the decorations tell. Throws nothing: a malformed output gives an empty hash.
CommitDetails parseCommitDetails(const QString &output);
// The parents of `revision` with their subjects, authors and dates (snapshot::parseCommits reads it).
QStringList parentArguments(const QString &revision);

// One file's diff in a commit against its first parent: both paths of a rename, so that it reads
// as one.
QStringList commitFileDiffArguments(const QString &commit, const CommitFileChange &file);

// A file's story: each commit that changed it, with its status and path there.
QStringList fileHistoryArguments(const QString &path);
// Reads that output in pieces as git writes it; an entry is given once its paths are read.
class FileStoryReader
{
public:
    QList<FileHistoryEntry> take(const QByteArray &chunk);
    QList<FileHistoryEntry> finish();

private:
    QList<FileHistoryEntry> read(bool final);
    QByteArray m_pending;
    std::optional<FileHistoryEntry> m_entry;
    int m_pathsLeft = 0;
};

// Who changed each line: git blame's porcelain output. `lines` limits it to the first lines
// (0: the whole file). `revision` empty: the file in the work tree. Git itself leaves out the
// revisions blame.ignoreRevsFile lists.
QStringList blameArguments(const QString &path, const QString &revision, int lines);
// Reads the porcelain output in pieces; each line is given once its text has come.
class BlameReader
{
public:
    QList<BlameLine> take(const QByteArray &chunk);
    QList<BlameLine> finish();

private:
    struct CommitInfo {
        QString author;
        std::optional<QDateTime> date;
        QString summary;
        QString path;
    };
    void readLine(const QByteArray &line, QList<BlameLine> &out);
    QByteArray m_pending;
    QHash<QString, CommitInfo> m_commits;
    QString m_hash; // of the line being read
    int m_originalLine = 0;
    int m_line = 0;
    qint64 m_time = 0;
    int m_offset = 0;
    bool m_hasTime = false;
};

// The search's runs, each over HEAD's history; one commit a line as snapshot::parseCommits reads it.
enum class SearchRun { Message, Author, Path, Content };
QStringList searchArguments(SearchRun run, const QString &text);
// Whether the text can be a hash prefix worth looking up (4 to 64 hexadecimal characters).
bool looksLikeHash(const QString &text);

// Whole lines of a stream, as they come.
class LineBuffer
{
public:
    QString take(const QByteArray &chunk); // the complete lines so far
    QString finish();

private:
    QByteArray m_pending;
};

} // namespace tarnwick::history
