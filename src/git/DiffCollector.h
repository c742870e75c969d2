#pragma once

#include <QByteArray>
#include <QString>

namespace tarnwick {

// Keeps the start of a diff as git writes it (at most keptLines lines, each cut to keptLineBytes)
// and only counts the lines after it, so that a change to a huge generated file is never held in
// memory whole.
class DiffCollector
{
public:
    static constexpr qsizetype keptLines = 25000;
    static constexpr qsizetype keptLineBytes = 4096;

    void append(const QByteArray &chunk);
    QString text() const;
    // The lines written after the kept ones: the kept text's line count plus this is the whole's.
    qsizetype omittedLines() const;

private:
    QByteArray m_kept;
    qsizetype m_keptLines = 0;
    qsizetype m_lineBytes = 0; // of the kept line still being written
    qsizetype m_omittedLines = 0;
};

} // namespace tarnwick
