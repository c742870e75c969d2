#include "app/TarnwickAppState.h"

#include "AppHarness.h"
#include "Await.h"
#include "GitPrinting.h"

#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Git's commit-graph cache, written in the background for the repositories whose history walked slowly.
class CommitGraphTest : public QObject
{
    Q_OBJECT

    // Real git behind a stand-in that notes every run, so that the writes can be counted.
    struct Harness : ControllerHarness {
        TestRepository repository = TestRepository::create(sandbox, u"repo"_s);

        Harness(const QString &extra = QString())
        {
            repository.commit(u"a.txt"_s, "a\n");
            // A history walk takes long while the flag file exists, as on a big repository.
            sandbox.writeScript(u"stub/git"_s, extra + u"\ncase \" $* \" in *\" log \"*) [ -e \"$SLOW\" ] && sleep 1.2;; esac"
                                                         u"\necho \"$*\" >> \"$RUNS\"\nexec '%1' \"$@\""_s.arg(TestSandbox::realGit()));
            environment.insert(u"RUNS"_s, sandbox.pathFor(u"runs.log"_s));
            environment.insert(u"SLOW"_s, sandbox.pathFor(u"slow"_s));
            setSlow(true);
            environment.insert(u"PIDS"_s, sandbox.makeFolder(u"pids"_s));
            prependPath(sandbox.pathFor(u"stub"_s));
        }

        QByteArray runs() const
        {
            QFile log(sandbox.pathFor(u"runs.log"_s));
            return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        }
        int writes() const { return int(runs().count("commit-graph write")); }
        void setSlow(bool slow) const
        {
            QFile flag(sandbox.pathFor(u"slow"_s));
            if (slow ? !flag.open(QIODevice::WriteOnly) : !flag.remove())
                throw FixtureError("cannot set the slow flag");
        }
        QString chain() const { return repository.path() + u"/.git/objects/info/commit-graphs/commit-graph-chain"_s; }
        void settle() const { QTRY_VERIFY(!state->workspace().graphKeeper().running()); }
    };

private Q_SLOTS:
    void writtenOnlyWhereTheHistoryWalksSlowly()
    {
        Harness h;
        // A repository whose history walks fast never pays for the cache.
        h.setSlow(false);
        TarnwickAppState &state = h.open(h.repository.path());
        h.settle();
        QTRY_VERIFY_WITH_TIMEOUT(!state.workspace().graphKeeper().running(), 2000);
        QCOMPARE(h.writes(), 0);
        QVERIFY(!QFile::exists(h.chain()));

        // Once a walk was slow, it is written after the repository is shown.
        h.setSlow(true);
        await(state.refresh());
        h.settle();
        QCOMPARE(h.writes(), 1);
        QVERIFY(QFile::exists(h.chain()));
        QVERIFY(!state.statusIsError());
        QCOMPARE(h.repository.git({u"commit-graph"_s, u"verify"_s}), u""_s);
        QVERIFY(!h.runs().contains("--git-common-dir")); // the load has already found the git folder

        // Current: left alone, with nothing left to wait for the moment of quiet (1.5 s).
        await(state.refresh());
        QTRY_VERIFY_WITH_TIMEOUT(!state.workspace().graphKeeper().running(), 1000);
        QCOMPARE(h.writes(), 1);

        // A new commit moves a ref past the cache: one more layer, after the next slow walk only.
        h.setSlow(false);
        h.repository.write(u"b.txt"_s, "b\n");
        await(state.changes().stageAll());
        state.changes().setCommitMessage(u"b"_s);
        await(state.changes().commit());
        h.settle();
        QCOMPARE(h.writes(), 1);
        h.setSlow(true);
        await(state.refresh());
        h.settle();
        QCOMPARE(h.writes(), 2);
        QVERIFY(state.maintenanceNote().isEmpty());
    }

    void offInTheSettingsFile()
    {
        Harness h;
        h.writeSettings("{\"writeCommitGraph\":false}");
        h.state = std::make_unique<TarnwickAppState>(h.dialogs, h.system, h.environment);
        await(h.state->settings().restoreSettings());
        QVERIFY(!h.state->workspace().graphKeeper().enabled());
        await(h.state->openRepository(h.repository.path()));
        h.settle();
        QCOMPARE(h.writes(), 0);
        QVERIFY(!QFile::exists(h.chain()));
        QVERIFY(h.readSettings().contains("\"writeCommitGraph\":false"));
    }

    void failureIsSilentAndNotRepeated()
    {
        Harness h;
        // Where git would put its layers, a file: the write fails (as it does in a read-only folder).
        QFile blocker(h.repository.path() + u"/.git/objects/info/commit-graphs"_s);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TarnwickAppState &state = h.open(h.repository.path());
        h.settle();
        QCOMPARE(h.writes(), 1);
        QVERIFY(!state.statusIsError());
        QCOMPARE(state.status(), u""_s);
        QVERIFY(state.snapshot());

        h.repository.write(u"a.txt"_s, "changed\n");
        await(state.changes().stageAll());
        QCOMPARE(state.status(), u"Изменения добавлены в индекс"_s);
        h.settle();
        QCOMPARE(h.writes(), 1);
    }

    // A write that takes long is said in the status strip; closing the window asks git to stop,
    // which ends it and its children, with git's own clean-up (its lock file) done.
    void closingStopsALongWrite()
    {
        Harness h(uR"(if [ "$3" = commit-graph ]; then
  trap 'touch "$PIDS/stopped"; exit 143' TERM
  sleep 600 &
  echo $! > "$PIDS/sleeper"
  wait
fi)"_s);
        TarnwickAppState &state = h.open(h.repository.path());
        QTRY_VERIFY(QFile::exists(h.sandbox.pathFor(u"pids/sleeper"_s)));
        QVERIFY(!state.busy());
        QTRY_COMPARE(state.maintenanceNote(), u"Ускоряю работу с большим репозиторием…"_s);

        QFile pid(h.sandbox.pathFor(u"pids/sleeper"_s));
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const QString stat = u"/proc/"_s + QString::fromLatin1(pid.readAll().trimmed()) + u"/stat"_s;
        h.state.reset();
        QTRY_VERIFY(QFile::exists(h.sandbox.pathFor(u"pids/stopped"_s)));
        QTRY_VERIFY(!QFile::exists(stat) || [&] {
            QFile file(stat);
            return !file.open(QIODevice::ReadOnly) || file.readAll().contains(") Z");
        }());
    }

    // The write waits until the repository is shown, runs at the lowest priority, and gives way to
    // an operation: stopped (git cleans up), and looked at again after it.
    void writeGivesWay()
    {
        Harness h(uR"sh(if [ "$3" = commit-graph ]; then
  echo "nice $(cut -d' ' -f19 /proc/$$/stat) $(ionice -p $$ 2>/dev/null)" >> "$PIDS/priority"
  if [ ! -e "$PIDS/once" ]; then
    touch "$PIDS/once"
    trap 'touch "$PIDS/stopped"; exit 143' TERM
    sleep 600 &
    echo $! > "$PIDS/sleeper"
    wait
  fi
fi)sh"_s);
        TarnwickAppState &state = h.open(h.repository.path());
        QVERIFY(state.snapshot());
        QCOMPARE(h.writes(), 0); // the dashboard first
        QTRY_VERIFY(QFile::exists(h.sandbox.pathFor(u"pids/sleeper"_s)));
        QFile priority(h.sandbox.pathFor(u"pids/priority"_s));
        QVERIFY(priority.open(QIODevice::ReadOnly));
        const QByteArray niceness = priority.readAll();
        QVERIFY2(niceness.startsWith("nice 19"), niceness.constData());
        QVERIFY2(!niceness.contains("none") && !niceness.contains("best-effort"), niceness.constData());

        h.repository.write(u"b.txt"_s, "b\n");
        await(state.changes().stageAll());
        QVERIFY(QFile::exists(h.sandbox.pathFor(u"pids/stopped"_s)));
        QCOMPARE(state.status(), u"Изменения добавлены в индекс"_s);
        h.settle();
        QCOMPARE(h.writes(), 1); // the stopped one never reached git
        QVERIFY(QFile::exists(h.chain()));
    }

    void outdatedByFiles()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        const QString git = repository.path() + u"/.git"_s;
        QVERIFY(GitService::commitGraphOutdatedAt(git));
        repository.git({u"commit-graph"_s, u"write"_s, u"--reachable"_s});
        QVERIFY(!GitService::commitGraphOutdatedAt(git));
        QTest::qWait(20);
        repository.git({u"pack-refs"_s, u"--all"_s});
        QVERIFY(GitService::commitGraphOutdatedAt(git));
        QVERIFY(!GitService::commitGraphOutdatedAt(git, QDateTime::currentDateTime().addSecs(1)));
    }

    // The shared git folder, read from a git folder as git itself reads it: the repository's own,
    // and a linked worktree's, which names the shared one.
    void commonFolderFromTheGitFolder()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.git({u"worktree"_s, u"add"_s, u"-b"_s, u"side"_s, sandbox.pathFor(u"side tree"_s)});
        for (const QString &folder : {repository.path(), sandbox.pathFor(u"side tree"_s)}) {
            QProcess git;
            git.setWorkingDirectory(folder);
            git.start(TestSandbox::realGit(), {u"rev-parse"_s, u"--absolute-git-dir"_s, u"--path-format=absolute"_s,
                                               u"--git-common-dir"_s});
            QVERIFY(git.waitForFinished());
            const QStringList answer = QString::fromUtf8(git.readAllStandardOutput()).trimmed().split(u'\n');
            QCOMPARE(answer.size(), 2);
            QCOMPARE(GitService::commonFolderOf(answer[0]), QDir::cleanPath(answer[1]));
        }
    }
};

QTEST_GUILESS_MAIN(CommitGraphTest)
#include "tst_commitgraph.moc"
