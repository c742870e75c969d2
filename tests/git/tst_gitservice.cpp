#include "git/GitService.h"
#include "git/ProcessRun.h"

#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QtTest>
#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Discovery and single runs, with small git stand-ins on a constructed PATH.
class GitServiceTest : public QObject
{
    Q_OBJECT

    static QProcessEnvironment withPath(const TestSandbox &sandbox, const QStringList &entries)
    {
        QProcessEnvironment environment = sandbox.environment();
        environment.insert(u"PATH"_s, entries.join(u':'));
        return environment;
    }

private Q_SLOTS:
    void firstFailingThenWorkingCandidate()
    {
        TestSandbox sandbox;
        sandbox.writeScript(u"broken/git"_s, u"echo 'broken git' >&2; exit 1"_s);
        const QString working = sandbox.writeScript(u"good/git"_s, u"echo 'git version 9.9.9'"_s);
        GitService service(withPath(sandbox, {sandbox.pathFor(u"broken"_s), sandbox.pathFor(u"good"_s)}));

        const GitResult result = await(service.checkGitInstallation());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput.trimmed(), u"git version 9.9.9"_s);
        QCOMPARE(service.gitExecutable, working);
        QCOMPARE(await(service.resolvedGit()), working);
    }

    void lastFailureIsReported()
    {
        TestSandbox sandbox;
        sandbox.writeScript(u"one/git"_s, u"echo 'first failure' >&2; exit 3"_s);
        sandbox.writeScript(u"two/git"_s, u"echo 'second failure' >&2; exit 5"_s);
        GitService service(withPath(sandbox, {sandbox.pathFor(u"one"_s), sandbox.pathFor(u"two"_s)}));

        const GitResult result = await(service.checkGitInstallation());
        QCOMPARE(result, (GitResult{u""_s, u"second failure"_s, 5}));
        QVERIFY(!service.gitExecutable);

        // Every later run reports the discovery's message with 127, and searches again each time.
        const GitResult run = await(service.run(sandbox.path(), {u"status"_s}));
        QCOMPARE(run, (GitResult{u""_s, u"second failure"_s, 127}));
    }

    void noCandidateStarts()
    {
        TestSandbox sandbox;
        // A file that cannot be executed: the platform refuses to start it. Were the bare name
        // tried, the system's search would find the real git and succeed.
        sandbox.makeFolder(u"noexec"_s);
        QFile file(sandbox.pathFor(u"noexec/git"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        GitService service(withPath(sandbox, {sandbox.pathFor(u"missing"_s), sandbox.pathFor(u"noexec"_s)}));

        const GitResult result = await(service.checkGitInstallation());
        QCOMPARE(result.exitCode, 127);
        QCOMPARE(result.standardOutput, u""_s);
        QVERIFY2(!result.standardError.isEmpty(), "the platform's message is kept");
        QVERIFY(!service.gitExecutable);
    }

    void emptyPathFallsBackToBareName()
    {
        TestSandbox sandbox;
        GitService service(withPath(sandbox, {}));
        QVERIFY(service.gitCandidates().isEmpty());

        // The system still finds git by its bare name, which is remembered: runs do not search again.
        const GitResult result = await(service.checkGitInstallation());
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.standardOutput.startsWith(u"git version"_s));
        QCOMPARE(service.gitExecutable, u"git"_s);
        const GitResult run = await(service.run(sandbox.path(), {u"--version"_s}));
        QCOMPARE(run.exitCode, 0);
    }

    void rememberedExecutableRemoved()
    {
        TestSandbox sandbox;
        const QString first = sandbox.writeScript(u"first/git"_s, u"echo 'git version 1'"_s);
        GitService service(withPath(sandbox, {sandbox.pathFor(u"first"_s), sandbox.pathFor(u"second"_s)}));
        QCOMPARE(await(service.checkGitInstallation()).exitCode, 0);
        QCOMPARE(service.gitExecutable, first);

        QVERIFY(QFile::remove(first));
        const GitResult run = await(service.run(sandbox.path(), {u"status"_s}));
        QCOMPARE(run.exitCode, 127);
        QVERIFY(!run.standardError.isEmpty());

        const QString second = sandbox.writeScript(u"second/git"_s, u"echo 'git version 2'"_s);
        const GitResult again = await(service.checkGitInstallation());
        QCOMPARE(again.standardOutput.trimmed(), u"git version 2"_s);
        QCOMPARE(service.gitExecutable, second);
    }

    void runPassesArgumentsAndClosesInput()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        GitService service(sandbox.environment());

        // With standard input open, `hash-object --stdin` would wait forever.
        const GitResult hash = await(service.git(repository.path(), {u"hash-object"_s, u"--stdin"_s}));
        QCOMPARE(hash.exitCode, 0);
        QCOMPARE(hash.standardOutput.trimmed(), u"e69de29bb2d1d6434b8b29ae775ad8c2e48c5391"_s);

        // Arguments reach git unchanged: no shell, no splitting.
        const QString message = u"a \"quoted\" $HOME; `x` * сообщение"_s;
        const GitResult config = await(service.git(repository.path(), {u"config"_s, u"x.y"_s, message}));
        QCOMPARE(config.exitCode, 0);
        QCOMPARE(repository.git({u"config"_s, u"x.y"_s}).chopped(1), message);
    }

    void gitHasNoTerminal()
    {
        // Git and ssh read passwords from /dev/tty: a run must have none to wait on, even when
        // Tarnwick itself was started from a terminal.
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        GitService service(sandbox.environment());
        const GitResult result = await(service.git(
            repository.path(),
            {u"-c"_s, u"alias.tty=!sh -c 'if (exec 3</dev/tty) 2>/dev/null; then echo terminal; else echo none; fi'"_s,
             u"tty"_s}));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput.trimmed(), u"none"_s);
    }

    void missingWorkingFolderIsFileSystemError()
    {
        TestSandbox sandbox;
        GitService service(sandbox.environment());
        const GitResult result = await(service.git(sandbox.pathFor(u"gone"_s), {u"status"_s}));
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.message().contains(sandbox.pathFor(u"gone"_s)));
    }

    void invalidUtf8IsReplaced()
    {
        TestSandbox sandbox;
        sandbox.writeScript(u"bin/git"_s, u"printf 'ok \\377 done\\n'; printf 'warn \\376\\n' >&2"_s);
        GitService service(withPath(sandbox, {sandbox.pathFor(u"bin"_s)}));
        service.gitExecutable = sandbox.pathFor(u"bin/git"_s);
        const GitResult result = await(service.run(sandbox.path(), {u"log"_s}));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, u"ok \uFFFD done\n"_s);
        QCOMPARE(result.standardError, u"warn \uFFFD\n"_s);
    }

    void exitCodeAndCrash()
    {
        TestSandbox sandbox;
        sandbox.writeScript(u"bin/git"_s, u"if [ \"$1\" = crash ]; then kill -9 $$; fi; echo out; exit 42"_s);
        GitService service(withPath(sandbox, {sandbox.pathFor(u"bin"_s)}));
        service.gitExecutable = sandbox.pathFor(u"bin/git"_s);
        QCOMPARE(await(service.run(sandbox.path(), {u"x"_s})), (GitResult{u"out\n"_s, u""_s, 42}));
        const GitResult crashed = await(service.run(sandbox.path(), {u"crash"_s}));
        QCOMPARE(crashed.exitCode, 128 + 9);
    }

    // A run stopped while its child is ending: whichever the event loop hears first, the stop or
    // the child's end, the process is reaped and freed, and settling waits for it. Stopped from
    // its own output, the stop comes just before `finished` whenever the output and the end are
    // read together.
    void stopRacingTheChildsEnd()
    {
        TestSandbox sandbox;
        sandbox.writeScript(u"bin/git"_s, u"echo done"_s);
        GitService service(withPath(sandbox, {sandbox.pathFor(u"bin"_s)}));
        service.gitExecutable = sandbox.pathFor(u"bin/git"_s);
        int stopped = 0;
        for (int round = 0; round < 12; ++round) {
            auto owner = std::make_unique<QObject>();
            auto run = service.stoppable(owner.get())->gitWithPaths(sandbox.path(), {u"x"_s}, [&](const QByteArray &) {
                owner.reset();
            });
            // The child writes and ends meanwhile, unheard: no event is handled during the sleep.
            QThread::msleep(round % 2 ? 150 : 5);
            stopped += await(std::move(run)).exitCode == GitService::cancelledExitCode;
            QVERIFY(tarnwick::detail::settleRuns(std::chrono::seconds(5)));
            QCOMPARE(tarnwick::detail::activeRuns(), 0);
        }
        QVERIFY(stopped > 0);
    }
};

QTEST_GUILESS_MAIN(GitServiceTest)
#include "tst_gitservice.moc"
