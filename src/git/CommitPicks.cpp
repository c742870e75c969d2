#include "git/GitService.h"

#include "git/PathLists.h"
#include "git/SnapshotParsers.h"

#include <QSet>

// Copying a commit onto the current branch, and reversing one.
namespace tarnwick {

struct GitService::PickPlan {
    PickPreview preview;
    QString commit;     // the full hash
    QString gitFolder;  // absolute
    QString theirs;     // the side the change is taken from (a commit, or the empty tree)
    QString mergedTree; // what the three-way merge made; empty when git could not tell
    bool hasChanges = false; // anything uncommitted, new files included
};

namespace {

using Variables = QList<std::pair<QString, QString>>;

// The throw-away commits of the preview: a fixed name and date, so that the same preview makes the
// same objects again, and none of the user's identity or signing is needed.
Variables previewIdentity()
{
    const QString name = QStringLiteral("Tarnwick");
    const QString email = QStringLiteral("tarnwick@localhost");
    const QString date = QStringLiteral("946684800 +0000");
    return {{QStringLiteral("GIT_AUTHOR_NAME"), name},     {QStringLiteral("GIT_AUTHOR_EMAIL"), email},
            {QStringLiteral("GIT_AUTHOR_DATE"), date},     {QStringLiteral("GIT_COMMITTER_NAME"), name},
            {QStringLiteral("GIT_COMMITTER_EMAIL"), email}, {QStringLiteral("GIT_COMMITTER_DATE"), date}};
}

QStringList previewCommit(const QString &tree, const QString &parent)
{
    QStringList arguments{QStringLiteral("commit-tree"), QStringLiteral("--no-gpg-sign"), QStringLiteral("-m"),
                          QStringLiteral("preview")};
    if (!parent.isEmpty())
        arguments << QStringLiteral("-p") << parent;
    arguments << tree + QStringLiteral("^{tree}");
    return arguments;
}

QString firstLine(const GitResult &result)
{
    return result.exitCode == 0 ? result.standardOutput.section(u'\n', 0, 0).trimmed() : QString();
}

QString keptAside(const QString &branch)
{
    return QStringLiteral("Ваши незакоммиченные изменения отложены для ветки «") + branch
        + QStringLiteral("»: вернуть их можно на ней кнопкой «Вернуть».");
}

QString nothingToDo(PickKind kind)
{
    return kind == PickKind::Copy
        ? QStringLiteral("Переносить нечего: изменения этого коммита уже есть в текущей ветке.")
        : QStringLiteral("Отменять нечего: изменения этого коммита в текущей ветке уже отменены.");
}

QString stoppedWithConflicts(PickKind kind)
{
    return kind == PickKind::Copy
        ? QStringLiteral("Перенос коммита остановился на конфликтах: выберите версию для каждого файла, затем "
                         "завершите или прервите перенос.")
        : QStringLiteral("Обратный коммит остановился на конфликтах: выберите версию для каждого файла, затем "
                         "завершите или прервите его.");
}

QString changesInTheWay(const QStringList &files)
{
    return QStringLiteral("Сначала закоммитьте или отложите свои изменения в этих файлах: ") + pathlists::firstNames(files);
}

QString joinedLines(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts)
        if (const QString trimmed = part.trimmed(); !trimmed.isEmpty())
            kept.append(trimmed);
    return kept.join(u'\n');
}

// Where the commit was not applied at all, the changes put aside come back at once; if they do not,
// the message says where they are.
QCoro::Task<GitResult> backAfterRefusal(GitService &git, QString folder, QString asideRef, QString branch,
                                        GitResult result, bool aside)
{
    if (aside && (co_await git.restoreSaved(std::move(folder), std::move(asideRef))).exitCode != 0)
        result.standardError = joinedLines({result.standardError, keptAside(branch)});
    co_return result;
}

} // namespace

QCoro::Task<GitService::PickPlan> GitService::planPick(QString folder, QString commit, PickKind kind, int mainline)
{
    // The status is the one run that costs on a big work tree: it goes alongside the others.
    QStringList statusQuery = readOnly(snapshot::statusEntryArguments());
    auto statusRun = git(folder, std::move(statusQuery));
    QStringList parentsQuery = readOnly({QStringLiteral("rev-list"), QStringLiteral("--parents"), QStringLiteral("-n1"),
                                         endOfOptions(), commit + QStringLiteral("^{commit}")});
    auto parentsRun = git(folder, std::move(parentsQuery));
    QStringList headQuery = readOnly({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                                      QStringLiteral("HEAD^{tree}")});
    auto headRun = git(folder, std::move(headQuery));
    QStringList folderQuery = readOnly({QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir")});
    auto folderRun = git(folder, std::move(folderQuery));

    const GitResult status = co_await statusRun;
    const GitResult parents = co_await parentsRun;
    const GitResult head = co_await headRun;
    const GitResult gitFolder = co_await folderRun;
    if (status.exitCode != 0)
        throw GitError(status.message());
    if (gitFolder.exitCode != 0)
        throw GitError(gitFolder.message());
    const QStringList hashes = firstLine(parents).split(u' ', Qt::SkipEmptyParts);
    if (hashes.isEmpty())
        throw GitError(QStringLiteral("Коммит не найден в репозитории."));
    const qsizetype parentCount = hashes.size() - 1;
    if (parentCount > 1 && mainline == 0)
        throw GitError(QStringLiteral("Это коммит слияния: выберите, какой из его родителей — основная линия."));
    if (mainline < 0 || mainline > parentCount)
        throw GitError(QStringLiteral("У коммита нет родителя с таким номером."));

    PickPlan plan;
    plan.commit = hashes.first();
    plan.gitFolder = gitFolder.standardOutput.trimmed();
    plan.hasChanges = !status.standardOutput.isEmpty();
    PickPreview &preview = plan.preview;

    // A root commit is compared with the empty tree, and so is an unborn branch.
    QString ours = firstLine(head);
    const QString parent = parentCount == 0 ? QString() : hashes.at(mainline == 0 ? 1 : mainline);
    QString emptyTree;
    if (parent.isEmpty() || ours.isEmpty()) {
        QStringList make{QStringLiteral("mktree")};
        const GitResult made = co_await git(folder, std::move(make));
        emptyTree = firstLine(made);
        if (emptyTree.isEmpty())
            throw GitError(made.message());
    }
    if (ours.isEmpty())
        ours = emptyTree;
    const QString parentSide = parent.isEmpty() ? emptyTree : parent;
    // A copy brings the change from the parent to the commit; a reverse, from the commit back.
    const QString base = kind == PickKind::Copy ? parentSide : plan.commit;
    const QString theirs = kind == PickKind::Copy ? plan.commit : parentSide;
    plan.theirs = theirs;

    QStringList filesQuery = readOnly({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                                       QStringLiteral("--no-relative"), QStringLiteral("--no-ext-diff"), QStringLiteral("-z"),
                                       endOfOptions(), base, theirs});
    auto filesRun = git(folder, std::move(filesQuery));

    // Git 2.39's merge-tree takes no merge base of its own: two commits made here, both children of
    // one that holds the base's tree, have exactly that base. Only loose objects are written.
    QStringList baseArguments = previewCommit(base, QString());
    const QString baseCommit = firstLine(co_await gitWithVariables(folder, std::move(baseArguments), previewIdentity()));
    if (!baseCommit.isEmpty()) {
        QStringList oursArguments = previewCommit(ours, baseCommit);
        QStringList theirsArguments = previewCommit(theirs, baseCommit);
        auto oursRun = gitWithVariables(folder, std::move(oursArguments), previewIdentity());
        auto theirsRun = gitWithVariables(folder, std::move(theirsArguments), previewIdentity());
        const QString oursCommit = firstLine(co_await oursRun);
        const QString theirsCommit = firstLine(co_await theirsRun);
        if (!oursCommit.isEmpty() && !theirsCommit.isEmpty()) {
            QStringList mergeQuery = readOnly({QStringLiteral("merge-tree"), QStringLiteral("--write-tree"),
                                               QStringLiteral("--name-only"), QStringLiteral("--no-messages"),
                                               QStringLiteral("-z"), oursCommit, theirsCommit});
            const GitResult merged = co_await git(folder, std::move(mergeQuery));
            const QStringList fields = pathlists::nulSeparated(merged.standardOutput);
            // Exit code 1 is a merge with conflicts; anything else (an older git) tells nothing.
            if ((merged.exitCode == 0 || merged.exitCode == 1) && !fields.isEmpty()) {
                plan.mergedTree = fields.first();
                preview.conflicts = merged.exitCode == 0 ? PickPreview::Conflicts::None : PickPreview::Conflicts::Expected;
                for (const QString &name : fields.mid(1))
                    if (!preview.conflictFiles.contains(name))
                        preview.conflictFiles.append(name);
                preview.nothingToDo = merged.exitCode == 0 && plan.mergedTree == ours;
            }
        }
    }
    const GitResult files = co_await filesRun;
    if (files.exitCode != 0)
        throw GitError(files.message());
    preview.files = pathlists::nulSeparated(files.standardOutput);

    // Git refuses to pick over staged changes of any file, and over changed or new files the
    // commit touches.
    const QSet<QString> touched(preview.files.cbegin(), preview.files.cend());
    for (const snapshot::StatusEntry &entry : snapshot::parseStatusEntries(status.standardOutput)) {
        if (entry.staged() || touched.contains(entry.path) || (!entry.original.isEmpty() && touched.contains(entry.original)))
            preview.changesInTheWay.append(entry.path);
    }
    co_return PickPlan(plan);
}

QCoro::Task<PickPreview> GitService::previewPick(QString folder, QString commit, PickKind kind, int mainline)
{
    const PickPlan plan = co_await planPick(std::move(folder), std::move(commit), kind, mainline);
    co_return PickPreview(plan.preview);
}

QCoro::Task<GitResult> GitService::pickCommit(QString folder, QString commit, PickKind kind, int mainline, QString asideRef)
{
    std::optional<PickPlan> planned;
    QString unreadable;
    try {
        planned = co_await planPick(folder, std::move(commit), kind, mainline);
    } catch (const GitError &error) {
        unreadable = error.message();
    }
    if (!planned)
        co_return GitResult::refusal(unreadable);
    const PickPlan &plan = *planned;
    const PickPreview &preview = plan.preview;

    if (unfinishedIn(plan.gitFolder) != RepositorySnapshot::Unfinished::None)
        co_return GitResult::refusal(
            QStringLiteral("Сначала разрешите конфликты и завершите или прервите незавершённую операцию."));
    // Git would stop with an empty commit and leave its sequencer waiting.
    if (preview.nothingToDo)
        co_return GitResult::refusal(nothingToDo(kind));
    if (asideRef.isEmpty() && !preview.changesInTheWay.isEmpty())
        co_return GitResult::refusal(changesInTheWay(preview.changesInTheWay));

    const QString branch = co_await branchForSubject(folder);
    bool aside = false;
    if (!asideRef.isEmpty() && plan.hasChanges) {
        const GitResult put =
            co_await putAside(folder, {}, asideRef, QStringLiteral("Оставлены на ветке «") + branch + QStringLiteral("»"));
        if (put.exitCode != 0)
            co_return put;
        aside = true;
    }
    // Git writes the commit's new files over ignored ones without a word. Without the merged tree
    // (an older git), every file of the other side that HEAD does not track is looked at.
    if (auto refused = co_await filesInTheWay(
            folder, QStringLiteral("HEAD"), plan.mergedTree.isEmpty() ? plan.theirs : plan.mergedTree,
            QStringLiteral("Коммит не применён: он заменил бы ваши файлы, которых нет в текущем коммите. Переместите "
                           "их и повторите: ")))
        co_return co_await backAfterRefusal(*this, folder, asideRef, branch, std::move(*refused), aside);

    QStringList arguments = kind == PickKind::Copy ? QStringList{QStringLiteral("cherry-pick")}
                                                   : QStringList{QStringLiteral("revert"), QStringLiteral("--no-edit")};
    if (mainline > 0)
        arguments << QStringLiteral("-m") << QString::number(mainline);
    arguments << plan.commit;
    GitResult picked = co_await gitWithoutEditor(folder, std::move(arguments));

    if (picked.exitCode == 0) {
        if (!aside)
            co_return picked;
        const GitResult restored = co_await restoreSaved(folder, asideRef);
        if (restored.exitCode == 0)
            co_return picked;
        QStringList conflictQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U"),
                                  QStringLiteral("-z")};
        const QStringList conflicts = pathlists::nulSeparated((co_await git(folder, std::move(conflictQuery))).standardOutput);
        picked.standardError = conflicts.isEmpty()
            ? QStringLiteral("Новый коммит создан, но ваши незакоммиченные изменения не вернулись и отложены для ветки «")
                + branch + QStringLiteral("»: вернуть их можно на ней кнопкой «Вернуть».")
            : QStringLiteral("Новый коммит создан, но ваши незакоммиченные изменения вернулись с конфликтами в файлах: ")
                + pathlists::firstNames(conflicts) + QStringLiteral(". Выберите версию для каждого из них. Их копия отложена для ветки «")
                + branch + QStringLiteral("».");
        picked.exitCode = 1;
        co_return picked;
    }

    QStringList conflictQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U"),
                              QStringLiteral("-z")};
    const QStringList conflicts = pathlists::nulSeparated((co_await git(folder, std::move(conflictQuery))).standardOutput);
    const RepositorySnapshot::Unfinished left = unfinishedIn(plan.gitFolder);
    if (!conflicts.isEmpty()) {
        // Git is mid-operation: the changes stay aside until it is finished or aborted.
        QStringList said;
        if (aside)
            said.append(keptAside(branch));
        said.append(stoppedWithConflicts(kind));
        picked.standardOutput = joinedLines({picked.standardOutput, picked.standardError});
        picked.standardError = said.join(u'\n');
        co_return picked;
    }
    if (left != RepositorySnapshot::Unfinished::None) {
        // Stopped without conflicts and with nothing staged: the commit turned out empty (a git
        // whose merge-tree could not tell beforehand). Its waiting state goes, nothing else changes.
        QStringList stagedQuery{QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--quiet")};
        if ((co_await git(folder, std::move(stagedQuery))).exitCode == 0) {
            QStringList quit{kind == PickKind::Copy ? QStringLiteral("cherry-pick") : QStringLiteral("revert"),
                             QStringLiteral("--quit")};
            co_await git(folder, std::move(quit));
            GitResult empty = GitResult::refusal(nothingToDo(kind));
            co_return co_await backAfterRefusal(*this, folder, asideRef, branch, std::move(empty), aside);
        }
        // Stopped mid-operation for another reason (a failed signature, say): as git left it.
        if (aside)
            picked.standardError = joinedLines({picked.standardError, keptAside(branch)});
        co_return picked;
    }
    // Refused before anything changed.
    const QString said = picked.message();
    // A revert that comes out empty commits nothing and says so as git's status does.
    GitResult refused = said.contains(QStringLiteral("nothing to commit")) || said.contains(QStringLiteral("no changes added to commit"))
        ? GitResult::refusal(nothingToDo(kind))
        : said.contains(QStringLiteral("would be overwritten"))
        ? GitResult::refusal(changesInTheWay(pathlists::namedInMessage(said)))
        : picked;
    co_return co_await backAfterRefusal(*this, folder, asideRef, branch, std::move(refused), aside);
}

} // namespace tarnwick
