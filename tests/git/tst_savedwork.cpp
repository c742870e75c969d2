#include "git/GitService.h"
#include "git/ProcessRun.h"

#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QDateTime>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// The store of saved work: what goes in is exactly what was chosen, it stays on this computer and
// through garbage collection, and it comes back as it was, or the message says what is on disk.
class SavedWorkTest : public QObject
{
    Q_OBJECT

    static QByteArray read(const TestRepository &repository, const QString &relative)
    {
        QFile file(repository.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static QString status(const TestRepository &repository)
    {
        return repository.git({u"status"_s, u"--porcelain=v1"_s, u"--untracked-files=all"_s});
    }
    static QString staged(const TestRepository &repository, const QString &path)
    {
        return repository.git({u"show"_s, u":"_s + path});
    }
    static QString ref(int n) { return GitService::discardedPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch() + n); }
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

private Q_SLOTS:
    // A secret in discarded work never leaves with the repository, and survives git's own clean-up.
    void storeStaysOnThisComputer()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.write(u"a.txt"_s, "password=hunter2\n");
        repository.write(u"secret.env"_s, "TOKEN=s3cr3t\n");
        repository.git({u"config"_s, u"remote.backup.push"_s, u"refs/*:refs/*"_s});
        const QString secretBlob = repository.git({u"hash-object"_s, u"secret.env"_s}).trimmed();
        const QString saved = ref(0);
        QCOMPARE(await(git.putAside(repository.path(), {}, saved, u"x"_s)).exitCode, 0);
        QCOMPARE(status(repository), QString());
        QCOMPARE(repository.git({u"for-each-ref"_s, u"refs/tarnwick/"_s}), QString());
        QCOMPARE(repository.git({u"stash"_s, u"list"_s}), QString());

        const TestRepository pushed = TestRepository::createBare(sandbox, u"pushed.git"_s);
        repository.git({u"push"_s, u"-q"_s, u"--mirror"_s, pushed.path()});
        const TestRepository byRefspec = TestRepository::createBare(sandbox, u"refspec.git"_s);
        repository.git({u"push"_s, u"-q"_s, byRefspec.path(), u"refs/*:refs/*"_s});
        const QString mirror = sandbox.pathFor(u"mirror.git"_s);
        repository.git({u"clone"_s, u"-q"_s, u"--mirror"_s, u"--no-local"_s, repository.path(), mirror});
        const QString copies[] = {pushed.path(), byRefspec.path(), mirror};
        for (const QString &copy : copies) {
            QVERIFY2(repository.tryGit({u"--git-dir="_s + copy, u"cat-file"_s, u"-e"_s, secretBlob}).exitCode != 0,
                     qPrintable(copy));
            QCOMPARE(repository.git({u"--git-dir="_s + copy, u"for-each-ref"_s, u"refs/tarnwick/"_s}), QString());
        }

        // git gc --prune=now with expired reflogs removes every unreferenced object of the repository.
        repository.git({u"reflog"_s, u"expire"_s, u"--expire=now"_s, u"--all"_s});
        repository.git({u"gc"_s, u"-q"_s, u"--prune=now"_s});
        const QList<SavedWork> listed = await(git.savedWork(repository.path(), GitService::discardedPrefix()));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(sorted(listed[0].files), (QStringList{u"a.txt"_s, u"secret.env"_s}));
        QCOMPARE(await(git.restoreSaved(repository.path(), saved)).exitCode, 0);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("password=hunter2\n"));
        QCOMPARE(read(repository, u"secret.env"_s), QByteArray("TOKEN=s3cr3t\n"));
        QVERIFY(await(git.savedWork(repository.path(), GitService::discardedPrefix())).isEmpty());
        // The restored blobs are the repository's own again: a commit of them works after another gc.
        repository.git({u"gc"_s, u"-q"_s, u"--prune=now"_s});
        repository.git({u"add"_s, u"-A"_s});
        repository.git({u"commit"_s, u"-q"_s, u"-m"_s, u"kept"_s});
        repository.git({u"fsck"_s, u"--no-progress"_s});
    }

    // Exactly the files chosen go and come back: other files' staged and unstaged states are
    // neither saved nor touched.
    void exactlyTheChosenFiles()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.commit(u"b.txt"_s, "b\n");
        repository.commit(u"c.txt"_s, "c\n");
        repository.commit(u"d.txt"_s, "d\n");
        repository.write(u"a.txt"_s, "a edited\n");
        repository.write(u"b.txt"_s, "b staged\n");
        repository.git({u"add"_s, u"b.txt"_s});
        repository.write(u"b.txt"_s, "b staged then edited\n");

        const QString first = ref(0);
        QCOMPARE(await(git.putAside(repository.path(), {u"a.txt"_s}, first, u"x"_s)).exitCode, 0);
        QCOMPARE(status(repository), u"MM b.txt\n"_s);
        QCOMPARE(staged(repository, u"b.txt"_s), u"b staged\n"_s);
        const QList<SavedWork> listed = await(git.savedWork(repository.path(), GitService::discardedPrefix()));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].files, QStringList{u"a.txt"_s});
        // b.txt is exactly as it was: the entry comes back.
        QCOMPARE(await(git.restoreSaved(repository.path(), first)).exitCode, 0);
        QCOMPARE(status(repository), u" M a.txt\nMM b.txt\n"_s);

        // A staged deletion and a staged rename with an edit come back staged, as they were.
        repository.git({u"rm"_s, u"-q"_s, u"c.txt"_s});
        repository.git({u"mv"_s, u"d.txt"_s, u"moved.txt"_s});
        repository.write(u"moved.txt"_s, "d edited\n");
        const QString before = status(repository);
        const QString second = ref(1);
        const GitResult both = await(git.putAside(repository.path(), {u"c.txt"_s, u"moved.txt"_s}, second, u"x"_s));
        QVERIFY2(both.exitCode == 0, qPrintable(both.message()));
        QCOMPARE(status(repository), u" M a.txt\nMM b.txt\n"_s);
        QCOMPARE(read(repository, u"d.txt"_s), QByteArray("d\n"));
        const GitResult back = await(git.restoreSaved(repository.path(), second));
        QVERIFY2(back.exitCode == 0, qPrintable(back.message()));
        QCOMPARE(status(repository), before);
        QCOMPARE(read(repository, u"moved.txt"_s), QByteArray("d edited\n"));

        // An older one-file entry brings back that file only, whatever else is staged since.
        repository.git({u"reset"_s, u"-q"_s, u"--hard"_s});
        repository.write(u"a.txt"_s, "a again\n");
        const QString third = ref(2);
        QCOMPARE(await(git.putAside(repository.path(), {u"a.txt"_s}, third, u"x"_s)).exitCode, 0);
        repository.write(u"b.txt"_s, "b staged later\n");
        repository.git({u"add"_s, u"b.txt"_s});
        QCOMPARE(await(git.restoreSaved(repository.path(), third)).exitCode, 0);
        QCOMPARE(status(repository), u" M a.txt\nM  b.txt\n"_s);
        QCOMPARE(staged(repository, u"b.txt"_s), u"b staged later\n"_s);
    }

    // Files git's own stash refuses or changes: added with intent, behind a lossy clean filter, next
    // to a conflict.
    void awkwardFiles()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.write(u"intent.txt"_s, "only intended\n");
        repository.git({u"add"_s, u"-N"_s, u"intent.txt"_s});
        const QString all = ref(0);
        QCOMPARE(await(git.putAside(repository.path(), {}, all, u"x"_s)).exitCode, 0);
        QCOMPARE(status(repository), QString());
        QCOMPARE(await(git.restoreSaved(repository.path(), all)).exitCode, 0);
        QCOMPARE(read(repository, u"intent.txt"_s), QByteArray("only intended\n"));

        // A clean filter that drops lines: the file is kept as the work tree had it, byte for byte.
        repository.git({u"reset"_s, u"-q"_s});
        QFile::remove(repository.filePath(u"intent.txt"_s));
        repository.git({u"config"_s, u"filter.lossy.clean"_s, u"grep -v DROP || true"_s});
        repository.git({u"config"_s, u"filter.lossy.smudge"_s, u"cat"_s});
        repository.commit(u".gitattributes"_s, "*.cfg filter=lossy\n");
        repository.commit(u"app.cfg"_s, "one\n");
        repository.write(u"app.cfg"_s, "one\nDROP keep me\ntwo\n");
        repository.write(u"new.cfg"_s, "DROP new\n");
        const QString filtered = ref(1);
        QCOMPARE(await(git.putAside(repository.path(), {u"app.cfg"_s, u"new.cfg"_s}, filtered, u"x"_s)).exitCode, 0);
        QCOMPARE(read(repository, u"app.cfg"_s), QByteArray("one\n"));
        QCOMPARE(await(git.restoreSaved(repository.path(), filtered)).exitCode, 0);
        QCOMPARE(read(repository, u"app.cfg"_s), QByteArray("one\nDROP keep me\ntwo\n"));
        QCOMPARE(read(repository, u"new.cfg"_s), QByteArray("DROP new\n"));

        // One file discarded while another is conflicted: the conflict stays as it was.
        const TestRepository merging = TestRepository::diverged(sandbox, u"merging"_s);
        merging.commit(u"other.txt"_s, "o\n");
        QVERIFY(merging.tryGit({u"merge"_s, u"side"_s}).exitCode != 0);
        merging.write(u"other.txt"_s, "o edited\n");
        const QString one = ref(2);
        const GitResult discarded = await(git.putAside(merging.path(), {u"other.txt"_s}, one, u"x"_s));
        QVERIFY2(discarded.exitCode == 0, qPrintable(discarded.message()));
        QCOMPARE(read(merging, u"other.txt"_s), QByteArray("o\n"));
        QCOMPARE(status(merging), u"UU a.txt\n"_s);
        QVERIFY(QFileInfo::exists(merging.filePath(u".git/MERGE_HEAD"_s)));
    }

    // Stopped half-way: whatever the undo or the discard would overwrite is already in the store,
    // or still on disk. A slow smudge filter makes git's checkout last long enough to be stopped.
    void stoppedHalfWay()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.git({u"config"_s, u"filter.slow.smudge"_s, u"sleep 1; cat"_s});
        repository.git({u"config"_s, u"filter.slow.clean"_s, u"cat"_s});
        repository.commit(u".gitattributes"_s, "*.bin filter=slow\n");
        for (const QString &name : {u"1.bin"_s, u"2.bin"_s, u"3.bin"_s, u"4.bin"_s})
            repository.commit(name, "old\n");
        repository.commit(u"a.txt"_s, "a\n");
        for (const QString &name : {u"1.bin"_s, u"2.bin"_s, u"3.bin"_s, u"4.bin"_s})
            repository.write(name, "new\n");
        repository.git({u"add"_s, u"."_s});
        repository.write(u"a.txt"_s, "a edited, not staged\n");
        const auto stopAfter = [](int milliseconds) {
            auto *owner = new QObject;
            QTimer::singleShot(milliseconds, owner, [owner] { delete owner; });
            return owner;
        };
        // Somewhere: on disk, or in a saved entry that brings it back.
        const auto kept = [&](const QByteArray &content) {
            if (read(repository, u"a.txt"_s) == content)
                return true;
            for (const SavedWork &entry : await(git.savedWork(repository.path(), GitService::discardedPrefix()))) {
                const QString store = GitService::storeFolderOf(repository.path() + u"/.git"_s);
                const CommandOutput shown = repository.tryGit({u"--git-dir="_s + store, u"show"_s, entry.commit + u":a.txt"_s});
                if (shown.standardOutput.toUtf8() == content)
                    return true;
            }
            return false;
        };

        // The commit of the staged files, undone, stopped while git writes them back.
        const std::optional<WorkState> before = await(git.captureState(repository.path()));
        QCOMPARE(await(git.commit(repository.path(), u"bins"_s)).exitCode, 0);
        const std::optional<WorkState> after = await(git.captureState(repository.path()));
        QVERIFY(before && after);
        const auto undoing = git.stoppable(stopAfter(1500));
        await(undoing->restoreState(repository.path(), *before, *after));
        QVERIFY(kept("a edited, not staged\n"));
        QCOMPARE(repository.git({u"stash"_s, u"list"_s}), QString());

        // A discard of everything, stopped while git writes the committed versions back.
        QFile::remove(repository.filePath(u".git/index.lock"_s));
        repository.git({u"reset"_s, u"-q"_s, u"--hard"_s, after->head});
        repository.write(u"a.txt"_s, "a edited again\n");
        for (const QString &name : {u"1.bin"_s, u"2.bin"_s, u"3.bin"_s, u"4.bin"_s})
            repository.write(name, "newer\n");
        const auto discarding = git.stoppable(stopAfter(1500));
        await(discarding->putAside(repository.path(), {}, ref(0), u"x"_s));
        QVERIFY(kept("a edited again\n"));
        QCOMPARE(repository.git({u"stash"_s, u"list"_s}), QString());
        QVERIFY(tarnwick::detail::settleRuns(std::chrono::seconds(20)));
    }

    // A symbolic link, CRLF bytes, an executable bit and a staged rename, discarded and brought back
    // twice in a row, and one file discarded in the middle of a rebase: every byte, mode and index
    // entry as before.
    void bytesModesAndIndexKept()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"crlf.txt"_s, "one\r\ntwo\r\n");
        repository.commit(u"run.sh"_s, "echo hi\n");
        repository.commit(u"old.txt"_s, "old\n");
        QVERIFY(QFile::link(u"crlf.txt"_s, repository.filePath(u"link"_s)));
        repository.git({u"add"_s, u"link"_s});
        repository.git({u"commit"_s, u"-q"_s, u"-m"_s, u"link"_s});
        repository.write(u"crlf.txt"_s, "one\r\ntwo changed\r\n");
        QFile::remove(repository.filePath(u"link"_s));
        QVERIFY(QFile::link(u"run.sh"_s, repository.filePath(u"link"_s)));
        QFile::setPermissions(repository.filePath(u"run.sh"_s), QFile::permissions(repository.filePath(u"run.sh"_s))
                                                                   | QFileDevice::ExeOwner);
        repository.git({u"mv"_s, u"old.txt"_s, u"renamed.txt"_s});
        const auto picture = [&] {
            return status(repository) + repository.git({u"ls-files"_s, u"-s"_s}) + QString::fromLatin1(read(repository, u"crlf.txt"_s))
                + QFile::symLinkTarget(repository.filePath(u"link"_s)) + QString::number(QFileInfo(repository.filePath(u"run.sh"_s)).isExecutable());
        };
        const QString before = picture();
        for (int round = 0; round < 2; ++round) {
            const QString saved = ref(round);
            QCOMPARE(await(git.putAside(repository.path(), {}, saved, u"x"_s)).exitCode, 0);
            QCOMPARE(status(repository), QString());
            const GitResult back = await(git.restoreSaved(repository.path(), saved));
            QVERIFY2(back.exitCode == 0, qPrintable(back.message()));
            QCOMPARE(picture(), before);
        }

        // During a rebase stopped by a conflict, another file is discarded and brought back; the
        // rebase and its conflict stay.
        const TestRepository rebasing = TestRepository::diverged(sandbox, u"rebasing"_s);
        rebasing.git({u"switch"_s, u"-q"_s, u"side"_s});
        rebasing.commit(u"b.txt"_s, "b\n");
        QVERIFY(rebasing.tryGit({u"rebase"_s, u"main"_s}).exitCode != 0);
        rebasing.write(u"b.txt"_s, "b edited\n");
        const QString one = ref(5);
        QCOMPARE(await(git.putAside(rebasing.path(), {u"b.txt"_s}, one, u"x"_s)).exitCode, 0);
        QCOMPARE(status(rebasing), u"UU a.txt\n"_s);
        QCOMPARE(await(git.restoreSaved(rebasing.path(), one)).exitCode, 0);
        QCOMPARE(read(rebasing, u"b.txt"_s), QByteArray("b edited\n"));
        QVERIFY(QFileInfo::exists(rebasing.filePath(u".git/rebase-merge"_s)));
    }

    // Brought back after the branch moved: clean where git can, else the conflicts are said as they
    // are on disk and the entry stays.
    void restoreAfterTheBranchMoved()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "one\ntwo\nthree\n");
        repository.commit(u"b.txt"_s, "b\n");
        repository.write(u"a.txt"_s, "one\ntwo mine\nthree\n");
        repository.git({u"add"_s, u"a.txt"_s});
        repository.write(u"b.txt"_s, "b mine\n");
        const QString saved = ref(0);
        QCOMPARE(await(git.putAside(repository.path(), {}, saved, u"x"_s)).exitCode, 0);
        repository.commit(u"a.txt"_s, "one\ntwo theirs\nthree\n");

        const GitResult restored = await(git.restoreSaved(repository.path(), saved));
        QVERIFY(restored.exitCode != 0);
        QVERIFY2(restored.message().contains(u"конфликты: a.txt"_s), qPrintable(restored.message()));
        QVERIFY2(!restored.message().contains(u"ERR"_s), qPrintable(restored.message()));
        QVERIFY(status(repository).contains(u"UU a.txt"_s));
        QVERIFY(read(repository, u"a.txt"_s).contains("two mine"));
        QCOMPARE(read(repository, u"b.txt"_s), QByteArray("b mine\n"));
        QCOMPARE(await(git.savedWork(repository.path(), GitService::discardedPrefix())).size(), 1);
    }

    // Work left on a branch stays until it is taken back; leaving again moves the older work to the
    // discarded, where its days start then, and neither that call nor the next tidy deletes it.
    // Entries an earlier version kept among the repository's refs move into the store.
    void leftWorkAndOlderEntries()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        // As an earlier version kept them: under the repository's own refs, long ago.
        repository.write(u"a.txt"_s, "left long ago\n");
        const QString oldLeft = repository.git({u"stash"_s, u"create"_s, u"On main: left"_s}).trimmed();
        repository.write(u"a.txt"_s, "discarded long ago\n");
        const QString oldDiscarded = repository.git({u"stash"_s, u"create"_s, u"On main: discarded"_s}).trimmed();
        repository.git({u"checkout"_s, u"--"_s, u"a.txt"_s});
        const qint64 longAgo = QDateTime::currentDateTime().addDays(-200).toMSecsSinceEpoch();
        const QString expiredRef = GitService::discardedPrefix() + QString::number(longAgo);
        repository.git({u"update-ref"_s, GitService::leftRef(u"main"_s), oldLeft});
        repository.git({u"update-ref"_s, expiredRef, oldDiscarded});

        // Moved, all of them, and none expired by the call that moved them.
        GitResult tidied = await(git.tidySavedWork(repository.path()));
        QCOMPARE(tidied.standardOutput, u"changed"_s);
        QCOMPARE(repository.git({u"for-each-ref"_s, u"refs/tarnwick/"_s}), QString());
        QCOMPARE(await(git.savedWork(repository.path(), GitService::discardedPrefix())).size(), 1);
        QCOMPARE(await(git.load(repository.path())).leftHere, GitService::leftRef(u"main"_s));
        // At the next start, the discarded entry past its days goes; left work stays.
        tidied = await(git.tidySavedWork(repository.path()));
        QCOMPARE(tidied.standardOutput, u"changed"_s);
        QVERIFY(await(git.savedWork(repository.path(), GitService::discardedPrefix())).isEmpty());
        QCOMPARE(await(git.load(repository.path())).leftHere, GitService::leftRef(u"main"_s));

        // Left again on the same branch: the older work joins the discarded, kept from now on.
        repository.write(u"a.txt"_s, "left now\n");
        QCOMPARE(await(git.putAside(repository.path(), {}, GitService::leftRef(u"main"_s), u"x"_s)).exitCode, 0);
        QCOMPARE(await(git.tidySavedWork(repository.path())).standardOutput, QString());
        const QList<SavedWork> discarded = await(git.savedWork(repository.path(), GitService::discardedPrefix()));
        QCOMPARE(discarded.size(), 1);
        QCOMPARE(discarded[0].commit, oldLeft);
        QVERIFY(discarded[0].when.daysTo(QDateTime::currentDateTime()) == 0);
        QCOMPARE(await(git.restoreSaved(repository.path(), discarded[0].ref)).exitCode, 0);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("left long ago\n"));

        // Deleted for good on request.
        const RepositorySnapshot snapshot = await(git.load(repository.path()));
        QCOMPARE(await(git.deleteSaved(repository.path(), snapshot.leftHere)).exitCode, 0);
        QVERIFY(await(git.load(repository.path())).leftHere.isEmpty());
    }
};

QTEST_GUILESS_MAIN(SavedWorkTest)
#include "tst_savedwork.moc"
