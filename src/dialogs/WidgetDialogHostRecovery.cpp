#include "dialogs/WidgetDialogHost.h"

namespace tarnwick {

QCoro::Task<bool> WidgetDialogHost::confirm(QObject *, Confirmation)
{
    co_return false;
}

QCoro::Task<std::optional<SwitchChoice>> WidgetDialogHost::chooseSwitch(SwitchRequest)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> WidgetDialogHost::askMessage(MessageRequest)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> WidgetDialogHost::chooseDiscarded(QList<SavedWork>)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<ConflictText::Choice>>> WidgetDialogHost::resolveConflict(ConflictRequest)
{
    co_return std::nullopt;
}

} // namespace tarnwick
