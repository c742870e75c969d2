/*
 * Stages and unstages whole files, or everything at once, through the workspace's action runner,
 * and constructs the controller. Staging is first refused when a conflicted file still holds its
 * conflict markers; unstaging has no such check. stageFile returns its Outcome so the diff view's
 * applyWhole can show it, while toggleFileStage drops it.
 */
#include "app/changes/ChangesController.h"

#include <QPointer>

// Whole files into the index and out of it.
namespace tarnwick {

ChangesController::ChangesController(Workspace &work, RecoveryController &recovery, QObject *parent)
    : QObject(parent)
    , m_work(work)
    , m_recovery(recovery)
{
}

std::optional<Outcome> ChangesController::refuseConflictMarkers(const QList<GitChange> &changes)
{
    // Staging a conflicted file tells git it is resolved: with its markers still in it, the next
    // commit would record them.
    const auto &snapshot = m_work.snapshot();
    // When the slot is held or no repository is open, the marker check is skipped and nothing is
    // refused here.
    const QStringList marked = m_work.slot().held() || !snapshot
        ? QStringList()
        : GitService::filesWithMarkers(snapshot->path, changes);
    if (marked.isEmpty())
        return std::nullopt;
    const Outcome refusal{QStringLiteral("Метки конфликта остались в: ") + marked.join(QStringLiteral(", "))
                              + QStringLiteral(". Сначала разрешите конфликты."),
                          true};
    // Reported here and also returned, so the diff view can show the same text.
    m_work.report(refusal);
    return refusal;
}

QCoro::Task<> ChangesController::stageAll()
{
    // Every listed change is passed to the check. Without a snapshot, no refusal is made here.
    if (m_work.snapshot() && refuseConflictMarkers(m_work.snapshot()->changes))
        co_return;
    co_await m_work.runAction(QStringLiteral("Добавляю изменения…"), detail::gitAction(&GitService::stageAll),
                              QStringLiteral("Изменения добавлены в индекс"));
}

QCoro::Task<> ChangesController::unstageAll()
{
    co_await m_work.runAction(QStringLiteral("Убираю изменения из индекса…"), detail::gitAction(&GitService::unstageAll),
                              QStringLiteral("Индекс очищен"));
}

QCoro::Task<> ChangesController::toggleFileStage(GitChange change, bool stage)
{
    co_await stageFile(std::move(change), stage);
}

QCoro::Task<Outcome> ChangesController::stageFile(GitChange change, bool stage)
{
    // Unstaging never checks markers.
    if (!stage)
        co_return co_await m_work.runAction(QStringLiteral("Убираю ") + change.path + QStringLiteral(" из индекса…"),
                                            detail::gitAction(&GitService::unstageFile, change.path),
                                            QStringLiteral("Файл убран из индекса"));
    // The single change is wrapped in a one-item list for the check.
    if (const std::optional<Outcome> refusal = refuseConflictMarkers({change}))
        co_return *refusal;
    co_return co_await m_work.runAction(QStringLiteral("Добавляю ") + change.path + QStringLiteral(" в индекс…"),
                                        detail::gitAction(&GitService::stageFile, change.path),
                                        QStringLiteral("Файл добавлен в индекс"));
}

} // namespace tarnwick
