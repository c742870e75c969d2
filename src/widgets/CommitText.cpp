#include "widgets/CommitText.h"

namespace tarnwick {

QString commitDetailLine(const GitCommit &commit)
{
    const QString date = commit.date ? commit.date->toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    return commit.hash + QStringLiteral(" · ") + commit.author + QStringLiteral(" · ") + date;
}

} // namespace tarnwick
