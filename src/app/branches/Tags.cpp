/*
 * Creates a tag at the current commit and pushes a chosen tag to a remote, each under a lease
 * taken from the workspace slot. Creation is journaled through RecoveryController with its
 * outcome. Publishing runs with network reach, and its outcome is neither journaled nor offered
 * for undo.
 */
#include "app/branches/BranchesController.h"

#include "app/DialogHost.h"
#include "app/recovery/RecoveryController.h"

#include <QPointer>

// Tags: created at the current commit, and published to a remote.
namespace tarnwick {

QCoro::Task<> BranchesController::showCreateTagDialog()
{
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    QPointer<BranchesController> self(this);
    // The dialog is given the current branch name from the snapshot.
    const std::optional<NewTag> tag = co_await m_work.dialogs().askNewTag(m_work.snapshot()->branch);
    if (!self || !tag)
        co_return;
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    Workspace::GitAction create = RecoveryController::journaled(
        detail::gitAction(&GitService::createTag, tag->name, tag->message), QStringLiteral("tag"), tag->name, entry);
    const Outcome made = co_await m_work.runHeld(*lease, QStringLiteral("Создаю тег ") + tag->name + QStringLiteral("…"),
                                                 std::move(create), QStringLiteral("Тег ") + tag->name + QStringLiteral(" создан"));
    if (self)
        m_recovery.journal(entry, made);
}

QCoro::Task<> BranchesController::showPublishTagDialog()
{
    // Returns silently when there is no repository or the slot is held, while the two refusals
    // below are reported as errors.
    if (!m_work.snapshot() || m_work.slot().held())
        co_return;
    QPointer<BranchesController> self(this);
    const std::shared_ptr<const RepositorySnapshot> snapshot = m_work.snapshot();
    if (snapshot->tags.isEmpty()) {
        m_work.report({QStringLiteral("Сначала создайте тег версии."), true});
        co_return;
    }
    if (snapshot->remoteNames.isEmpty()) {
        m_work.report({QStringLiteral("В репозитории не настроен remote для публикации тега."), true});
        co_return;
    }
    PublishRequest request;
    for (const GitTag &tag : snapshot->tags)
        request.tags.append(tag.name);
    request.remotes = snapshot->remoteNames;
    // "origin" is preferred when present, otherwise the first remote. The list is non-empty here
    // because of the check above.
    request.remote = request.remotes.contains(QStringLiteral("origin")) ? QStringLiteral("origin") : request.remotes.first();
    // The lease is taken only after the checks, so refusals never occupy the slot.
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    const std::optional<TagPublication> chosen = co_await m_work.dialogs().choosePublishTag(std::move(request));
    if (!self || !chosen)
        co_return;
    Workspace::GitAction publish = detail::gitAction(&GitService::pushTag, chosen->remote, chosen->tag);
    co_await m_work.runHeld(*lease, QStringLiteral("Отправляю тег ") + chosen->tag + QStringLiteral("…"), std::move(publish),
                     QStringLiteral("Тег ") + chosen->tag + QStringLiteral(" отправлен в ") + chosen->remote,
                     Workspace::Reach::Network);
}

} // namespace tarnwick
