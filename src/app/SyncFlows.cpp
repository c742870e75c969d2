#include "app/BoundAction.h"
#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/TarnwickAppState.h"

#include <QPointer>
#include <QScopeGuard>

namespace tarnwick {
bool TarnwickAppState::isNonFastForwardError(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QStringLiteral("non-fast-forward")) || lower.contains(QStringLiteral("non fast-forward"))
        || (lower.contains(QStringLiteral("rejected")) && lower.contains(QStringLiteral("fast-forward")))
        || (lower.contains(QStringLiteral("не удалось отправить")) && lower.contains(QStringLiteral("быстрее")));
}

QCoro::Task<> TarnwickAppState::pull()
{
    QPointer<TarnwickAppState> self(this);
    auto record = std::make_shared<std::optional<UndoRecord>>();
    co_await runAction(QStringLiteral("Загружаю изменения…"),
                       recordingUndo(detail::gitAction(&GitService::pull), QStringLiteral("получение изменений"), record),
                       QStringLiteral("Ветка обновлена"), Reach::Network);
    if (self)
        offerUndo(record);
}

QCoro::Task<> TarnwickAppState::fetch()
{
    co_await runAction(QStringLiteral("Получаю обновления…"), detail::gitAction(&GitService::fetch),
                       QStringLiteral("Обновления получены"), Reach::Network);
}

QCoro::Task<> TarnwickAppState::stageAll()
{
    if (m_snapshot && refuseConflictMarkers(m_snapshot->changes))
        co_return;
    co_await runAction(QStringLiteral("Добавляю изменения…"), detail::gitAction(&GitService::stageAll),
                       QStringLiteral("Изменения добавлены в индекс"));
}

bool TarnwickAppState::refuseConflictMarkers(const QList<GitChange> &changes)
{
    // Staging a conflicted file tells git it is resolved: with its markers still in it, the next
    // commit would record them.
    const QStringList marked = m_slot->held() || !m_snapshot ? QStringList() : filesWithMarkers(m_snapshot->path, changes);
    if (marked.isEmpty())
        return false;
    setStatus(QStringLiteral("Метки конфликта остались в: ") + marked.join(QStringLiteral(", "))
                  + QStringLiteral(". Сначала разрешите конфликты."),
              true);
    Q_EMIT changed();
    return true;
}

QCoro::Task<> TarnwickAppState::unstageAll()
{
    co_await runAction(QStringLiteral("Убираю изменения из индекса…"), detail::gitAction(&GitService::unstageAll),
                       QStringLiteral("Индекс очищен"));
}

QCoro::Task<> TarnwickAppState::toggleFileStage(GitChange change, bool stage)
{
    if (stage) {
        if (refuseConflictMarkers({change}))
            co_return;
        co_await runAction(QStringLiteral("Добавляю ") + change.path + QStringLiteral(" в индекс…"),
                           detail::gitAction(&GitService::stageFile, change.path),
                           QStringLiteral("Файл добавлен в индекс"));
    } else {
        co_await runAction(QStringLiteral("Убираю ") + change.path + QStringLiteral(" из индекса…"),
                           detail::gitAction(&GitService::unstageFile, change.path),
                           QStringLiteral("Файл убран из индекса"));
    }
}

QCoro::Task<> TarnwickAppState::commit()
{
    const QString message = m_commitMessage.trimmed();
    if (message.isEmpty())
        co_return;
    // A commit refused because another operation runs leaves no trace; keep the text then.
    const bool refused = m_slot->held() || !m_snapshot;
    QPointer<TarnwickAppState> self(this);
    auto record = std::make_shared<std::optional<UndoRecord>>();
    co_await runAction(QStringLiteral("Создаю коммит…"),
                       recordingUndo(detail::gitAction(&GitService::commit, message), QStringLiteral("коммит"), record, true),
                       QStringLiteral("Коммит создан"));
    if (!self || refused)
        co_return;
    offerUndo(record);
    // What was typed while the commit ran is kept: only the committed text is cleared.
    if (!m_statusIsError && m_commitMessage.trimmed() == message) {
        m_commitMessage.clear();
        Q_EMIT changed();
    }
}

namespace {

// The push. When the remote rejects it as non-fast-forward, asks whether the remote's commits are
// ones the branch dropped (a rollback to publish): then `rollbackTip` gets the remote commit a
// force push may replace and the rejection stands; otherwise the result says to pull first.
QCoro::Task<GitResult> pushOrCheckRollback(std::shared_ptr<GitService> git,
                                           std::shared_ptr<std::optional<QString>> rollbackTip, QString path)
{
    GitResult pushed = co_await git->push(path);
    if (pushed.exitCode == 0 || !TarnwickAppState::isNonFastForwardError(pushed.message()))
        co_return pushed;
    GitResult check = co_await git->checkForcePush(std::move(path));
    if (check.exitCode != 0)
        co_return check;
    *rollbackTip = check.standardOutput;
    co_return pushed;
}

} // namespace

QCoro::Task<> TarnwickAppState::push()
{
    // Held from the push to the answer about replacing the remote branch and the force push after
    // it, so that the answer acts on the repository it was asked about.
    if (!m_snapshot)
        co_return;
    std::optional<OperationSlot::Lease> lease = m_slot->take(m_snapshot->path, m_snapshotGeneration);
    if (!lease)
        co_return;
    QPointer<TarnwickAppState> self(this);
    auto rollbackTip = std::make_shared<std::optional<QString>>();
    GitAction pushing = [rollbackTip](std::shared_ptr<GitService> git, QString path) {
        return pushOrCheckRollback(std::move(git), rollbackTip, std::move(path));
    };
    co_await runHeld(*lease, QStringLiteral("Отправляю изменения…"), std::move(pushing),
                     QStringLiteral("Изменения отправлены"), Reach::Network);
    if (self && !m_statusIsError && m_snapshot) {
        // Said, not offered: what others may already have fetched cannot be taken back.
        m_undo = UndoRecord{UndoRecord::Kind::Push, QStringLiteral("отправку"), m_snapshot->path, {}, {}, {}, {}, {}};
    }
    if (!self || !*rollbackTip || m_slot->stopped())
        co_return;

    const QString branch = m_snapshot ? m_snapshot->branch : QStringLiteral("текущая");
    const bool replace = co_await m_dialogs.confirmForcePush(branch);
    if (!self || !replace)
        co_return;
    // Replaces exactly the remote commit that was checked; anything pushed since is kept.
    co_await runHeld(*lease, QStringLiteral("Безопасно перезаписываю удалённую ветку…"),
                     detail::gitAction(&GitService::forcePushWithLease, **rollbackTip),
                     QStringLiteral("Откат опубликован в удалённую ветку"), Reach::Network);
}

QCoro::Task<> TarnwickAppState::showFileDiff(QObject *context, GitChange change)
{
    // One diff of a file at a time: a double click while git is slow opens one view, not two.
    if (m_slot->held() || !m_snapshot || m_diffsOpening.contains(change.path))
        co_return;
    QPointer<TarnwickAppState> self(this);
    m_diffsOpening.insert(change.path);
    const auto opened = qScopeGuard([self, path = change.path] {
        if (self)
            self->m_diffsOpening.remove(path);
    });
    QPointer<QObject> view(context);
    const auto git = m_git;
    std::exception_ptr failure;
    try {
        GitFileDiff diff = co_await git->diffFile(m_snapshot->path, change);
        if (!self || (context && !view))
            co_return;
        std::shared_ptr<PartialStaging> staging = co_await partialStaging(change);
        if (!self || (context && !view))
            co_return;
        co_await m_dialogs.showFileDiff(view, change.path, std::move(diff), std::move(staging));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    setStatus(QStringLiteral("Не удалось открыть diff: ") + detail::describe(failure), true);
    Q_EMIT changed();
}

} // namespace tarnwick
