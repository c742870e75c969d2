#include "git/GitService.h"
#include "git/SnapshotParsers.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

// Work put aside before the work tree is touched, kept in a repository of Tarnwick's own inside the
// git folder. Its refs are out of reach of every refspec of the user's repository (a mirror push or
// clone carries refs/*, never another repository), and it holds its own copy of the objects that
// only the saved work has, so that garbage collection in the user's repository cannot remove them.
// History both share is read through the store's alternates.
namespace tarnwick {
namespace {

using Variables = QList<std::pair<QString, QString>>;

QStringList nulSeparated(const QString &output)
{
    return output.split(snapshot::fieldSeparator, Qt::SkipEmptyParts);
}

QString firstNames(const QStringList &names)
{
    constexpr qsizetype named = 5;
    QString list = names.mid(0, named).join(QStringLiteral(", "));
    if (names.size() > named)
        list += QStringLiteral(", …");
    return list;
}

// One entry of `git status --porcelain=v1 -z`: its two letters, its path and, for a rename or
// copy, the path it came from.
struct StatusEntry {
    QString letters;
    QString path;
    QString original;

    bool untracked() const { return letters == u"??"; }
    // Added with intent only (`git add -N`): nothing of it is in the index yet, so it is kept and
    // brought back as a new file.
    bool intentToAdd() const { return letters == u" A"; }
    bool staged() const { return !untracked() && letters[0] != u' '; }
    bool conflicted() const { return GitChange{path, letters}.conflicted(); }
};

QList<StatusEntry> parseStatusEntries(const QString &output)
{
    QList<StatusEntry> entries;
    const QStringList fields = nulSeparated(output);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString &field = fields[i];
        if (field.size() < 4)
            continue;
        StatusEntry entry{field.left(2), field.mid(3), QString()};
        if ((field.startsWith(u'R') || field.startsWith(u'C')) && i + 1 < fields.size())
            entry.original = fields[++i];
        entries.append(std::move(entry));
    }
    return entries;
}

// "On main: message" → "message"; a branch name never holds ": ".
QString stashDescription(const QString &subject)
{
    const qsizetype at = subject.indexOf(QStringLiteral(": "));
    return at < 0 ? subject : subject.mid(at + 2);
}

QString stashBranch(const QString &subject)
{
    static const QRegularExpression onBranch(QStringLiteral("^(?:On|WIP on) ([^:]+):"));
    const QRegularExpressionMatch match = onBranch.match(subject);
    const QString branch = match.hasMatch() ? match.captured(1) : QString();
    return branch == u"(no branch)" ? QString() : branch;
}

// Tarnwick's own commits do not need the user's name, which may not even be set.
Variables ownIdentity(Variables variables = {})
{
    variables += {{QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Tarnwick")},
                  {QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("tarnwick@localhost")},
                  {QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Tarnwick")},
                  {QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("tarnwick@localhost")}};
    return variables;
}

// Paths for --pathspec-from-file: no command line is long enough for every changed file of a big
// work tree (Windows allows 32,767 characters).
bool writePathList(const QString &file, const QStringList &paths)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &path : paths) {
        bytes += path.toUtf8();
        bytes += '\0';
    }
    return out.write(bytes) == bytes.size() && out.flush();
}

QStringList fromFile(const QString &file)
{
    return {QStringLiteral("--pathspec-from-file=") + QDir::toNativeSeparators(file), QStringLiteral("--pathspec-file-nul")};
}

// Removes the new files the user discarded, and the folders they leave empty; never a folder that
// still holds anything (an ignored file, say).
void removeNewFiles(const QString &top, const QStringList &paths)
{
    const QDir root(top);
    for (const QString &path : paths) {
        QFile::remove(root.filePath(path));
        QString folder = QFileInfo(path).path();
        while (!folder.isEmpty() && folder != u"." && root.rmdir(folder))
            folder = QFileInfo(folder).path();
    }
}

// A push into the store copies exactly the objects it cannot already read through its alternates;
// none of the user's push settings (hooks, signing, tags, submodules) applies to it.
QStringList pushToStore(const QString &store, const QString &refspec)
{
    return {QStringLiteral("-c"),
            QStringLiteral("push.gpgSign=false"),
            QStringLiteral("push"),
            QStringLiteral("--quiet"),
            QStringLiteral("--no-verify"),
            QStringLiteral("--no-follow-tags"),
            QStringLiteral("--no-recurse-submodules"),
            store,
            refspec};
}

} // namespace

QString GitService::leftRef(const QString &branch)
{
    // Hexadecimal: "feature" and "feature/x" can both have work left on them, which as ref names
    // would clash (one would have to be a folder of the other).
    return leftPrefix() + QString::fromLatin1(branch.toUtf8().toHex());
}

QString GitService::storeFolderOf(const QString &commonFolder)
{
    return commonFolder + QStringLiteral("/tarnwick/saved");
}

QDateTime GitService::savedAt(const QString &ref, const QDateTime &otherwise)
{
    // The entry's name is the moment it entered its list, in milliseconds.
    static const QRegularExpression stamp(QStringLiteral("/(\\d{10,16})[^/]*$"));
    const QRegularExpressionMatch match = stamp.match(ref);
    return match.hasMatch() ? QDateTime::fromMSecsSinceEpoch(match.captured(1).toLongLong()) : otherwise;
}

QStringList GitService::savedRefsOnDisk(const QString &store, const QString &prefix)
{
    // Read without running git: the load asks on every refresh. The store's refs stay loose (it is
    // never packed), but a packed-refs file is read too.
    QStringList refs;
    const QString base = store + u'/' + prefix;
    const QDir folder(base);
    for (const QString &name : folder.entryList(QDir::Files | QDir::NoDotAndDotDot))
        refs.append(prefix + name);
    QFile packed(store + QStringLiteral("/packed-refs"));
    if (packed.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : packed.readAll().split('\n')) {
            const QString ref = QString::fromUtf8(line.mid(41)).trimmed();
            if (line.size() > 41 && line[40] == ' ' && ref.startsWith(prefix) && !refs.contains(ref))
                refs.append(ref);
        }
    }
    return refs;
}

QCoro::Task<GitResult> GitService::inStore(QString store, QStringList arguments)
{
    arguments.prepend(QStringLiteral("--git-dir=") + store);
    co_return co_await run(QString(), std::move(arguments));
}

QCoro::Task<QString> GitService::savedWorkStore(QString folder, bool create)
{
    QStringList query{QStringLiteral("rev-parse"), QStringLiteral("--git-common-dir")};
    const GitResult common = co_await git(folder, std::move(query));
    if (common.exitCode != 0 || common.standardOutput.trimmed().isEmpty())
        co_return QString();
    const QString commonFolder = QDir::cleanPath(QDir(folder).absoluteFilePath(common.standardOutput.trimmed()));
    const QString store = storeFolderOf(commonFolder);
    if (!create || QFileInfo::exists(store + QStringLiteral("/HEAD")))
        co_return store;

    // Made whole beside its place and moved there, so that a half-made store is never used.
    const QString making = store + QStringLiteral(".new-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    QDir().mkpath(QFileInfo(store).path());
    QStringList init{QStringLiteral("init"), QStringLiteral("--bare"), QStringLiteral("--quiet"),
                     QStringLiteral("--template="), making};
    const GitResult made = co_await run(QString(), std::move(init));
    if (made.exitCode != 0)
        co_return QString();
    QFile config(making + QStringLiteral("/config"));
    QFile alternates(making + QStringLiteral("/objects/info/alternates"));
    QDir().mkpath(making + QStringLiteral("/objects/info"));
    QDir().mkpath(making + QStringLiteral("/hooks"));
    // Nothing runs by itself in the store: no garbage collection that could pack its refs, and no
    // hook of the user's (core.hooksPath may be set for every repository). What a push brings is
    // kept as its pack: unpacked, an object the repository also has loose would be skipped as
    // present through the alternates, and gone from both after the repository's next prune.
    const QByteArray settings = "[gc]\n\tauto = 0\n[receive]\n\tautogc = false\n\tunpackLimit = 1\n[core]\n\thooksPath = \""
        + QDir::toNativeSeparators(store + QStringLiteral("/hooks")).toUtf8().replace('\\', "\\\\").replace('"', "\\\"")
        + "\"\n";
    const bool written = config.open(QIODevice::Append) && config.write(settings) == settings.size() && config.flush()
        && alternates.open(QIODevice::WriteOnly)
        && alternates.write(QDir::toNativeSeparators(commonFolder + QStringLiteral("/objects")).toUtf8() + '\n') > 0
        && alternates.flush();
    config.close();
    alternates.close();
    if (!written || !QDir().rename(making, store)) {
        QDir(making).removeRecursively();
        co_return QFileInfo::exists(store + QStringLiteral("/HEAD")) ? store : QString();
    }
    co_return store;
}

QCoro::Task<GitResult> GitService::keepInStore(QString folder, QString commit, QString ref)
{
    const QString store = co_await savedWorkStore(folder, true);
    if (store.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Не удалось создать хранилище сохранённых изменений в папке .git."));
    QStringList push = pushToStore(store, QStringLiteral("+") + commit + u':' + ref);
    co_return co_await git(std::move(folder), std::move(push));
}

QCoro::Task<GitResult> GitService::saveChanges(QString folder, QStringList paths, QString ref, QString description,
                                               bool withNewFiles)
{
    // The whole status, not limited to the paths: a rename is paired only when both its names
    // are in view.
    QStringList statusQuery{QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
                            QStringLiteral("--untracked-files=all")};
    const GitResult status = co_await git(folder, std::move(statusQuery));
    if (status.exitCode != 0)
        co_return status;
    // A path of the list, or inside a folder of it ("docs/"). A set: the list may name every one of
    // a hundred thousand changed files.
    QSet<QString> named;
    QStringList folders;
    for (const QString &wanted : std::as_const(paths)) {
        if (wanted.endsWith(u'/'))
            folders.append(wanted);
        else
            named.insert(wanted);
    }
    const auto chosen = [&paths, &named, &folders](const QString &path) {
        return paths.isEmpty() || named.contains(path)
            || std::any_of(folders.cbegin(), folders.cend(), [&path](const QString &folder) { return path.startsWith(folder); });
    };
    QStringList conflicted;
    QStringList tracked;   // changed in the index or the work tree
    QStringList untracked; // new files, and files only added with intent
    QStringList otherStaged;
    QStringList indexed;   // of those, the ones the index has
    QStringList intents;   // files only added with intent: in the index, yet saved as new
    for (const StatusEntry &entry : parseStatusEntries(status.standardOutput)) {
        // A rename goes whole: alone, one of its names would leave half of it staged.
        if (!chosen(entry.path) && (entry.original.isEmpty() || !chosen(entry.original))) {
            if (entry.staged()) {
                otherStaged.append(entry.path);
                if (!entry.original.isEmpty())
                    otherStaged.append(entry.original);
            }
            continue;
        }
        if (entry.conflicted())
            conflicted.append(entry.path);
        else if (entry.untracked() || entry.intentToAdd())
            untracked.append(entry.path);
        if (entry.intentToAdd())
            intents.append(entry.path);
        else
            tracked.append(entry.path);
        // Not in the index (a staged deletion, a rename's old name): nothing of the work tree to add.
        if (!entry.conflicted() && !entry.untracked() && !entry.intentToAdd() && entry.letters[0] != u'D')
            indexed.append(entry.path);
        if (!entry.original.isEmpty())
            tracked.append(entry.original);
    }
    if (!conflicted.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Сначала разрешите конфликты в: ") + firstNames(conflicted));
    if (!withNewFiles)
        untracked.clear();
    if (tracked.isEmpty() && untracked.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Здесь нечего откладывать: изменений нет."));

    QStringList where{QStringLiteral("rev-parse"), QStringLiteral("--git-dir"), QStringLiteral("--verify"),
                      QStringLiteral("-q"), QStringLiteral("HEAD^{commit}")};
    const QStringList place = (co_await git(folder, std::move(where))).standardOutput.split(u'\n', Qt::SkipEmptyParts);
    if (place.size() != 2)
        co_return GitResult::refusal(QStringLiteral("Отложить изменения можно после первого коммита."));
    const QString index = QDir(folder).absoluteFilePath(place[0].trimmed()) + QStringLiteral("/index");
    const QString head = place[1].trimmed();
    QStringList branchQuery{QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"),
                            QStringLiteral("HEAD")};
    QString branch = (co_await git(folder, std::move(branchQuery))).standardOutput.trimmed();
    if (branch.isEmpty())
        branch = QStringLiteral("(no branch)");

    // Git's stash shape, built in indexes of our own: the work tree and the user's index are only
    // read. The index commit holds the staged state of exactly these paths, the tree of the top
    // commit their work tree state, the third parent the new files.
    QTemporaryDir scratch;
    const QString ownIndex = scratch.filePath(QStringLiteral("index"));
    const QString trackedList = scratch.filePath(QStringLiteral("tracked"));
    const QString otherList = scratch.filePath(QStringLiteral("other"));
    const QString untrackedList = scratch.filePath(QStringLiteral("untracked"));
    if (!scratch.isValid() || !writePathList(trackedList, indexed) || !writePathList(otherList, otherStaged)
        || !writePathList(untrackedList, untracked))
        co_return GitResult::refusal(QStringLiteral("Не удалось подготовить сохранение изменений во временной папке."));
    const Variables withIndex = ownIdentity({{QStringLiteral("GIT_INDEX_FILE"), ownIndex}});
    if (QFileInfo::exists(index) && !QFile::copy(index, ownIndex))
        co_return GitResult::refusal(QStringLiteral("Не удалось прочитать индекс репозитория."));
    if (!QFileInfo::exists(ownIndex)) {
        QStringList read{QStringLiteral("read-tree"), head};
        const GitResult readTree = co_await gitWithVariables(folder, std::move(read), withIndex);
        if (readTree.exitCode != 0)
            co_return readTree;
    }
    if (!otherStaged.isEmpty()) {
        QStringList reset{QStringLiteral("reset"), QStringLiteral("-q"), head};
        reset += fromFile(otherList);
        const GitResult others = co_await gitWithVariables(folder, std::move(reset), withIndex, true);
        if (others.exitCode != 0)
            co_return others;
    }
    const auto writeTree = [this, &folder](Variables variables) {
        return gitWithVariables(folder, QStringList{QStringLiteral("write-tree")}, std::move(variables));
    };
    const GitResult indexTree = co_await writeTree(withIndex);
    if (indexTree.exitCode != 0)
        co_return indexTree;
    QStringList indexCommitArguments{QStringLiteral("commit-tree"), indexTree.standardOutput.trimmed(),
                                     QStringLiteral("-p"), head, QStringLiteral("-m"),
                                     QStringLiteral("index on ") + branch + QStringLiteral(": ") + description};
    const GitResult indexCommit = co_await gitWithVariables(folder, std::move(indexCommitArguments), withIndex);
    if (indexCommit.exitCode != 0)
        co_return indexCommit;

    if (paths.isEmpty() && !intents.isEmpty()) {
        // A path only added with intent is not saved as tracked: it goes with the new files.
        QStringList drop{QStringLiteral("update-index"), QStringLiteral("--force-remove"), QStringLiteral("--")};
        drop += intents;
        const GitResult dropped = co_await gitWithVariables(folder, std::move(drop), withIndex, true);
        if (dropped.exitCode != 0)
            co_return dropped;
    }
    if (!indexed.isEmpty()) {
        QStringList add{QStringLiteral("add"), QStringLiteral("--update")};
        // Every change: no pathspec at all, which git would match against every entry one by one.
        if (!paths.isEmpty())
            add += fromFile(trackedList);
        const GitResult added = co_await gitWithVariables(folder, std::move(add), withIndex, true);
        if (added.exitCode != 0)
            co_return added;
        const GitResult raw = co_await keepWorkTreeBytes(folder, indexed, ownIndex);
        if (raw.exitCode != 0)
            co_return raw;
    }
    const GitResult worktreeTree = co_await writeTree(withIndex);
    if (worktreeTree.exitCode != 0)
        co_return worktreeTree;

    QStringList top{QStringLiteral("commit-tree"), worktreeTree.standardOutput.trimmed(), QStringLiteral("-p"), head,
                    QStringLiteral("-p"), indexCommit.standardOutput.trimmed()};
    if (!untracked.isEmpty()) {
        const QString newIndex = scratch.filePath(QStringLiteral("untracked-index"));
        const Variables withNewIndex = ownIdentity({{QStringLiteral("GIT_INDEX_FILE"), newIndex}});
        QStringList add{QStringLiteral("add"), QStringLiteral("--force")};
        add += fromFile(untrackedList);
        const GitResult added = co_await gitWithVariables(folder, std::move(add), withNewIndex, true);
        if (added.exitCode != 0)
            co_return added;
        const GitResult raw = co_await keepWorkTreeBytes(folder, untracked, newIndex);
        if (raw.exitCode != 0)
            co_return raw;
        const GitResult newTree = co_await writeTree(withNewIndex);
        if (newTree.exitCode != 0)
            co_return newTree;
        QStringList newCommitArguments{QStringLiteral("commit-tree"), newTree.standardOutput.trimmed(), QStringLiteral("-m"),
                                       QStringLiteral("untracked files on ") + branch + QStringLiteral(": ") + description};
        const GitResult newCommit = co_await gitWithVariables(folder, std::move(newCommitArguments), withNewIndex);
        if (newCommit.exitCode != 0)
            co_return newCommit;
        top += {QStringLiteral("-p"), newCommit.standardOutput.trimmed()};
    }
    top += {QStringLiteral("-m"), QStringLiteral("On ") + branch + QStringLiteral(": ") + description};
    const GitResult saved = co_await gitWithVariables(folder, std::move(top), withIndex);
    if (saved.exitCode != 0)
        co_return saved;
    const QString commit = saved.standardOutput.trimmed();

    // Work left on a branch before is not replaced: it joins the discarded, where it is kept for the
    // whole time from now on.
    if (ref.startsWith(leftPrefix())) {
        const QString store = co_await savedWorkStore(folder, false);
        QStringList oldQuery{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), ref};
        const QString old = store.isEmpty() ? QString() : (co_await inStore(store, std::move(oldQuery))).standardOutput.trimmed();
        if (!old.isEmpty()) {
            QStringList keep{QStringLiteral("update-ref"),
                             discardedPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch())
                                 + QStringLiteral("-left"),
                             old, QString()};
            const GitResult kept = co_await inStore(store, std::move(keep));
            if (kept.exitCode != 0)
                co_return kept;
        }
    }
    const GitResult stored = co_await keepInStore(folder, commit, ref);
    if (stored.exitCode != 0)
        co_return stored;
    co_return GitResult{commit, QString(), 0};
}

QCoro::Task<GitResult> GitService::keepWorkTreeBytes(QString folder, QStringList paths, QString index)
{
    // A `clean` filter may change what it stores (drop a line, say), and the file would come back
    // different: files with a filter are kept as the work tree has them.
    QStringList filtered;
    constexpr qsizetype chunk = 500;
    for (qsizetype at = 0; at < paths.size(); at += chunk) {
        QStringList ask{QStringLiteral("check-attr"), QStringLiteral("-z"), QStringLiteral("filter"), QStringLiteral("--")};
        ask += paths.mid(at, chunk);
        const GitResult answer = co_await git(folder, std::move(ask));
        if (answer.exitCode != 0)
            co_return answer;
        const QStringList fields = answer.standardOutput.split(snapshot::fieldSeparator);
        for (qsizetype i = 0; i + 2 < fields.size(); i += 3) {
            const QString &value = fields[i + 2];
            if (value != u"unspecified" && value != u"unset" && QFileInfo(QDir(folder).filePath(fields[i])).isFile()
                && !QFileInfo(QDir(folder).filePath(fields[i])).isSymLink())
                filtered.append(fields[i]);
        }
    }
    if (filtered.isEmpty())
        co_return GitResult{};
    QStringList hash{QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--no-filters"), QStringLiteral("--")};
    hash += filtered;
    const GitResult hashed = co_await git(folder, std::move(hash));
    const QStringList blobs = hashed.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    if (hashed.exitCode != 0 || blobs.size() != filtered.size())
        co_return hashed.exitCode != 0 ? hashed : GitResult::refusal(QStringLiteral("Не удалось сохранить файлы."));
    QStringList place{QStringLiteral("update-index"), QStringLiteral("--add")};
    for (qsizetype i = 0; i < filtered.size(); ++i) {
        const bool executable = QFileInfo(QDir(folder).filePath(filtered[i])).isExecutable();
        place += {QStringLiteral("--cacheinfo"),
                  (executable ? QStringLiteral("100755,") : QStringLiteral("100644,")) + blobs[i].trimmed() + u','
                      + filtered[i]};
    }
    co_return co_await gitWithVariables(std::move(folder), std::move(place), {{QStringLiteral("GIT_INDEX_FILE"), index}});
}

QCoro::Task<GitResult> GitService::putAside(QString folder, QStringList paths, QString ref, QString description)
{
    const GitResult saved = co_await saveChanges(folder, paths, ref, description);
    if (saved.exitCode != 0)
        co_return saved;
    // Saved first; only now is anything taken out of the work tree and the index, and exactly what
    // the saved commit holds.
    QStringList heldQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                          QStringLiteral("-z"), saved.standardOutput + QStringLiteral("^1"), saved.standardOutput};
    QStringList indexQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                           QStringLiteral("-z"), saved.standardOutput + QStringLiteral("^1"),
                           saved.standardOutput + QStringLiteral("^2")};
    QStringList newQuery{QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"), QStringLiteral("-z"),
                         saved.standardOutput + QStringLiteral("^3")};
    const GitResult held = co_await git(folder, std::move(heldQuery));
    const GitResult heldInIndex = co_await git(folder, std::move(indexQuery));
    const GitResult heldNew = co_await git(folder, std::move(newQuery));
    if (held.exitCode != 0 || heldInIndex.exitCode != 0)
        co_return held.exitCode != 0 ? held : heldInIndex;
    QStringList tracked = nulSeparated(held.standardOutput) + nulSeparated(heldInIndex.standardOutput);
    tracked.removeDuplicates();
    const QStringList untracked = heldNew.exitCode == 0 ? nulSeparated(heldNew.standardOutput) : QStringList();
    // A file added with intent is in the index but kept as new: it leaves the index too.
    QStringList intents;
    if (!untracked.isEmpty()) {
        QStringList inIndex{QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--")};
        inIndex += untracked;
        intents = nulSeparated((co_await gitWithPaths(folder, std::move(inIndex))).standardOutput);
    }
    tracked += intents;
    if (!tracked.isEmpty()) {
        QTemporaryDir scratch;
        const QString list = scratch.filePath(QStringLiteral("paths"));
        if (!scratch.isValid() || !writePathList(list, tracked))
            co_return GitResult::refusal(QStringLiteral("Изменения сохранены в «Недавно отменённые», но не убраны: не "
                                                        "удалось подготовить список файлов."));
        QStringList restore{QStringLiteral("restore"), QStringLiteral("--source=HEAD"), QStringLiteral("--staged"),
                            QStringLiteral("--worktree")};
        // Every change: the whole tree, not each file named (git would match every name against
        // every entry of a big index).
        if (paths.isEmpty())
            restore += {QStringLiteral("--"), QStringLiteral(".")};
        else
            restore += fromFile(list);
        const GitResult restored = co_await gitWithPaths(folder, std::move(restore));
        if (restored.exitCode != 0)
            co_return restored;
    }
    removeNewFiles(folder, untracked);
    co_return saved;
}

QCoro::Task<QList<SavedWork>> GitService::savedWork(QString folder, QString prefix)
{
    const QString store = co_await savedWorkStore(folder, false);
    QList<SavedWork> entries;
    if (store.isEmpty() || !QFileInfo::exists(store + QStringLiteral("/HEAD")))
        co_return entries;
    QStringList list{QStringLiteral("for-each-ref"),
                     QStringLiteral("--format=%(refname)%00%(objectname)%00%(committerdate:iso-strict)%00%(subject)"),
                     prefix};
    const GitResult listed = co_await inStore(store, std::move(list));
    if (listed.exitCode != 0)
        throw GitError(listed.message());
    for (const QString &line : listed.standardOutput.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(snapshot::fieldSeparator);
        if (parts.size() < 4)
            continue;
        SavedWork entry;
        entry.ref = parts[0];
        entry.commit = parts[1];
        entry.when = savedAt(entry.ref, snapshot::parseIsoDate(parts[2]).value_or(QDateTime()));
        entry.branch = stashBranch(parts[3]);
        entry.description = stashDescription(parts[3]);
        if (entry.description.startsWith(discardedLinesDescription())) {
            // Lines of one file, kept as the patch that took them away.
            entry.files = {entry.description.mid(discardedLinesDescription().size())};
            entries.append(std::move(entry));
            continue;
        }
        // Tracked files as the work tree or the index had them, then the new files of the third parent.
        QStringList tracked{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                            QStringLiteral("-z"), entry.commit + QStringLiteral("^1"), entry.commit};
        QStringList staged{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                           QStringLiteral("-z"), entry.commit + QStringLiteral("^1"), entry.commit + QStringLiteral("^2")};
        entry.files = nulSeparated((co_await inStore(store, std::move(tracked))).standardOutput);
        entry.files += nulSeparated((co_await inStore(store, std::move(staged))).standardOutput);
        entry.files.removeDuplicates();
        QStringList added{QStringLiteral("ls-tree"), QStringLiteral("-r"), QStringLiteral("--name-only"),
                          QStringLiteral("-z"), entry.commit + QStringLiteral("^3")};
        const GitResult untracked = co_await inStore(store, std::move(added));
        if (untracked.exitCode == 0) {
            entry.untracked = nulSeparated(untracked.standardOutput);
            entry.files += entry.untracked;
        }
        entries.append(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SavedWork &a, const SavedWork &b) { return a.when > b.when; });
    co_return entries;
}

QCoro::Task<GitResult> GitService::fetchSaved(QString folder, QString store, QString ref)
{
    // The objects come back into the repository before anything uses them: an index that named a
    // blob only the store has would break the next commit.
    QStringList fetch{QStringLiteral("-c"), QStringLiteral("gc.auto=0"), QStringLiteral("-c"),
                      QStringLiteral("maintenance.auto=false"), QStringLiteral("fetch"), QStringLiteral("--quiet"),
                      QStringLiteral("--no-tags"), QStringLiteral("--no-write-fetch-head"),
                      QStringLiteral("--recurse-submodules=no"), store, ref};
    co_return co_await git(std::move(folder), std::move(fetch));
}

QCoro::Task<GitResult> GitService::restoreSaved(QString folder, QString ref)
{
    const GitResult notFound = GitResult::refusal(QStringLiteral("Сохранённые изменения не найдены."));
    if (!ref.startsWith(QStringLiteral("refs/tarnwick/")))
        co_return notFound;
    const QString store = co_await savedWorkStore(folder, false);
    if (store.isEmpty())
        co_return notFound;
    QStringList resolve{QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                        ref + QStringLiteral("^{commit}")};
    const GitResult resolved = co_await inStore(store, std::move(resolve));
    const QString commit = resolved.standardOutput.trimmed();
    if (resolved.exitCode != 0 || commit.isEmpty())
        co_return notFound;
    const GitResult fetched = co_await fetchSaved(folder, store, ref);
    if (fetched.exitCode != 0)
        co_return fetched;

    const QList<SavedWork> all = co_await savedWork(folder, ref);
    const auto entry = firstOrNull(all, [&ref](const SavedWork &work) { return work.ref == ref; });
    const auto forget = [this, &store, &ref, &commit]() -> QCoro::Task<GitResult> {
        QStringList remove{QStringLiteral("update-ref"), QStringLiteral("-d"), ref, commit};
        co_return co_await inStore(store, std::move(remove));
    };
    if (entry && entry->description.startsWith(discardedLinesDescription())) {
        const GitResult lines = co_await restoreDiscardedLines(folder, commit);
        if (lines.exitCode == 0)
            co_await forget();
        co_return lines;
    }
    const QString changedSince = QStringLiteral("Не возвращено: эти файлы изменились с тех пор. Сохраните или "
                                                "отмените их изменения и повторите: ");
    // Git writes the new files before it checks the others: check first, so that a refusal leaves
    // the work tree exactly as it was.
    if (entry && !entry->files.isEmpty()) {
        QStringList statusQuery{QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
                                QStringLiteral("--untracked-files=all"), QStringLiteral("--ignored"),
                                QStringLiteral("--")};
        statusQuery += entry->files;
        const GitResult status = co_await gitWithPaths(folder, std::move(statusQuery));
        if (status.exitCode != 0)
            co_return status;
        QStringList listed;
        for (const StatusEntry &line : parseStatusEntries(status.standardOutput))
            listed.append(line.path);
        // A file already as the saved work has it is no obstacle: only one whose content differs
        // would be overwritten.
        QStringList differs{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                            QStringLiteral("-z"), commit, QStringLiteral("--")};
        differs += listed;
        const GitResult different = listed.isEmpty() ? GitResult{} : co_await gitWithPaths(folder, std::move(differs));
        const QStringList differingList = nulSeparated(different.standardOutput);
        const QSet<QString> differing(differingList.cbegin(), differingList.cend());
        const QSet<QString> added(entry->untracked.cbegin(), entry->untracked.cend());
        QStringList changed;
        for (const QString &path : listed)
            if (differing.contains(path) || added.contains(path))
                changed.append(path);
        if (!changed.isEmpty())
            co_return GitResult::refusal(changedSince + firstNames(changed));
        QStringList present;
        for (const QString &path : entry->untracked)
            if (QFileInfo::exists(QDir(folder).filePath(path)))
                present.append(path);
        if (!present.isEmpty())
            co_return GitResult::refusal(changedSince + firstNames(present));
    }

    // Where the branch still has these files as they were when saved, each is written back exactly
    // as it was, in the index and in the work tree: no merge, so nothing another file has staged
    // stands in the way (git's own stash apply refuses then).
    if (entry && !entry->files.isEmpty()) {
        const QSet<QString> added(entry->untracked.cbegin(), entry->untracked.cend());
        QStringList tracked;
        for (const QString &path : entry->files)
            if (!added.contains(path))
                tracked.append(path);
        QStringList movedQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
                               QStringLiteral("-z"), commit + QStringLiteral("^1"), QStringLiteral("HEAD"),
                               QStringLiteral("--")};
        movedQuery += tracked;
        const GitResult moved = tracked.isEmpty() ? GitResult{} : co_await gitWithPaths(folder, std::move(movedQuery));
        if (moved.exitCode == 0 && moved.standardOutput.isEmpty()) {
            const GitResult written = co_await writeBack(folder, commit, tracked, entry->untracked);
            if (written.exitCode == 0)
                co_await forget();
            co_return written;
        }
    }

    QStringList apply{QStringLiteral("stash"), QStringLiteral("apply"), QStringLiteral("--index"), QStringLiteral("--quiet"),
                      commit};
    GitResult applied = co_await git(folder, apply);
    if (applied.exitCode != 0 && applied.message().contains(QStringLiteral("--index"))) {
        // The staged part no longer fits the index (the branch moved): the files come back unstaged.
        apply.removeOne(QStringLiteral("--index"));
        applied = co_await git(folder, std::move(apply));
    }
    if (applied.exitCode == 0) {
        co_await forget();
        co_return GitResult{};
    }
    // Say what is on disk: files git merged with conflicts are in the work tree now, with markers.
    QStringList conflictQuery{QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U"),
                              QStringLiteral("-z")};
    const QStringList conflicts = nulSeparated((co_await git(folder, std::move(conflictQuery))).standardOutput);
    if (!conflicts.isEmpty())
        co_return GitResult::refusal(QStringLiteral("Изменения возвращены, но ветка с тех пор изменилась, и в этих файлах "
                                                    "конфликты: ")
                                     + firstNames(conflicts)
                                     + QStringLiteral(". Выберите версию для каждого из них. Сохранённая копия осталась "
                                                      "в «Недавно отменённые»."));
    QStringList names;
    if (entry) {
        for (const QString &line : applied.message().split(u'\n'))
            if (line.startsWith(u'\t') && entry->files.contains(line.trimmed()))
                names.append(line.trimmed());
    }
    if (!names.isEmpty())
        co_return GitResult::refusal(changedSince + firstNames(names));
    co_return applied; // kept in the store: it can be tried again
}

QCoro::Task<GitResult> GitService::writeBack(QString folder, QString commit, QStringList tracked, QStringList untracked)
{
    QTemporaryDir scratch;
    const QString trackedList = scratch.filePath(QStringLiteral("tracked"));
    const QString untrackedList = scratch.filePath(QStringLiteral("untracked"));
    if (!scratch.isValid() || !writePathList(trackedList, tracked) || !writePathList(untrackedList, untracked))
        co_return GitResult::refusal(QStringLiteral("Не удалось подготовить сохранение изменений во временной папке."));
    const auto restore = [this, &folder](QString source, QStringList how, QString list) -> QCoro::Task<GitResult> {
        QStringList arguments{QStringLiteral("restore"), QStringLiteral("--source=") + source};
        arguments += how;
        arguments += fromFile(list);
        co_return co_await gitWithPaths(folder, std::move(arguments));
    };
    // The work tree first, then the index: each side from its own tree of the saved commit.
    if (!tracked.isEmpty()) {
        const GitResult worktree = co_await restore(commit, {QStringLiteral("--worktree")}, trackedList);
        if (worktree.exitCode != 0)
            co_return worktree;
        const GitResult index = co_await restore(commit + QStringLiteral("^2"), {QStringLiteral("--staged")}, trackedList);
        if (index.exitCode != 0)
            co_return index;
    }
    if (!untracked.isEmpty()) {
        const GitResult added = co_await restore(commit + QStringLiteral("^3"), {QStringLiteral("--worktree")}, untrackedList);
        if (added.exitCode != 0)
            co_return added;
    }
    co_return GitResult{};
}

QCoro::Task<GitResult> GitService::deleteSaved(QString folder, QString ref)
{
    const QString store = co_await savedWorkStore(folder, false);
    if (store.isEmpty() || !ref.startsWith(QStringLiteral("refs/tarnwick/")))
        co_return GitResult::refusal(QStringLiteral("Сохранённые изменения не найдены."));
    QStringList remove{QStringLiteral("update-ref"), QStringLiteral("-d"), ref};
    co_return co_await inStore(store, std::move(remove));
}

bool GitService::savedWorkWantsTidying(const QString &gitFolder)
{
    if (gitFolder.isEmpty())
        return false;
    const QString common = commonFolderOf(gitFolder);
    QDirIterator own(common + QStringLiteral("/refs/tarnwick"), QDir::Files, QDirIterator::Subdirectories);
    if (own.hasNext())
        return true;
    QFile packed(common + QStringLiteral("/packed-refs"));
    if (packed.open(QIODevice::ReadOnly) && packed.readAll().contains(" refs/tarnwick/"))
        return true;
    const QString store = storeFolderOf(common);
    const QDateTime limit = QDateTime::currentDateTime().addDays(-discardedDays);
    const QStringList discarded = savedRefsOnDisk(store, discardedPrefix());
    return std::any_of(discarded.cbegin(), discarded.cend(), [&limit](const QString &ref) {
        const QDateTime when = savedAt(ref, QDateTime());
        return when.isValid() && when < limit;
    });
}

QCoro::Task<GitResult> GitService::tidySavedWork(QString folder)
{
    bool changed = false;
    // Work an earlier version kept under the repository's own refs moves into the store.
    QStringList own{QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)%00%(objectname)"),
                    QStringLiteral("refs/tarnwick/")};
    const GitResult listed = co_await git(folder, readOnly(std::move(own)));
    if (listed.exitCode != 0)
        co_return listed;
    const QStringList lines = listed.standardOutput.split(u'\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty()) {
        const QString store = co_await savedWorkStore(folder, true);
        if (store.isEmpty())
            co_return GitResult::refusal(QStringLiteral("Не удалось создать хранилище сохранённых изменений в папке .git."));
        QStringList push = pushToStore(store, QStringLiteral("+refs/tarnwick/*:refs/tarnwick/*"));
        const GitResult moved = co_await git(folder, std::move(push));
        if (moved.exitCode != 0)
            co_return moved;
        // Gone from the repository only once the store has them, and only as they were when copied.
        for (const QString &line : lines) {
            const QStringList parts = line.split(snapshot::fieldSeparator);
            if (parts.size() < 2)
                continue;
            QStringList remove{QStringLiteral("update-ref"), QStringLiteral("-d"), parts[0], parts[1]};
            co_await git(folder, std::move(remove));
        }
        // Moved now: not expired in the same call, whatever their age.
        co_return GitResult{QStringLiteral("changed"), QString(), 0};
    }
    const QString store = co_await savedWorkStore(folder, false);
    if (!store.isEmpty() && QFileInfo::exists(store + QStringLiteral("/HEAD"))) {
        const QDateTime limit = QDateTime::currentDateTime().addDays(-discardedDays);
        for (const QString &ref : savedRefsOnDisk(store, discardedPrefix())) {
            const QDateTime when = savedAt(ref, QDateTime());
            if (!when.isValid() || when >= limit)
                continue;
            QStringList expire{QStringLiteral("update-ref"), QStringLiteral("-d"), ref};
            if ((co_await inStore(store, std::move(expire))).exitCode == 0)
                changed = true;
        }
    }
    co_return GitResult{changed ? QStringLiteral("changed") : QString(), QString(), 0};
}

} // namespace tarnwick
