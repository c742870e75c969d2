/*
 * Coroutines that switch the open repository between branches, create and delete branches and
 * merge another branch into the current one. Each takes the workspace's operation slot as a lease
 * before its dialogs and runs git through Workspace::runHeld. After every co_await the code
 * rechecks that the controller still exists and, where needed, that the lease is still bound,
 * since the window may close or the repository may change while git or a dialog runs. Results go
 * to RecoveryController: recording actions fill an undo record that is offered afterwards, and
 * journaled ones fill an entry that is written to the journal. The remote branch list is reread
 * each time the workspace is shown.
 */
#include "app/branches/BranchesController.h"

#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/recovery/RecoveryController.h"
#include "app/sync/PreviewText.h"

#include <QDateTime>
#include <QPointer>

// Branches: switched to, created, deleted and merged.
namespace tarnwick {

BranchesController::BranchesController(Workspace &work, RecoveryController &recovery, QObject *parent)
    : QObject(parent)
    , m_work(work)
    , m_recovery(recovery)
{
    // Each shown signal starts a fresh read, and the read abandons any earlier one that is still
    // waiting on git.
    connect(&m_work, &Workspace::shown, this, [this] { readRemoteBranches(); });
}

BranchesController::~BranchesController() = default;

QCoro::Task<QStringList> BranchesController::previewOf(QString path, MoveKind kind, QString target)
{
    // Held here: the window (and the service it owns) may go while git runs.
    const std::shared_ptr<GitService> git = m_work.git();
    try {
        const MovePreview preview = co_await git->previewMove(std::move(path), kind, std::move(target));
        co_return previewLines(preview, kind);
    } catch (...) {
        // Only a preview: the question is asked without it.
    }
    co_return QStringList();
}

QCoro::Task<> BranchesController::readRemoteBranches()
{
    // Replacing the owner destroys the previous one, so an earlier read still awaiting git finds
    // its `runs` guard null and writes nothing. This also happens on the early return below.
    m_remoteRuns = std::make_unique<QObject>();
    const auto snapshot = m_work.snapshot();
    // With no snapshot or no remotes, both lists are emptied and no signal is sent.
    if (!snapshot || snapshot->remoteNames.isEmpty()) {
        m_remoteBranches.clear();
        m_remoteOnly.clear();
        co_return;
    }
    QPointer<BranchesController> self(this);
    const QPointer<QObject> runs(m_remoteRuns.get());
    QStringList names;
    // The git service for this read is obtained with the new owner as its stop context.
    const std::shared_ptr<GitService> git = m_work.git()->stoppable(m_remoteRuns.get());
    try {
        // A failed read leaves `names` empty, which is treated the same as a remote with no
        // branches.
        names = co_await git->remoteBranches(snapshot->path);
    } catch (...) {
    }
    // Results are dropped if the controller is gone, a newer read has replaced the owner, or a
    // different snapshot has been loaded since (compared by pointer).
    if (!self || !runs || snapshot != m_work.snapshot())
        co_return;
    QStringList local;
    for (const GitBranch &branch : snapshot->branches)
        if (!branch.remote)
            local.append(branch.name);
    // Example: with remote "origin" and local "main", "origin/main" is skipped and
    // "origin/feature" is kept. The first remote whose prefix matches decides, and a name matching
    // no remote stays only in the full list.
    QStringList remoteOnly;
    for (const QString &name : std::as_const(names)) {
        // The branch name as its remote has it: after the remote's name, which may hold a '/'.
        for (const QString &remote : snapshot->remoteNames) {
            if (name.startsWith(remote + u'/')) {
                if (!local.contains(name.mid(remote.size() + 1)))
                    remoteOnly.append(name);
                break;
            }
        }
    }
    // Unchanged lists emit nothing, so listeners are not refreshed on every load.
    if (names == m_remoteBranches && remoteOnly == m_remoteOnly)
        co_return;
    m_remoteBranches = std::move(names);
    m_remoteOnly = std::move(remoteOnly);
    Q_EMIT remoteBranchesRead();
    Q_EMIT m_work.changed();
}

QCoro::Task<bool> BranchesController::keepDetachedCommits(OperationSlot::Lease &lease, QString target, QObject *context)
{
    // True lets the caller go on. False means cancelled, or the controller or lease is gone. A
    // HEAD on a branch needs no warning.
    const auto snapshot = m_work.snapshot();
    // A rebase stopped halfway is on a detached HEAD too: its commits are the branch's, not lost.
    if (!snapshot || !snapshot->detached || snapshot->unfinished != RepositorySnapshot::Unfinished::None)
        co_return true;
    QPointer<BranchesController> self(this);
    MovePreview preview;
    const std::shared_ptr<GitService> git = m_work.git();
    try {
        preview = co_await git->previewMove(snapshot->path, MoveKind::Switch, target);
    } catch (...) {
    }
    // The lease may have been released while git ran, in which case the caller must stop.
    if (!self || !m_work.stillBound(lease))
        co_return false;
    // No commits would be left without a branch, so there is nothing to warn about.
    if (preview.leavingUnheld == 0)
        co_return true;
    // The dialog gets the number of such commits, their subjects and the target. A closed dialog
    // cancels.
    const std::optional<DetachedChoice> choice = co_await m_work.dialogs().chooseDetachedStep(
        {DetachedRequest::Step::Leave, preview.leavingUnheld, preview.leavingSubjects, target});
    if (!self || !choice || !m_work.stillBound(lease))
        co_return false;
    // Going on leaves the commits behind. The other choice asks for a name for a branch that keeps
    // them.
    if (*choice == DetachedChoice::GoOn)
        co_return true;
    const std::optional<QString> name = co_await detail::askGuarded(
        QPointer<Workspace>(&m_work), m_work.dialogs().askBranchName(context),
        QStringLiteral("Не удалось открыть создание ветки"));
    // An empty name counts as cancelling.
    if (!self || !name || name->isEmpty())
        co_return false;
    // The journaled wrapper fills `entry` while git runs. It is journaled with the outcome even
    // when creation failed.
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    const Outcome made = co_await m_work.runHeld(
        lease, QStringLiteral("Создаю ветку…"),
        RecoveryController::journaled(detail::gitAction(&GitService::createBranch, *name), QStringLiteral("branch-create"),
                                      *name, entry),
        QStringLiteral("Ветка создана"));
    if (self)
        m_recovery.journal(entry, made);
    // True only when the branch was made, so the switch then goes ahead with the commits held.
    co_return self && !made.error;
}

QCoro::Task<> BranchesController::switchBranch(QString branch)
{
    if (!m_work.snapshot())
        co_return;
    QPointer<BranchesController> self(this);
    // The lease is held across the warning, the dialogs and the git run. If the slot cannot be
    // taken, nothing happens.
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    if (!co_await keepDetachedCommits(*lease, branch, nullptr) || !self || !m_work.stillBound(*lease))
        co_return;
    // Read again because the awaits above may have loaded a new snapshot, for example after a
    // branch was made for detached commits.
    const std::shared_ptr<const RepositorySnapshot> snapshot = m_work.snapshot();
    // Remote only when no local branch has exactly this name and the name was read as a remote
    // branch. A name that is both is switched to as local.
    const bool remote = std::none_of(snapshot->branches.cbegin(), snapshot->branches.cend(),
                                     [&](const GitBranch &b) { return !b.remote && b.name == branch; })
        && m_remoteBranches.contains(branch);
    auto record = std::make_shared<std::optional<UndoRecord>>();
    const QString label = QStringLiteral("переключение ветки");
    // A remote branch is switched to through the local branch that tracks it, made when missing.
    auto made = std::make_shared<QString>();
    Workspace::GitAction switching = detail::gitAction(&GitService::switchBranch, branch);
    if (remote) {
        // The remote switch reports on standard output. When the second line is "made", the first
        // names the local branch it created. For example, "feature\nmade" sets *made to "feature".
        switching = [branch, made](std::shared_ptr<GitService> git, QString path) -> QCoro::Task<GitResult> {
            GitResult result = co_await git->switchToRemoteBranch(std::move(path), branch);
            const QStringList said = result.standardOutput.split(u'\n');
            if (result.exitCode == 0 && said.value(1).trimmed() == u"made")
                *made = said.value(0).trimmed();
            co_return result;
        };
    }
    // The notice about the new tracking branch appears only after a successful switch that created
    // one.
    const auto sayMade = [this, branch, made](const Outcome &outcome) {
        if (!outcome.error && !made->isEmpty())
            m_work.report({QStringLiteral("Создана ветка «") + *made + QStringLiteral("», она следит за «") + branch
                               + QStringLiteral("»"),
                           false});
    };
    // With no local changes there is nothing to ask. The undo record is offered together with the
    // outcome, whatever that was.
    if (snapshot->changes.isEmpty()) {
        const Outcome outcome = co_await m_work.runHeld(
            *lease, QStringLiteral("Переключаю ветку…"), RecoveryController::recording(std::move(switching), label, record),
            QStringLiteral("Ветка переключена"));
        if (!self)
            co_return;
        m_recovery.offer(record, outcome);
        sayMade(outcome);
        co_return;
    }

    QStringList files;
    for (const GitChange &change : snapshot->changes)
        files.append(change.path);
    // The files and the preview are only shown in the dialog. An empty preview still lets the
    // question be asked.
    QStringList preview = co_await previewOf(snapshot->path, MoveKind::Switch, branch);
    if (!self || !m_work.stillBound(*lease))
        co_return;
    const std::optional<SwitchChoice> choice =
        co_await m_work.dialogs().chooseSwitch({snapshot->branch, branch, files, std::move(preview)});
    if (!self || !choice)
        co_return;
    // Bring runs the same action as a switch without changes, carrying the changes into the
    // target.
    if (*choice == SwitchChoice::Bring) {
        const Outcome outcome = co_await m_work.runHeld(
            *lease, QStringLiteral("Переключаю ветку…"), RecoveryController::recording(std::move(switching), label, record),
            QStringLiteral("Ветка переключена, изменения перенесены"));
        if (!self)
            co_return;
        m_recovery.offer(record, outcome);
        sayMade(outcome);
        co_return;
    }
    // Leaving changes needs a current local branch to leave them on, so a detached HEAD is refused
    // here.
    const bool onBranch = std::any_of(snapshot->branches.cbegin(), snapshot->branches.cend(),
                                      [](const GitBranch &b) { return b.current && !b.remote; });
    if (!onBranch) {
        m_work.report({QStringLiteral("Оставить изменения можно только на ветке. Создайте ветку или коммит."), true});
        co_return;
    }
    // A remote target has no local branch yet, so leaving changes is refused and the user is
    // pointed to the other routes.
    if (remote) {
        m_work.report({QStringLiteral("Чтобы оставить изменения здесь, сначала создайте локальную ветку для «") + branch
                           + QStringLiteral("» или перенесите изменения с собой."),
                       true});
        co_return;
    }
    const QString from = snapshot->branch;
    // The action gets both the branch being left, which keeps the changes, and the target.
    Workspace::GitAction leave = detail::gitAction(&GitService::switchLeavingChanges, from, branch);
    const Outcome outcome = co_await m_work.runHeld(
        *lease, QStringLiteral("Переключаю ветку…"),
        RecoveryController::recording(std::move(leave), label, record, false, QString(), QStringLiteral("switch-leave")),
        QStringLiteral("Ветка переключена; ваши изменения остались на ветке «") + from + QStringLiteral("»"));
    // An empty record means there is nothing to undo, so nothing is offered.
    if (!self || !*record)
        co_return;
    // Undone: back on the branch, and the changes left there brought back from where they were put.
    (*record)->before.stash.clear();
    (*record)->savedRef = GitService::leftRef(from);
    m_recovery.offer(record, outcome);
}

QCoro::Task<> BranchesController::confirmDeleteBranch(QObject *context, QString branch)
{
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    QPointer<BranchesController> self(this);
    const bool yes = co_await m_work.dialogs().confirmDeleteBranch(context, branch);
    if (!self || !yes || !m_work.stillBound(*lease))
        co_return;
    // The branch's commit is read before it goes (a branch that does not resolve is refused with
    // git's message, nothing reloaded), and the deletion is remembered only when git agreed, before
    // the reload: as an event of the graph, saved at once, and as what the undo brings back.
    const QString folder = m_work.snapshot()->path;
    const QString progress = QStringLiteral("Удаляю ветку…");
    // From here the lease shows progress text. The failure path below must end it itself, because
    // runHeld is never reached there.
    m_work.beginRunning(*lease, progress);
    std::optional<GitResult> head;
    std::exception_ptr failure;
    try {
        head = co_await m_work.runningGit(Workspace::Reach::Local)->branchHead(folder, branch);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // `head` is always set when `failure` is null, so it is dereferenced only when git returned.
    if (failure || head->exitCode != 0) {
        m_work.setStatus(failure ? detail::describe(failure) : head->message(), true);
        m_work.endRunning(*lease);
        co_return;
    }
    // The hash is what the undo recreates the branch at.
    const QString hash = head->standardOutput.trimmed();
    auto deleted = std::make_shared<bool>(false);
    // If the workspace or recovery controller is gone once git has deleted the branch, nothing is
    // remembered and `deleted` stays false, so no undo is offered and settings are not saved.
    Workspace::GitAction deleting = [branch, folder, hash, deleted, work = QPointer<Workspace>(&m_work),
                                     recovery = QPointer<RecoveryController>(&m_recovery)](
                                        std::shared_ptr<GitService> git, QString path) -> QCoro::Task<GitResult> {
        GitResult result = co_await git->deleteBranch(std::move(path), branch);
        if (result.exitCode != 0 || !work || !recovery)
            co_return result;
        *deleted = true;
        work->rememberDeletedBranch(
            DeletedBranchEvent{folder, branch, hash, DeletedBranchEvent::timestamp(QDateTime::currentDateTime())});
        co_return result;
    };
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    co_await m_work.runHeld(*lease, progress,
                            RecoveryController::journaled(std::move(deleting), QStringLiteral("branch-delete"), branch, entry),
                            QStringLiteral("Ветка удалена; событие отмечено в графе"));
    // The undo record carries the folder, branch, hash and journal entry needed to bring the
    // branch back.
    if (self && *deleted)
        m_recovery.offer(UndoRecord{UndoRecord::Kind::DeletedBranch, QStringLiteral("удаление ветки"), folder, {}, {}, {},
                                    branch, hash, *entry});
    // Saved whatever became of the reload: a stopped or failed one saves nothing.
    if (self && *deleted)
        co_await m_work.saveSettings();
}

QCoro::Task<> BranchesController::showMergeDialog()
{
    // Returns silently when there is no repository or the slot is held, unlike the reported
    // refusal below.
    if (!m_work.snapshot() || m_work.slot().held())
        co_return;
    QPointer<BranchesController> self(this);
    const std::shared_ptr<const RepositorySnapshot> snapshot = m_work.snapshot();
    MergeRequest request{{}, snapshot->branch, snapshot->clean};
    // Local candidates are the local branches other than the current one. Remote candidates are
    // every remote branch from the last read.
    for (const GitBranch &branch : snapshot->branches)
        if (!branch.remote && !branch.current)
            request.candidates.append(branch.name);
    request.remoteCandidates = m_remoteBranches;
    if (request.candidates.isEmpty() && request.remoteCandidates.isEmpty()) {
        m_work.report({QStringLiteral("Нет другой локальной ветки для слияния."), true});
        co_return;
    }
    // The preview closure guards the controller and captures the path, so a call after the
    // controller has gone yields no lines.
    request.preview = [self, path = snapshot->path](QString candidate) -> QCoro::Task<QStringList> {
        if (!self)
            co_return QStringList();
        co_return co_await self->previewOf(path, MoveKind::Merge, std::move(candidate));
    };
    // The lease is taken only after the candidate check, so that refusal does not occupy the slot.
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    const std::optional<QString> chosen = co_await m_work.dialogs().chooseMergeBranch(std::move(request));
    if (!self || !chosen)
        co_return;
    auto record = std::make_shared<std::optional<UndoRecord>>();
    Workspace::GitAction merge =
        RecoveryController::recording(detail::gitAction(&GitService::merge, *chosen), QStringLiteral("слияние"), record,
                                      false, *chosen);
    // The status names the branch that was current in the snapshot taken before the dialog.
    const Outcome outcome =
        co_await m_work.runHeld(*lease, QStringLiteral("Сливаю ветку ") + *chosen + QStringLiteral("…"), std::move(merge),
                                QStringLiteral("Ветка ") + *chosen + QStringLiteral(" слита в ") + snapshot->branch);
    if (self)
        m_recovery.offer(record, outcome);
}

QCoro::Task<> BranchesController::showBranchDialog(QObject *context)
{
    // Both refusals are only hints, in the normal colour.
    if (m_work.slot().held()) {
        m_work.report({QStringLiteral("Дождитесь завершения текущей операции."), false});
        co_return;
    }
    if (!m_work.snapshot()) {
        m_work.report({QStringLiteral("Сначала откройте Git-репозиторий."), false});
        co_return;
    }
    QPointer<BranchesController> self(this);
    // Taken after both checks above, so those hints never hold the slot.
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    const std::optional<QString> name = co_await detail::askGuarded(
        &m_work, m_work.dialogs().askBranchName(context), QStringLiteral("Не удалось открыть создание ветки"));
    // An empty name counts as cancelling.
    if (!self || !name || name->isEmpty())
        co_return;
    // Filled by the journaled wrapper while git runs, then journaled with the outcome, success or
    // not.
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    const Outcome made = co_await m_work.runHeld(
        *lease, QStringLiteral("Создаю ветку…"),
        RecoveryController::journaled(detail::gitAction(&GitService::createBranch, *name), QStringLiteral("branch-create"),
                                      *name, entry),
        QStringLiteral("Ветка создана"));
    if (self)
        m_recovery.journal(entry, made);
}

} // namespace tarnwick
