#include "dialogs/WidgetDialogHost.h"

// The choice of how to pull a diverged branch, and the step away from a detached HEAD.
namespace tarnwick {

QCoro::Task<std::optional<DivergedPullChoice>> WidgetDialogHost::chooseDivergedPull(DivergedPullRequest)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<DetachedChoice>> WidgetDialogHost::chooseDetachedStep(DetachedRequest)
{
    co_return std::nullopt;
}

} // namespace tarnwick
