#include "git/GitService.h"

// Pulling a diverged branch, the preview of a move, and the switch to a remote branch.
namespace tarnwick {

QCoro::Task<GitResult> GitService::pullWith(QString, PullWay, QString)
{
    co_return GitResult::refusal(QStringLiteral("Not built yet."));
}

QCoro::Task<std::optional<PullWay>> GitService::preferredPullWay(QString)
{
    co_return std::nullopt;
}

QCoro::Task<GitResult> GitService::rememberPullWay(QString, PullWay)
{
    co_return GitResult::refusal(QStringLiteral("Not built yet."));
}

QCoro::Task<MovePreview> GitService::previewMove(QString, MoveKind, QString)
{
    co_return MovePreview{};
}

QCoro::Task<GitResult> GitService::switchToRemoteBranch(QString, QString)
{
    co_return GitResult::refusal(QStringLiteral("Not built yet."));
}

} // namespace tarnwick
