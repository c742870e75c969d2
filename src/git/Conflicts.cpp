#include "git/ConflictSides.h"
#include "git/ConflictText.h"
#include "git/GitService.h"

#include <QFile>
#include <algorithm>

// Conflicts file by file, and the unfinished merge, rebase, cherry-pick or revert around them.
namespace tarnwick {
namespace {

// The git command that started the operation: it aborts and continues it. Empty for none.
QString unfinishedCommand(RepositorySnapshot::Unfinished operation)
{
    using Unfinished = RepositorySnapshot::Unfinished;
    switch (operation) {
    case Unfinished::Merge:
        return QStringLiteral("merge");
    case Unfinished::Rebase:
        return QStringLiteral("rebase");
    case Unfinished::CherryPick:
        return QStringLiteral("cherry-pick");
    case Unfinished::Revert:
        return QStringLiteral("revert");
    case Unfinished::None:
        break;
    }
    return QString();
}

// The status letters are git's: the first is its "ours", the second its "theirs".
bool oursExists(const GitChange &change)
{
    return change.status == u"UU" || change.status == u"AA" || change.status == u"AU" || change.status == u"UD";
}

bool theirsExists(const GitChange &change)
{
    return change.status == u"UU" || change.status == u"AA" || change.status == u"UA" || change.status == u"DU";
}

} // namespace

QCoro::Task<GitResult> GitService::keepSide(QString folder, GitChange change, bool mine)
{
    if (!change.conflicted())
        co_return GitResult::refusal(QStringLiteral("В этом файле нет конфликта."));
    // Which of git's sides is the user's follows the operation the repository is in now: in a
    // rebase the user's own commit is git's "theirs".
    QStringList where{QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir")};
    const GitResult gitFolder = co_await git(folder, readOnly(std::move(where)));
    if (gitFolder.exitCode != 0)
        co_return gitFolder;
    const bool ours = mine != mineIsGitTheirs(unfinishedIn(gitFolder.standardOutput.trimmed()));
    if (ours ? oursExists(change) : theirsExists(change)) {
        QStringList take{QStringLiteral("checkout"), ours ? QStringLiteral("--ours") : QStringLiteral("--theirs"),
                         QStringLiteral("--"), change.path};
        const GitResult taken = co_await gitWithPaths(folder, std::move(take));
        if (taken.exitCode != 0)
            co_return taken;
        QStringList add{QStringLiteral("add"), QStringLiteral("--"), change.path};
        co_return co_await gitWithPaths(std::move(folder), std::move(add));
    }
    // That side deleted the file.
    QStringList remove{QStringLiteral("rm"), QStringLiteral("--quiet"), QStringLiteral("--force"),
                       QStringLiteral("--"), change.path};
    co_return co_await gitWithPaths(std::move(folder), std::move(remove));
}

QCoro::Task<GitResult> GitService::markResolved(QString folder, QString path)
{
    QStringList add{QStringLiteral("add"), QStringLiteral("--all"), QStringLiteral("--"), std::move(path)};
    co_return co_await gitWithPaths(std::move(folder), std::move(add));
}

QCoro::Task<GitResult> GitService::abortUnfinished(QString folder, RepositorySnapshot::Unfinished operation)
{
    const QString command = unfinishedCommand(operation);
    if (command.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Незавершённой операции нет."));
    QStringList arguments{command, QStringLiteral("--abort")};
    co_return co_await git(std::move(folder), std::move(arguments));
}

QCoro::Task<GitResult> GitService::finishUnfinished(QString folder, RepositorySnapshot::Unfinished operation,
                                                    QString message)
{
    const QString command = unfinishedCommand(operation);
    if (command.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Незавершённой операции нет."));
    // A merge is finished by its commit; the others go on with git's next step.
    QStringList arguments = operation == RepositorySnapshot::Unfinished::Merge
        ? QStringList{QStringLiteral("commit"), QStringLiteral("--cleanup=whitespace"), QStringLiteral("-m"), std::move(message)}
        : QStringList{command, QStringLiteral("--continue")};
    co_return co_await gitWithoutEditor(std::move(folder), std::move(arguments));
}

QCoro::Task<QString> GitService::editorSetting(QString folder)
{
    QStringList query{QStringLiteral("config"), QStringLiteral("--get"), QStringLiteral("core.editor")};
    const GitResult setting = co_await git(std::move(folder), readOnly(std::move(query)));
    co_return setting.exitCode == 0 ? setting.standardOutput.trimmed() : QString();
}

QString GitService::preparedMergeMessage(const QString &gitFolder)
{
    QFile file(gitFolder + QStringLiteral("/MERGE_MSG"));
    if (gitFolder.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    QStringList lines = QString::fromUtf8(file.read(256 * 1024)).split(u'\n');
    // Git's own block closes the message: "# Conflicts:" and the files, a scissors line, or its
    // "# Please enter…" advice, in its comment character, with only comment and blank lines after.
    // A line of the user's that begins with that character ("#42 fixed") is their text.
    static const QStringList openers{QStringLiteral(" Conflicts:"), QStringLiteral(" ------------------------ >8 -"),
                                     QStringLiteral(" Please enter "), QStringLiteral(" It looks like ")};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.isEmpty() || line[0].isLetterOrNumber() || line[0].isSpace())
            continue;
        const QStringView rest = QStringView(line).mid(1);
        if (std::none_of(openers.cbegin(), openers.cend(), [rest](const QString &opener) { return rest.startsWith(opener); }))
            continue;
        const QChar comment = line[0];
        if (std::all_of(lines.cbegin() + i, lines.cend(),
                        [comment](const QString &after) { return after.trimmed().isEmpty() || after.startsWith(comment); })) {
            lines.resize(i);
            break;
        }
    }
    return lines.join(u'\n').trimmed();
}

QStringList GitService::filesWithMarkers(const QString &folder, const QList<GitChange> &changes)
{
    QStringList marked;
    for (const GitChange &change : changes) {
        if (!change.conflicted())
            continue;
        QFile file(folder + u'/' + change.path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // deleted on one side: nothing to look into
        // A line at a time, and no longer than this: a huge file with no line ends is never read whole.
        while (!file.atEnd()) {
            if (ConflictText::isMarkerLine(file.readLine(64 * 1024))) {
                marked.append(change.path);
                break;
            }
        }
    }
    return marked;
}

} // namespace tarnwick
