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

    // A clone whose upstream has a new commit of files that a smudge filter writes. The filter
    // says when it starts and then waits for the test to let it go on, so that a pull can be
    // caught in the middle of its checkout, for as long as the test likes.
    struct SlowCheckout : ControllerHarness {
        TestRepository remote = TestRepository::createBare(sandbox, u"remote.git"_s);
        TestRepository mine = TestRepository::clonePushed(sandbox, remote, u"mine"_s);
        QString started = sandbox.pathFor(u"smudge.started"_s);
        QString tip;
        static constexpr int parts = 3;

        SlowCheckout()
        {
            const QString release = sandbox.pathFor(u"smudge.release"_s);
            // Gives up after half a minute, so that a failing test leaves nothing waiting.
            const QString filter = sandbox.writeScript(
                u"bin/smudge"_s,
                u"touch '%1'\nfor i in $(seq 600); do [ -e '%2' ] && break; sleep 0.05; done\ncat"_s.arg(started, release));
            mine.git({u"config"_s, u"filter.slow.smudge"_s, filter});
            const TestRepository colleague = TestRepository::clone(sandbox, remote.path(), u"colleague"_s);
            colleague.write(u".gitattributes"_s, "*.dat filter=slow\n");
            for (int part = 0; part < parts; ++part)
                colleague.write(u"part%1.dat"_s.arg(part), content(part));
            colleague.git({u"add"_s, u"--all"_s});
            colleague.git({u"commit"_s, u"--quiet"_s, u"-m"_s, u"Parts"_s});
            colleague.git({u"push"_s, u"--quiet"_s});
            tip = colleague.head();
        }
        static QByteArray content(int part) { return QByteArray::number(part).repeated(1000) + '\n'; }
        void letTheFilterGoOn() const
        {
            QFile release(sandbox.pathFor(u"smudge.release"_s));
            QVERIFY(release.open(QIODevice::WriteOnly));
        }
        // Git got to the end of the pull: the branch at the upstream's tip, every file whole, and no lock.
        void verifyWhole() const
        {
            QCOMPARE(mine.head(), tip);
            for (int part = 0; part < parts; ++part) {
                QFile file(mine.filePath(u"part%1.dat"_s.arg(part)));
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(), content(part));
            }
            QVERIFY(!QFileInfo::exists(mine.filePath(u".git/index.lock"_s)));
            QCOMPARE(mine.git({u"status"_s, u"--porcelain"_s}), u""_s);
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
        await(state.branches().showMergeDialog());
        QCOMPARE(state.snapshot()->path, b.path());
        QCOMPARE(h.dialogs.dialogsCancelled, cancelled + 1); // the real window closes the open dialog
        QCOMPARE(a.head(), aMain);
        QCOMPARE(b.head(), bMain);
        QCOMPARE(state.status(), u"Репозиторий сменился, пока было открыто окно. Ничего не сделано."_s);
        QVERIFY(!state.operation().held());

        h.dialogs.deleteAnswers = {true};
        h.dialogs.onAsked = [&] { await(state.openRepository(a.path())); };
        await(state.branches().confirmDeleteBranch(nullptr, u"feature"_s));
        QCOMPARE(state.snapshot()->path, a.path());
        QVERIFY(a.tryGit({u"rev-parse"_s, u"--verify"_s, u"feature"_s}).exitCode == 0);
        QVERIFY(b.tryGit({u"rev-parse"_s, u"--verify"_s, u"feature"_s}).exitCode == 0);
        QVERIFY(state.workspace().deletedBranches().isEmpty());

        // Without a change meanwhile, the answer acts as before.
        h.dialogs.onAsked = nullptr;
        h.dialogs.mergeAnswers = {u"feature"_s};
        await(state.branches().showMergeDialog());
        QVERIFY(a.head() != aMain);
    }

    // A pull whose transport went silent, stopped by the user: the whole process group ends at
    // once, the window is free again, and the repository is as it was.
    void silentPullStoppedByTheUser()
    {
        Silent h;
        TarnwickAppState &state = h.open(h.repository.path());
        QCoro::Task<> pulling = state.sync().pull();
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
        await(state.changes().stageAll()); // usable at once
        QCOMPARE(state.status(), u"Изменения добавлены в индекс"_s);
    }

    // Nobody there to stop it: the silence limit ends a fetch that hears nothing, and says why.
    void silenceEndsAFetch()
    {
        Silent h;
        TarnwickAppState &state = h.open(h.repository.path());
        state.workspace().setSilenceLimit(std::chrono::milliseconds(1500));
        await(state.sync().fetch());
        QCOMPARE(state.status(), GitService::silenceMessage());
        QVERIFY(state.statusIsError());
        QTRY_VERIFY(!processAlive(pidIn(h.pidFile)));
        QVERIFY(!state.busy());
    }

    // The silence limit is for the transfer: a pull whose checkout is silent for longer than the
    // limit (a slow filter) is not cut in the middle of it.
    void silenceSparesThePullsCheckout()
    {
        SlowCheckout h;
        TarnwickAppState &state = h.open(h.mine.path());
        state.workspace().setSilenceLimit(std::chrono::milliseconds(1500));
        QCoro::Task<> pulling = state.sync().pull();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(h.started), 20000);
        QTest::qWait(2500); // past the limit, without a word from git
        h.letTheFilterGoOn();
        await(std::move(pulling));
        QCOMPARE(state.status(), u"Ветка обновлена"_s);
        QVERIFY(!state.statusIsError());
        h.verifyWhole();
    }

    // A pull stopped in its transfer ends at once and leaves the work tree alone. In its checkout
    // the stop waits, saying why; a press that comes anyway lets git finish its files, and nothing
    // is started after it.
    void pullStopsInItsTransferOnly()
    {
        SlowCheckout h;
        const QString pidFile = h.sandbox.pathFor(u"upload-pack.pid"_s);
        const QString uploadPack = h.sandbox.writeScript(
            u"bin/upload-pack"_s,
            u"echo $$ > '%1'\nsleep 25\nexec '%2' upload-pack \"$@\""_s.arg(pidFile, TestSandbox::realGit()));
        h.mine.git({u"config"_s, u"remote.origin.uploadpack"_s, uploadPack});
        TarnwickAppState &state = h.open(h.mine.path());
        const QString before = h.mine.head();

        QCoro::Task<> pulling = state.sync().pull();
        QTRY_VERIFY_WITH_TIMEOUT(pidIn(pidFile) > 0, 20000);
        QVERIFY(state.canCancel());
        state.cancelOperation();
        await(std::move(pulling));
        QVERIFY2(state.status().startsWith(u"Операция остановлена."_s), qPrintable(state.status()));
        QTRY_VERIFY(!processAlive(pidIn(pidFile)));
        QCOMPARE(h.mine.head(), before);
        QVERIFY(!QFileInfo::exists(h.started));
        QCOMPARE(h.mine.git({u"status"_s, u"--porcelain"_s}), u""_s);

        h.mine.git({u"config"_s, u"--unset"_s, u"remote.origin.uploadpack"_s});
        pulling = state.sync().pull();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(h.started), 20000);
        QVERIFY(state.busy());
        QVERIFY(!state.canCancel());
        QTRY_COMPARE(state.operation().stopOffer(), OperationSlot::StopOffer::Waiting);
        state.cancelOperation(); // pressed just as git began to write
        h.letTheFilterGoOn();
        await(std::move(pulling));
        h.verifyWhole();
        // It got to its end, and says so; the undo, which would have needed another run, is not offered.
        QCOMPARE(state.status(), u"Ветка обновлена"_s);
        QVERIFY(!state.recovery().canUndo());
        QVERIFY(!state.busy());
    }

    // A commit stopped before git wrote it leaves no commit, and the message stays in the field.
    void stoppedCommitKeepsTheMessage()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.write(u"a.txt"_s, "b\n");
        repository.git({u"add"_s, u"a.txt"_s});
        h.slowGit();
        TarnwickAppState &state = h.open(repository.path());
        const QString before = repository.head();
        state.changes().setCommitMessage(u"Half way"_s);
        QCoro::Task<> committing = state.changes().commit();
        // The first runs read where HEAD stands: those can stop.
        QTRY_VERIFY(state.canCancel());
        state.cancelOperation();
        await(std::move(committing));
        QVERIFY2(state.status().startsWith(u"Операция остановлена."_s), qPrintable(state.status()));
        QCOMPARE(repository.head(), before);
        QCOMPARE(state.changes().commitMessage(), u"Half way"_s);
    }

    // A failure that leaves a merge halfway, or git's index lock, says so after git's own words.
    void failureSaysWhatGitLeft()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::diverged(h.sandbox, u"repo"_s);
        TarnwickAppState &state = h.open(repository.path());
        h.dialogs.mergeAnswers = {u"side"_s};
        await(state.branches().showMergeDialog());
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().contains(u"CONFLICT"_s), qPrintable(state.status()));
        QVERIFY2(state.status().endsWith(u"\nСлияние осталось незавершённым."_s), qPrintable(state.status()));

        repository.git({u"merge"_s, u"--abort"_s});
        repository.git({u"switch"_s, u"--quiet"_s, u"-c"_s, u"parts"_s});
        repository.commit(u".gitattributes"_s, "*.dat filter=crash\n");
        repository.commit(u"part.dat"_s, "part\n");
        repository.git({u"switch"_s, u"--quiet"_s, u"main"_s});
        // Git holds the index lock while it writes the files; the filter takes git down with it.
        repository.git({u"config"_s, u"filter.crash.smudge"_s,
                        h.sandbox.writeScript(u"bin/crash"_s, u"kill -9 $PPID"_s)});
        await(state.refresh());
        h.dialogs.mergeAnswers = {u"parts"_s};
        await(state.branches().showMergeDialog());
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().startsWith(u"Git прерван сигналом 9 (SIGKILL)."_s), qPrintable(state.status()));
        QVERIFY2(state.status().endsWith(
                     u"\nОстался файл блокировки .git/index.lock: если git больше не работает, удалите его."_s),
                 qPrintable(state.status()));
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
