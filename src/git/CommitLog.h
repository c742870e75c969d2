#pragma once

#include "git/GitRecords.h"

#include <QByteArray>
#include <QList>

namespace tarnwick {

// A history as git wrote it (one commit per line: hash, subject, author and date, NUL apart),
// with the offset of each well-formed line. A million commits cost their bytes and eight bytes of
// index each; a commit is decoded only when it is shown.
class CommitLog
{
public:
    // Takes the next piece of git's output; whole lines are indexed at once.
    void append(const QByteArray &chunk);
    // The output has ended: a last line without a line break counts too.
    void finish();

    qsizetype size() const { return m_starts.size(); }
    GitCommit commit(qsizetype row) const;
    // The bytes held, for memory figures.
    qsizetype byteSize() const { return m_bytes.size() + m_starts.size() * qsizetype(sizeof(qint64)); }

private:
    void indexFrom(qsizetype from, bool final);

    QByteArray m_bytes;
    QList<qint64> m_starts;
    qsizetype m_scanned = 0; // everything before this is indexed
};

} // namespace tarnwick
