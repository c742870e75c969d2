#include "git/PartialPatch.h"

namespace tarnwick {

std::optional<FileDiffHunks> FileDiffHunks::parse(const QByteArray &)
{
    return std::nullopt;
}

QByteArray FileDiffHunks::patch(const Selection &, Direction) const
{
    return {};
}

FileDiffHunks::Selection FileDiffHunks::wholeHunk(int) const
{
    return {};
}

} // namespace tarnwick
