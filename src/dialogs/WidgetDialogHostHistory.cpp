#include "dialogs/WidgetDialogHost.h"

// The views of the history: a commit, a file's story, who changed each line.
namespace tarnwick {

QCoro::Task<> WidgetDialogHost::showCommit(QObject *context, CommitViewRequest request)
{
    (void)context, (void)request;
    co_return;
}

QCoro::Task<> WidgetDialogHost::showFileHistory(QObject *context, FileHistoryRequest request)
{
    (void)context, (void)request;
    co_return;
}

QCoro::Task<> WidgetDialogHost::showBlame(QObject *context, BlameRequest request)
{
    (void)context, (void)request;
    co_return;
}

} // namespace tarnwick
