/*
 * Wraps git actions so that one which ends well leaves an undo record, a journal entry, or both.
 * `recording` and `journaled` return actions that capture HEAD (or the whole state) around the
 * wrapped action and fill a shared slot. The caller runs that action, then passes the slot and its
 * `Outcome` to `offer` or `journal`. Those write to the journal only when the action ended well in
 * the repository still open. `m_undo` holds one record, cleared whenever any action starts, and
 * `undo` turns it into a `takeBack` action that is itself journaled.
 */
#include "app/recovery/RecoveryController.h"

#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/recovery/JournalController.h"

#include <QHash>
#include <QPointer>

namespace tarnwick {
namespace {

// `before` and `after` are shared so the caller can still read them once this task ends; `after`
// is filled only when the action exited 0 and `before` was read, so an empty one means no undo
// record.
QCoro::Task<GitResult> recordAround(Workspace::GitAction action, std::shared_ptr<std::optional<WorkState>> before,
                                    std::shared_ptr<std::optional<WorkState>> after, std::shared_ptr<GitService> git,
                                    QString folder, bool headOnly)
{
    // An action that only moves HEAD (a commit, an amend) is undone by moving it back: where HEAD
    // stands is all there is to record, and the changes of a big work tree are not read twice.
    *before = headOnly ? co_await git->captureHead(folder) : co_await git->captureState(folder);
    // Runs between the two captures, so `before` and `after` bracket exactly this action's effect.
    const GitResult result = co_await action(git, folder);
    if (result.exitCode == 0 && *before)
        *after = headOnly ? co_await git->captureHead(folder) : co_await git->captureState(folder);
    co_return result;
}

QString shortBranch(QString branch)
{
    // Strips the 11-character prefix, e.g. "refs/heads/main" becomes "main"; any other value is
    // returned as it stands.
    if (branch.startsWith(QStringLiteral("refs/heads/")))
        branch.remove(0, 11);
    return branch;
}

// The journal's word for an action recorded for the undo, told by its label.
QString keyOfLabel(const QString &label)
{
    // Keyed by the undo label exactly as `recording` receives it; a label not listed gives an
    // empty key through `value`.
    static const QHash<QString, QString> keys{
        {QStringLiteral("коммит"), QStringLiteral("commit")},
        {QStringLiteral("исправление коммита"), QStringLiteral("amend")},
        {QStringLiteral("отмену последнего коммита"), QStringLiteral("uncommit")},
        {QStringLiteral("получение изменений"), QStringLiteral("pull")},
        {QStringLiteral("откат ветки"), QStringLiteral("rollback")},
        {QStringLiteral("переключение ветки"), QStringLiteral("switch")},
        {QStringLiteral("слияние"), QStringLiteral("merge")},
    };
    return keys.value(label);
}

// The journal's entry for an action that has just ended well in `folder`: where the repository
// stands now, its changes kept; the commits it took off a branch kept from gc.
QCoro::Task<std::optional<JournalEntry>> entryAfter(std::shared_ptr<GitService> git, QString folder, QString key,
                                                    QString detail, std::optional<KeptState> before, QDateTime started)
{
    JournalEntry entry;
    entry.id = journal::newId();
    entry.at = QDateTime::currentDateTimeUtc();
    // `journalNow` passes an invalid `started`, and then the entry is taken to have started when
    // it ended.
    entry.started = started.isValid() ? started : entry.at;
    entry.action = std::move(key);
    entry.detail = std::move(detail);
    entry.repository = folder;
    QStringList status{QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
                       QStringLiteral("--untracked-files=all")};
    // `changedPaths` gives 0 when `git status` fails, so a failing status still tries to keep the
    // changes.
    const qsizetype changed = JournalController::changedPaths(co_await git->git(folder, GitService::readOnly(std::move(status))));
    std::optional<KeptState> after;
    // E.g. 2500 changed paths is over the limit of 2000: only HEAD is kept, with changes
    // "unkept:2500", which the journal later shows as a moment that cannot be returned to.
    if (changed > JournalController::keptChangesLimit) {
        // Too many to keep on every action: the moment is told, its changes are not kept.
        if (const std::optional<WorkState> head = co_await git->captureHead(folder))
            after = KeptState{shortBranch(head->branch), head->head, JournalController::unkept(changed)};
    } else {
        // Kept under a ref derived from this entry's id, so a later return to this moment finds
        // the changes by that id.
        after = co_await git->keepState(folder, journal::changesRef(entry.id));
    }
    // Runs only when nothing was captured above and the action is a conflict; any other failed
    // capture yields no entry.
    if (!after && entry.action == u"conflict") {
        // In the middle of a merge: where HEAD stands is all a moment of it can tell.
        if (const std::optional<WorkState> head = co_await git->captureHead(folder))
            after = KeptState{shortBranch(head->branch), head->head, QString()};
    }
    if (!after)
        co_return std::nullopt;
    entry.after = *after;
    // Without a known `before`, the entry starts where it ends, so it reads as an action that did
    // not move HEAD.
    entry.before = before.value_or(KeptState{after->branch, after->head, QString()});
    QStringList subject{QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"), after->head,
                        QStringLiteral("--")};
    // The subject of the commit HEAD now stands on, trimmed of the trailing newline.
    entry.subject = (co_await git->git(folder, GitService::readOnly(std::move(subject)))).standardOutput.trimmed();
    // The commit HEAD stood on before is kept from gc, so a moment on a branch this action rewound
    // stays reachable.
    co_await git->keepCommits(folder, {entry.before.head});
    co_return entry;
}

QCoro::Task<GitResult> runJournaled(Workspace::GitAction action, QString key, QString detail,
                                    RecoveryController::JournalSlot entry, std::shared_ptr<GitService> git, QString folder)
{
    // Taken before HEAD is read, so the entry's time window covers every reflog move the action
    // makes.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const std::optional<WorkState> before = co_await git->captureHead(folder);
    const GitResult result = co_await action(git, folder);
    // A failed action leaves `entry` empty, and `journal` then writes nothing.
    if (result.exitCode == 0) {
        std::optional<KeptState> was;
        if (before)
            was = KeptState{shortBranch(before->branch), before->head, QString()};
        *entry = co_await entryAfter(std::move(git), std::move(folder), std::move(key), std::move(detail), was, started);
    }
    co_return result;
}

// Takes back what `record` says the last action did.
QCoro::Task<GitResult> takeBack(UndoRecord record, std::shared_ptr<GitService> git, QString folder)
{
    switch (record.kind) {
    case UndoRecord::Kind::Saved:
        co_return co_await git->restoreSaved(std::move(folder), record.savedRef);
    case UndoRecord::Kind::DeletedBranch:
        co_return co_await git->recreateBranch(std::move(folder), record.branch, record.hash);
    case UndoRecord::Kind::Head:
        co_return co_await git->moveHeadBack(std::move(folder), record.before, record.after);
    // Restores the recorded state first; saved changes are put back only if that worked and a ref
    // was recorded.
    case UndoRecord::Kind::State: {
        const GitResult restored = co_await git->restoreState(folder, record.before, record.after);
        if (restored.exitCode != 0 || record.savedRef.isEmpty())
            co_return restored;
        co_return co_await git->restoreSaved(std::move(folder), record.savedRef);
    }
    // Falls to the refusal below; `undo` reports a push before it gets here.
    case UndoRecord::Kind::Push:
        break;
    }
    co_return GitResult::refusal(QStringLiteral("Отменять нечего."));
}

} // namespace

RecoveryController::RecoveryController(Workspace &work, QObject *parent)
    : QObject(parent)
    , m_work(work)
{
    // The next action: the one before it can no longer be undone.
    connect(&work, &Workspace::actionStarting, this, [this] { m_undo.reset(); });
}

Workspace::GitAction RecoveryController::recording(Workspace::GitAction action, QString label, UndoSlot record,
                                                   bool headOnly, QString detail, QString key)
{
    return [action = std::move(action), label = std::move(label), record, headOnly, detail = std::move(detail),
            key = std::move(key)](std::shared_ptr<GitService> git, QString folder) -> QCoro::Task<GitResult> {
        // Shared slots filled by `recordAround`, read here only after it returns.
        auto before = std::make_shared<std::optional<WorkState>>();
        auto after = std::make_shared<std::optional<WorkState>>();
        // `folder` is moved into `recordAround` below; this copy keeps the path for the record and
        // the journal.
        const QString path = folder;
        // An explicit key wins; otherwise the label decides, e.g. "коммит" with no key gives
        // "commit".
        const QString journalKey = key.isEmpty() ? keyOfLabel(label) : key;
        // Copied into the coroutine frame before the first suspension, because the closure's
        // captures are reached through the closure object.
        const QString journalDetail = detail;
        const QString undoLabel = label;
        const QDateTime started = QDateTime::currentDateTimeUtc();
        GitResult result = co_await recordAround(action, before, after, git, std::move(folder), headOnly);
        // Both captured only when the action exited 0, so the undo record and journal entry exist
        // only for a success.
        if (*before && *after) {
            *record = UndoRecord{headOnly ? UndoRecord::Kind::Head : UndoRecord::Kind::State,
                                 undoLabel, path, **before, **after, {}, {}, {}};
            // The record's own `before` keeps the full branch name; the journal stores it
            // shortened.
            const KeptState was{shortBranch((*before)->branch), (*before)->head, QString()};
            (*record)->journal = co_await entryAfter(std::move(git), path, journalKey, journalDetail, was, started);
        }
        co_return result;
    };
}

Workspace::GitAction RecoveryController::journaled(Workspace::GitAction action, QString key, QString detail,
                                                   JournalSlot entry)
{
    return [action = std::move(action), key = std::move(key), detail = std::move(detail),
            entry](std::shared_ptr<GitService> git, QString folder) {
        // Each call copies the captures into a new `runJournaled` task, so the returned action can
        // run more than once.
        return runJournaled(action, key, detail, entry, std::move(git), std::move(folder));
    };
}

void RecoveryController::journal(const JournalSlot &entry, const Outcome &outcome)
{
    // Written only for an entry that exists and an outcome that neither failed nor was stopped.
    if (*entry && !outcome.error && !outcome.stopped)
        addToJournal(**entry);
}

QCoro::Task<> RecoveryController::journalNow(QString key, QString detail)
{
    const auto snapshot = m_work.snapshot();
    if (!snapshot)
        co_return;
    QPointer<RecoveryController> self(this);
    // Records where the repository stands now with no prior state, so the entry's `before` equals
    // its `after`.
    const std::optional<JournalEntry> entry =
        co_await entryAfter(m_work.git(), snapshot->path, std::move(key), std::move(detail), std::nullopt, QDateTime());
    if (self && entry)
        addToJournal(*entry);
}

void RecoveryController::addToJournal(const JournalEntry &entry)
{
    // Only into the journal of the repository it ran in, while that one is open.
    const auto &snapshot = m_work.snapshot();
    // An entry from a repository that was closed or switched away from in the meantime is dropped
    // without a message.
    if (!snapshot || snapshot->path != entry.repository)
        return;
    // A failed write is shown as a status error; the entry is not retried.
    if (!journal::append(journal::fileOf(snapshot->gitFolder), entry))
        m_work.setStatus(QStringLiteral("Не удалось записать журнал действий в папку .git."), true);
}

void RecoveryController::offer(const UndoSlot &record, const Outcome &outcome)
{
    // Only for an action that ended well, in the repository still open.
    const auto &snapshot = m_work.snapshot();
    // Also refused when the operation slot was stopped, even if the outcome itself reports no
    // stop.
    if (!*record || outcome.error || outcome.stopped || m_work.slot().stopped() || !snapshot || (*record)->repository != snapshot->path)
        return;
    offer(**record);
}

void RecoveryController::offer(UndoRecord record)
{
    // Journaled before `m_undo` is replaced, and `changed` is emitted so the undo command can
    // reflect the new record.
    if (record.journal)
        addToJournal(*record.journal);
    m_undo = std::move(record);
    Q_EMIT m_work.changed();
}

QCoro::Task<> RecoveryController::undo()
{
    const auto snapshot = m_work.snapshot();
    if (!snapshot)
        co_return;
    // Checked before the repository match, so a push is explained rather than reported as nothing
    // to undo.
    if (m_undo && m_undo->kind == UndoRecord::Kind::Push) {
        m_work.report({QStringLiteral("Отправленные изменения уже в удалённом репозитории: отправку отменить нельзя."),
                       true});
        co_return;
    }
    if (!m_undo || m_undo->repository != snapshot->path) {
        m_work.report({QStringLiteral("Отменять нечего."), false});
        co_return;
    }
    QPointer<RecoveryController> self(this);
    // A copy: starting the action below fires `actionStarting`, which resets `m_undo`.
    const UndoRecord record = *m_undo;
    Workspace::GitAction action = [record](std::shared_ptr<GitService> git, QString folder) {
        return takeBack(record, std::move(git), std::move(folder));
    };
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    // The journal's sentence for the undone action when it had an entry, else its undo label.
    const QString undone = record.journal ? journal::sentence(*record.journal) : record.label;
    const Outcome outcome = co_await m_work.runAction(QStringLiteral("Отменяю действие…"),
                                                      journaled(std::move(action), QStringLiteral("undo"), undone, entry),
                                                      QStringLiteral("Действие отменено: ") + record.label);
    if (self)
        journal(entry, outcome);
    // Only a branch recreated successfully is also removed from the remembered deleted branches,
    // and settings are saved.
    if (!self || outcome.error || record.kind != UndoRecord::Kind::DeletedBranch)
        co_return;
    m_work.forgetDeletedBranch(record.branch, record.hash);
    co_await m_work.saveSettings();
}

QCoro::Task<> RecoveryController::restoreLeftChanges()
{
    const auto snapshot = m_work.snapshot();
    // `leftHere` names the saved changes to restore; with none there is nothing to run.
    if (!snapshot || snapshot->leftHere.isEmpty())
        co_return;
    QPointer<RecoveryController> self(this);
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    const Outcome outcome = co_await m_work.runAction(
        QStringLiteral("Возвращаю изменения…"),
        journaled(detail::gitAction(&GitService::restoreSaved, snapshot->leftHere), QStringLiteral("restore"), QString(),
                  entry),
        QStringLiteral("Изменения, оставленные на этой ветке, возвращены"));
    if (self)
        journal(entry, outcome);
}

QCoro::Task<> RecoveryController::showDiscarded()
{
    const auto snapshot = m_work.snapshot();
    if (!snapshot)
        co_return;
    QPointer<RecoveryController> self(this);
    // The lease is held through both dialogs, and each later step checks it is still bound before
    // acting.
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    const auto git = m_work.git();
    QList<SavedWork> entries;
    // A failure to list saved work is caught and reported only after checking the controller still
    // exists.
    std::exception_ptr failure;
    try {
        entries = co_await git->savedWork(snapshot->path, GitService::discardedPrefix());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_work.reportFailure(QStringLiteral("Не удалось прочитать недавно отменённые изменения"), failure);
        co_return;
    }
    // Kept because `entries` is moved into the dialog; it supplies the chosen item's files for the
    // delete confirmation.
    const QList<SavedWork> shown = entries;
    const std::optional<DiscardedChoice> chosen = co_await m_work.dialogs().chooseDiscarded(std::move(entries));
    if (!self || !chosen || !m_work.stillBound(*lease))
        co_return;
    // Restoring is journaled like other actions; deleting below is not journaled and needs a
    // second confirmation.
    if (!chosen->forget) {
        auto entry = std::make_shared<std::optional<JournalEntry>>();
        const Outcome outcome = co_await m_work.runHeld(
            *lease, QStringLiteral("Возвращаю изменения…"),
            journaled(detail::gitAction(&GitService::restoreSaved, chosen->ref), QStringLiteral("restore"), QString(),
                      entry),
            QStringLiteral("Изменения возвращены"));
        if (self)
            journal(entry, outcome);
        co_return;
    }
    // May be null when the chosen ref is not among those shown; the confirmation then lists no
    // files.
    const auto entry = firstOrNull(shown, [&chosen](const SavedWork &work) { return work.ref == chosen->ref; });
    Confirmation question;
    question.objectName = QStringLiteral("discardedDeleteDialog");
    question.title = QStringLiteral("Удалить навсегда?");
    question.text = QStringLiteral("Эти изменения будут удалены с этого компьютера. Вернуть их будет нельзя.");
    question.items = entry ? entry->files : QStringList();
    question.confirmText = QStringLiteral("Удалить навсегда");
    const bool yes = co_await m_work.dialogs().confirm(nullptr, question);
    if (!self || !yes)
        co_return;
    co_await m_work.runHeld(*lease, QStringLiteral("Удаляю сохранённые изменения…"),
                            detail::gitAction(&GitService::deleteSaved, chosen->ref),
                            QStringLiteral("Сохранённые изменения удалены навсегда"));
}

QCoro::Task<> RecoveryController::tidySavedWork()
{
    const auto snapshot = m_work.snapshot();
    if (!snapshot || m_tidied.contains(snapshot->path))
        co_return;
    QPointer<RecoveryController> self(this);
    const QString path = snapshot->path;
    // Marked before the tidy check, so each path is checked once per controller even when it needs
    // no tidying.
    m_tidied.insert(path);
    if (!GitService::savedWorkWantsTidying(snapshot->gitFolder))
        co_return;
    const GitResult tidied = co_await m_work.runningGit(Workspace::Reach::Local)->tidySavedWork(path);
    // The repository is reloaded only when the tidy reports "changed" and the same repository is
    // still open.
    if (!self || !m_work.snapshot() || m_work.snapshot()->path != path || tidied.standardOutput != u"changed")
        co_return;
    detail::LoadOutcome loaded =
        co_await detail::loadRepository(m_work.runningGit(Workspace::Reach::Local), path, m_work.graphRevisionsFor());
    if (!self || !loaded.snapshot || !m_work.snapshot() || m_work.snapshot()->path != path)
        co_return;
    // Shown quietly, since the tidy was not something the user asked for.
    m_work.showSnapshot(std::move(*loaded.snapshot), Workspace::Arrival::Quiet);
}

} // namespace tarnwick
