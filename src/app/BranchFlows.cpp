/*
 * Runs the branch, merge, tag, history, rollback and graph flows of TarnwickAppState. A flow that
 * changes the repository first takes a lease on the operation slot with takeForDialog, then awaits
 * a dialog, and after every co_await checks the QPointer to itself, because the state can be
 * destroyed while it waits. It then hands runHeld an action built with detail::gitAction. Merge
 * and rollback wrap that action in recordingUndo and call offerUndo afterwards, while branch
 * deletion runs its own git steps under the lease. History and graph only show dialogs and take no
 * lease.
 */
#include "app/BoundAction.h"
#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/TarnwickAppState.h"

#include <QPointer>

namespace tarnwick {

QCoro::Task<> TarnwickAppState::confirmDeleteBranch(QObject *context, QString branch)
{
    // Without a lease the flow ends silently, with no status and no dialog.
    std::optional<OperationSlot::Lease> lease = takeForDialog();
    if (!lease)
        co_return;
    QPointer<TarnwickAppState> self(this);
    const bool yes = co_await m_dialogs.confirmDeleteBranch(context, branch);
    // Any one of these ends the flow before git runs: the state is gone, the user declined, or the
    // lease is no longer bound to the slot.
    if (!self || !yes || !stillBound(*lease))
        co_return;

    // The branch's commit is read before it goes, and the deletion is remembered only when git
    // agreed.
    m_slot->startRunning(*lease, true);
    // Any earlier undo record is dropped before git runs; a new one is set only after a successful
    // deletion.
    m_undo.reset();
    setStatus(QStringLiteral("Удаляю ветку…"), false);
    Q_EMIT changed();
    const auto git = runningGit(Reach::Local);
    // The snapshot is copied so that both git calls and the event use the path from the start,
    // even if m_snapshot is replaced during the awaits.
    const std::shared_ptr<const RepositorySnapshot> snapshot = m_snapshot;
    std::exception_ptr failure;
    try {
        const GitResult head = co_await git->branchHead(snapshot->path, branch);
        if (!self)
            co_return;
        // If the branch's commit cannot be read, the deletion is not attempted and git's message
        // is shown as an error.
        if (head.exitCode != 0) {
            setStatus(head.message(), true);
        } else {
            const GitResult deleted = co_await git->deleteBranch(snapshot->path, branch);
            if (!self)
                co_return;
            if (deleted.exitCode != 0) {
                co_await reloadCurrentRepository(true, deleted.message());
            } else {
                // The trimmed output of branchHead is the commit the branch pointed to. It is
                // stored both in the event and in the undo record, which is what allows the branch
                // to be recreated later.
                m_deletedBranches.append(DeletedBranchEvent{snapshot->path, branch, head.standardOutput.trimmed(),
                                                            DeletedBranchEvent::timestamp(QDateTime::currentDateTime())});
                m_undo = UndoRecord{UndoRecord::Kind::DeletedBranch, QStringLiteral("удаление ветки"), snapshot->path,
                                    {}, {}, {}, branch, head.standardOutput.trimmed()};
                // Awaited before the reload. The state is checked again afterwards, as it is after
                // every await.
                co_await saveSettings();
                if (!self)
                    co_return;
                co_await reloadCurrentRepository(false, QStringLiteral("Ветка удалена; событие отмечено в графе"));
            }
        }
    } catch (...) {
        // The exception is only captured here, so that the status and the slot release below run
        // on both the normal path and the failing path.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        setStatus(detail::describe(failure), true);
    // Pairs with startRunning above. It is skipped only when the state itself is gone.
    m_slot->stopRunning(*lease);
    Q_EMIT changed();
}

QCoro::Task<> TarnwickAppState::showMergeDialog()
{
    // This early exit takes no lease and sets no status.
    if (!m_snapshot || m_slot->held())
        co_return;
    QPointer<TarnwickAppState> self(this);
    const std::shared_ptr<const RepositorySnapshot> snapshot = m_snapshot;
    MergeRequest request{{}, snapshot->branch, snapshot->clean};
    // Candidates are the local branches other than the current one. For example, main (current),
    // feature and origin/main (remote) leave only feature.
    for (const GitBranch &branch : snapshot->branches)
        if (!branch.remote && !branch.current)
            request.candidates.append(branch.name);
    // This refusal is shown before any lease is taken, so the slot stays free.
    if (request.candidates.isEmpty()) {
        setStatus(QStringLiteral("Нет другой локальной ветки для слияния."), true);
        Q_EMIT changed();
        co_return;
    }
    std::optional<OperationSlot::Lease> lease = takeForDialog();
    if (!lease)
        co_return;
    const std::optional<QString> chosen = co_await m_dialogs.chooseMergeBranch(std::move(request));
    if (!self || !chosen)
        co_return;
    // The same record is given to recordingUndo and then to offerUndo once runHeld has finished.
    auto record = std::make_shared<std::optional<UndoRecord>>();
    GitAction merge = recordingUndo(detail::gitAction(&GitService::merge, *chosen), QStringLiteral("слияние"), record);
    co_await runHeld(*lease, QStringLiteral("Сливаю ветку ") + *chosen + QStringLiteral("…"), std::move(merge),
                     QStringLiteral("Ветка ") + *chosen + QStringLiteral(" слита в ") + snapshot->branch);
    if (self)
        offerUndo(record);
}

QCoro::Task<> TarnwickAppState::showBranchDialog(QObject *context)
{
    // Both refusals are only hints, in the normal colour.
    if (m_slot->held()) {
        // A held slot gives a hint in the normal colour instead of the silent return the other
        // flows use.
        setStatus(QStringLiteral("Дождитесь завершения текущей операции."), false);
        Q_EMIT changed();
        co_return;
    }
    if (!m_snapshot) {
        setStatus(QStringLiteral("Сначала откройте Git-репозиторий."), false);
        Q_EMIT changed();
        co_return;
    }
    QPointer<TarnwickAppState> self(this);
    std::optional<OperationSlot::Lease> lease = takeForDialog();
    if (!lease)
        co_return;
    std::optional<QString> name;
    std::exception_ptr failure;
    // An exception from the dialog is caught so that it becomes an error status rather than
    // leaving the coroutine.
    try {
        name = co_await m_dialogs.askBranchName(context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setStatus(QStringLiteral("Не удалось открыть создание ветки: ") + detail::describe(failure), true);
        Q_EMIT changed();
        co_return;
    }
    // A cancelled dialog or an empty name ends the flow without running git.
    if (!name || name->isEmpty())
        co_return;
    GitAction create = detail::gitAction(&GitService::createBranch, *name);
    co_await runHeld(*lease, QStringLiteral("Создаю ветку…"), std::move(create), QStringLiteral("Ветка создана"));
}

QCoro::Task<> TarnwickAppState::showCreateTagDialog()
{
    std::optional<OperationSlot::Lease> lease = takeForDialog();
    if (!lease)
        co_return;
    QPointer<TarnwickAppState> self(this);
    const std::optional<NewTag> tag = co_await m_dialogs.askNewTag(m_snapshot->branch);
    if (!self || !tag)
        co_return;
    GitAction create = detail::gitAction(&GitService::createTag, tag->name, tag->message);
    co_await runHeld(*lease, QStringLiteral("Создаю тег ") + tag->name + QStringLiteral("…"), std::move(create),
                     QStringLiteral("Тег ") + tag->name + QStringLiteral(" создан"));
}

QCoro::Task<> TarnwickAppState::showPublishTagDialog()
{
    if (!m_snapshot || m_slot->held())
        co_return;
    QPointer<TarnwickAppState> self(this);
    const std::shared_ptr<const RepositorySnapshot> snapshot = m_snapshot;
    if (snapshot->tags.isEmpty()) {
        setStatus(QStringLiteral("Сначала создайте тег версии."), true);
        Q_EMIT changed();
        co_return;
    }
    if (snapshot->remoteNames.isEmpty()) {
        setStatus(QStringLiteral("В репозитории не настроен remote для публикации тега."), true);
        Q_EMIT changed();
        co_return;
    }
    PublishRequest request;
    for (const GitTag &tag : snapshot->tags)
        request.tags.append(tag.name);
    request.remotes = snapshot->remoteNames;
    // origin is preselected when it exists, otherwise the first remote. {upstream, origin} gives
    // origin; {upstream, backup} gives upstream.
    request.remote = request.remotes.contains(QStringLiteral("origin")) ? QStringLiteral("origin") : request.remotes.first();
    std::optional<OperationSlot::Lease> lease = takeForDialog();
    if (!lease)
        co_return;
    const std::optional<TagPublication> chosen = co_await m_dialogs.choosePublishTag(std::move(request));
    if (!self || !chosen)
        co_return;
    GitAction publish = detail::gitAction(&GitService::pushTag, chosen->remote, chosen->tag);
    // This is the only action in these flows that passes Reach::Network; the others use runHeld's
    // default.
    co_await runHeld(*lease, QStringLiteral("Отправляю тег ") + chosen->tag + QStringLiteral("…"), std::move(publish),
                     QStringLiteral("Тег ") + chosen->tag + QStringLiteral(" отправлен в ") + chosen->remote,
                     Reach::Network);
}

QCoro::Task<> TarnwickAppState::showHistoryDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot)
{
    if (!snapshot)
        co_return;
    QPointer<TarnwickAppState> self(this);
    HistoryRequest request;
    // The path and m_git are captured by value, so the dialog streams history from the snapshot it
    // was opened with, whenever it asks.
    request.loadHistory = [git = m_git, path = snapshot->path](QObject *owner) { return git->streamHistory(path, owner); };
    request.canRollback = snapshot->clean;
    // The callback holds QPointers, so a rollback picked after the state is destroyed does
    // nothing. canRollback is offered only for a clean snapshot.
    request.onRollback = [self, context = QPointer<QObject>(context), snapshot](GitCommit commit) {
        if (self)
            self->confirmRollback(context, snapshot, std::move(commit));
    };
    co_await m_dialogs.showHistory(context, std::move(request));
}

QCoro::Task<> TarnwickAppState::confirmRollback(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot,
                                                GitCommit commit)
{
    if (!snapshot)
        co_return;
    QPointer<TarnwickAppState> self(this);
    QPointer<QObject> view(context);
    // The history shows the snapshot it was opened with; a rollback chosen there acts only while
    // that is still the open repository's.
    if (snapshot != m_snapshot) {
        setStatus(QStringLiteral("Репозиторий сменился, пока было открыто окно. Ничего не сделано."), true);
        Q_EMIT changed();
        co_return;
    }
    std::optional<OperationSlot::Lease> lease = takeForDialog();
    if (!lease)
        co_return;
    const QString hash = shortHash(commit.hash);
    const bool yes = co_await m_dialogs.confirmRollback(context, snapshot->branch, hash, commit.subject);
    // A null context is allowed. A context that was given but has since been destroyed ends the
    // flow.
    if (!self || (context && !view) || !yes)
        co_return;
    // The dialog on top is closed before the rollback starts.
    m_dialogs.closeTopmostDialog(view);
    auto record = std::make_shared<std::optional<UndoRecord>>();
    GitAction rollback = recordingUndo(detail::gitAction(&GitService::rollbackToCommit, commit.hash),
                                       QStringLiteral("откат ветки"), record);
    co_await runHeld(*lease, QStringLiteral("Откатываю ветку к ") + hash + QStringLiteral("…"), std::move(rollback),
                     QStringLiteral("Текущая ветка перемещена к выбранному коммиту"));
    if (self)
        offerUndo(record);
}

QCoro::Task<> TarnwickAppState::showGraphDialog(QObject *context, std::shared_ptr<const RepositorySnapshot> snapshot)
{
    if (!snapshot)
        co_return;
    // Only this repository's deletions: exactly its path, not a folder around or inside it.
    QList<DeletedBranchEvent> deleted;
    // The comparison is plain string equality of paths, so a subfolder or a parent folder never
    // matches.
    for (const DeletedBranchEvent &event : std::as_const(m_deletedBranches))
        if (event.repository == snapshot->path)
            deleted.append(event);
    co_await m_dialogs.showGraph(context, std::move(snapshot), std::move(deleted));
}

} // namespace tarnwick
