#include "app/CommitGraphKeeper.h"
#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/TarnwickAppState.h"
#include "git/ProcessRun.h"

#include <QDir>
#include <QDirIterator>
#include <QPointer>
#include <QSet>
#include <exception>

// The operation slot's side of the controller: taking it for a question, running git for its
// holder (stoppable, and bounded by silence on the network), reloading afterwards, and what a stop
// or a failure leaves behind.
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

namespace {

// The lock files in a repository's git folders: its own and the shared one at the top, and the
// shared refs. A run ended halfway leaves them, and every git command after it fails until they go.
QStringList lockFiles(const QString &gitFolder)
{
    QStringList locks;
    const QString common = GitService::commonFolderOf(gitFolder);
    const QStringList lockPattern{QStringLiteral("*.lock")};
    for (const QString &folder : QSet<QString>{gitFolder, common}) {
        const QDir top(folder);
        for (const QString &name : top.entryList(lockPattern, QDir::Files | QDir::Hidden))
            locks.append(top.filePath(name));
    }
    QDirIterator refs(common + QStringLiteral("/refs"), lockPattern, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (refs.hasNext())
        locks.append(refs.next());
    locks.sort();
    return locks;
}

QString unfinishedSentence(RepositorySnapshot::Unfinished operation)
{
    using Unfinished = RepositorySnapshot::Unfinished;
    switch (operation) {
    case Unfinished::Merge:
        return QStringLiteral("Слияние осталось незавершённым.");
    case Unfinished::Rebase:
        return QStringLiteral("Перебазирование осталось незавершённым.");
    case Unfinished::CherryPick:
        return QStringLiteral("Перенос коммита остался незавершённым.");
    case Unfinished::Revert:
        return QStringLiteral("Отмена коммита осталась незавершённой.");
    case Unfinished::None:
        break;
    }
    return QString();
}

} // namespace

QCoro::Task<QString> TarnwickAppState::leftBehind(RepositorySnapshot::Unfinished before)
{
    // The repository's own git folder: a linked worktree's is not "<path>/.git".
    const QString gitFolder = m_snapshot ? m_snapshot->gitFolder : QString();
    if (gitFolder.isEmpty())
        co_return QString();
    const QDir top(m_snapshot->path);
    auto locks = std::make_shared<QStringList>();
    // The refs may be many thousands of loose files.
    co_await detail::onWorkerThread([locks, gitFolder] { *locks = lockFiles(gitFolder); });

    QStringList sentences;
    if (!locks->isEmpty()) {
        // Named from the repository's folder where they are inside it (".git/index.lock").
        QStringList shown;
        for (const QString &lock : std::as_const(*locks)) {
            const QString relative = top.relativeFilePath(lock);
            shown.append(QDir::toNativeSeparators(relative.startsWith(QStringLiteral("..")) ? lock : relative));
        }
        sentences.append(shown.size() == 1
                             ? QStringLiteral("Остался файл блокировки %1: если git больше не работает, удалите его.")
                                   .arg(shown.first())
                             : QStringLiteral("Остались файлы блокировки %1: если git больше не работает, удалите их.")
                                   .arg(shown.join(QStringLiteral(", "))));
    }
    // Only an operation this run left halfway: one that was waiting before is on the dashboard.
    if (const auto now = GitService::unfinishedIn(gitFolder); now != before)
        sentences.append(unfinishedSentence(now));
    sentences.removeAll(QString());
    co_return sentences.join(u' ');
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
    const RepositorySnapshot::Unfinished unfinished = m_snapshot->unfinished;
    std::exception_ptr failure;
    try {
        const GitResult result = co_await action(git, path);
        if (!self)
            co_return;
        // A stop pressed while git wrote files let that run finish: an action that got to its end
        // is reported as done.
        const bool stopped = m_slot->stopped() && result.exitCode != 0;
        if (stopped) {
            // The reload after a stop must not be stopped by the same press.
            m_slot->startRunning(lease, true);
        }
        QString message;
        if (stopped)
            message = QStringLiteral("Операция остановлена.");
        else if (result.exitCode == 0)
            message = successMessage;
        else
            message = result.message().isEmpty() ? QStringLiteral("Команда завершилась с ошибкой.") : result.message();
        if (result.exitCode != 0) {
            const QString left = co_await leftBehind(unfinished);
            if (!self)
                co_return;
            if (!left.isEmpty())
                message += (stopped ? u' ' : u'\n') + left;
        }
        co_await reloadCurrentRepository(result.exitCode != 0 && !stopped, message);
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
