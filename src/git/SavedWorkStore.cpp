#include "git/GitService.h"
#include "git/PathLists.h"
#include "git/SnapshotParsers.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

// Work put aside before the work tree is touched, kept in a repository of Tarnwick's own inside the
// git folder. Its refs are out of reach of every refspec of the user's repository (a mirror push or
// clone carries refs/*, never another repository), and it holds its own copy of the objects that
// only the saved work has, so that garbage collection in the user's repository cannot remove them.
// History both share is read through the store's alternates. Here: the store itself, its names,
// what it lists, and its tidying.
namespace tarnwick {
namespace {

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

QString GitService::newDiscardedRef(bool lines)
{
    // Named by the moment it entered the list, which savedAt reads back.
    QString ref = discardedPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (lines)
        ref += QStringLiteral("-lines");
    return ref;
}

QCoro::Task<QString> GitService::branchForSubject(QString folder)
{
    QStringList query{QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"), QStringLiteral("HEAD")};
    const QString branch = (co_await git(std::move(folder), std::move(query))).standardOutput.trimmed();
    co_return branch.isEmpty() ? QStringLiteral("(no branch)") : branch;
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

QCoro::Task<QList<SavedWork>> GitService::savedWork(QString folder, QString prefix)
{
    const QString store = co_await savedWorkStore(folder, false);
    QList<SavedWork> entries;
    if (store.isEmpty() || !QFileInfo::exists(store + QStringLiteral("/HEAD")))
        co_return entries;
    const GitResult listed = co_await inStore(store, snapshot::savedWorkArguments(prefix));
    if (listed.exitCode != 0)
        throw GitError(listed.message());
    for (const snapshot::SavedWorkRef &saved : snapshot::parseSavedWork(listed.standardOutput)) {
        SavedWork entry;
        entry.ref = saved.ref;
        entry.commit = saved.commit;
        entry.when = savedAt(entry.ref, saved.committed.value_or(QDateTime()));
        entry.branch = saved.branch;
        entry.description = saved.description;
        if (entry.description.startsWith(discardedLinesDescription())) {
            // Lines of one file, kept as the patch that took them away.
            entry.files = {entry.description.mid(discardedLinesDescription().size())};
            entries.append(std::move(entry));
            continue;
        }
        // Tracked files as the work tree or the index had them, then the new files of the third parent.
        const QList<QStringList> queries = snapshot::savedFilesArguments(entry.commit);
        entry.files = pathlists::nulSeparated((co_await inStore(store, queries[0])).standardOutput);
        entry.files += pathlists::nulSeparated((co_await inStore(store, queries[1])).standardOutput);
        entry.files.removeDuplicates();
        const GitResult untracked = co_await inStore(store, queries[2]);
        if (untracked.exitCode == 0) {
            entry.untracked = pathlists::nulSeparated(untracked.standardOutput);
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
    const GitResult listed =
        co_await git(folder, readOnly(snapshot::savedWorkArguments(QStringLiteral("refs/tarnwick/"))));
    if (listed.exitCode != 0)
        co_return listed;
    const QList<snapshot::SavedWorkRef> own = snapshot::parseSavedWork(listed.standardOutput);
    if (!own.isEmpty()) {
        const QString store = co_await savedWorkStore(folder, true);
        if (store.isEmpty())
            co_return GitResult::refusal(QStringLiteral("Не удалось создать хранилище сохранённых изменений в папке .git."));
        QStringList push = pushToStore(store, QStringLiteral("+refs/tarnwick/*:refs/tarnwick/*"));
        const GitResult moved = co_await git(folder, std::move(push));
        if (moved.exitCode != 0)
            co_return moved;
        // Gone from the repository only once the store has them, and only as they were when copied.
        for (const snapshot::SavedWorkRef &saved : own) {
            QStringList remove{QStringLiteral("update-ref"), QStringLiteral("-d"), saved.ref, saved.commit};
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
