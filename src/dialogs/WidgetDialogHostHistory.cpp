#include "dialogs/WidgetDialogHost.h"

#include "dialogs/BlameDialog.h"
#include "dialogs/CommitViewDialog.h"
#include "dialogs/DialogAwait.h"
#include "dialogs/FileHistoryDialog.h"

// The views of the history: a commit, a file's story, who changed each line. Each opens over the
// view that asked for it.
namespace tarnwick {

QCoro::Task<> WidgetDialogHost::showCommit(QObject *context, CommitViewRequest request)
{
    co_await runDialog(new CommitViewDialog(std::move(request), m_theme(), over(context)));
}

QCoro::Task<> WidgetDialogHost::showFileHistory(QObject *context, FileHistoryRequest request)
{
    co_await runDialog(new FileHistoryDialog(std::move(request), m_theme(), over(context)));
}

QCoro::Task<> WidgetDialogHost::showBlame(QObject *context, BlameRequest request)
{
    co_await runDialog(new BlameDialog(std::move(request), m_theme(), over(context)));
}

} // namespace tarnwick
