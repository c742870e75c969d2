#include "git/GitService.h"

// Copying a commit onto the current branch, and reversing one.
namespace tarnwick {

QCoro::Task<PickPreview> GitService::previewPick(QString folder, QString commit, PickKind kind, int mainline)
{
    Q_UNUSED(folder);
    Q_UNUSED(commit);
    Q_UNUSED(kind);
    Q_UNUSED(mainline);
    co_return PickPreview{};
}

QCoro::Task<GitResult> GitService::pickCommit(QString folder, QString commit, PickKind kind, int mainline, QString asideRef)
{
    Q_UNUSED(folder);
    Q_UNUSED(commit);
    Q_UNUSED(kind);
    Q_UNUSED(mainline);
    Q_UNUSED(asideRef);
    co_return GitResult::refusal(QStringLiteral("not built yet"));
}

} // namespace tarnwick
