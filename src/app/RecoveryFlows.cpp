/*
 * Implements the recovery actions of TarnwickAppState: switching branches with the changes carried
 * along or left behind, bringing back left or discarded changes, discarding changes into a saved
 * ref, undoing or amending the last commit, and the single undo. Flows that ask the user something
 * first take the operation slot with takeForDialog, then run git under that lease with runHeld.
 * Flows that ask nothing use runAction. recordingUndo wraps an action so that a shared UndoSlot is
 * filled when the action runs, and offerUndo promotes that record to m_undo afterwards. Each
 * `self` check after a co_await stops the flow if the state object was deleted meanwhile.
 */
#include "app/BoundAction.h"
#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/TarnwickAppState.h"
#include "l10n/Plural.h"

#include <QDateTime>
#include <QPointer>

// Never stuck, never lost: discarded changes, changes left on a branch, the last commit and the
// one undo.
namespace tarnwick {
namespace {

// Results are written through shared pointers because the task returns only the GitResult. `after`
// is filled only when the action exited 0 and the first capture produced a value. When it stays
// empty, recordingUndo treats that as there being nothing to record.
QCoro::Task<GitResult> recordAround(TarnwickAppState::GitAction action, std::shared_ptr<std::optional<WorkState>> before,
                                    std::shared_ptr<std::optional<WorkState>> after, std::shared_ptr<GitService> git,
                                    QString folder, bool headOnly)
{
    // An action that only moves HEAD (a commit, an amend) is undone by moving it back: where HEAD
    // stands is all there is to record, and the changes of a big work tree are not read twice.
    *before = headOnly ? co_await git->captureHead(folder) : co_await git->captureState(folder);
    const GitResult result = co_await action(git, folder);
    if (result.exitCode == 0 && *before)
        *after = headOnly ? co_await git->captureHead(folder) : co_await git->captureState(folder);
    co_return result;
}

// Leaves the changes on the branch they were made on, then switches; if the switch is refused,
// they are brought back at once.
QCoro::Task<GitResult> leaveAndSwitch(std::shared_ptr<GitService> git, QString from, QString to, QString folder)
{
    // The changes are put aside under the ref named for the current branch. switchBranch later
    // stores the same name as savedRef so that undo can bring them back.
    const QString ref = GitService::leftRef(from);
    const GitResult left =
        co_await git->putAside(folder, {}, ref, QStringLiteral("Оставлены на ветке «") + from + QStringLiteral("»"));
    // If putting the changes aside fails, nothing has moved yet, so that failure is returned
    // without attempting the switch.
    if (left.exitCode != 0)
        co_return left;
    const GitResult switched = co_await git->switchBranch(folder, to);
    // The caller gets the switch's result, not the result of the restore.
    if (switched.exitCode != 0)
        co_await git->restoreSaved(folder, ref);
    co_return switched;
}

} // namespace

// The returned action writes `record` only when it runs, so a caller must await the run before
// calling offerUndo. The record is of kind Head when headOnly is set, otherwise State.
TarnwickAppState::GitAction TarnwickAppState::recordingUndo(GitAction action, QString label, UndoSlot record,
                                                           bool headOnly)
{
    return [action = std::move(action), label = std::move(label), record,
            headOnly](std::shared_ptr<GitService> git, QString folder) -> QCoro::Task<GitResult> {
        auto before = std::make_shared<std::optional<WorkState>>();
        auto after = std::make_shared<std::optional<WorkState>>();
        // The folder is copied before it is moved into recordAround, because the record needs the
        // repository path afterwards.
        const QString path = folder;
        GitResult result = co_await recordAround(action, before, after, std::move(git), std::move(folder), headOnly);
        // Both captures are present only if the first capture succeeded and the action exited 0.
        if (*before && *after)
            *record = UndoRecord{headOnly ? UndoRecord::Kind::Head : UndoRecord::Kind::State,
                                 label, path, **before, **after, {}, {}, {}};
        co_return result;
    };
}

void TarnwickAppState::offerUndo(const UndoSlot &record)
{
    // Only for an action that ended well, in the repository still open.
    if (!*record || m_statusIsError || m_slot->stopped() || !m_snapshot || (*record)->repository != m_snapshot->path)
        return;
    // The record is copied by value, so later writes to the shared slot do not reach m_undo.
    m_undo = **record;
    Q_EMIT changed();
}

// A clean work tree switches at once. Otherwise the user chooses to bring the changes along or to
// leave them on the current branch. The lease is taken before asking, so no other operation starts
// while the dialog is open.
QCoro::Task<> TarnwickAppState::switchBranch(QString branch)
{
    if (!m_snapshot)
        co_return;
    QPointer<TarnwickAppState> self(this);
    std::optional<OperationSlot::Lease> lease = takeForDialog();
    if (!lease)
        co_return;
    // The snapshot is pinned locally because a reload may replace m_snapshot during the awaits
    // below. The decisions use the snapshot the lease was taken for.
    const std::shared_ptr<const RepositorySnapshot> snapshot = m_snapshot;
    auto record = std::make_shared<std::optional<UndoRecord>>();
    const QString label = QStringLiteral("переключение ветки");
    if (snapshot->changes.isEmpty()) {
        co_await runHeld(*lease, QStringLiteral("Переключаю ветку…"),
                         recordingUndo(detail::gitAction(&GitService::switchBranch, branch), label, record),
                         QStringLiteral("Ветка переключена"));
        if (self)
            offerUndo(record);
        co_return;
    }

    QStringList files;
    for (const GitChange &change : snapshot->changes)
        files.append(change.path);
    const std::optional<SwitchChoice> choice = co_await m_dialogs.chooseSwitch({snapshot->branch, branch, files});
    // If the dialog is cancelled, the lease goes out of scope on return and its destructor
    // releases the slot.
    if (!self || !choice)
        co_return;
    if (*choice == SwitchChoice::Bring) {
        co_await runHeld(*lease, QStringLiteral("Переключаю ветку…"),
                         recordingUndo(detail::gitAction(&GitService::switchBranch, branch), label, record),
                         QStringLiteral("Ветка переключена, изменения перенесены"));
        if (self)
            offerUndo(record);
        co_return;
    }
    // Leaving the changes needs a current local branch, because they are stored under a ref named
    // after snapshot->branch.
    const bool onBranch = std::any_of(snapshot->branches.cbegin(), snapshot->branches.cend(),
                                      [](const GitBranch &b) { return b.current && !b.remote; });
    if (!onBranch) {
        setStatus(QStringLiteral("Оставить изменения можно только на ветке. Создайте ветку или коммит."), true);
        Q_EMIT changed();
        co_return;
    }
    const QString from = snapshot->branch;
    GitAction leave = [from, branch](std::shared_ptr<GitService> git, QString folder) {
        return leaveAndSwitch(std::move(git), from, branch, std::move(folder));
    };
    co_await runHeld(*lease, QStringLiteral("Переключаю ветку…"), recordingUndo(std::move(leave), label, record),
                     QStringLiteral("Ветка переключена; ваши изменения остались на ветке «") + from
                         + QStringLiteral("»"));
    // The record is empty when the switch failed or the state could not be captured. In that case
    // no undo is offered.
    if (!self || !*record)
        co_return;
    // Undone: back on the branch, and the changes left there brought back from where they were put.
    (*record)->before.stash.clear();
    (*record)->savedRef = GitService::leftRef(from);
    offerUndo(record);
}

QCoro::Task<> TarnwickAppState::restoreLeftChanges()
{
    if (!m_snapshot || m_snapshot->leftHere.isEmpty())
        co_return;
    // This runs without a dialog or an undo record. leftHere is the saved ref for the current
    // branch.
    co_await runAction(QStringLiteral("Возвращаю изменения…"),
                       detail::gitAction(&GitService::restoreSaved, m_snapshot->leftHere),
                       QStringLiteral("Изменения, оставленные на этой ветке, возвращены"));
}

QCoro::Task<> TarnwickAppState::discardChanges(QObject *context, QList<GitChange> changes)
{
    if (!m_snapshot)
        co_return;
    QPointer<TarnwickAppState> self(this);
    // An empty list means every change in the snapshot.
    const bool all = changes.isEmpty();
    if (all)
        changes = m_snapshot->changes;
    QStringList paths;
    QStringList conflicted;
    for (const GitChange &change : changes) {
        (change.conflicted() ? conflicted : paths).append(change.path);
    }
    // One conflicted file refuses the whole request. The status lists every such file and points
    // to the version-choosing commands instead.
    if (!conflicted.isEmpty()) {
        setStatus(QStringLiteral("У файла с конфликтом выберите версию: «Оставить мою версию» или «Взять их версию»: ")
                      + conflicted.join(QStringLiteral(", ")),
                  true);
        Q_EMIT changed();
        co_return;
    }
    // This is reached, for example, when there are no changes at all.
    if (paths.isEmpty())
        co_return;
    if (all && m_snapshot->unfinished != RepositorySnapshot::Unfinished::None) {
        // Every change of the index is the unfinished operation's work too: taking all of them back
        // would end it without a word.
        setStatus(QStringLiteral("Во время незавершённой операции все изменения сразу отменить нельзя: это прервало бы её. "
                                 "Отметьте файлы, которые нужно отменить, или прервите операцию."),
                  true);
        Q_EMIT changed();
        co_return;
    }
    // The slot is taken only after the refusals above, so a refused request never holds it.
    std::optional<OperationSlot::Lease> lease = takeForDialog();
    if (!lease)
        co_return;
    Confirmation question;
    question.objectName = QStringLiteral("discardDialog");
    question.title = QStringLiteral("Отменить изменения?");
    question.text = QStringLiteral("Изменения этих файлов будут убраны из рабочей копии и индекса. Они сохранятся на "
                                   "этом компьютере на 90 дней в «Недавно отменённые», и их можно будет вернуть.");
    question.items = paths;
    question.confirmText = QStringLiteral("Отменить изменения");
    const bool yes = co_await m_dialogs.confirm(context, question);
    if (!self || !yes)
        co_return;
    // The millisecond timestamp tells successive discards apart. showDiscarded finds them all by
    // the shared prefix.
    const QString ref = GitService::discardedPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch());
    auto record = std::make_shared<std::optional<UndoRecord>>();
    const QString folder = m_snapshot->path;
    // For "all", an empty path list is passed, the same form leaveAndSwitch gives putAside for the
    // whole work tree.
    GitAction discard = [paths = all ? QStringList() : paths, ref, record, folder](std::shared_ptr<GitService> git,
                                                                                  QString path) -> QCoro::Task<GitResult> {
        GitResult result = co_await git->putAside(path, paths, ref, QStringLiteral("Отменённые изменения"));
        // The Saved record is written only on success. undo later brings the changes back from
        // `ref`.
        if (result.exitCode == 0)
            *record = UndoRecord{UndoRecord::Kind::Saved, QStringLiteral("отмену изменений"), folder, {}, {}, ref, {}, {}};
        co_return result;
    };
    co_await runHeld(*lease, QStringLiteral("Отменяю изменения…"), std::move(discard),
                     QStringLiteral("Изменения отменены. Вернуть их можно в «Недавно отменённые»."));
    if (self)
        offerUndo(record);
}

QCoro::Task<> TarnwickAppState::showDiscarded()
{
    if (!m_snapshot)
        co_return;
    QPointer<TarnwickAppState> self(this);
    std::optional<OperationSlot::Lease> lease = takeForDialog();
    if (!lease)
        co_return;
    const auto git = m_git;
    QList<SavedWork> entries;
    std::exception_ptr failure;
    try {
        // A failure to read the entries is caught here and becomes an error status below, instead
        // of leaving the coroutine.
        entries = co_await git->savedWork(m_snapshot->path, GitService::discardedPrefix());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setStatus(QStringLiteral("Не удалось прочитать недавно отменённые изменения: ") + detail::describe(failure), true);
        Q_EMIT changed();
        co_return;
    }
    // A copy is kept because `entries` is moved into the dialog, and the delete confirmation needs
    // the chosen entry's files.
    const QList<SavedWork> shown = entries;
    const std::optional<DiscardedChoice> chosen = co_await m_dialogs.chooseDiscarded(std::move(entries));
    // stillBound refuses the answer once the lease no longer holds the slot for this repository,
    // for example after another repository was opened while the dialog was up.
    if (!self || !chosen || !stillBound(*lease))
        co_return;
    if (!chosen->forget) {
        co_await runHeld(*lease, QStringLiteral("Возвращаю изменения…"),
                         detail::gitAction(&GitService::restoreSaved, chosen->ref), QStringLiteral("Изменения возвращены"));
        co_return;
    }
    // If the chosen ref is not among the shown entries, the confirmation lists no files.
    const auto entry = firstOrNull(shown, [&chosen](const SavedWork &work) { return work.ref == chosen->ref; });
    Confirmation question;
    question.objectName = QStringLiteral("discardedDeleteDialog");
    question.title = QStringLiteral("Удалить навсегда?");
    question.text = QStringLiteral("Эти изменения будут удалены с этого компьютера. Вернуть их будет нельзя.");
    question.items = entry ? entry->files : QStringList();
    question.confirmText = QStringLiteral("Удалить навсегда");
    const bool yes = co_await m_dialogs.confirm(nullptr, question);
    if (!self || !yes)
        co_return;
    co_await runHeld(*lease, QStringLiteral("Удаляю сохранённые изменения…"),
                     detail::gitAction(&GitService::deleteSaved, chosen->ref),
                     QStringLiteral("Сохранённые изменения удалены навсегда"));
}

QCoro::Task<> TarnwickAppState::undoLastCommit()
{
    if (!m_snapshot)
        co_return;
    QPointer<TarnwickAppState> self(this);
    auto message = std::make_shared<QString>();
    auto record = std::make_shared<std::optional<UndoRecord>>();
    // git's output for a successful undoLastCommit is kept as the message. It stays empty on
    // failure.
    GitAction undoing = [message](std::shared_ptr<GitService> git, QString folder) -> QCoro::Task<GitResult> {
        GitResult result = co_await git->undoLastCommit(std::move(folder));
        if (result.exitCode == 0)
            *message = result.standardOutput;
        co_return result;
    };
    co_await runAction(QStringLiteral("Отменяю последний коммит…"),
                       recordingUndo(std::move(undoing), QStringLiteral("отмену последнего коммита"), record),
                       QStringLiteral("Коммит отменён: его изменения снова в индексе, сообщение — в поле."));
    // An empty message means the undo did not succeed, so the field stays as it was and no undo is
    // offered.
    if (!self || message->isEmpty())
        co_return;
    m_commitMessage = *message;
    offerUndo(record);
    Q_EMIT changed();
}

QCoro::Task<> TarnwickAppState::amendLastCommit()
{
    if (!m_snapshot)
        co_return;
    QPointer<TarnwickAppState> self(this);
    std::optional<OperationSlot::Lease> lease = takeForDialog();
    if (!lease)
        co_return;
    const auto git = m_git;
    const QString folder = m_snapshot->path;
    const GitResult last = co_await git->lastCommitMessage(folder);
    if (!self)
        co_return;
    // A failure to read the last message is taken to mean the repository has no commits yet.
    if (last.exitCode != 0) {
        setStatus(QStringLiteral("Коммитов ещё нет: исправлять нечего."), true);
        Q_EMIT changed();
        co_return;
    }
    const GitResult published = co_await git->lastCommitPublished(folder);
    if (!self || !stillBound(*lease))
        co_return;
    // Staged files go into the amended commit, so the dialog tells the user how many there are:
    // with 3 staged, "3 файла".
    const qsizetype staged = std::count_if(m_snapshot->changes.cbegin(), m_snapshot->changes.cend(),
                                           [](const GitChange &change) { return change.staged(); });
    MessageRequest request;
    request.objectName = QStringLiteral("amendDialog");
    request.title = QStringLiteral("Исправить последний коммит");
    request.text = staged > 0 ? QStringLiteral("В коммит войдут и изменения из индекса: ")
                           + russianCount(staged, QStringLiteral("файл"), QStringLiteral("файла"), QStringLiteral("файлов"))
                           + u'.'
                              : QStringLiteral("Изменится только сообщение коммита.");
    // The user's own text in the field, if any, is what they mean to say now.
    const QString typed = m_commitMessage.trimmed();
    // If the field holds "fix typo", the dialog is prefilled with that text rather than with the
    // old message.
    request.message = typed.isEmpty() ? last.standardOutput : typed;
    // A successful check with non-empty output is treated as meaning the commit was already
    // pushed.
    if (published.exitCode == 0 && !published.standardOutput.isEmpty())
        request.warning = QStringLiteral("Этот коммит уже отправлен. Чтобы опубликовать исправленный, понадобится "
                                         "принудительная отправка, и у тех, кто уже получил коммит, история разойдётся.");
    request.confirmText = QStringLiteral("Исправить");
    const std::optional<QString> message = co_await m_dialogs.askMessage(std::move(request));
    if (!self || !message)
        co_return;
    auto record = std::make_shared<std::optional<UndoRecord>>();
    // headOnly is true, so only HEAD is captured around the amend, and undo moves it back.
    co_await runHeld(*lease, QStringLiteral("Исправляю последний коммит…"),
                     recordingUndo(detail::gitAction(&GitService::amendLastCommit, *message),
                                   QStringLiteral("исправление коммита"), record, true),
                     QStringLiteral("Последний коммит исправлен"));
    if (!self)
        co_return;
    // The field's text went into the commit: cleared, unless it was changed meanwhile.
    if (!m_statusIsError && !typed.isEmpty() && m_commitMessage.trimmed() == typed)
        m_commitMessage.clear();
    offerUndo(record);
}

QCoro::Task<> TarnwickAppState::undo()
{
    if (!m_snapshot)
        co_return;
    // A push cannot be taken back, so it is refused with its own message before the repository
    // check.
    if (m_undo && m_undo->kind == UndoRecord::Kind::Push) {
        setStatus(QStringLiteral("Отправленные изменения уже в удалённом репозитории: отправку отменить нельзя."), true);
        Q_EMIT changed();
        co_return;
    }
    if (!m_undo || m_undo->repository != m_snapshot->path) {
        setStatus(QStringLiteral("Отменять нечего."), false);
        Q_EMIT changed();
        co_return;
    }
    QPointer<TarnwickAppState> self(this);
    // The record is copied so the action keeps it even if m_undo changes while git runs.
    const UndoRecord record = *m_undo;
    GitAction action = [record](std::shared_ptr<GitService> git, QString folder) -> QCoro::Task<GitResult> {
        switch (record.kind) {
        case UndoRecord::Kind::Saved:
            co_return co_await git->restoreSaved(std::move(folder), record.savedRef);
        case UndoRecord::Kind::DeletedBranch: {
            // Any failure of update-ref is reported as the branch already existing.
            QStringList create{QStringLiteral("update-ref"), QStringLiteral("refs/heads/") + record.branch, record.hash,
                               QString()};
            const GitResult made = co_await git->git(std::move(folder), std::move(create));
            if (made.exitCode != 0)
                co_return GitResult::refusal(QStringLiteral("Ветку «") + record.branch
                                             + QStringLiteral("» не вернуть: такая ветка уже есть."));
            co_return made;
        }
        case UndoRecord::Kind::Head:
            co_return co_await git->moveHeadBack(std::move(folder), record.before, record.after);
        // After the state is restored, a non-empty savedRef (set by a leave-and-switch) also
        // brings back the changes left on the branch.
        case UndoRecord::Kind::State: {
            const GitResult restored = co_await git->restoreState(folder, record.before, record.after);
            if (restored.exitCode != 0 || record.savedRef.isEmpty())
                co_return restored;
            co_return co_await git->restoreSaved(std::move(folder), record.savedRef);
        }
        case UndoRecord::Kind::Push:
            break;
        }
        // Push, and any kind not handled above, ends in a refusal.
        co_return GitResult::refusal(QStringLiteral("Отменять нечего."));
    };
    co_await runAction(QStringLiteral("Отменяю действие…"), std::move(action),
                       QStringLiteral("Действие отменено: ") + record.label);
    // Graph bookkeeping follows only a successful undo of a deleted branch.
    if (!self || m_statusIsError || record.kind != UndoRecord::Kind::DeletedBranch)
        co_return;
    // The branch is back: its deletion is no longer an event of the graph.
    for (qsizetype i = m_deletedBranches.size() - 1; i >= 0; --i) {
        const DeletedBranchEvent &event = m_deletedBranches[i];
        if (event.branch == record.branch && event.hash == record.hash) {
            m_deletedBranches.removeAt(i);
            break;
        }
    }
    // The shortened list of deleted-branch events is written to the settings.
    co_await saveSettings();
}

} // namespace tarnwick
