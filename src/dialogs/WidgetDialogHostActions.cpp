#include "dialogs/WidgetDialogHost.h"

#include "dialogs/DialogAwait.h"

// Acting on the history: copying or reversing a commit, and the journal of actions.
namespace tarnwick {

QCoro::Task<std::optional<PickChoice>> WidgetDialogHost::choosePick(QObject *context, PickRequest request)
{
    Q_UNUSED(context);
    Q_UNUSED(request);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> WidgetDialogHost::showJournal(QObject *context, QList<JournalRow> rows)
{
    Q_UNUSED(context);
    Q_UNUSED(rows);
    co_return std::nullopt;
}

} // namespace tarnwick
