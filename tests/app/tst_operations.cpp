#include "app/TarnwickAppState.h"

#include "AppHarness.h"
#include "Await.h"
#include "GitPrinting.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// The one operation slot through the controller: answers bound to the repository they were asked
// about, and every long run stoppable, by the user or by a long silence.
class OperationsTest : public QObject
{
    Q_OBJECT

    // A repository whose remote's transport never answers: the ssh command only sleeps, after
    // noting its process id (the whole group must end with it).
    struct Silent : ControllerHarness {
        TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        QString head = repository.commit(u"a.txt"_s, "a\n");
        QString pidFile = sandbox.pathFor(u"transport.pid"_s);

        Silent()
        {
            repository.git({u"remote"_s, u"add"_s, u"origin"_s, u"ssh://git@example.invalid/team/app.git"_s});
            repository.git({u"config"_s, u"core.sshCommand"_s, u"echo $$ > '%1'; exec sleep 25 #"_s.arg(pidFile)});
            repository.git({u"config"_s, u"branch.main.remote"_s, u"origin"_s});
            repository.git({u"config"_s, u"branch.main.merge"_s, u"refs/heads/main"_s});
        }
    };

private Q_SLOTS:
    // A merge asked about in A, answered after B was opened: neither repository changes. A branch
    // deletion confirmed for A after C was opened deletes nothing and records nothing.
    void answersBelongToTheirRepository()
    {
        ControllerHarness h;
        const auto withFeature = [&](const QString &name) {
            const TestRepository repository = TestRepository::create(h.sandbox, name);
            repository.commit(u"a.txt"_s, "a\n");
            repository.git({u"branch"_s, u"feature"_s});
            repository.git({u"checkout"_s, u"-q"_s, u"feature"_s});
            repository.commit(u"f.txt"_s, "f\n");
            repository.git({u"checkout"_s, u"-q"_s, u"main"_s});
            return repository;
        };
        const TestRepository a = withFeature(u"a"_s);
        const TestRepository b = withFeature(u"b"_s);
        const QString aMain = a.head(), bMain = b.head();
        TarnwickAppState &state = h.open(a.path());

        h.dialogs.mergeAnswers = {u"feature"_s};
        h.dialogs.onAsked = [&] { await(state.openRepository(b.path())); };
        const int cancelled = h.dialogs.dialogsCancelled;
        await(state.showMergeDialog());
        QCOMPARE(state.snapshot()->path, b.path());
        QCOMPARE(h.dialogs.dialogsCancelled, cancelled + 1); // the real window closes the open dialog
        QCOMPARE(a.head(), aMain);
        QCOMPARE(b.head(), bMain);
        QCOMPARE(state.status(), u"Репозиторий сменился, пока было открыто окно. Ничего не сделано."_s);
        QVERIFY(!state.operation().held());

        h.dialogs.deleteAnswers = {true};
        h.dialogs.onAsked = [&] { await(state.openRepository(a.path())); };
        await(state.confirmDeleteBranch(nullptr, u"feature"_s));
        QCOMPARE(state.snapshot()->path, a.path());
        QVERIFY(a.tryGit({u"rev-parse"_s, u"--verify"_s, u"feature"_s}).exitCode == 0);
        QVERIFY(b.tryGit({u"rev-parse"_s, u"--verify"_s, u"feature"_s}).exitCode == 0);
        QVERIFY(state.deletedBranches().isEmpty());

        // Without a change meanwhile, the answer acts as before.
        h.dialogs.onAsked = nullptr;
        h.dialogs.mergeAnswers = {u"feature"_s};
        await(state.showMergeDialog());
        QVERIFY(a.head() != aMain);
    }

    // A pull whose transport went silent, stopped by the user: the whole process group ends at
    // once, the window is free again, and the repository is as it was.
    void silentPullStoppedByTheUser()
    {
        Silent h;
        TarnwickAppState &state = h.open(h.repository.path());
        QCoro::Task<> pulling = state.pull();
        QTRY_VERIFY_WITH_TIMEOUT(pidIn(h.pidFile) > 0, 20000);
        QVERIFY(state.busy());
        QVERIFY(state.canCancel());
        const qint64 transport = pidIn(h.pidFile);

        state.cancelOperation();
        QElapsedTimer since;
        since.start();
        await(std::move(pulling));
        QVERIFY2(since.elapsed() < 5000, qPrintable(QString::number(since.elapsed())));
        QVERIFY(!state.busy());
        QVERIFY(!processAlive(transport));
        QVERIFY2(state.status().startsWith(u"Операция остановлена."_s), qPrintable(state.status()));
        QCOMPARE(h.repository.head(), h.head);
        await(state.stageAll()); // usable at once
        QCOMPARE(state.status(), u"Изменения добавлены в индекс"_s);
    }

    // Nobody there to stop it: the silence limit ends a fetch that hears nothing, and says why.
    void silenceEndsAFetch()
    {
        Silent h;
        TarnwickAppState &state = h.open(h.repository.path());
        state.setSilenceLimit(std::chrono::milliseconds(1500));
        await(state.fetch());
        QCOMPARE(state.status(), GitService::silenceMessage());
        QVERIFY(state.statusIsError());
        QTRY_VERIFY(!processAlive(pidIn(h.pidFile)));
        QVERIFY(!state.busy());
    }

    // A load held up by a hook, stopped: the last good snapshot stays on screen, and says so.
    void stoppedLoadKeepsTheSnapshot()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.open(repository.path());
        const auto before = state.snapshot();
        const QString hook = h.sandbox.writeScript(u"bin/fsmonitor"_s, u"sleep 25"_s);
        repository.git({u"config"_s, u"core.fsmonitor"_s, hook});
        repository.write(u"a.txt"_s, "changed\n");

        QCoro::Task<> refreshing = state.refresh();
        QTRY_VERIFY(state.canCancel());
        QTest::qWait(300);
        state.cancelOperation();
        await(std::move(refreshing));
        QCOMPARE(state.snapshot(), before);
        QCOMPARE(state.status(), u"Загрузка остановлена; показано прежнее состояние."_s);
        QVERIFY(!state.busy());
    }
};

QTEST_GUILESS_MAIN(OperationsTest)
#include "tst_operations.moc"
