#include "git/ConflictText.h"

namespace tarnwick {

qsizetype ConflictText::blockCount() const
{
    qsizetype count = 0;
    for (const Segment &segment : segments)
        count += segment.conflict ? 1 : 0;
    return count;
}

std::optional<ConflictText> ConflictText::parse(const QByteArray &)
{
    return std::nullopt;
}

QByteArray ConflictText::resolved(const QList<Choice> &) const
{
    return {};
}

} // namespace tarnwick
