/*
 * Clones a repository and opens it, and runs the hosting project search that can lead into a
 * clone. showCloneDialog takes the operation slot before asking for the target. It keeps the slot
 * through the clone and the loading of the result, and releases it once the result is shown. The
 * clone runs through a stoppable git service whose token doubles as the cancel handle, with
 * progress forwarded to the workspace. The search service is created in the constructor as a child
 * and shut down by dispose.
 */
#include "app/clone/CloneController.h"

#include "app/DialogHost.h"
#include "app/Failure.h"
#include "search/HostingSearchService.h"

#include <QPointer>

namespace tarnwick {

CloneController::CloneController(Workspace &work, QObject *parent)
    : QObject(parent)
    , m_work(work)
    , m_search(new HostingSearchService(work.environment(), std::nullopt, {}, this))
{
}

CloneController::~CloneController() = default;

void CloneController::dispose()
{
    m_search->dispose();
}

QCoro::Task<> CloneController::showCloneDialog(QObject *context, std::optional<QString> initialUrl)
{
    // The slot is the clone's from the dialog on: it is checked and taken in one step.
    OperationSlot &slot = m_work.slot();
    // Checked and claimed in one call. A refused take is reported without error and ends the task.
    std::optional<OperationSlot::Lease> lease = slot.take(QString(), m_work.generation());
    if (!lease) {
        m_work.report({QStringLiteral("Дождитесь завершения текущей операции."), false});
        co_return;
    }
    QPointer<CloneController> self(this);
    const std::optional<CloneTarget> target =
        co_await detail::askGuarded(&m_work, m_work.dialogs().askCloneTarget(context, std::move(initialUrl)),
                                    QStringLiteral("Не удалось открыть окно клонирования"));
    // An invalid lease means the slot was lost while the dialog was open.
    if (!self || !target || !lease->valid())
        co_return;

    const QString folder = GitService::cloneTargetPath(target->address, target->parentFolder);
    m_work.setStatus(QStringLiteral("Клонирую репозиторий…"), false);
    // Cancelling destroys the returned token, so a null token after the clone means it was
    // cancelled.
    const QPointer<QObject> token = slot.startRunning(*lease, true, true);
    Q_EMIT m_work.changed();

    // A transport that goes silent ends the clone too; the token is the clone's own stop.
    const auto git = m_work.git()->stoppable(nullptr, m_work.silenceLimit());
    QPointer<Workspace> work(&m_work);
    Outcome outcome;
    std::exception_ptr failure;
    try {
        const GitResult result = co_await git->cloneWithProgress(
            target->address, target->parentFolder,
            [work](const GitProgress &progress) {
                if (work)
                    work->showProgress(progress);
            },
            token.data());
        if (!self)
            co_return;
        const bool cancelled = !token;
        // Deleted here whatever the result, and a no-op when it was already destroyed.
        delete token.data();
        if (cancelled) {
            outcome = {QStringLiteral("Клонирование отменено."), false};
        } else if (result.exitCode != 0) {
            // When git gives no message, a fixed text stands in.
            const QString message = result.message();
            outcome = {message.isEmpty() ? QStringLiteral("Git не смог клонировать репозиторий.") : message, true};
        } else {
            m_work.report({QStringLiteral("Открываю репозиторий…"), false});
            // Loaded with the same stoppable service that cloned.
            detail::LoadOutcome loaded = co_await detail::loadRepository(git, folder, {});
            if (!self)
                co_return;
            if (loaded.snapshot) {
                // A fresh clone has no commit-graph: adopting it starts the write.
                m_work.showSnapshot(std::move(*loaded.snapshot), Workspace::Arrival::Opened,
                                    {QStringLiteral("Репозиторий клонирован"), false});
                // The settings are saved while the slot is still held, and the slot is released
                // only after that.
                co_await m_work.saveSettings();
                if (!self)
                    co_return;
                lease->release();
                Q_EMIT m_work.changed();
                co_return;
            } else {
                // A load failure is wrapped as a GitError so it joins the exception path below.
                failure = std::make_exception_ptr(GitError(loaded.failure));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        QString description = detail::describe(failure);
        // For example, a description containing "Exception: no access" loses those 11 characters
        // at their first occurrence.
        if (const qsizetype at = description.indexOf(QStringLiteral("Exception: ")); at >= 0)
            description.remove(at, 11);
        outcome = {description, true};
    }
    lease->release();
    m_work.report(outcome);
}

QCoro::Task<> CloneController::showProjectSearchDialog(QObject *context)
{
    // While the slot is held, the search is not opened at all.
    if (m_work.slot().held())
        co_return;
    QPointer<CloneController> self(this);
    QPointer<QObject> over(context);
    const std::optional<QString> address = co_await m_work.dialogs().showProjectSearch(*m_search);
    // A null address means the search closed without a project chosen.
    if (!self || (context && !over) || !address)
        co_return;
    co_await showCloneDialog(context, *address);
}

} // namespace tarnwick
