#include "git/CommitLog.h"

#include "git/SnapshotParsers.h"

#include <cstring>

namespace tarnwick {
namespace {

// A usable line has a hash and four fields; anything else is skipped, as the list parser does.
bool wellFormed(const char *line, qsizetype length)
{
    if (length == 0 || line[0] == '\0')
        return false;
    int separators = 0;
    for (const char *at = line, *end = line + length; (at = static_cast<const char *>(std::memchr(at, '\0', end - at)));
         ++at) {
        if (++separators == 3)
            return true;
    }
    return false;
}

} // namespace

void CommitLog::append(const QByteArray &chunk)
{
    m_bytes.append(chunk);
    indexFrom(m_scanned, false);
}

void CommitLog::finish()
{
    indexFrom(m_scanned, true);
    m_bytes.squeeze();
    m_starts.squeeze();
}

void CommitLog::indexFrom(qsizetype from, bool final)
{
    const char *data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    qsizetype start = from;
    while (start < size) {
        const auto *end = static_cast<const char *>(std::memchr(data + start, '\n', size_t(size - start)));
        if (!end && !final)
            break;
        const qsizetype length = end ? end - (data + start) : size - start;
        if (wellFormed(data + start, length))
            m_starts.append(start);
        start += length + 1;
    }
    m_scanned = std::min(start, size);
}

GitCommit CommitLog::commit(qsizetype row) const
{
    const qsizetype start = m_starts.value(row, -1);
    if (start < 0)
        return {};
    const char *data = m_bytes.constData() + start;
    const auto *end = static_cast<const char *>(std::memchr(data, '\n', size_t(m_bytes.size() - start)));
    const qsizetype length = end ? end - data : m_bytes.size() - start;
    const QList<GitCommit> parsed = snapshot::parseCommits(QString::fromUtf8(data, length));
    return parsed.value(0);
}

} // namespace tarnwick
