#include "app/sync/SyncController.h"

#include "app/DialogHost.h"
#include "app/recovery/RecoveryController.h"

#include <QPointer>

namespace tarnwick {
namespace {

// The push. When the remote rejects it as non-fast-forward, asks whether the remote's commits are
// ones the branch dropped (a rollback to publish): then `rollbackTip` gets the remote commit a
// force push may replace and the rejection stands; otherwise the result says to pull first.
QCoro::Task<GitResult> pushOrCheckRollback(std::shared_ptr<GitService> git,
                                           std::shared_ptr<std::optional<QString>> rollbackTip, QString path)
{
    GitResult pushed = co_await git->push(path);
    if (pushed.exitCode == 0 || !SyncController::isNonFastForwardError(pushed.message()))
        co_return pushed;
    GitResult check = co_await git->checkForcePush(std::move(path));
    if (check.exitCode != 0)
        co_return check;
    *rollbackTip = check.standardOutput;
    co_return pushed;
}

} // namespace

SyncController::SyncController(Workspace &work, RecoveryController &recovery, QObject *parent)
    : QObject(parent)
    , m_work(work)
    , m_recovery(recovery)
{
}

bool SyncController::isNonFastForwardError(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QStringLiteral("non-fast-forward")) || lower.contains(QStringLiteral("non fast-forward"))
        || (lower.contains(QStringLiteral("rejected")) && lower.contains(QStringLiteral("fast-forward")))
        || (lower.contains(QStringLiteral("не удалось отправить")) && lower.contains(QStringLiteral("быстрее")));
}

QCoro::Task<> SyncController::pull()
{
    QPointer<SyncController> self(this);
    auto record = std::make_shared<std::optional<UndoRecord>>();
    const Outcome outcome = co_await m_work.runAction(
        QStringLiteral("Загружаю изменения…"),
        RecoveryController::recording(detail::gitAction(&GitService::pull), QStringLiteral("получение изменений"), record),
        QStringLiteral("Ветка обновлена"), Workspace::Reach::Network);
    if (self)
        m_recovery.offer(record, outcome);
}

QCoro::Task<> SyncController::fetch()
{
    co_await m_work.runAction(QStringLiteral("Получаю обновления…"), detail::gitAction(&GitService::fetch),
                              QStringLiteral("Обновления получены"), Workspace::Reach::Network);
}

QCoro::Task<> SyncController::push()
{
    // Held from the push to the answer about replacing the remote branch and the force push after
    // it, so that the answer acts on the repository it was asked about.
    const auto snapshot = m_work.snapshot();
    if (!snapshot)
        co_return;
    std::optional<OperationSlot::Lease> lease = m_work.slot().take(snapshot->path, m_work.generation());
    if (!lease)
        co_return;
    QPointer<SyncController> self(this);
    auto rollbackTip = std::make_shared<std::optional<QString>>();
    Workspace::GitAction pushing = [rollbackTip](std::shared_ptr<GitService> git, QString path) {
        return pushOrCheckRollback(std::move(git), rollbackTip, std::move(path));
    };
    const Outcome pushed = co_await m_work.runHeld(*lease, QStringLiteral("Отправляю изменения…"), std::move(pushing),
                                                   QStringLiteral("Изменения отправлены"), Workspace::Reach::Network);
    if (self && !pushed.error && m_work.snapshot()) {
        // Said, not offered: what others may already have fetched cannot be taken back.
        m_recovery.offer(UndoRecord{UndoRecord::Kind::Push, QStringLiteral("отправку"), m_work.snapshot()->path,
                                    {}, {}, {}, {}, {}});
    }
    if (!self || !*rollbackTip || m_work.slot().stopped())
        co_return;

    const QString branch = m_work.snapshot() ? m_work.snapshot()->branch : QStringLiteral("текущая");
    const bool replace = co_await m_work.dialogs().confirmForcePush(branch);
    if (!self || !replace)
        co_return;
    // Replaces exactly the remote commit that was checked; anything pushed since is kept.
    co_await m_work.runHeld(*lease, QStringLiteral("Безопасно перезаписываю удалённую ветку…"),
                            detail::gitAction(&GitService::forcePushWithLease, **rollbackTip),
                            QStringLiteral("Откат опубликован в удалённую ветку"), Workspace::Reach::Network);
}

} // namespace tarnwick
