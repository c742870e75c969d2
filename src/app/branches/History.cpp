/*
 * Rolls the current branch back to a commit chosen in the history, but only while the history's
 * snapshot is still the open repository's. It takes the slot as a lease, shows a preview, asks for
 * confirmation, closes the topmost dialog for the history view and runs the rollback as a
 * recording action. The resulting undo record is offered with the outcome.
 */
#include "app/branches/BranchesController.h"

#include "app/DialogHost.h"
#include "app/recovery/RecoveryController.h"

#include <QPointer>

// The rollback to an earlier commit, chosen in the history.
namespace tarnwick {

QCoro::Task<> BranchesController::confirmRollback(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot,
                                                GitCommit commit)
{
    if (!snapshot)
        co_return;
    QPointer<BranchesController> self(this);
    // With a context, the rollback stops once that view is destroyed during an await. With a null
    // context only the controller is checked.
    QPointer<QObject> view(context);
    // The history shows the snapshot it was opened with; a rollback chosen there acts only while
    // that is still the open repository's.
    if (snapshot != m_work.snapshot()) {
        m_work.report({QStringLiteral("Репозиторий сменился, пока было открыто окно. Ничего не сделано."), true});
        co_return;
    }
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    // Seven characters identify the commit in dialogs and status text, while the preview and git
    // use the full hash.
    const QString hash = commit.hash.left(7);
    const QStringList preview = co_await previewOf(snapshot->path, MoveKind::Rollback, commit.hash);
    if (!self || (context && !view))
        co_return;
    const bool yes = co_await m_work.dialogs().confirmRollback(context, snapshot->branch, hash, commit.subject, preview);
    if (!self || (context && !view) || !yes)
        co_return;
    // The view is closed before git runs, since the history it shows will no longer match the
    // branch.
    m_work.dialogs().closeTopmostDialog(view);
    auto record = std::make_shared<std::optional<UndoRecord>>();
    Workspace::GitAction rollback = RecoveryController::recording(
        detail::gitAction(&GitService::rollbackToCommit, commit.hash), QStringLiteral("откат ветки"), record);
    const Outcome outcome =
        co_await m_work.runHeld(*lease, QStringLiteral("Откатываю ветку к ") + hash + QStringLiteral("…"),
                                std::move(rollback), QStringLiteral("Текущая ветка перемещена к выбранному коммиту"));
    if (self)
        m_recovery.offer(record, outcome);
}

} // namespace tarnwick
