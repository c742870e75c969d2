/*
 * Drives GitService against real repositories created in a fresh TestSandbox per test. Each
 * coroutine is awaited and its GitResult is checked, and the repository's state is then checked
 * with git itself. The tests cover creating, deleting and recreating branches, switching while
 * leaving changes behind, merge conflicts, annotated tags, loaded and streamed history, CommitLog
 * decoding across chunk boundaries, and cancelling a run by destroying its owner. Rollback tests
 * cover the order in which refusals are checked and the protection of the user's files the status
 * does not show. No state is shared between tests.
 */
#include "git/CommitLog.h"
#include "git/GitService.h"

#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Branches, tags, merge, history and rollback against real repositories.
class BranchesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void branchLifecycle()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        GitService service(sandbox.environment());
        const QString folder = repository.path();

        // A non-ASCII branch name must pass through the service and back through git's output
        // unchanged.
        QCOMPARE(await(service.createBranch(folder, u"feature/новая"_s)).exitCode, 0);
        QCOMPARE(repository.git({u"branch"_s, u"--show-current"_s}).trimmed(), u"feature/новая"_s);
        // The hash of work is kept to compare with branchHead and with HEAD after the merge.
        const QString work = repository.commit(u"b.txt"_s, "b\n");
        // Back on main, the branch holds a commit main lacks, so git counts it as unmerged.
        QCOMPARE(await(service.checkout(folder, u"main"_s)).exitCode, 0);

        // Unmerged work is kept: the safe delete refuses.
        const GitResult refused = await(service.deleteBranch(folder, u"feature/новая"_s));
        // The refusal comes from git, so the test looks for git's message text rather than an
        // exact result.
        QVERIFY(refused.exitCode != 0);
        QVERIFY(refused.message().contains(u"not fully merged"_s));

        const GitResult head = await(service.branchHead(folder, u"feature/новая"_s));
        // branchHead gives git's output unchanged: the hash with a trailing line break, empty
        // standard error and exit code 0.
        QCOMPARE(head, (GitResult{work + u"\n"_s, u""_s, 0}));
        const GitResult missing = await(service.branchHead(folder, u"no-such-branch"_s));
        QVERIFY(missing.exitCode != 0);
        // An unknown branch fails with git's fatal message in standard error.
        QVERIFY(missing.standardError.contains(u"fatal"_s));

        QCOMPARE(await(service.merge(folder, u"feature/новая"_s)).exitCode, 0);
        // main has no commits of its own since the branch, so HEAD becomes exactly the branch's
        // commit.
        QCOMPARE(repository.head(), work); // fast-forward
        // Once merged, the same delete that refused now succeeds.
        QCOMPARE(await(service.deleteBranch(folder, u"feature/новая"_s)).exitCode, 0);
        QVERIFY(await(service.branchHead(folder, u"feature/новая"_s)).exitCode != 0);
    }

    // A deleted branch comes back where it was, but never over one made since under its name.
    void recreateBranch()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        const QString first = repository.commit(u"a.txt"_s, "a\n");
        // The branch is made at first, main then moves on, and -D deletes the branch. This gives a
        // known old position to restore.
        repository.git({u"branch"_s, u"feature/новая"_s});
        const QString work = repository.commit(u"b.txt"_s, "b\n");
        repository.git({u"branch"_s, u"-D"_s, u"feature/новая"_s});
        GitService service(sandbox.environment());
        const QString folder = repository.path();

        QCOMPARE(await(service.recreateBranch(folder, u"feature/новая"_s, first)).exitCode, 0);
        QCOMPARE(await(service.branchHead(folder, u"feature/новая"_s)).standardOutput.trimmed(), first);
        const GitResult again = await(service.recreateBranch(folder, u"feature/новая"_s, work));
        QCOMPARE(again, GitResult::refusal(u"Ветку «feature/новая» не вернуть: такая ветка уже есть."_s));
        QCOMPARE(await(service.branchHead(folder, u"feature/новая"_s)).standardOutput.trimmed(), first);
    }

    // The changes stay on the branch that is left, new files too; a refused switch puts them back.
    void switchLeavingChanges()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.git({u"branch"_s, u"other"_s});
        repository.write(u"a.txt"_s, "a changed\n");
        repository.write(u"staged.txt"_s, "s\n");
        repository.git({u"add"_s, u"staged.txt"_s});
        repository.write(u"new.txt"_s, "n\n");
        GitService service(sandbox.environment());
        const QString folder = repository.path();
        const auto status = [&repository] {
            // Untracked files are listed one by one, so new.txt counts in the before and after
            // comparisons.
            return repository.git({u"status"_s, u"--porcelain=v1"_s, u"--untracked-files=all"_s});
        };
        const QString before = status();

        // A missing target branch is refused before anything is saved. The branch, the status and
        // the saved-work list all stay as they were.
        const GitResult refused = await(service.switchLeavingChanges(folder, u"main"_s, u"nowhere"_s));
        QCOMPARE(refused, GitResult::refusal(u"Ветка «nowhere» не найдена."_s));
        QCOMPARE(repository.git({u"branch"_s, u"--show-current"_s}).trimmed(), u"main"_s);
        QCOMPARE(status(), before);
        QCOMPARE(await(service.savedWork(folder, GitService::leftPrefix())).size(), 0);

        // With a real target, the switch leaves a clean tree on other and exactly one saved entry
        // under leftRef("main").
        QCOMPARE(await(service.switchLeavingChanges(folder, u"main"_s, u"other"_s)).exitCode, 0);
        QCOMPARE(repository.git({u"branch"_s, u"--show-current"_s}).trimmed(), u"other"_s);
        QCOMPARE(status(), QString());
        const QList<SavedWork> left = await(service.savedWork(folder, GitService::leftPrefix()));
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].ref, GitService::leftRef(u"main"_s));
        QCOMPARE(left[0].branch, u"main"_s);
        QStringList files = left[0].files;
        // The order of the saved files is not part of the contract, so the list is sorted before
        // comparing.
        files.sort();
        // Modified, staged and untracked files are all carried away.
        QCOMPARE(files, (QStringList{u"a.txt"_s, u"new.txt"_s, u"staged.txt"_s}));

        // Nothing to leave: refused before any switch.
        QVERIFY(await(service.switchLeavingChanges(folder, u"other"_s, u"main"_s)).exitCode != 0);
        // The refused switch from a clean tree leaves the branch unchanged.
        QCOMPARE(repository.git({u"branch"_s, u"--show-current"_s}).trimmed(), u"other"_s);
    }

    void mergeConflictIsAResult()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "base\n");
        repository.git({u"switch"_s, u"-c"_s, u"other"_s});
        repository.commit(u"a.txt"_s, "theirs\n");
        repository.git({u"switch"_s, u"main"_s});
        // Both branches changed a.txt from the same base, so git cannot merge it automatically.
        repository.commit(u"a.txt"_s, "ours\n");
        GitService service(sandbox.environment());

        // The conflict arrives as a non-zero GitResult rather than an exception. MERGE_HEAD shows
        // git leaves the merge in progress.
        const GitResult result = await(service.merge(repository.path(), u"other"_s));
        QVERIFY(result.exitCode != 0);
        QVERIFY(result.message().contains(u"CONFLICT"_s));
        QVERIFY(QFile::exists(repository.filePath(u".git/MERGE_HEAD"_s)));
    }

    void tagsArePublishedOneByOne()
    {
        TestSandbox sandbox;
        const TestRepository remote = TestRepository::createBare(sandbox, u"remote.git"_s);
        // The clone gets origin pointing at the bare repository, which is where pushTag sends the
        // tag.
        const TestRepository repository = TestRepository::clone(sandbox, remote.path(), u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        GitService service(sandbox.environment());

        QCOMPARE(await(service.createTag(repository.path(), u"v1.0"_s, u"Первый релиз"_s)).exitCode, 0);
        QCOMPARE(await(service.createTag(repository.path(), u"v1.1"_s, u"Second"_s)).exitCode, 0);
        // cat-file reports a tag object, so createTag makes annotated tags, and the non-ASCII
        // message is stored as given.
        QCOMPARE(repository.git({u"cat-file"_s, u"-t"_s, u"v1.0"_s}).trimmed(), u"tag"_s);
        QCOMPARE(repository.git({u"tag"_s, u"-l"_s, u"--format=%(contents:subject)"_s, u"v1.0"_s}).trimmed(),
                 u"Первый релиз"_s);
        // Creating an existing tag name fails instead of moving it.
        QVERIFY(await(service.createTag(repository.path(), u"v1.0"_s, u"again"_s)).exitCode != 0);

        QCOMPARE(await(service.pushTag(repository.path(), u"origin"_s, u"v1.0"_s)).exitCode, 0);
        // Only v1.0 reaches the remote although v1.1 exists locally, so pushTag sends a single
        // tag.
        QCOMPARE(remote.git({u"tag"_s}).trimmed(), u"v1.0"_s);
    }

    void history()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        GitService service(sandbox.environment());
        // loadHistory reports failure by throwing GitError, unlike the GitResult of the other
        // calls. A new repository has no commits yet.
        try {
            await(service.loadHistory(repository.path()));
            QFAIL("the history of an unborn branch must fail");
        } catch (const GitError &error) {
            QVERIFY(error.message().contains(u"does not have any commits"_s));
        }

        const QString first = repository.commit(u"a.txt"_s, "1\n", u"First"_s);
        repository.git({u"switch"_s, u"-c"_s, u"side"_s});
        // The commit on side must not appear, because the history follows only the current branch.
        const QString elsewhere = repository.commit(u"b.txt"_s, "x\n", u"Side only"_s);
        repository.git({u"switch"_s, u"main"_s});
        const QString second = repository.commit(u"a.txt"_s, "2\n", u"Second"_s);

        const QList<GitCommit> commits = await(service.loadHistory(repository.path()));
        // Newest first: second, then first.
        QCOMPARE(commits.size(), 2);
        QCOMPARE(commits[0].hash, second);
        QCOMPARE(commits[0].subject, u"Second"_s);
        QCOMPARE(commits[1].hash, first);
        QVERIFY(commits[1].date.has_value());
        QVERIFY(std::none_of(commits.begin(), commits.end(), [&](const GitCommit &c) { return c.hash == elsewhere; }));
    }

    void streamedHistoryMatchesTheList()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        GitService service(sandbox.environment());
        QObject owner;
        // streamHistory reports the same unborn-branch failure in its GitResult instead of
        // throwing.
        const GitResult unborn = await(service.streamHistory(repository.path(), std::make_shared<CommitLog>(), &owner, {}));
        QVERIFY(unborn.exitCode != 0);
        QVERIFY(unborn.message().contains(u"does not have any commits"_s));
        // Forty commits with non-ASCII subjects, so the streamed output spans more than a trivial
        // amount.
        for (int i = 0; i < 40; ++i)
            repository.commit(u"a.txt"_s, QByteArray::number(i), u"Коммит №%1"_s.arg(i));
        const QList<GitCommit> listed = await(service.loadHistory(repository.path()));
        auto log = std::make_shared<CommitLog>();
        QCOMPARE(await(service.streamHistory(repository.path(), log, &owner, {})).exitCode, 0);
        // The streamed log must match the listed history row for row.
        QCOMPARE(log->size(), listed.size());
        for (qsizetype i = 0; i < listed.size(); ++i)
            QCOMPARE(log->commit(i), listed[i]);
    }

    void commitLogAcrossChunks()
    {
        // Each row is NUL-separated fields ending in a line break. The fields are hash, subject,
        // author and date, as the asserts below read them.
        const auto line = [](QList<QByteArray> fields) { return fields.join('\0') + '\n'; };
        // There are five lines: a good one, one without separators, one with an empty hash, one
        // with an empty date, and a good last one. Three rows are expected, because the lines
        // without separators and with an empty hash are dropped, and an empty date gives a row
        // without a date.
        QByteArray output = line({QByteArray(40, '1'), "Первый", "Анна", "2024-01-02T03:04:05+01:00"})
            + "broken line\n" + line({"", "no hash", "x", "y"})
            + line({QByteArray(40, '2'), "Без даты", "Борис", ""})
            + line({QByteArray(40, '3'), "Last", "C", "2024-05-06T07:08:09Z"});
        // The last line has no line break, so only finish() can decode it.
        output.chop(1); // the last line has no line break
        // Every split point, through the middle of a Cyrillic letter and of the separators.
        for (qsizetype cut = 0; cut <= output.size(); ++cut) {
            CommitLog log;
            log.append(output.left(cut));
            log.append(output.mid(cut));
            log.finish();
            QCOMPARE(log.size(), 3);
            QCOMPARE(log.commit(0).subject, u"Первый"_s);
            QCOMPARE(log.commit(0).author, u"Анна"_s);
            QVERIFY(log.commit(0).date.has_value());
            QCOMPARE(log.commit(1).subject, u"Без даты"_s);
            QVERIFY(!log.commit(1).date.has_value());
            QCOMPARE(log.commit(2).hash, QString(40, u'3'));
            QVERIFY(log.commit(2).date.has_value());
        }
        // Asking an empty log for a row gives a default GitCommit.
        QCOMPARE(CommitLog().commit(0), GitCommit());
    }

    void closingEndsTheHistoryRun()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "1\n");
        const QString pidFile = sandbox.pathFor(u"git.pid"_s);
        // The wrapper writes its process id, sleeps 30 seconds and then runs the real git, so the
        // run is still going when it is cancelled.
        sandbox.writeScript(u"slow/git"_s, u"echo $$ > '%1'; sleep 30; exec '%2' \"$@\""_s.arg(pidFile, TestSandbox::realGit()));
        GitService service(sandbox.environment());
        // Points the service at the wrapper instead of the real git.
        service.gitExecutable = sandbox.pathFor(u"slow/git"_s);
        auto owner = std::make_unique<QObject>();
        QElapsedTimer timer;
        timer.start();
        QCoro::Task<GitResult> run = service.streamHistory(repository.path(), std::make_shared<CommitLog>(), owner.get(), {});
        // Waits until the id is written, so a process exists to be cancelled.
        QTRY_VERIFY(QFile::exists(pidFile) && QFileInfo(pidFile).size() > 0);
        // Destroying the owner cancels the run, which then ends with the service's cancellation
        // text.
        owner.reset();
        const GitResult cancelled = await(std::move(run));
        QVERIFY(cancelled.exitCode != 0);
        QCOMPARE(cancelled.message(), u"Операция отменена."_s);
        // Finishing in well under the 30-second sleep shows the run did not wait for the process.
        QVERIFY(timer.elapsed() < 20000);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 pid = file.readAll().trimmed().toLongLong();
        // Ended, not left running: gone, or a zombie waiting to be reaped.
        const auto running = [pid] {
            // Without a stat file the process is gone. The state field comes after the last ')'
            // and a space, because the name in parentheses can itself contain spaces and brackets;
            // "Z" means a zombie.
            QFile stat(u"/proc/%1/stat"_s.arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray fields = stat.readAll();
            return fields.mid(fields.lastIndexOf(')') + 2, 1) != "Z";
        };
        QTRY_VERIFY(!running());
    }

    void rollbackRefusalsInOrder()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        const QString first = repository.commit(u"a.txt"_s, "1\n");
        repository.git({u"switch"_s, u"-c"_s, u"side"_s});
        const QString sideOnly = repository.commit(u"b.txt"_s, "side\n");
        repository.git({u"switch"_s, u"main"_s});
        const QString second = repository.commit(u"a.txt"_s, "2\n");
        GitService service(sandbox.environment());
        const QString folder = repository.path();
        // A refusal is empty standard output, the text in standard error and exit code 1.
        const auto refusal = [](const QString &text) { return GitResult{u""_s, text, 1}; };

        // Detached HEAD is refused before the dirty working tree is even looked at.
        repository.git({u"checkout"_s, u"--quiet"_s, first});
        // The tree is dirty while HEAD is detached, and the detached-HEAD refusal still comes
        // first.
        repository.write(u"dirty.txt"_s, "x\n");
        QCOMPARE(await(service.rollbackToCommit(folder, first)),
                 refusal(u"Откат доступен только на локальной ветке, не в detached HEAD."_s));
        repository.git({u"switch"_s, u"--quiet"_s, u"main"_s});

        // An untracked file alone counts as a change; so a bad hash is not looked at yet.
        QCOMPARE(await(service.rollbackToCommit(folder, u"0000000"_s)),
                 refusal(u"Сначала сохраните или уберите незакоммиченные изменения."_s));
        // Removing the only change makes the tree clean for the next checks.
        QFile::remove(repository.filePath(u"dirty.txt"_s));

        // An unknown hash gets as far as git, and git's exit code and message come back unchanged.
        const GitResult unknown = await(service.rollbackToCommit(folder, u"0123abc"_s));
        QCOMPARE(unknown.exitCode, 128); // git's own code
        QCOMPARE(unknown.standardOutput, u""_s);
        QCOMPARE(unknown.standardError, u"fatal: Needed a single revision"_s);

        // A commit that main does not contain is refused, and HEAD stays where it was.
        QCOMPARE(await(service.rollbackToCommit(folder, sideOnly)),
                 refusal(u"Выбранный коммит не входит в историю текущей ветки. Откат отменён."_s));
        QCOMPARE(repository.head(), second);
    }

    // The target tracks a path that HEAD does not, and something of the user's is there; the
    // status lists none of it (ignored, or hidden by the user's setting), and reset --hard would
    // replace it.
    void rollbackKeepsTheUsersFiles_data()
    {
        QTest::addColumn<QString>("committed"); // tracked by the target, untracked since
        QTest::addColumn<QString>("ignored");   // the .gitignore of HEAD
        QTest::addColumn<QStringList>("config");
        QTest::addColumn<QString>("userPath");  // written by the user after the untracking
        QTest::addColumn<bool>("userLink");     // a symbolic link to a folder of the user's
        QTest::addColumn<QString>("refusal");   // empty: the branch moves
        // The paths in the way are appended after this text.
        const QString blocked = u"Откат отменён: он перезаписал бы ваши файлы, которых нет в текущем коммите. "
                                "Переместите их и повторите: "_s;
        QTest::newRow("ignored file") << u".env"_s << u".env\n"_s << QStringList() << u".env"_s << false
                                      << blocked + u".env"_s;
        // With untracked files hidden from the status, the file is still found and reported as an
        // uncommitted change.
        QTest::newRow("untracked, listing off")
            << u"notes.txt"_s << u""_s << QStringList{u"status.showUntrackedFiles=no"_s} << u"notes.txt"_s << false
            << u"Сначала сохраните или уберите незакоммиченные изменения."_s;
        QTest::newRow("inside a nested ignored folder") << u"cache/deep/state.json"_s << u"cache/\n"_s << QStringList()
                                                        << u"cache/deep/state.json"_s << false
                                                        << blocked + u"cache/deep/state.json"_s;
        // The target has a file named logs where the user made a folder. The path named is the
        // committed one, not the user's file inside it.
        QTest::newRow("ignored folder where a file comes") << u"logs"_s << u"logs/\n"_s << QStringList()
                                                           << u"logs/today.log"_s << false << blocked + u"logs"_s;
        // The target needs config as a folder, but the user's config is a file, so it is named.
        QTest::newRow("parent is a file") << u"config/app.ini"_s << u"config\n"_s << QStringList() << u"config"_s
                                          << false << blocked + u"config"_s;
        // The user's link to a folder outside the repository sits where the target needs a folder.
        QTest::newRow("parent is a symbolic link") << u"data/seed.csv"_s << u"data\n"_s << QStringList() << u"data"_s
                                                   << true << blocked + u"data"_s;
        // With ignoreCase=true, the user's file counts as the target's path and is named in the
        // user's spelling.
        QTest::newRow("other case, case-folding file system")
            << u"Secrets.env"_s << u"*.env\n"_s << QStringList{u"core.ignoreCase=true"_s} << u"secrets.env"_s << false
            << blocked + u"secrets.env"_s;
        // With ignoreCase=false, the two names are different paths, so the rollback goes ahead and
        // the user's file stays.
        QTest::newRow("other case, case-sensitive file system")
            << u"Secrets.env"_s << u"*.env\n"_s << QStringList{u"core.ignoreCase=false"_s} << u"secrets.env"_s << false
            << u""_s;
        // The user's file is unrelated to anything the target tracks, so the branch moves.
        QTest::newRow("nothing in the way") << u"old.txt"_s << u"*.log\n"_s << QStringList() << u"debug.log"_s << false
                                            << u""_s;
    }
    void rollbackKeepsTheUsersFiles()
    {
        QFETCH(QString, committed);
        QFETCH(QString, ignored);
        QFETCH(QStringList, config);
        QFETCH(QString, userPath);
        QFETCH(bool, userLink);
        QFETCH(QString, refusal);
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.write(committed, "committed\n");
        repository.git({u"add"_s, u"--"_s, committed});
        const QString first = repository.commit(u"a.txt"_s, "1\n");
        // The path leaves the index but stays tracked in first, so rolling back would bring it
        // back.
        repository.git({u"rm"_s, u"-q"_s, u"-r"_s, u"--cached"_s, u"--"_s, committed});
        // top is the first path segment, for example cache from cache/deep/state.json. It is
        // removed both as a file and as a folder, since it can be either.
        const QString top = committed.section(u'/', 0, 0);
        QFile::remove(repository.filePath(top));
        QDir(repository.filePath(top)).removeRecursively();
        // The .gitignore is committed in second, so it is the one HEAD has.
        if (!ignored.isEmpty()) {
            repository.write(u".gitignore"_s, ignored.toUtf8());
            repository.git({u"add"_s, u".gitignore"_s});
        }
        const QString second = repository.commit(u"a.txt"_s, "2\n");
        // Each entry is split at its first '=': core.ignoreCase=true gives the key core.ignoreCase
        // and the value true.
        for (const QString &entry : config)
            repository.git({u"config"_s, entry.section(u'=', 0, 0), entry.section(u'=', 1)});
        if (userLink) {
            // The link points to a folder with a file in it, so replacing or following the link
            // would show.
            const QString elsewhere = sandbox.makeFolder(u"elsewhere"_s);
            QFile mine(elsewhere + u"/mine.txt"_s);
            QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("mine\n") == 5);
            QVERIFY(QFile::link(elsewhere, repository.filePath(userPath)));
        } else {
            repository.write(userPath, "mine\n");
        }
        // The check passes only if the link is still a link that reaches mine.txt, or the file
        // still holds exactly its five bytes.
        const auto userFileIntact = [&] {
            const QString path = repository.filePath(userPath);
            if (userLink)
                return QFileInfo(path).isSymLink() && QFile::exists(path + u"/mine.txt"_s);
            QFile file(path);
            return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) && file.readAll() == "mine\n";
        };
        GitService service(sandbox.environment());

        const GitResult result = await(service.rollbackToCommit(repository.path(), first));
        // With no expected refusal, the branch moves to first and the committed path comes back.
        // Otherwise the exact refusal is returned and HEAD stays at second.
        if (refusal.isEmpty()) {
            QCOMPARE(result.exitCode, 0);
            QCOMPARE(repository.head(), first);
            QVERIFY(QFile::exists(repository.filePath(committed)));
        } else {
            QCOMPARE(result, (GitResult{u""_s, refusal, 1}));
            QCOMPARE(repository.head(), second);
        }
        // Either way the user's file is untouched.
        QVERIFY(userFileIntact());
    }

    void rollbackNamesAFewOfManyFiles()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        for (int i = 1; i <= 7; ++i)
            repository.write(u"generated/f%1.txt"_s.arg(i), "committed\n");
        repository.git({u"add"_s, u"generated"_s});
        const QString first = repository.commit(u"a.txt"_s, "1\n");
        // All seven paths are tracked by first but untracked and ignored now, so all of them are
        // in the way.
        repository.git({u"rm"_s, u"-q"_s, u"-r"_s, u"--cached"_s, u"generated"_s});
        repository.commit(u".gitignore"_s, "generated/\n");
        GitService service(sandbox.environment());

        const GitResult result = await(service.rollbackToCommit(repository.path(), first));
        // Only five paths are named, in order, followed by an ellipsis.
        QCOMPARE(result.standardError,
                 u"Откат отменён: он перезаписал бы ваши файлы, которых нет в текущем коммите. Переместите их и "
                 "повторите: generated/f1.txt, generated/f2.txt, generated/f3.txt, generated/f4.txt, "
                 "generated/f5.txt, …"_s);
    }

    void rollbackMovesTheBranch()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        const QString first = repository.commit(u"a.txt"_s, "1\n");
        const QString second = repository.commit(u"a.txt"_s, "2\n");
        GitService service(sandbox.environment());

        // Rolling back to HEAD succeeds and leaves it where it is.
        const GitResult same = await(service.rollbackToCommit(repository.path(), u"HEAD"_s));
        QCOMPARE(same.exitCode, 0);
        QCOMPARE(repository.head(), second);

        // A short hash is resolved, and the branch (not a detached HEAD) moves to the full commit.
        const GitResult result = await(service.rollbackToCommit(repository.path(), first.left(7)));
        QCOMPARE(result.exitCode, 0);
        // The short hash is resolved, and the output mentions it.
        QVERIFY(result.standardOutput.contains(first.left(7)));
        // main itself points at the full commit and stays checked out, so HEAD is not detached.
        QCOMPARE(repository.git({u"rev-parse"_s, u"main"_s}).trimmed(), first);
        QCOMPARE(repository.git({u"branch"_s, u"--show-current"_s}).trimmed(), u"main"_s);
    }
};

QTEST_GUILESS_MAIN(BranchesTest)
#include "tst_branches.moc"
