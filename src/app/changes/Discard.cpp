/*
 * Discards chosen changes, or all of them when the list is empty, after a confirmation dialog. The
 * changes are put aside under a fresh discarded ref so they can be brought back. Conflicted files
 * are refused with a hint to pick a side. Discarding everything while an operation is unfinished
 * is also refused. The slot is held from the dialog through the run, and the undo record, filled
 * only when git succeeds, gets the journal entry before it is offered.
 */
#include "app/changes/ChangesController.h"

#include "app/DialogHost.h"
#include "app/recovery/RecoveryController.h"

#include <QPointer>

// Discarding changes: asked first, saved before anything is taken out, and kept among the recently
// discarded.
namespace tarnwick {

QCoro::Task<> ChangesController::discardChanges(QObject *context, QList<GitChange> changes)
{
    const auto snapshot = m_work.snapshot();
    if (!snapshot)
        co_return;
    QPointer<ChangesController> self(this);
    // An empty list stands for every change in the snapshot.
    const bool all = changes.isEmpty();
    if (all)
        changes = snapshot->changes;
    QStringList paths;
    QStringList conflicted;
    // Each change goes to exactly one list. A single conflicted file refuses the whole request,
    // and the report names every conflicted one.
    for (const GitChange &change : changes)
        (change.conflicted() ? conflicted : paths).append(change.path);
    if (!conflicted.isEmpty()) {
        m_work.report({QStringLiteral("У файла с конфликтом выберите версию: «Оставить мою версию» или «Взять их "
                                      "версию»: ")
                           + conflicted.join(QStringLiteral(", ")),
                       true});
        co_return;
    }
    // For example, an empty snapshot list with `all` leaves nothing to discard.
    if (paths.isEmpty())
        co_return;
    if (all && snapshot->unfinished != RepositorySnapshot::Unfinished::None) {
        // Every change of the index is the unfinished operation's work too: taking all of them back
        // would end it without a word.
        m_work.report({QStringLiteral("Во время незавершённой операции все изменения сразу отменить нельзя: это "
                                      "прервало бы её. Отметьте файлы, которые нужно отменить, или прервите операцию."),
                       true});
        co_return;
    }
    // Held through the confirmation and the run, so the listed files cannot change under the
    // dialog.
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    Confirmation question;
    question.objectName = QStringLiteral("discardDialog");
    question.title = QStringLiteral("Отменить изменения?");
    question.text = QStringLiteral("Изменения этих файлов будут убраны из рабочей копии и индекса. Они сохранятся на "
                                   "этом компьютере на 90 дней в «Недавно отменённые», и их можно будет вернуть.");
    question.items = paths;
    question.confirmText = QStringLiteral("Отменить изменения");
    const bool yes = co_await m_work.dialogs().confirm(context, question);
    if (!self || !yes)
        co_return;
    // Made before the run, so the git call and the undo record name the same ref.
    const QString ref = GitService::newDiscardedRef();
    auto record = std::make_shared<std::optional<UndoRecord>>();
    const QString folder = snapshot->path;
    // For a full discard, putAside gets an empty path list rather than every path.
    Workspace::GitAction discard = [paths = all ? QStringList() : paths, ref, record,
                                    folder](std::shared_ptr<GitService> git, QString path) -> QCoro::Task<GitResult> {
        GitResult result = co_await git->putAside(path, paths, ref, QStringLiteral("Отменённые изменения"));
        // The record is set only on success; otherwise it stays empty when offered.
        if (result.exitCode == 0)
            *record = UndoRecord{UndoRecord::Kind::Saved, QStringLiteral("отмену изменений"), folder, {}, {}, ref, {}, {}};
        co_return result;
    };
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    const Outcome outcome = co_await m_work.runHeld(
        *lease, QStringLiteral("Отменяю изменения…"),
        RecoveryController::journaled(std::move(discard), QStringLiteral("discard"), QString(), entry),
        QStringLiteral("Изменения отменены. Вернуть их можно в «Недавно отменённые»."));
    // Copies the journal entry into the record, so the saved item carries its journal line.
    if (*record)
        (*record)->journal = *entry;
    if (self)
        m_recovery.offer(record, outcome);
}

} // namespace tarnwick
