#include "app/changes/ChangesController.h"

#include "app/DialogHost.h"
#include "app/Failure.h"
#include "app/recovery/RecoveryController.h"

#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>

// Parts of a file from the diff view: its hunks and lines staged, unstaged or discarded.
namespace tarnwick {
namespace {

using Direction = FileDiffHunks::Direction;

// Why the lines of one side's diff cannot be chosen, or empty when they can.
QString sideReason(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    // A link's target is one value; a part of it would be another link.
    if (FileDiffHunks::mentionsSymlink(bytes))
        return QStringLiteral("это символьная ссылка");
    if (bytes.contains("\n+Subproject commit ") || bytes.contains("\n-Subproject commit "))
        return QStringLiteral("это подмодуль");
    const std::optional<FileDiffHunks> parsed = FileDiffHunks::parse(bytes);
    if (!parsed || parsed->binary)
        return QStringLiteral("бинарный файл");
    if (parsed->deletedFile)
        return QStringLiteral("файл удалён");
    return QString();
}

// Why only the whole file can be staged, or empty when its lines can be chosen. `filter`: the
// file's clean and smudge driver. Git shows and patches such a file as the filter cleans it, and
// writes the work tree back through it: a discarded line would take along whatever the clean
// side drops.
QString wholeFileReason(const DiffSides &sides, const GitChange &change, const QString &filter)
{
    if (sides.unstaged.tooLarge || sides.staged.tooLarge)
        return QStringLiteral("diff больше 32 МБ");
    const QByteArray *const both[] = {&sides.unstaged.bytes, &sides.staged.bytes};
    for (const QByteArray *bytes : both) {
        if (const QString reason = sideReason(*bytes); !reason.isEmpty())
            return reason;
    }
    if (!change.untracked() && change.status.contains(u'D'))
        return QStringLiteral("файл удалён");
    if (!filter.isEmpty())
        return QStringLiteral("git пропускает его через фильтр");
    return QString();
}

// The path a staged rename of the change comes from, or empty.
QCoro::Task<QString> renameSource(std::shared_ptr<GitService> git, QString folder, GitChange change)
{
    if (!change.status.startsWith(u'R'))
        co_return QString();
    co_return co_await git->stagedRenameSource(std::move(folder), std::move(change.path));
}

QCoro::Task<DiffSides> loadSides(std::shared_ptr<GitService> git, QString folder, GitChange change)
{
    DiffSides sides;
    sides.untracked = change.untracked();
    if (sides.untracked) {
        sides.unstaged = co_await git->rawDiff(folder, change.path, false, true);
    } else {
        const QString from = co_await renameSource(git, folder, change);
        sides.unstaged = co_await git->rawDiff(folder, change.path, false, false);
        sides.staged = co_await git->rawDiff(folder, change.path, true, false, from);
    }
    const QString filter = co_await git->filterAttribute(folder, change.path);
    sides.wholeFileOnly = wholeFileReason(sides, change, filter);
    co_return sides;
}

// Stages, unstages or discards the selected lines, only if the side is still what was shown.
QCoro::Task<GitResult> applySelection(std::shared_ptr<GitService> git, QString folder, GitChange change,
                                      Direction direction, FileDiffHunks::Selection selection, QByteArray shown,
                                      QString discardRef)
{
    const QString path = change.path;
    const bool untracked = change.untracked();
    const bool staged = direction == Direction::Unstage;
    QString from;
    if (staged)
        from = co_await renameSource(git, folder, change);
    const RawDiff now = co_await git->rawDiff(folder, path, staged, untracked, from);
    if (now.bytes != shown)
        co_return GitResult::refusal(QStringLiteral("Файл изменился с тех пор, как показан diff. Показано, какой он "
                                                    "теперь; выберите строки снова."));
    // The view offers these whole only; a request for their lines is refused all the same.
    const QString filter = co_await git->filterAttribute(folder, path);
    if (FileDiffHunks::mentionsSymlink(now.bytes) || !filter.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Этот файл можно изменить только целиком."));
    std::optional<FileDiffHunks> hunks = FileDiffHunks::parse(now.bytes);
    if (!hunks)
        co_return GitResult::refusal(QStringLiteral("Этот diff не разобрать по строкам; добавьте файл целиком."));
    if (untracked) {
        if (direction != Direction::Stage)
            co_return GitResult::refusal(QStringLiteral("Новый файл можно отменить только целиком."));
        // A new file gets an empty entry in the index first; its diff against it has the same lines.
        const GitResult intended = co_await git->intendToAdd(folder, path);
        if (intended.exitCode != 0)
            co_return intended;
        const RawDiff tracked = co_await git->rawDiff(folder, path, false, false);
        std::optional<FileDiffHunks> same = FileDiffHunks::parse(tracked.bytes);
        if (!same || same->hunks != hunks->hunks) {
            QStringList undo{QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--"), path};
            co_await git->gitWithPaths(folder, std::move(undo));
            co_return GitResult::refusal(QStringLiteral("Файл изменился с тех пор, как показан diff. Показано, какой "
                                                        "он теперь; выберите строки снова."));
        }
        hunks = std::move(same);
    }
    const QByteArray patch = hunks->patch(selection, direction);
    if (patch.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Выберите изменённые строки."));
    if (direction == Direction::Discard) {
        const GitResult kept = co_await git->keepDiscardedLines(folder, path, patch, discardRef);
        if (kept.exitCode != 0)
            co_return kept;
    }
    const GitResult applied = co_await git->applyPatch(folder, patch, direction != Direction::Discard,
                                                       direction != Direction::Stage);
    if (applied.exitCode != 0 && untracked)
        co_await git->gitWithPaths(folder, {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--"), path});
    if (applied.exitCode != 0 && direction == Direction::Discard) {
        QStringList forget{QStringLiteral("update-ref"), QStringLiteral("-d"), discardRef};
        co_await git->git(folder, std::move(forget));
    }
    co_return applied;
}

// The outcome with the sides of `path` as they are now, read for the change the snapshot lists
// (a new file until it is staged).
QCoro::Task<PartialOutcome> withSides(std::shared_ptr<GitService> git, QString folder, GitChange change,
                                      PartialOutcome outcome)
{
    std::exception_ptr failure;
    try {
        outcome.sides = co_await loadSides(std::move(git), std::move(folder), std::move(change));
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
    co_return PartialOutcome{{}, QStringLiteral("Окно закрыто."), true};
}

} // namespace

GitChange ChangesController::changeOf(const QString &path) const
{
    // A file no longer listed (its changes went) reads as tracked: its sides are then empty.
    const auto &snapshot = m_work.snapshot();
    const std::optional<GitChange> found =
        snapshot ? firstOrNull(snapshot->changes, [&](const GitChange &c) { return c.path == path; }) : std::nullopt;
    return found.value_or(GitChange{path, QStringLiteral(" M")});
}

QCoro::Task<std::shared_ptr<PartialStaging>> ChangesController::partialStaging(GitChange change)
{
    if (!m_work.snapshot() || change.conflicted() || (change.untracked() && change.path.endsWith(u'/')))
        co_return std::shared_ptr<PartialStaging>();
    auto staging = std::make_shared<PartialStaging>();
    staging->path = change.path;
    staging->sides = co_await loadSides(m_work.git(), m_work.snapshot()->path, change);
    QPointer<ChangesController> self(this);
    staging->apply = [self, path = change.path](Direction direction, FileDiffHunks::Selection selection, QByteArray shown) {
        return self ? self->applyPartial(path, direction, std::move(selection), std::move(shown)) : closedOutcome();
    };
    staging->whole = [self, path = change.path](bool stage) {
        return self ? self->applyWhole(path, stage) : closedOutcome();
    };
    co_return staging;
}

QCoro::Task<PartialOutcome> ChangesController::applyPartial(QString path, Direction direction,
                                                           FileDiffHunks::Selection selection, QByteArray shown)
{
    PartialOutcome outcome;
    if (!m_work.snapshot()) {
        outcome.message = QStringLiteral("Сначала откройте Git-репозиторий.");
        outcome.error = true;
        co_return outcome;
    }
    QPointer<ChangesController> self(this);
    const auto git = m_work.git();
    const QString folder = m_work.snapshot()->path;
    if (m_work.slot().held()) {
        outcome.message = QStringLiteral("Дождитесь завершения текущей операции.");
        outcome.error = true;
    } else {
        const GitChange change = changeOf(path);
        const QString ref = GitService::discardedPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch())
            + QStringLiteral("-lines");
        Workspace::GitAction action = [change, direction, selection, shown, ref](std::shared_ptr<GitService> service,
                                                                      QString repository) {
            return applySelection(std::move(service), std::move(repository), change, direction, selection, shown, ref);
        };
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
        const Outcome applied = co_await m_work.runAction(progress, std::move(action), success,
                                                          Workspace::Reach::Local, Workspace::Reload::Changes);
        if (!self)
            co_return outcome;
        outcome.message = applied.message;
        outcome.error = applied.error;
        if (direction == Direction::Discard && !applied.error && m_work.snapshot())
            m_recovery.offer(UndoRecord{UndoRecord::Kind::Saved, QStringLiteral("отмену строк"), folder, {}, {}, ref, {}, {}});
    }
    co_return co_await withSides(git, folder, changeOf(path), std::move(outcome));
}

QCoro::Task<PartialOutcome> ChangesController::applyWhole(QString path, bool stage)
{
    PartialOutcome outcome;
    if (!m_work.snapshot()) {
        outcome.message = QStringLiteral("Сначала откройте Git-репозиторий.");
        outcome.error = true;
        co_return outcome;
    }
    QPointer<ChangesController> self(this);
    const auto git = m_work.git();
    const QString folder = m_work.snapshot()->path;
    if (m_work.slot().held()) {
        outcome.message = QStringLiteral("Дождитесь завершения текущей операции.");
        outcome.error = true;
    } else {
        // The changes list's own staging of the file, with its refusal of conflict markers.
        const Outcome staged = co_await stageFile(changeOf(path), stage);
        if (!self)
            co_return outcome;
        outcome.message = staged.message;
        outcome.error = staged.error;
    }
    co_return co_await withSides(git, folder, changeOf(path), std::move(outcome));
}

} // namespace tarnwick

namespace tarnwick {

QCoro::Task<> ChangesController::showFileDiff(QObject *context, GitChange change)
{
    // One diff of a file at a time: a double click while git is slow opens one view, not two.
    if (m_work.slot().held() || !m_work.snapshot() || m_diffsOpening.contains(change.path))
        co_return;
    QPointer<ChangesController> self(this);
    m_diffsOpening.insert(change.path);
    const auto opened = qScopeGuard([self, path = change.path] {
        if (self)
            self->m_diffsOpening.remove(path);
    });
    QPointer<QObject> view(context);
    const auto git = m_work.git();
    std::exception_ptr failure;
    try {
        GitFileDiff diff = co_await git->diffFile(m_work.snapshot()->path, change);
        if (!self || (context && !view))
            co_return;
        std::shared_ptr<PartialStaging> staging = co_await partialStaging(change);
        if (!self || (context && !view))
            co_return;
        co_await m_work.dialogs().showFileDiff(view, change.path, std::move(diff), std::move(staging));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        m_work.reportFailure(QStringLiteral("Не удалось открыть diff"), failure);
}

} // namespace tarnwick
