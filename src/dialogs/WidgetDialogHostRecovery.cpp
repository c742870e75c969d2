/*
 * Asks the user the questions of recovery work through dialogs awaited with runDialog: a yes-or-no
 * confirmation, a way to switch branch, a message, which piece of saved work to take back, and one
 * choice per conflict block. Every method but confirm opens over the main window. An answer is
 * returned only if the dialog was accepted and the answer passes that method's own check.
 */
#include "dialogs/WidgetDialogHost.h"

#include "dialogs/DialogAwait.h"
#include "dialogs/ConflictDialog.h"
#include "dialogs/DiscardedDialog.h"
#include "dialogs/RecoveryDialogs.h"

namespace tarnwick {

// Each answer is read inside the dialog's finished handler, while the dialog still exists. With
// no window to open over, each question is answered as cancelled.

QCoro::Task<bool> WidgetDialogHost::confirm(QObject *context, Confirmation question)
{
    // confirm alone can open over the asking widget, so it goes on without the main window when
    // the context is a widget; any other context with no window is answered false.
    if (!m_window && !qobject_cast<QWidget *>(context))
        co_return false;
    auto *dialog = new ConfirmationDialog(question, over(context));
    co_return co_await runDialog(dialog) == QDialog::Accepted;
}

QCoro::Task<std::optional<SwitchChoice>> WidgetDialogHost::chooseSwitch(SwitchRequest request)
{
    if (!m_window)
        co_return std::nullopt;
    auto *dialog = new SwitchDialog(request, over(nullptr));
    std::optional<SwitchChoice> choice;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &choice](int) { choice = dialog->choice(); });
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return choice;
}

QCoro::Task<std::optional<QString>> WidgetDialogHost::askMessage(MessageRequest request)
{
    if (!m_window)
        co_return std::nullopt;
    auto *dialog = new MessageDialog(request, over(nullptr));
    QString message;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &message](int) { message = dialog->message(); });
    // An empty message counts as an answer only when the request allows it; otherwise, as with a
    // rejected dialog, nothing is returned.
    if (result != QDialog::Accepted || (message.isEmpty() && !request.allowEmpty))
        co_return std::nullopt;
    co_return message;
}

QCoro::Task<std::optional<DiscardedChoice>> WidgetDialogHost::chooseDiscarded(QList<SavedWork> entries)
{
    if (!m_window)
        co_return std::nullopt;
    auto *dialog = new DiscardedDialog(entries, m_theme(), over(nullptr));
    DiscardedChoice choice;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &choice](int) {
        choice.ref = dialog->chosenRef();
        choice.forget = dialog->forget();
    });
    // An accepted dialog with no chosen ref is treated as no choice.
    if (result != QDialog::Accepted || choice.ref.isEmpty())
        co_return std::nullopt;
    co_return choice;
}

QCoro::Task<std::optional<QList<ConflictText::Choice>>> WidgetDialogHost::resolveConflict(ConflictRequest request)
{
    if (!m_window)
        co_return std::nullopt;
    // The block count is taken before the dialog is made; an answer is kept only if it gives one
    // choice per block, so a partial list is never returned.
    const qsizetype blocks = request.text.blockCount();
    auto *dialog = new ConflictDialog(request, m_theme(), over(nullptr));
    QList<ConflictText::Choice> choices;
    const std::optional<int> result = co_await runDialog(dialog, [dialog, &choices](int) { choices = dialog->choices(); });
    if (result != QDialog::Accepted || choices.size() != blocks)
        co_return std::nullopt;
    co_return choices;
}

} // namespace tarnwick
