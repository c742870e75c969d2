/*
 * Builds the copy and reverse actions offered on a commit, and runs them. commitActions wraps
 * pickCommit in callbacks bound to one repository path. pickCommit reads the commit's details and
 * asks the user through the pick dialog, which computes a preview for each main line. It then
 * checks the answer, runs git's pick under the lease it took at the start, and hands the outcome
 * to the recovery journal. The lease and the controller are checked again after every suspension,
 * and nothing more runs once either is lost.
 */
#include "app/history/HistoryController.h"

#include "app/recovery/RecoveryController.h"
#include "app/sync/PreviewText.h"

#include <QPointer>

// Acting on a commit of the history: copying it onto the current branch, or reversing it.
namespace tarnwick {
namespace {

// A free coroutine with by-value parameters, so the git service and the strings live in its own
// frame rather than in the capture of the preview lambda that calls it.
QCoro::Task<PickPreviewLines> previewOf(std::shared_ptr<GitService> git, QString path, QString hash, PickKind kind,
                                        int mainline)
{
    co_return pickPreviewLines(co_await git->previewPick(std::move(path), std::move(hash), kind, mainline), kind);
}

} // namespace

CommitActions HistoryController::commitActions(const RepositorySnapshot &snapshot)
{
    // Offered where the repository can take a new commit now.
    if (snapshot.unfinished != RepositorySnapshot::Unfinished::None)
        return {};
    const QPointer<HistoryController> self(this);
    const QString repository = snapshot.path;
    // Both callbacks carry the repository's path: in a view still open after another repository
    // was opened, the current snapshot's path differs and the click does nothing.
    const auto action = [self, repository](PickKind kind) {
        return [self, repository, kind](QObject *from, QString hash) {
            if (self && self->m_work.snapshot() && self->m_work.snapshot()->path == repository)
                self->pickCommit(from, std::move(hash), kind);
        };
    };
    return CommitActions{action(PickKind::Copy), action(PickKind::Reverse)};
}

QCoro::Task<> HistoryController::pickCommit(QObject *context, QString hash, PickKind kind)
{
    const std::shared_ptr<const RepositorySnapshot> snapshot = m_work.snapshot();
    if (!snapshot || hash.isEmpty())
        co_return;
    if (snapshot->unfinished != RepositorySnapshot::Unfinished::None) {
        m_work.report({QStringLiteral("Сначала завершите или прервите незавершённую операцию."), true});
        co_return;
    }
    QPointer<HistoryController> self(this);
    // When no lease is given, the pick stops here without a message.
    std::optional<OperationSlot::Lease> lease = m_work.takeForDialog();
    if (!lease)
        co_return;
    const std::shared_ptr<GitService> git = m_work.git();
    const QString path = snapshot->path;
    CommitDetails details;
    try {
        details = co_await git->commitDetails(path, hash);
    } catch (const std::exception &error) {
        if (self)
            m_work.report({QStringLiteral("Не удалось прочитать коммит: ") + QString::fromUtf8(error.what()), true});
        co_return;
    }
    // Checked after each await: by the time git answers, the controller may be gone or the lease
    // no longer bound.
    if (!self || !m_work.stillBound(*lease))
        co_return;

    PickRequest request;
    request.kind = kind;
    request.hash = details.hash;
    request.subject = details.message.section(u'\n', 0, 0);
    request.branch = snapshot->detached ? QString() : snapshot->branch;
    // Only a merge hands its parents to the dialog, which lets the user choose the main line among
    // them.
    if (details.merge())
        request.parents = details.parents;
    request.preview = [git, path, hash = details.hash, kind](int mainline) {
        return previewOf(git, path, hash, kind, mainline);
    };
    const std::optional<PickChoice> choice = co_await detail::askGuarded(
        QPointer<Workspace>(&m_work), m_work.dialogs().choosePick(context, std::move(request)),
        kind == PickKind::Copy ? QStringLiteral("Не удалось открыть перенос коммита")
                               : QStringLiteral("Не удалось открыть создание обратного коммита"));
    if (!self || !choice || !m_work.stillBound(*lease))
        co_return;
    // Main lines count from 1: for a merge with two parents only 1 or 2 pass, while 0 or 3 stops
    // with a message. A plain commit always runs with 0.
    if (details.merge() && (choice->mainline < 1 || choice->mainline > details.parents.size())) {
        m_work.report({QStringLiteral("Выберите основную линию слияния."), true});
        co_return;
    }

    const QString subject = details.message.section(u'\n', 0, 0);
    // Set-aside changes go to leftRef of the branch, or of HEAD when detached; without a set-aside
    // the ref stays empty.
    const QString asideRef =
        choice->setAside ? GitService::leftRef(snapshot->detached ? QStringLiteral("HEAD") : snapshot->branch) : QString();
    const int mainline = details.merge() ? choice->mainline : 0;
    // Shared between the journaled action and the journal call below, so both work on the same
    // slot once the run ends.
    auto entry = std::make_shared<std::optional<JournalEntry>>();
    Workspace::GitAction picking = RecoveryController::journaled(
        detail::gitAction(&GitService::pickCommit, details.hash, kind, mainline, asideRef),
        kind == PickKind::Copy ? QStringLiteral("copy") : QStringLiteral("reverse"), subject, entry);
    const Outcome outcome = co_await m_work.runHeld(
        *lease,
        kind == PickKind::Copy ? QStringLiteral("Переношу коммит в текущую ветку…")
                               : QStringLiteral("Создаю обратный коммит…"),
        std::move(picking),
        kind == PickKind::Copy ? QStringLiteral("Коммит «%1» перенесён в текущую ветку").arg(subject)
                               : QStringLiteral("Создан обратный коммит для «%1»").arg(subject));
    // The outcome reaches the journal only while the controller still exists.
    if (self)
        m_recovery.journal(entry, outcome);
}

} // namespace tarnwick
