/*
 * Runs the git commands behind staging, unstaging and committing, and builds the diff text shown
 * for one changed file. Each coroutine builds an argument list and awaits `git` or `gitWithPaths`.
 * The unstage commands first await `hasHead`: in a repository with no commits they use `rm
 * --cached` instead of `reset`. `diffFile` chooses one of three routes: an untracked folder is
 * listed with `ls-files` and shaped by `folderPreview`; an untracked file is read from disk by
 * `untrackedFileDiff`; any other change gets a staged diff and an unstaged diff, collected through
 * shared `DiffCollector` objects. A failed git run or a failed file read is thrown as `GitError`.
 */
#include "git/GitService.h"

#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

namespace tarnwick {
namespace {

// 1024 * 1024 = 1,048,576 bytes, compared with `>`, so a file of exactly this size is still
// previewed.
constexpr qint64 previewByteLimit = 1024 * 1024;
// At most this many `+` lines go into an untracked file's preview; a note stands in for the rest.
constexpr qsizetype previewLineLimit = 1000;
// At most this many file names are listed for an untracked folder; the rest are only counted.
constexpr qsizetype folderListLimit = 500;

// An untracked folder, as the status lists it ("docs/"): its new files, one per line.
QString folderPreview(const QString &listing)
{
    // `ls-files -z` separates names with NUL and ends with one. `SkipEmptyParts` drops the empty
    // piece after that final NUL. An empty listing gives no files, so the result is just the
    // heading line.
    QStringList files = listing.split(u'\0', Qt::SkipEmptyParts);
    // Sorting keeps the listing in the same order on every refresh, whatever order git printed it
    // in.
    std::sort(files.begin(), files.end());
    QStringList lines{QStringLiteral("Новая папка. Файлы в ней:")};
    for (qsizetype i = 0; i < std::min(files.size(), folderListLimit); ++i)
        lines.append(u'+' + files[i]);
    if (files.size() > folderListLimit)
        lines.append(QStringLiteral("… и ещё ") + QString::number(files.size() - folderListLimit));
    return lines.join(u'\n');
}

} // namespace

QCoro::Task<GitResult> GitService::stageFile(QString folder, QString path)
{
    // The `--` makes git read the path as a path, even one that begins with a dash.
    QStringList arguments{QStringLiteral("add"), QStringLiteral("--"), std::move(path)};
    co_return co_await gitWithPaths(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::unstageFile(QString folder, QString path)
{
    // Without a commit there is no HEAD to reset to: take the entry out of the index instead,
    // leaving the file on disk.
    const bool head = co_await hasHead(folder);
    // `reset HEAD -- path` copies the path's entry back from HEAD into the index.
    // `--ignore-unmatch` lets `rm` exit 0 when the path is not in the index.
    QStringList arguments = head
        ? QStringList{QStringLiteral("reset"), QStringLiteral("HEAD"), QStringLiteral("--"), path}
        : QStringList{QStringLiteral("rm"), QStringLiteral("--cached"), QStringLiteral("--ignore-unmatch"),
                      QStringLiteral("--"), path};
    co_return co_await gitWithPaths(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::stageAll(QString folder)
{
    // `--all` stages new, modified and deleted files across the whole working tree, not only the
    // current directory.
    QStringList arguments{QStringLiteral("add"), QStringLiteral("--all")};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::unstageAll(QString folder)
{
    // Same HEAD check as in `unstageFile`. Without paths, `reset HEAD --` resets the whole index.
    // The other branch needs `-r` and `.` so that it removes every entry.
    const bool head = co_await hasHead(folder);
    QStringList arguments = head
        ? QStringList{QStringLiteral("reset"), QStringLiteral("HEAD"), QStringLiteral("--")}
        : QStringList{QStringLiteral("rm"), QStringLiteral("--cached"), QStringLiteral("-r"),
                      QStringLiteral("--ignore-unmatch"), QStringLiteral("--"), QStringLiteral(".")};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::commit(QString folder, QString message)
{
    // As typed, whatever commit.cleanup says: a line that begins with # is the user's text.
    QStringList arguments{QStringLiteral("commit"), QStringLiteral("--cleanup=whitespace"), QStringLiteral("-m"),
                          std::move(message)};
    co_return co_await git(std::move(folder), std::move(arguments));
}

// `rev-parse --verify HEAD` exits non-zero when HEAD names no commit. Any failure counts as no
// HEAD here, including a folder that is not a repository.
QCoro::Task<bool> GitService::hasHead(QString folder)
{
    QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("HEAD")};
    const GitResult result = co_await git(std::move(folder), std::move(arguments));
    co_return result.exitCode == 0;
}

QCoro::Task<GitFileDiff> GitService::diffFile(QString folder, GitChange change)
{
    // Checked before the plain untracked case, because both routes need `untracked()` and only a
    // folder entry ends in `/`.
    if (change.untracked() && change.path.endsWith(u'/')) {
        // Git lists a new folder as one entry; show what is in it, as git sees it (ignored files left out).
        QStringList listArguments{QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--others"),
                                  QStringLiteral("--exclude-standard"), QStringLiteral("--"), change.path};
        const GitResult listed = co_await gitWithPaths(folder, readOnly(std::move(listArguments)));
        // When git gives no message, a fixed text is thrown so the error is never empty.
        if (listed.exitCode != 0) {
            const QString message = listed.message();
            throw GitError(message.isEmpty() ? QStringLiteral("Не удалось получить diff файла.") : message);
        }
        // The preview goes in the second (unstaged) slot with an empty staged text. The `true`
        // flag marks it as an untracked preview rather than a git diff.
        co_return GitFileDiff{QString(), folderPreview(listed.standardOutput), true};
    }
    if (change.untracked())
        co_return GitFileDiff{QString(), untrackedFileDiff(folder, change.path), true};

    QStringList stagedArguments{QStringLiteral("diff"),        QStringLiteral("--cached"),
                                QStringLiteral("--no-ext-diff"), QStringLiteral("--no-color"),
                                QStringLiteral("--unified=3"), QStringLiteral("--"),
                                change.path};
    QStringList unstagedArguments{QStringLiteral("diff"), QStringLiteral("--no-ext-diff"),
                                  QStringLiteral("--no-color"), QStringLiteral("--unified=3"),
                                  QStringLiteral("--"), change.path};
    auto stagedOutput = std::make_shared<DiffCollector>();
    auto unstagedOutput = std::make_shared<DiffCollector>();
    auto stagedRun = gitWithPaths(folder, readOnly(std::move(stagedArguments)),
                                  [stagedOutput](const QByteArray &chunk) { stagedOutput->append(chunk); });
    auto unstagedRun = gitWithPaths(folder, readOnly(std::move(unstagedArguments)),
                                    [unstagedOutput](const QByteArray &chunk) { unstagedOutput->append(chunk); });
    // Both tasks exist before either is awaited. If both fail, the staged failure is the one
    // reported, because it comes first in `results`.
    const GitResult staged = co_await stagedRun;
    const GitResult unstaged = co_await unstagedRun;

    const QList<GitResult> results{staged, unstaged};
    if (const auto failed = firstOrNull(results, [](const GitResult &r) { return r.exitCode != 0; })) {
        const QString message = failed->message();
        throw GitError(message.isEmpty() ? QStringLiteral("Не удалось получить diff файла.") : message);
    }
    GitFileDiff diff{stagedOutput->text(), unstagedOutput->text(), false};
    // The omitted-line counts are copied from each collector as they stand.
    diff.stagedOmittedLines = stagedOutput->omittedLines();
    diff.unstagedOmittedLines = unstagedOutput->omittedLines();
    co_return diff;
}

// Builds a diff-like preview of a new file from its bytes on disk. The checks are ordered so that
// the size limit is applied before any read and the binary test before the text is split.
QString GitService::untrackedFileDiff(QString folder, QString path) const
{
    const QChar separator = platform::pathSeparator();
    QString nativePath = path;
    // Git reports paths with `/`. They are converted to the platform separator before being joined
    // to the folder.
    nativePath.replace(u'/', separator);
    const QFileInfo info(folder + separator + nativePath);
    // An untracked folder ("dir/" in the status) has no content of its own to preview either.
    if (!info.isFile())
        return QStringLiteral("Файл уже перемещён или удалён.");
    const QString tooLarge =
        QStringLiteral("Файл больше 1 МБ. Для безопасности предпросмотр большого нового файла отключён.");
    // The size is checked before opening, so a large file is never read.
    if (info.size() > previewByteLimit)
        return tooLarge;

    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw GitError(file.errorString());
    const QByteArray bytes = file.read(previewByteLimit + 1);
    if (file.error() != QFileDevice::NoError)
        throw GitError(file.errorString());
    if (bytes.size() > previewByteLimit) // it grew since it was measured
        return tooLarge;

    // Invalid UTF-8 is the binary test; a valid file with NUL characters is still text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QStringLiteral("Бинарный файл — текстовый diff недоступен.");

    // A trailing newline yields a final empty element. "a\nb\n" gives 3 entries, a header of `@@
    // -0,0 +1,3 @@` and a last line of just `+`. An empty file gives one empty entry and `+1,1`.
    const QStringList lines = text.split(u'\n');
    QStringList result{QStringLiteral("--- /dev/null"), QStringLiteral("+++ b/") + path,
                       QStringLiteral("@@ -0,0 +1,%1 @@").arg(lines.size())};
    // A 1,500-line file gives 1,000 `+` lines plus the note, but the header still states all
    // 1,500.
    for (qsizetype i = 0; i < std::min(lines.size(), previewLineLimit); ++i)
        result.append(u'+' + lines[i]);
    if (lines.size() > previewLineLimit)
        result.append(QStringLiteral("… предпросмотр ограничен 1000 строками"));
    return result.join(u'\n');
}

} // namespace tarnwick
