/*
 * Keeps git's diff output piece by piece: append copies lines until keptLines is reached, cutting
 * each at keptLineBytes, and after that only counts the '\n' it sees. m_lineBytes carries a line's
 * length across pieces.
 */
#include "git/DiffCollector.h"

#include <QByteArrayView>
#include <algorithm>

namespace tarnwick {

void DiffCollector::append(const QByteArray &chunk)
{
    qsizetype start = 0;
    while (start < chunk.size() && m_keptLines < keptLines) {
        const qsizetype newline = chunk.indexOf('\n', start);
        const qsizetype end = newline < 0 ? chunk.size() : newline;
        // Bytes the current line may still keep. For example, 4000 bytes kept from the previous
        // piece leaves 96.
        const qsizetype room = keptLineBytes - m_lineBytes;
        if (room > 0)
            m_kept.append(chunk.constData() + start, std::min(room, end - start));
        m_lineBytes += end - start;
        if (newline < 0)
            return; // the line goes on in the next piece
        m_kept.append('\n');
        ++m_keptLines;
        m_lineBytes = 0;
        start = newline + 1;
    }
    // Past the line limit, nothing more is stored.
    if (start < chunk.size())
        m_omittedLines += QByteArrayView(chunk).sliced(start).count('\n');
}

QString DiffCollector::text() const
{
    return QString::fromUtf8(m_kept);
}

qsizetype DiffCollector::omittedLines() const
{
    return m_omittedLines;
}

} // namespace tarnwick
