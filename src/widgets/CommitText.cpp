/*
 * Formats a commit's date, converted to local time first, and its hash · author · day line.
 */
#include "widgets/CommitText.h"

namespace tarnwick {

QString commitDay(const std::optional<QDateTime> &date)
{
    return date ? date->toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString commitDetailLine(const GitCommit &commit)
{
    return commit.hash + QStringLiteral(" · ") + commit.author + QStringLiteral(" · ") + commitDay(commit.date);
}

} // namespace tarnwick
