#pragma once

#include "git/GitRecords.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <deque>
#include <vector>

namespace tarnwick {

// A history as git writes it, one commit a line: hash, subject, author, strict ISO author date and,
// optionally, the parents, NUL apart. Kept compact for a list of any length: the hash as bytes, the
// date as a number, the author once for all of their commits, the subject as UTF-8; a commit is
// decoded only when it is shown. Lines without a hash and the other fields are skipped.
//
// In git's date order a child can come after its parent (commits made in the same second on two
// lines of work): while the last `repairWindow` rows are still open, a late child is put back above
// its parent, and the rows between that descend from it with it.
class CommitLog
{
public:
    static constexpr qsizetype repairWindow = 2048;
    // The format of git log whose lines it reads, parents included.
    static QString format() { return QStringLiteral("--format=%H%x00%s%x00%an%x00%aI%x00%P"); }

    // Takes the next piece of git's output; whole lines are read at once.
    void append(const QByteArray &chunk);
    // The output has ended: a last line without a line break counts too.
    void finish();

    qsizetype size() const { return m_sealed + qsizetype(m_open.size()); }
    GitCommit commit(qsizetype row) const;
    // The row's full hash; empty outside the list.
    QString hash(qsizetype row) const;
    // The bytes held, for memory figures.
    qsizetype byteSize() const;

private:
    struct Row {
        QByteArray hash; // raw bytes
        QList<QByteArray> parents;
        qint64 seconds = 0;
        qint32 offset = 0;
        bool dated = false;
        quint32 author = 0;
        QByteArray subject;
    };
    void readLine(const char *line, qsizetype length);
    void place(Row row);
    void seal(const Row &row);
    GitCommit decoded(const QByteArray &hash, const QByteArray &subject, quint32 author, bool dated, qint64 seconds,
                      qint32 offset) const;

    QByteArray m_partial; // the start of a line whose end has not come yet
    qsizetype m_hashBytes = 0; // 20, or 32 in a SHA-256 repository; set by the first row

    // The rows still open to the repair, oldest first, and how many of each hash they hold.
    std::deque<Row> m_open;
    QHash<QByteArray, int> m_openHashes;

    // Sealed rows: hashes side by side, and the rest as records of varying length (the date apart
    // from the row before, the offset's and author's numbers, the subject and a NUL), in blocks of
    // `blockRows` records, each packed once it is whole.
    static constexpr qsizetype blockRows = 64;
    qsizetype m_sealed = 0;
    QByteArray m_hashes;
    QByteArray m_records;             // the whole blocks, each packed (qCompress)
    std::vector<qint64> m_blockStarts; // of the packed blocks in m_records
    QByteArray m_block;               // the records of the block being filled, as they are
    mutable QByteArray m_unpacked;    // the packed block read last
    mutable qsizetype m_unpackedBlock = -1;
    qint64 m_lastSeconds = 0;
    QList<QString> m_authors;
    QHash<QByteArray, quint32> m_authorNumbers;
    QList<qint32> m_offsets;
};

} // namespace tarnwick
