#include "git/GitService.h"

#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Work put aside and brought back, conflicts file by file, the last commit, branch switches and
// the undo, against real repositories.
class RecoveryTest : public QObject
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
    // A repository with a.txt and sub/b.txt committed, then a modified, a staged, a new and an
    // ignored file.
    static TestRepository withWork(const TestSandbox &sandbox)
    {
        TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u".gitignore"_s, "*.log\n");
        repository.commit(u"a.txt"_s, "a\n");
        repository.commit(u"sub/b.txt"_s, "b\n");
        repository.write(u"a.txt"_s, "a changed\n");
        repository.write(u"sub/b.txt"_s, "b staged\n");
        repository.git({u"add"_s, u"sub/b.txt"_s});
        repository.write(u"new *.txt"_s, "new\n");
        repository.write(u"debug.log"_s, "ignored\n");
        return repository;
    }

private Q_SLOTS:
    void putAsideAndRestoreEverything()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = withWork(sandbox);
        const QString before = status(repository);
        const QString stashList = repository.git({u"stash"_s, u"list"_s});

        const QString ref = GitService::discardedPrefix() + u"1"_s;
        const GitResult saved = await(git.putAside(repository.path(), {}, ref, u"Отменены изменения"_s));
        QCOMPARE(saved.exitCode, 0);
        QCOMPARE(status(repository), QString());
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("a\n"));
        QCOMPARE(read(repository, u"new *.txt"_s), QByteArray("<missing>"));
        QCOMPARE(read(repository, u"debug.log"_s), QByteArray("ignored\n")); // ignored files are never touched
        QCOMPARE(repository.git({u"stash"_s, u"list"_s}), stashList);         // the user's stash list as it was

        const QList<SavedWork> listed = await(git.savedWork(repository.path(), GitService::discardedPrefix()));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].ref, ref);
        QCOMPARE(listed[0].branch, u"main"_s);
        QCOMPARE(listed[0].description, u"Отменены изменения"_s);
        QStringList files = listed[0].files;
        files.sort();
        QCOMPARE(files, (QStringList{u"a.txt"_s, u"new *.txt"_s, u"sub/b.txt"_s}));
        // Not history: neither the recent commits nor the graph show it.
        const RepositorySnapshot snapshot = await(git.load(repository.path()));
        QCOMPARE(snapshot.discardedCount, 1);
        for (const GitGraphRow &row : snapshot.graph)
            QVERIFY(row.hash != listed[0].commit);

        QCOMPARE(await(git.restoreSaved(repository.path(), ref)).exitCode, 0);
        QCOMPARE(status(repository), before);
        QCOMPARE(read(repository, u"sub/b.txt"_s), QByteArray("b staged\n"));
        QVERIFY(await(git.savedWork(repository.path(), GitService::discardedPrefix())).isEmpty());
    }

    void putAsideSomeFiles()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = withWork(sandbox);
        const QString ref = GitService::discardedPrefix() + u"2"_s;
        // A name that would be a pattern is only that file.
        QCOMPARE(await(git.putAside(repository.path(), {u"new *.txt"_s, u"sub/b.txt"_s}, ref, u"x"_s)).exitCode, 0);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("a changed\n"));
        QCOMPARE(read(repository, u"sub/b.txt"_s), QByteArray("b\n"));
        QCOMPARE(read(repository, u"new *.txt"_s), QByteArray("<missing>"));
        QCOMPARE(status(repository), u" M a.txt\n"_s);

        // Brought back over a file changed since: refused, nothing written, still kept.
        repository.write(u"sub/b.txt"_s, "edited since\n");
        const GitResult refused = await(git.restoreSaved(repository.path(), ref));
        QVERIFY(refused.exitCode != 0);
        QCOMPARE(read(repository, u"sub/b.txt"_s), QByteArray("edited since\n"));
        QCOMPARE(read(repository, u"new *.txt"_s), QByteArray("<missing>"));
        QCOMPARE(await(git.savedWork(repository.path(), GitService::discardedPrefix())).size(), 1);

        // Nothing to put aside, a conflicted file, no commit yet: refused.
        const TestRepository empty = TestRepository::create(sandbox, u"empty"_s);
        empty.write(u"x.txt"_s, "x\n");
        QVERIFY(await(git.putAside(empty.path(), {}, ref, u"x"_s)).exitCode != 0);
        QCOMPARE(read(empty, u"x.txt"_s), QByteArray("x\n"));
        QVERIFY(await(git.putAside(repository.path(), {u"missing.txt"_s}, ref + u"b"_s, u"x"_s)).exitCode != 0);
    }

    void conflictsFileByFile_data()
    {
        QTest::addColumn<bool>("theirsDeletes");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("both changed, mine") << false << true << QByteArray("main\n");
        QTest::newRow("both changed, theirs") << false << false << QByteArray("side\n");
        QTest::newRow("they deleted, mine") << true << true << QByteArray("main\n");
        QTest::newRow("they deleted, theirs") << true << false << QByteArray("<missing>");
    }
    void conflictsFileByFile()
    {
        QFETCH(bool, theirsDeletes);
        QFETCH(bool, mine);
        QFETCH(QByteArray, expected);
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::diverged(sandbox, u"repo"_s);
        if (theirsDeletes) {
            repository.git({u"switch"_s, u"-q"_s, u"side"_s});
            repository.git({u"rm"_s, u"-q"_s, u"a.txt"_s});
            repository.git({u"commit"_s, u"-q"_s, u"-m"_s, u"gone"_s});
            repository.git({u"switch"_s, u"-q"_s, u"main"_s});
        }
        QVERIFY(repository.tryGit({u"merge"_s, u"side"_s}).exitCode != 0);
        RepositorySnapshot snapshot = await(git.load(repository.path()));
        QCOMPARE(snapshot.unfinished, RepositorySnapshot::Unfinished::Merge);
        const GitChange change = snapshot.changes.value(0);
        QVERIFY(change.conflicted());
        QCOMPARE(await(git.keepSide(repository.path(), change, mine)).exitCode, 0);
        QCOMPARE(read(repository, u"a.txt"_s), expected);
        snapshot = await(git.load(repository.path()));
        QVERIFY(std::none_of(snapshot.changes.begin(), snapshot.changes.end(),
                             [](const GitChange &c) { return c.conflicted(); }));
        // Finished with an edited message: one merge commit with two parents.
        QVERIFY(GitService::preparedMergeMessage(snapshot.gitFolder).startsWith(u"Merge branch 'side'"_s));
        QCOMPARE(await(git.finishUnfinished(repository.path(), snapshot.unfinished, u"Merged side\n\n# note"_s)).exitCode, 0);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s|%P"_s}).section(u'|', 0, 0), u"Merged side"_s);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%P"_s}).trimmed().split(u' ').size(), 2);
        QCOMPARE(await(git.load(repository.path())).unfinished, RepositorySnapshot::Unfinished::None);
    }

    void abortAndContinue()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        // Aborting a merge puts the branch back as it was.
        const TestRepository merging = TestRepository::diverged(sandbox, u"merging"_s);
        const QString head = merging.head();
        QVERIFY(merging.tryGit({u"merge"_s, u"side"_s}).exitCode != 0);
        QCOMPARE(await(git.abortUnfinished(merging.path(), RepositorySnapshot::Unfinished::Merge)).exitCode, 0);
        QCOMPARE(merging.head(), head);
        QCOMPARE(read(merging, u"a.txt"_s), QByteArray("main\n"));
        QCOMPARE(await(git.load(merging.path())).unfinished, RepositorySnapshot::Unfinished::None);

        // A rebase goes on after the file is marked resolved, whatever editor the user has set.
        const TestRepository rebasing = TestRepository::diverged(sandbox, u"rebasing"_s);
        rebasing.git({u"config"_s, u"core.editor"_s, u"false"_s});
        QVERIFY(rebasing.tryGit({u"rebase"_s, u"side"_s}).exitCode != 0);
        RepositorySnapshot snapshot = await(git.load(rebasing.path()));
        QCOMPARE(snapshot.unfinished, RepositorySnapshot::Unfinished::Rebase);
        // Finishing while conflicted is git's refusal, and changes nothing.
        QVERIFY(await(git.finishUnfinished(rebasing.path(), snapshot.unfinished, QString())).exitCode != 0);
        rebasing.write(u"a.txt"_s, "both\n");
        QCOMPARE(await(git.markResolved(rebasing.path(), u"a.txt"_s)).exitCode, 0);
        QCOMPARE(await(git.finishUnfinished(rebasing.path(), snapshot.unfinished, QString())).exitCode, 0);
        QCOMPARE(await(git.load(rebasing.path())).unfinished, RepositorySnapshot::Unfinished::None);
        QCOMPARE(rebasing.git({u"show"_s, u"HEAD:a.txt"_s}), u"both\n"_s);
    }

    void lastCommit()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository remote = TestRepository::createBare(sandbox, u"remote.git"_s);
        const TestRepository repository = TestRepository::clonePushed(sandbox, remote, u"repo"_s);
        const QString pushed = repository.head();
        // Already on the remote: refused.
        GitResult undone = await(git.undoLastCommit(repository.path()));
        QVERIFY(undone.exitCode != 0);
        QVERIFY2(undone.message().contains(u"уже отправлен"_s), qPrintable(undone.message()));
        QCOMPARE(repository.head(), pushed);

        repository.commit(u"c.txt"_s, "c\n", u"Add c\n\nWith a body"_s);
        QCOMPARE(await(git.lastCommitPublished(repository.path())).standardOutput, QString());
        undone = await(git.undoLastCommit(repository.path()));
        QCOMPARE(undone.exitCode, 0);
        QCOMPARE(undone.standardOutput, u"Add c\n\nWith a body"_s);
        QCOMPARE(repository.head(), pushed);
        QCOMPARE(status(repository), u"A  c.txt\n"_s);

        // Amended with the staged file and a new message.
        QCOMPARE(await(git.amendLastCommit(repository.path(), u"First, with c"_s)).exitCode, 0);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s}).trimmed(), u"First, with c"_s);
        QCOMPARE(repository.git({u"rev-list"_s, u"--count"_s, u"HEAD"_s}).trimmed(), u"1"_s);
        QCOMPARE(await(git.lastCommitPublished(repository.path())).standardOutput, QString());

        // A merge commit: refused.
        const TestRepository merged = TestRepository::diverged(sandbox, u"merged"_s);
        merged.git({u"merge"_s, u"-q"_s, u"-s"_s, u"ours"_s, u"side"_s, u"-m"_s, u"m"_s});
        QVERIFY(await(git.undoLastCommit(merged.path())).message().contains(u"слияние"_s));
    }

    void switchingExplains()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::diverged(sandbox, u"repo"_s);
        repository.git({u"switch"_s, u"-q"_s, u"side"_s});
        repository.commit(u"config.env"_s, "tracked on side\n");
        repository.git({u"switch"_s, u"-q"_s, u"main"_s});
        repository.write(u".git/info/exclude"_s, "*.env\n");

        // An ignored file the branch tracks would be replaced silently by git: refused.
        repository.write(u"config.env"_s, "my secret\n");
        GitResult result = await(git.switchBranch(repository.path(), u"side"_s));
        QVERIFY2(result.message().contains(u"config.env"_s), qPrintable(result.message()));
        QCOMPARE(read(repository, u"config.env"_s), QByteArray("my secret\n"));
        QFile::remove(repository.filePath(u"config.env"_s));

        // A change git cannot carry: said in plain words, with the file.
        repository.write(u"a.txt"_s, "mine\n");
        result = await(git.switchBranch(repository.path(), u"side"_s));
        QVERIFY(result.exitCode != 0);
        QVERIFY2(result.message().contains(u"нельзя перенести"_s) && result.message().contains(u"a.txt"_s),
                 qPrintable(result.message()));
        QCOMPARE(repository.git({u"branch"_s, u"--show-current"_s}).trimmed(), u"main"_s);

        // Left here instead: put aside under the branch's own ref, offered back on return.
        QCOMPARE(await(git.putAside(repository.path(), {}, GitService::leftRef(u"main"_s), u"left"_s)).exitCode, 0);
        QCOMPARE(await(git.switchBranch(repository.path(), u"side"_s)).exitCode, 0);
        QVERIFY(await(git.load(repository.path())).leftHere.isEmpty());
        QCOMPARE(await(git.switchBranch(repository.path(), u"main"_s)).exitCode, 0);
        const RepositorySnapshot back = await(git.load(repository.path()));
        QCOMPARE(back.leftHere, GitService::leftRef(u"main"_s));
        QCOMPARE(await(git.restoreSaved(repository.path(), back.leftHere)).exitCode, 0);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("mine\n"));
    }

    void undoPutsEverythingBack()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = withWork(sandbox);
        const std::optional<WorkState> before = await(git.captureState(repository.path()));
        QVERIFY(before);
        const QString statusBefore = status(repository);

        // A commit of the staged file, undone: the branch, the index and the work tree as before.
        QCOMPARE(await(git.commit(repository.path(), u"b"_s)).exitCode, 0);
        const std::optional<WorkState> after = await(git.captureState(repository.path()));
        QVERIFY(after && !after->sameAs(*before));
        QCOMPARE(await(git.restoreState(repository.path(), *before, *after)).exitCode, 0);
        QCOMPARE(repository.head(), before->head);
        QCOMPARE(status(repository), statusBefore);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("a changed\n"));
        QCOMPARE(read(repository, u"debug.log"_s), QByteArray("ignored\n"));

        // Anything changed since the action: refused, nothing touched.
        QCOMPARE(await(git.commit(repository.path(), u"b"_s)).exitCode, 0);
        const std::optional<WorkState> committed = await(git.captureState(repository.path()));
        repository.write(u"a.txt"_s, "edited after\n");
        const GitResult refused = await(git.restoreState(repository.path(), *before, *committed));
        QVERIFY(refused.exitCode != 0);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("edited after\n"));
        QVERIFY(repository.head() != before->head);

        // A switch, undone: back on the branch it left.
        const TestRepository switching = TestRepository::diverged(sandbox, u"switching"_s);
        const std::optional<WorkState> onMain = await(git.captureState(switching.path()));
        QCOMPARE(await(git.switchBranch(switching.path(), u"side"_s)).exitCode, 0);
        const std::optional<WorkState> onSide = await(git.captureState(switching.path()));
        QCOMPARE(await(git.restoreState(switching.path(), *onMain, *onSide)).exitCode, 0);
        QCOMPARE(switching.git({u"branch"_s, u"--show-current"_s}).trimmed(), u"main"_s);
        QCOMPARE(read(switching, u"a.txt"_s), QByteArray("main\n"));
        QCOMPARE(switching.git({u"rev-parse"_s, u"side"_s}), onSide->head + u'\n');
    }
};

QTEST_GUILESS_MAIN(RecoveryTest)
#include "tst_recovery.moc"
