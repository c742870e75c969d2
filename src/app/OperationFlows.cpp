#include "app/CommitGraphKeeper.h"
#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/TarnwickAppState.h"

#include <QFileInfo>
#include <QPointer>
#include <exception>

// The operation slot's side of the controller: taking it for a question, running git for its
// holder (stoppable, and bounded by silence on the network), reloading afterwards, and what a stop
// leaves behind.
namespace tarnwick {

using detail::describe;
using detail::loadRepository;
using detail::LoadOutcome;

std::shared_ptr<GitService> TarnwickAppState::runningGit(Reach reach)
{
    QObject *token = m_slot->token();
    if (!token)
        return m_git;
    return m_git->stoppable(token, reach == Reach::Network ? std::optional(m_silenceLimit) : std::nullopt);
}

QCoro::Task<> TarnwickAppState::reloadCurrentRepository(bool errorFlag, QString message)
{
    if (!m_snapshot)
        co_return;
    QPointer<TarnwickAppState> self(this);
    const QString path = m_snapshot->path;
    // A reload belongs to the operation that holds the slot, and stops with it.
    LoadOutcome loaded = co_await loadRepository(runningGit(Reach::Network), path, graphRevisionsFor());
    if (!self)
        co_return;

    if (!loaded.snapshot) {
        setStatus(message + QStringLiteral("\nНе удалось обновить состояние репозитория: ") + loaded.failure, true);
        Q_EMIT changed();
        co_return;
    }
    showSnapshot(std::move(*loaded.snapshot), Arrival::Reloaded, message, errorFlag);
    co_await saveSettings();
}

std::optional<OperationSlot::Lease> TarnwickAppState::takeForDialog()
{
    if (!m_snapshot)
        return std::nullopt;
    std::optional<OperationSlot::Lease> lease = m_slot->take(m_snapshot->path, m_snapshotGeneration);
    if (!lease) {
        setStatus(QStringLiteral("Дождитесь завершения текущей операции."), false);
        Q_EMIT changed();
    }
    return lease;
}

bool TarnwickAppState::stillBound(const OperationSlot::Lease &lease)
{
    if (m_snapshot && m_slot->boundTo(lease, m_snapshot->path, m_snapshotGeneration))
        return true;
    // Another repository was opened, or this one changed, while the user was asked: the answer
    // was meant for what was shown then.
    setStatus(QStringLiteral("Репозиторий сменился, пока было открыто окно. Ничего не сделано."), true);
    Q_EMIT changed();
    return false;
}

QString TarnwickAppState::stoppedText() const
{
    QString text = QStringLiteral("Операция остановлена.");
    // The repository's own git folder: a linked worktree's is not "<path>/.git".
    const QString gitFolder = m_snapshot ? m_snapshot->gitFolder : QString();
    if (gitFolder.isEmpty())
        return text;
    if (QFileInfo::exists(gitFolder + QStringLiteral("/index.lock")))
        text += QStringLiteral(" Git оставил файл блокировки .git/index.lock; если git больше не работает, удалите его.");
    if (QFileInfo::exists(gitFolder + QStringLiteral("/MERGE_HEAD")))
        text += QStringLiteral(" Слияние осталось незавершённым.");
    return text;
}

QCoro::Task<> TarnwickAppState::runAction(QString progressMessage, GitAction action, QString successMessage, Reach reach)
{
    if (!m_snapshot)
        co_return;
    std::optional<OperationSlot::Lease> lease = m_slot->take(m_snapshot->path, m_snapshotGeneration);
    if (!lease)
        co_return;
    co_await runHeld(*lease, std::move(progressMessage), std::move(action), std::move(successMessage), reach);
}

QCoro::Task<> TarnwickAppState::runHeld(OperationSlot::Lease &lease, QString progressMessage, GitAction action,
                                        QString successMessage, Reach reach)
{
    if (!stillBound(lease))
        co_return;
    QPointer<TarnwickAppState> self(this);
    m_slot->startRunning(lease, true);
    // The next action: the one before it can no longer be undone.
    m_undo.reset();
    m_graphKeeper->yieldToOperation();
    setStatus(progressMessage, false);
    Q_EMIT changed();

    // The service must outlive the action's git runs even if the controller goes meanwhile.
    const std::shared_ptr<GitService> git = runningGit(reach);
    const QString path = m_snapshot->path;
    std::exception_ptr failure;
    try {
        const GitResult result = co_await action(git, path);
        if (!self)
            co_return;
        if (m_slot->stopped()) {
            // The reload after a stop must not be stopped by the same press.
            m_slot->startRunning(lease, true);
            co_await reloadCurrentRepository(false, stoppedText());
        } else if (result.exitCode != 0) {
            const QString message = result.message();
            co_await reloadCurrentRepository(
                true, message.isEmpty() ? QStringLiteral("Команда завершилась с ошибкой.") : message);
        } else {
            co_await reloadCurrentRepository(false, successMessage);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        setStatus(describe(failure), true);
    m_slot->stopRunning(lease);
    Q_EMIT changed();
}

} // namespace tarnwick
