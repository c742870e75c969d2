#include "dialogs/WidgetDialogHost.h"

#include "dialogs/ActionDialogs.h"
#include "dialogs/DialogAwait.h"

// Acting on the history: copying or reversing a commit, and the journal of actions. Each answer
// is read inside the dialog's finished handler, while the dialog still exists; with no window to
// open over, each is answered as cancelled.
namespace tarnwick {

QCoro::Task<std::optional<PickChoice>> WidgetDialogHost::choosePick(QObject *context, PickRequest request)
{
    if (!m_window)
        co_return std::nullopt;
    auto *dialog = new PickDialog(std::move(request), m_theme(), over(context));
    std::optional<PickChoice> choice;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &choice](int) { choice = dialog->choice(); });
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return choice;
}

QCoro::Task<std::optional<QString>> WidgetDialogHost::showJournal(QObject *context, QList<JournalRow> rows)
{
    if (!m_window)
        co_return std::nullopt;
    auto *dialog = new JournalDialog(std::move(rows), m_theme(), over(context));
    QString chosen;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &chosen](int) { chosen = dialog->chosen(); });
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen;
}

} // namespace tarnwick
