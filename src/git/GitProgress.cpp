#include "git/GitProgress.h"

#include <QRegularExpression>

namespace tarnwick {
namespace {

// The phase, then a percentage of a count: "Resolving deltas: 100% (20/20), done."
const QRegularExpression &percentLine()
{
    static const QRegularExpression pattern(QStringLiteral("^(?:remote: )?([^:\\r\\n]{1,80}):\\s+(\\d{1,3})% \\(\\d+/\\d+\\)"));
    return pattern;
}

// A bare count: "remote: Enumerating objects: 5, done." or "Counting objects: 1234".
const QRegularExpression &countLine()
{
    static const QRegularExpression pattern(QStringLiteral("^(?:remote: )?([^:\\r\\n]{1,80}):\\s+\\d+(?:, done\\.)?\\s*$"));
    return pattern;
}

// What git says only beside its progress, never without --progress: the pack's summary and the
// threads it compresses with.
const QRegularExpression &progressChatter()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:remote: )?(?:Total \\d+ \\(delta \\d+\\), reused \\d+ \\(delta \\d+\\)|Delta compression using up to \\d+ threads?\\s*$)"));
    return pattern;
}

} // namespace

std::optional<GitProgress> GitProgressReader::parseLine(QStringView line)
{
    const QRegularExpressionMatch match = percentLine().match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const int percent = match.capturedView(2).toInt();
    if (percent > 100)
        return std::nullopt;
    return GitProgress{match.captured(1).trimmed(), percent};
}

bool GitProgressReader::isProgressLine(QStringView line)
{
    return parseLine(line).has_value() || countLine().match(line).hasMatch();
}

std::optional<GitProgress> GitProgressReader::takeLine(const QByteArray &bytes)
{
    const QString line = QString::fromUtf8(bytes);
    if (std::optional<GitProgress> progress = parseLine(line))
        return progress;
    // A phase without a percentage: the remote's early phases, or a transfer too small to count.
    if (const QRegularExpressionMatch count = countLine().match(line); count.hasMatch())
        return GitProgress{count.captured(1).trimmed(), -1};
    if (!line.trimmed().isEmpty() && !progressChatter().match(line).hasMatch())
        m_messages.append(line);
    return std::nullopt;
}

std::optional<GitProgress> GitProgressReader::feed(const QByteArray &chunk)
{
    m_pending += chunk;
    std::optional<GitProgress> newest;
    qsizetype start = 0;
    for (qsizetype at = 0; at < m_pending.size(); ++at) {
        const char c = m_pending.at(at);
        if (c != '\r' && c != '\n')
            continue;
        if (std::optional<GitProgress> progress = takeLine(m_pending.sliced(start, at - start)))
            newest = progress;
        start = at + 1;
    }
    m_pending.remove(0, start);
    // A line without end cannot grow without bound: past a limit it is read as it stands.
    if (m_pending.size() > maximumLine) {
        if (std::optional<GitProgress> progress = takeLine(std::exchange(m_pending, {})))
            newest = progress;
    }
    return newest;
}

std::optional<GitProgress> GitProgressReader::finish()
{
    if (m_pending.isEmpty())
        return std::nullopt;
    return takeLine(std::exchange(m_pending, {}));
}

} // namespace tarnwick
