/*
 * Commits the text of the message field, and amends or takes back the last commit, each through
 * the workspace's action runner. Each run fills an undo record that goes to the recovery
 * controller afterwards. On a detached HEAD, commit may first offer to create a branch, and that
 * creation is journaled as an action of its own. undoLastCommit puts the message git prints for
 * the undone commit back into the field. amendLastCommit holds the operation slot from before its
 * dialog until the amend has run. After every await, each method checks a QPointer to the
 * controller, because it may be destroyed while git or a dialog runs.
 */
#include "app/changes/ChangesController.h"

#include "app/DialogHost.h"
#include "app/recovery/RecoveryController.h"
#include "l10n/Plural.h"

#include <QPointer>

// The commit, and the last commit amended or taken back.
namespace tarnwick {

QCoro::Task<> ChangesController::commit()
{
    // Only the trimmed text counts: a field holding only spaces commits nothing. The same trimmed
    // text is compared again after the run to decide whether to clear the field.
    const QString message = m_commitMessage.trimmed();
    if (message.isEmpty())
        co_return;
    // Checked after each await below: once the controller is gone, the task stops without touching
    // its members.
    QPointer<ChangesController> self(this);
    // On a detached HEAD no branch will hold the commit: a branch made here first keeps it in sight.
    if (m_work.snapshot() && m_work.snapshot()->detached
        && m_work.snapshot()->unfinished == RepositorySnapshot::Unfinished::None && !m_work.slot().held()) {
        // The question is asked only when nothing is unfinished and no operation holds the slot. A
        // dismissed dialog (no choice) ends the commit.
        const std::optional<DetachedChoice> choice =
            co_await m_work.dialogs().chooseDetachedStep({DetachedRequest::Step::Commit, 0, {}, {}});
        if (!self || !choice)
            co_return;
        // Any other choice goes straight on to commit on the detached HEAD.
        if (*choice == DetachedChoice::CreateBranch) {
            // If the dialog cannot be opened, the failure is reported with the given text. A
            // cancelled or empty name stops before anything runs.
            const std::optional<QString> name = co_await detail::askGuarded(
                QPointer<Workspace>(&m_work), m_work.dialogs().askBranchName(nullptr),
                QStringLiteral("Не удалось открыть создание ветки"));
            if (!self || !name || name->isEmpty())
                co_return;
            // Filled by the journaled action while it runs, then handed to the recovery
            // controller.
            auto entry = std::make_shared<std::optional<JournalEntry>>();
            const Outcome made = co_await m_work.runAction(
                QStringLiteral("Создаю ветку…"),
                RecoveryController::journaled(detail::gitAction(&GitService::createBranch, *name),
                                              QStringLiteral("branch-create"), *name, entry),
                QStringLiteral("Ветка создана"));
            // Journaled whether or not the branch was made; a failed branch then stops the commit.
            if (self)
                m_recovery.journal(entry, made);
            if (!self || made.error)
                co_return;
        }
    }
    // A commit refused because another operation runs leaves no trace; keep the text then.
    const bool refused = m_work.slot().held() || !m_work.snapshot();
    // Filled by the recording wrapper during the run and given to offer afterwards.
    auto record = std::make_shared<std::optional<UndoRecord>>();
    const Outcome outcome = co_await m_work.runAction(
        QStringLiteral("Создаю коммит…"),
        RecoveryController::recording(detail::gitAction(&GitService::commit, message), QStringLiteral("коммит"), record,
                                      true),
        QStringLiteral("Коммит создан"));
    // With `refused` set, neither the offer nor the clearing happens, so the message survives a
    // commit that never started.
    if (!self || refused)
        co_return;
    m_recovery.offer(record, outcome);
    // What was typed while the commit ran is kept: only the committed text is cleared, and only
    // when the commit was made (a stop before it makes none).
    if (!outcome.error && !outcome.stopped && m_commitMessage.trimmed() == message) {
        m_commitMessage.clear();
        // Emitted because setCommitMessage never redraws; this shows the emptied field.
        Q_EMIT m_work.changed();
    }
}

QCoro::Task<> ChangesController::undoLastCommit()
{
    if (!m_work.snapshot())
        co_return;
    QPointer<ChangesController> self(this);
    // Shared with the action so its output outlives the lambda: the standard output of a
    // successful undo is taken as the undone commit's message.
    auto message = std::make_shared<QString>();
    auto record = std::make_shared<std::optional<UndoRecord>>();
    Workspace::GitAction undoing = [message](std::shared_ptr<GitService> git, QString folder) -> QCoro::Task<GitResult> {
        GitResult result = co_await git->undoLastCommit(std::move(folder));
        // Only on exit code zero. A failed undo leaves the message empty, so the field, the offer
        // and the redraw below are all skipped.
        if (result.exitCode == 0)
            *message = result.standardOutput;
        co_return result;
    };
    const Outcome outcome = co_await m_work.runAction(
        QStringLiteral("Отменяю последний коммит…"),
        RecoveryController::recording(std::move(undoing), QStringLiteral("отмену последнего коммита"), record),
        QStringLiteral("Коммит отменён: его изменения снова в индексе, сообщение — в поле."));
    if (!self || message->isEmpty())
        co_return;
    // Replaces whatever was typed.
    m_commitMessage = *message;
    m_recovery.offer(record, outcome);
    Q_EMIT m_work.changed();
}

QCoro::Task<> ChangesController::amendLastCommit()
{
    const auto snapshot = m_work.snapshot();
    if (!snapshot)
        co_return;
    QPointer<ChangesController> self(this);
    // Taken before git is read, so no other operation starts while the dialog is open. No lease
    // ends the task.
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    const auto git = m_work.git();
    const QString folder = snapshot->path;
    const GitResult last = co_await git->lastCommitMessage(folder);
    if (!self)
        co_return;
    // A nonzero exit here is taken to mean the repository has no commit yet.
    if (last.exitCode != 0) {
        m_work.report({QStringLiteral("Коммитов ещё нет: исправлять нечего."), true});
        co_return;
    }
    const GitResult published = co_await git->lastCommitPublished(folder);
    // If the lease is no longer bound after the reads, no dialog is shown.
    if (!self || !m_work.stillBound(*lease))
        co_return;
    const auto &changes = m_work.snapshot()->changes;
    // For example, three staged changes make the text name "3" with the plural form russianCount
    // picks for that count.
    const qsizetype staged =
        std::count_if(changes.cbegin(), changes.cend(), [](const GitChange &change) { return change.staged(); });
    MessageRequest request;
    request.objectName = QStringLiteral("amendDialog");
    request.title = QStringLiteral("Исправить последний коммит");
    request.text = staged > 0 ? QStringLiteral("В коммит войдут и изменения из индекса: ")
                           + russianCount(staged, QStringLiteral("файл"), QStringLiteral("файла"), QStringLiteral("файлов"))
                           + u'.'
                              : QStringLiteral("Изменится только сообщение коммита.");
    // The user's own text in the field, if any, is what they mean to say now.
    const QString typed = m_commitMessage.trimmed();
    // For example, an empty field pre-fills the dialog with the last commit's message, while a
    // typed "Fix" pre-fills "Fix".
    request.message = typed.isEmpty() ? last.standardOutput : typed;
    // Warned only when the check succeeded and printed something.
    if (published.exitCode == 0 && !published.standardOutput.isEmpty())
        request.warning = QStringLiteral("Этот коммит уже отправлен. Чтобы опубликовать исправленный, понадобится "
                                         "принудительная отправка, и у тех, кто уже получил коммит, история разойдётся.");
    request.confirmText = QStringLiteral("Исправить");
    const std::optional<QString> message = co_await m_work.dialogs().askMessage(std::move(request));
    if (!self || !message)
        co_return;
    auto record = std::make_shared<std::optional<UndoRecord>>();
    // Run under the lease taken before the dialog, so nothing else started in between.
    const Outcome outcome = co_await m_work.runHeld(
        *lease, QStringLiteral("Исправляю последний коммит…"),
        RecoveryController::recording(detail::gitAction(&GitService::amendLastCommit, *message),
                                      QStringLiteral("исправление коммита"), record, true),
        QStringLiteral("Последний коммит исправлен"));
    if (!self)
        co_return;
    // The field's text went into the commit: cleared, unless it was changed meanwhile.
    if (!outcome.error && !typed.isEmpty() && m_commitMessage.trimmed() == typed)
        m_commitMessage.clear();
    m_recovery.offer(record, outcome);
}

} // namespace tarnwick
