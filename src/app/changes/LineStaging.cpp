/*
 * Backs the diff view's staging of parts of a file. partialStaging reads both sides of a file's
 * diff and returns callbacks that lead back to applyPartial and applyWhole, which both go through
 * fromDiffView. fromDiffView refuses while the slot is held, otherwise runs the action, and in
 * either case reads the file's sides again so the view redraws from what git now holds.
 * showFileDiff loads the diff, builds the partial staging and opens the view, keeping the path in
 * m_diffsOpening meanwhile. The callbacks hold only a QPointer, so a view that outlives the
 * controller gets a closed-window error instead of a call.
 */
#include "app/changes/ChangesController.h"

#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/recovery/RecoveryController.h"

#include <QPointer>
#include <QScopeGuard>

// Parts of a file from the diff view: its hunks and lines staged, unstaged or discarded.
namespace tarnwick {
namespace {

using Direction = FileDiffHunks::Direction;

// The outcome with the sides of `path` as they are now, read for the change the snapshot lists
// (a new file until it is staged).
QCoro::Task<PartialOutcome> withSides(std::shared_ptr<GitService> git, QString folder, GitChange change,
                                      PartialOutcome outcome)
{
    // Kept and handled after the try block. A failed read leaves the passed outcome's sides as
    // they were and turns it into an error, with the exception's description appended.
    std::exception_ptr failure;
    try {
        outcome.sides = co_await git->diffSides(std::move(folder), std::move(change));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        outcome.message = QStringLiteral("Не удалось получить diff файла: ") + detail::describe(failure);
        outcome.error = true;
    }
    co_return outcome;
}

QCoro::Task<PartialOutcome> closedOutcome()
{
    // An error with empty sides, given by a callback whose controller is gone.
    co_return PartialOutcome{{}, QStringLiteral("Окно закрыто."), true};
}

} // namespace

GitChange ChangesController::changeOf(const QString &path) const
{
    // A file no longer listed (its changes went) reads as tracked: its sides are then empty.
    const auto &snapshot = m_work.snapshot();
    const std::optional<GitChange> found =
        snapshot ? firstOrNull(snapshot->changes, [&](const GitChange &c) { return c.path == path; }) : std::nullopt;
    // For example, a path missing from the list, or any path when no repository is open, gets the
    // status " M".
    return found.value_or(GitChange{path, QStringLiteral(" M")});
}

QCoro::Task<std::shared_ptr<PartialStaging>> ChangesController::partialStaging(GitChange change)
{
    // For a conflicted file or an untracked folder (a path ending in '/'), a null staging is
    // returned, so the view offers no parts.
    if (!m_work.snapshot() || change.conflicted() || (change.untracked() && change.path.endsWith(u'/')))
        co_return std::shared_ptr<PartialStaging>();
    QPointer<ChangesController> self(this);
    auto staging = std::make_shared<PartialStaging>();
    staging->path = change.path;
    // Held here: the window (and the service it owns) may go while git runs.
    const std::shared_ptr<GitService> git = m_work.git();
    staging->sides = co_await git->diffSides(m_work.snapshot()->path, change);
    if (!self)
        co_return std::shared_ptr<PartialStaging>();
    // Only the path is captured. Each call works out the change again through changeOf, from the
    // snapshot of that moment.
    staging->apply = [self, path = change.path](Direction direction, FileDiffHunks::Selection selection, QByteArray shown) {
        return self ? self->applyPartial(path, direction, std::move(selection), std::move(shown)) : closedOutcome();
    };
    staging->whole = [self, path = change.path](bool stage) {
        return self ? self->applyWhole(path, stage) : closedOutcome();
    };
    co_return staging;
}

QCoro::Task<PartialOutcome> ChangesController::fromDiffView(QString path, std::function<QCoro::Task<Outcome>()> act)
{
    // With no repository, an error is returned without sides.
    if (!m_work.snapshot())
        co_return PartialOutcome{{}, QStringLiteral("Сначала откройте Git-репозиторий."), true};
    QPointer<ChangesController> self(this);
    // The service and folder are captured before the action runs, and the sides are read with them
    // afterwards.
    const auto git = m_work.git();
    const QString folder = m_work.snapshot()->path;
    PartialOutcome outcome;
    // The action is refused here, but the sides are still read below so the view stays current.
    if (m_work.slot().held()) {
        outcome.message = QStringLiteral("Дождитесь завершения текущей операции.");
        outcome.error = true;
    } else {
        const Outcome done = co_await act();
        // The controller is gone: a default outcome is returned and no sides are read.
        if (!self)
            co_return outcome;
        outcome.message = done.message;
        outcome.error = done.error;
    }
    // changeOf runs after the action. For example, a new file that was just staged is then read as
    // the change now listed for it.
    co_return co_await withSides(git, folder, changeOf(path), std::move(outcome));
}

QCoro::Task<PartialOutcome> ChangesController::applyPartial(QString path, Direction direction,
                                                           FileDiffHunks::Selection selection, QByteArray shown)
{
    QPointer<ChangesController> self(this);
    auto act = [self, path, direction, selection, shown]() -> QCoro::Task<Outcome> {
        const QString folder = self->m_work.snapshot()->path;
        // A fresh ref goes to applyLines for every direction; only a discard offers it afterwards
        // as a saved undo.
        const QString ref = GitService::newDiscardedRef(true);
        QString progress;
        QString success;
        switch (direction) {
        case Direction::Stage:
            progress = QStringLiteral("Добавляю строки в индекс…");
            success = QStringLiteral("Строки добавлены в индекс");
            break;
        case Direction::Unstage:
            progress = QStringLiteral("Убираю строки из индекса…");
            success = QStringLiteral("Строки убраны из индекса");
            break;
        case Direction::Discard:
            progress = QStringLiteral("Отменяю строки…");
            success = QStringLiteral("Строки отменены. Вернуть их можно в «Недавно отменённые».");
            break;
        }
        // Lines staged or discarded move no ref: the changes alone are read again.
        auto entry = std::make_shared<std::optional<JournalEntry>>();
        Workspace::GitAction applying =
            detail::gitAction(&GitService::applyLines, self->changeOf(path), direction, selection, shown, ref);
        // Only discarding lines is journaled. Staging and unstaging run unwrapped.
        if (direction == Direction::Discard)
            applying = RecoveryController::journaled(std::move(applying), QStringLiteral("discard-lines"), path, entry);
        const Outcome applied = co_await self->m_work.runAction(progress, std::move(applying), success,
                                                                Workspace::Reach::Local, Workspace::Reload::Changes);
        // Offered only after a successful discard while a repository is still open, carrying the
        // journal entry.
        if (self && direction == Direction::Discard && !applied.error && self->m_work.snapshot())
            self->m_recovery.offer(UndoRecord{UndoRecord::Kind::Saved, QStringLiteral("отмену строк"), folder, {}, {},
                                              ref, {}, {}, *entry});
        co_return applied;
    };
    co_return co_await fromDiffView(std::move(path), std::move(act));
}

QCoro::Task<PartialOutcome> ChangesController::applyWhole(QString path, bool stage)
{
    QPointer<ChangesController> self(this);
    // The changes list's own staging of the file, with its refusal of conflict markers.
    auto act = [self, path, stage]() { return self->stageFile(self->changeOf(path), stage); };
    co_return co_await fromDiffView(std::move(path), std::move(act));
}

} // namespace tarnwick

namespace tarnwick {

QCoro::Task<> ChangesController::showFileDiff(QObject *context, GitChange change)
{
    // One diff of a file at a time: a double click while git is slow opens one view, not two.
    if (m_work.slot().held() || !m_work.snapshot() || m_diffsOpening.contains(change.path))
        co_return;
    QPointer<ChangesController> self(this);
    // Inserted before the first await. The guard removes the path on every exit (return or
    // exception), but only while the controller exists.
    m_diffsOpening.insert(change.path);
    const auto opened = qScopeGuard([self, path = change.path] {
        if (self)
            self->m_diffsOpening.remove(path);
    });
    // A null context means there is no view to watch. A view that is destroyed during the loading
    // ends the task.
    QPointer<QObject> view(context);
    const auto git = m_work.git();
    std::exception_ptr failure;
    try {
        GitFileDiff diff = co_await git->diffFile(m_work.snapshot()->path, change);
        if (!self || (context && !view))
            co_return;
        // May be null, and the view then shows the diff without parts to stage.
        std::shared_ptr<PartialStaging> staging = co_await partialStaging(change);
        if (!self || (context && !view))
            co_return;
        // A new file has no story yet.
        FileLinks links = change.untracked() ? FileLinks{} : m_fileLinks;
        // Awaited, so the path stays in m_diffsOpening while the view is open and the same file
        // cannot open a second view.
        co_await m_work.dialogs().showFileDiff(view, change.path, std::move(diff), std::move(staging), std::move(links));
    } catch (...) {
        failure = std::current_exception();
    }
    // Failures of loading or showing are reported only while the controller exists.
    if (self && failure)
        m_work.reportFailure(QStringLiteral("Не удалось открыть diff"), failure);
}

} // namespace tarnwick
