#include "git/GitService.h"
#include "git/ProcessRun.h"
#include "git/SnapshotParsers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Parts of a file: its two sides read and parsed, a patch of chosen lines applied, and a copy kept
// before lines of it are thrown away.
namespace tarnwick {
namespace {

// Whatever the user's configuration says, the diff is git's plain one with a/ and b/ prefixes,
// three lines of context and real file content (no textconv), so that it parses and applies.
QStringList plainDiffOptions()
{
    return {QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"),
            QStringLiteral("--unified=3"), QStringLiteral("--src-prefix=a/"), QStringLiteral("--dst-prefix=b/"),
            QStringLiteral("--no-relative")};
}

const QString changedSinceShown = QStringLiteral("Файл изменился с тех пор, как показан diff. Показано, какой он "
                                                 "теперь; выберите строки снова.");

// Why the lines of one side cannot be chosen, or empty when they can.
QString sideReason(const RawDiff &side, const std::optional<FileDiffHunks> &parsed)
{
    if (side.bytes.isEmpty())
        return QString();
    // A link's target is one value; a part of it would be another link.
    if (FileDiffHunks::mentionsSymlink(side.bytes))
        return QStringLiteral("это символьная ссылка");
    if (side.bytes.contains("\n+Subproject commit ") || side.bytes.contains("\n-Subproject commit "))
        return QStringLiteral("это подмодуль");
    if (!parsed || parsed->binary)
        return QStringLiteral("бинарный файл");
    if (parsed->deletedFile)
        return QStringLiteral("файл удалён");
    return QString();
}

// Why only the whole file can be staged, as far as the sides and the status tell; the filter is
// asked only when nothing here decides it.
QString reasonWithoutFilter(const DiffSides &sides, const GitChange &change)
{
    if (sides.unstaged.tooLarge || sides.staged.tooLarge)
        return QStringLiteral("diff больше 32 МБ");
    if (const QString reason = sideReason(sides.unstaged, sides.unstagedHunks); !reason.isEmpty())
        return reason;
    if (const QString reason = sideReason(sides.staged, sides.stagedHunks); !reason.isEmpty())
        return reason;
    if (!change.untracked() && change.status.contains(u'D'))
        return QStringLiteral("файл удалён");
    return QString();
}

std::optional<FileDiffHunks> parsedSide(const RawDiff &side)
{
    return side.bytes.isEmpty() ? std::nullopt : FileDiffHunks::parse(side.bytes);
}

} // namespace

QCoro::Task<DiffSides> GitService::diffSides(QString folder, GitChange change)
{
    DiffSides sides;
    sides.untracked = change.untracked();
    if (sides.untracked) {
        sides.unstaged = co_await rawDiff(folder, change.path, false, true);
    } else {
        // Only a rename has a source to find.
        const QString from = change.status.startsWith(u'R') ? co_await stagedRenameSource(folder, change.path) : QString();
        sides.unstaged = co_await rawDiff(folder, change.path, false, false);
        sides.staged = co_await rawDiff(folder, change.path, true, false, from);
    }
    sides.unstagedHunks = parsedSide(sides.unstaged);
    sides.stagedHunks = parsedSide(sides.staged);
    sides.wholeFileOnly = reasonWithoutFilter(sides, change);
    // Git shows and patches a file with a clean and smudge driver as the filter cleans it, and
    // writes the work tree back through it: a discarded line would take along whatever the clean
    // side drops.
    if (sides.wholeFileOnly.isEmpty() && !(co_await filterAttribute(folder, change.path)).isEmpty())
        sides.wholeFileOnly = QStringLiteral("git пропускает его через фильтр");
    co_return sides;
}

QCoro::Task<GitResult> GitService::applyLines(QString folder, GitChange change, FileDiffHunks::Direction direction,
                                              FileDiffHunks::Selection selection, QByteArray shown, QString discardRef)
{
    using Direction = FileDiffHunks::Direction;
    const QString path = change.path;
    const bool untracked = change.untracked();
    const bool staged = direction == Direction::Unstage;
    const QString from =
        staged && change.status.startsWith(u'R') ? co_await stagedRenameSource(folder, path) : QString();
    // Checked before anything is written, a new file too.
    const RawDiff now = co_await rawDiff(folder, path, staged, untracked, from);
    if (now.bytes != shown)
        co_return GitResult::refusal(changedSinceShown);
    // The view offers these whole only; a request for their lines is refused all the same. A link
    // is seen in the diff itself, before the filter is asked.
    if (FileDiffHunks::mentionsSymlink(shown) || !(co_await filterAttribute(folder, path)).isEmpty())
        co_return GitResult::refusal(QStringLiteral("Этот файл можно изменить только целиком."));
    std::optional<FileDiffHunks> hunks = FileDiffHunks::parse(shown);
    if (!hunks)
        co_return GitResult::refusal(QStringLiteral("Этот diff не разобрать по строкам; добавьте файл целиком."));
    if (untracked && direction != Direction::Stage)
        co_return GitResult::refusal(QStringLiteral("Новый файл можно отменить только целиком."));
    // Before anything is written: a refusal leaves the index as it was, a new file untracked.
    if (hunks->patch(selection, direction).isEmpty())
        co_return GitResult::refusal(QStringLiteral("Выберите изменённые строки."));
    if (untracked) {
        // A new file gets an empty entry in the index first; its diff against it has the same lines.
        const GitResult intended = co_await intendToAdd(folder, path);
        if (intended.exitCode != 0)
            co_return intended;
        const RawDiff tracked = co_await rawDiff(folder, path, false, false);
        std::optional<FileDiffHunks> same = FileDiffHunks::parse(tracked.bytes);
        if (!same || same->symlink || same->hunks != hunks->hunks) {
            co_await unstageFile(folder, path);
            co_return GitResult::refusal(changedSinceShown);
        }
        hunks = std::move(same);
    }
    const QByteArray patch = hunks->patch(selection, direction);
    if (direction == Direction::Discard) {
        const GitResult kept = co_await keepDiscardedLines(folder, path, patch, discardRef);
        if (kept.exitCode != 0)
            co_return kept;
    }
    const GitResult applied = co_await applyPatch(folder, patch, direction != Direction::Discard,
                                                  direction != Direction::Stage);
    if (applied.exitCode != 0 && untracked)
        co_await unstageFile(folder, path);
    // Nothing was discarded: the copy kept for it would only bring the lines back twice.
    if (applied.exitCode != 0 && direction == Direction::Discard)
        co_await deleteSaved(folder, discardRef);
    co_return applied;
}

QCoro::Task<RawDiff> GitService::rawDiff(QString folder, QString path, bool staged, bool untracked, QString renamedFrom)
{
    auto diff = std::make_shared<RawDiff>();
    QStringList arguments{QStringLiteral("diff")};
    arguments += plainDiffOptions();
    if (untracked) {
        // Git exits with 1 when the two differ, which a new file always does.
        arguments += {QStringLiteral("--no-index"), QStringLiteral("--"), QStringLiteral("/dev/null"), path};
    } else if (staged && !renamedFrom.isEmpty()) {
        // Both names, so that the lines are told against the file the rename comes from; the new
        // path alone reads as a new file, every line of it added.
        arguments += {QStringLiteral("--cached"), QStringLiteral("--find-renames"), QStringLiteral("--"), renamedFrom, path};
    } else {
        if (staged)
            arguments.append(QStringLiteral("--cached"));
        arguments += {QStringLiteral("--"), path};
    }
    const auto collect = [diff](const QByteArray &chunk) {
        if (diff->tooLarge)
            return;
        if (diff->bytes.size() + chunk.size() > partialDiffByteLimit) {
            diff->tooLarge = true;
            diff->bytes.clear();
            return;
        }
        diff->bytes += chunk;
    };
    // --no-index takes real paths, which must not be read as patterns; the others take pathspecs.
    const GitResult result = co_await gitWithVariables(folder, readOnly(std::move(arguments)), {}, !untracked, collect);
    if (result.exitCode != 0 && !(untracked && result.exitCode == 1)) {
        const QString message = result.message();
        throw GitError(message.isEmpty() ? QStringLiteral("Не удалось получить diff файла.") : message);
    }
    co_return *diff;
}

QCoro::Task<QString> GitService::stagedRenameSource(QString folder, QString path)
{
    const GitResult listed = co_await git(std::move(folder), readOnly(snapshot::stagedChangeArguments()));
    if (listed.exitCode != 0)
        co_return QString();
    co_return snapshot::parseRenameSources(listed.standardOutput).value(path);
}

QCoro::Task<QString> GitService::filterAttribute(QString folder, QString path)
{
    const GitResult checked = co_await git(std::move(folder), readOnly(snapshot::filterArguments({std::move(path)})));
    const QList<std::pair<QString, QString>> filters = snapshot::parseFilters(checked.standardOutput);
    if (checked.exitCode != 0 || filters.isEmpty()) {
        const QString message = checked.message();
        throw GitError(message.isEmpty() ? QStringLiteral("Не удалось получить diff файла.") : message);
    }
    co_return filters.first().second;
}

namespace {

// Writes `patch` as `name` in `scratch` for a run to read; the reason when it cannot, else empty.
QString writePatchFile(const QTemporaryDir &scratch, const QString &name, const QByteArray &patch)
{
    QFile out(scratch.filePath(name));
    if (!scratch.isValid() || !out.open(QIODevice::WriteOnly) || out.write(patch) != patch.size() || !out.flush())
        return QStringLiteral("Не удалось подготовить изменения: ") + out.errorString();
    return QString();
}

} // namespace

QCoro::Task<GitResult> GitService::applyPatch(QString folder, QByteArray patch, bool cached, bool reverse)
{
    QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("part.patch"));
    if (const QString failure = writePatchFile(scratch, QStringLiteral("part.patch"), patch); !failure.isEmpty())
        co_return GitResult::refusal(failure);
    // Whitespace is applied as it is: a user's apply.whitespace=fix would change the lines.
    QStringList arguments{QStringLiteral("apply"), QStringLiteral("--whitespace=nowarn")};
    if (cached)
        arguments.append(QStringLiteral("--cached"));
    if (reverse)
        arguments.append(QStringLiteral("--reverse"));
    arguments.append(QDir::toNativeSeparators(file));
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::intendToAdd(QString folder, QString path)
{
    QStringList arguments{QStringLiteral("add"), QStringLiteral("--intent-to-add"), QStringLiteral("--"), std::move(path)};
    co_return co_await gitWithPaths(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::keepDiscardedLines(QString folder, QString path, QByteArray patch, QString ref)
{
    // The lines themselves are what goes, not the file: the patch that takes them away is kept, in a
    // commit of its own, and applied forward to bring them back.
    QTemporaryDir scratch;
    const QString patchFile = scratch.filePath(QStringLiteral("discarded.patch"));
    if (const QString failure = writePatchFile(scratch, QStringLiteral("discarded.patch"), patch); !failure.isEmpty())
        co_return GitResult::refusal(failure);
    // As written: the attributes' filters and line-ending rules would apply to the patch file
    // too (a `* filter=...` matches it), and a cleaned patch brings back other lines, or none.
    QStringList store{QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--no-filters"),
                      QDir::toNativeSeparators(patchFile)};
    const GitResult blob = co_await git(folder, std::move(store));
    if (blob.exitCode != 0)
        co_return blob;
    const QList<std::pair<QString, QString>> ownIndex{
        {QStringLiteral("GIT_INDEX_FILE"), scratch.filePath(QStringLiteral("index"))}};
    QStringList place{QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--cacheinfo"),
                      QStringLiteral("100644,") + blob.standardOutput.trimmed() + QStringLiteral(",") + discardedLinesFile()};
    const GitResult placed = co_await gitWithVariables(folder, std::move(place), ownIndex);
    if (placed.exitCode != 0)
        co_return placed;
    QStringList writeTree{QStringLiteral("write-tree")};
    const GitResult tree = co_await gitWithVariables(folder, std::move(writeTree), ownIndex);
    if (tree.exitCode != 0)
        co_return tree;
    const QString branch = co_await branchForSubject(folder);
    QStringList commitArguments{QStringLiteral("commit-tree"), tree.standardOutput.trimmed(), QStringLiteral("-m"),
                                QStringLiteral("On ") + branch + QStringLiteral(": ") + discardedLinesDescription() + path};
    const GitResult commit = co_await git(folder, std::move(commitArguments));
    if (commit.exitCode != 0)
        co_return commit;
    co_return co_await keepInStore(std::move(folder), commit.standardOutput.trimmed(), std::move(ref));
}

QCoro::Task<GitResult> GitService::restoreDiscardedLines(QString folder, QString commit)
{
    auto patch = std::make_shared<QByteArray>();
    QStringList show{QStringLiteral("cat-file"), QStringLiteral("blob"), commit + u':' + discardedLinesFile()};
    const GitResult shown = co_await gitWithVariables(folder, std::move(show), {}, false,
                                                      [patch](const QByteArray &chunk) { *patch += chunk; });
    if (shown.exitCode != 0 || patch->isEmpty())
        co_return GitResult::refusal(QStringLiteral("Сохранённые изменения не найдены."));
    const GitResult applied = co_await applyPatch(std::move(folder), *patch, false, false);
    if (applied.exitCode != 0)
        co_return GitResult::refusal(QStringLiteral("Не возвращено: файл изменился там, где были эти строки. ")
                                     + applied.message());
    co_return applied;
}

} // namespace tarnwick
