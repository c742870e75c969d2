/*
 * Drives the controller's commit, staging, push, fetch, pull, branch-switch and diff actions
 * through TarnwickAppState against real repositories, bare remotes and clones made in a
 * ControllerHarness sandbox. Each test opens a repository with h.open, calls an action through
 * changes(), sync() or branches(), awaits it, then checks the status text, the error flag, the
 * snapshot and the remote's refs. The harness dialogs supply queued answers to force-push
 * questions and record the questions asked and diffs shown. Some tests slow git down or start a
 * parallel action so a second request arrives while the state is busy.
 */
#include "app/TarnwickAppState.h"

#include "Await.h"
#include "GitPrinting.h"
#include "AppHarness.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Sync, commit, staging and diff flows of the controller, against real repositories and remotes.
class SyncFlowsTest : public QObject
{
    Q_OBJECT

    using Harness = ControllerHarness;

    // The statuses an operation went through, in order.
    static QStringList statusesDuring(TarnwickAppState &state, const std::function<QCoro::Task<>()> &operation)
    {
        QStringList seen;
        QObject observer;
        // Records the status on each changed signal only when it differs from the last one
        // recorded, so repeated emissions with the same text collapse into one entry. The observer
        // context disconnects the lambda when the function returns.
        QObject::connect(&state, &TarnwickAppState::changed, &observer, [&] {
            if (seen.isEmpty() || seen.last() != state.status())
                seen << state.status();
        });
        // Blocks until the operation ends, so every status emitted while it ran is in the list
        // before it is returned.
        await(operation());
        return seen;
    }

private Q_SLOTS:
    void commitFlow()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.open(repository.path());
        QSignalSpy changes(&state, &TarnwickAppState::changed);

        // An all-blank message is refused before anything runs: no changed signal is emitted and
        // the status stays empty.
        state.changes().setCommitMessage(u"   "_s);
        await(state.changes().commit());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(state.status(), u""_s);

        // Nothing staged: git refuses, the message stays for another try.
        state.changes().setCommitMessage(u"  Исправить опечатку  "_s);
        await(state.changes().commit());
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().contains(u"nothing"_s), qPrintable(state.status()));
        QCOMPARE(state.changes().commitMessage(), u"  Исправить опечатку  "_s);

        repository.write(u"a.txt"_s, "fixed\n");
        await(state.changes().stageAll());
        QCOMPARE(state.status(), u"Изменения добавлены в индекс"_s);
        await(state.changes().commit());
        QCOMPARE(state.status(), u"Коммит создан"_s);
        QCOMPARE(state.changes().commitMessage(), u""_s);
        // The log subject has the message's surrounding spaces trimmed, and a successful commit
        // clears the message field.
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s}).trimmed(), u"Исправить опечатку"_s);
        QVERIFY(state.snapshot()->clean);
    }

    void commitRefusedWhileBusyKeepsTheMessage()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.open(repository.path());
        // runAction keeps the workspace busy for about 100 ms with an empty result, so the commit
        // below arrives while another action is running.
        QCoro::Task<Outcome> slow = state.workspace().runAction(
            u"Работаю…"_s,
            [](std::shared_ptr<GitService>, QString) -> QCoro::Task<GitResult> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(100));
                co_return GitResult{};
            },
            u"Готово"_s);
        state.changes().setCommitMessage(u"Сообщение"_s);
        await(state.changes().commit());
        // The refused commit must leave the typed message in place for another try.
        QCOMPARE(state.changes().commitMessage(), u"Сообщение"_s);
        // Awaited so the slow action also completes inside the test.
        await(std::move(slow));
    }

    void stagingUnusualPaths()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        // A name with a space and non-ASCII letters must come back from the snapshot exactly as
        // written and be staged and unstaged by that path.
        repository.write(u"мой файл.txt"_s, "x\n");
        TarnwickAppState &state = h.open(repository.path());
        const GitChange change = state.snapshot()->changes.first();
        QCOMPARE(change.path, u"мой файл.txt"_s);

        // The statuses are a progress message naming the file, then the result. The snapshot then
        // shows the file as added to the index, "A ".
        QStringList seen = statusesDuring(state, [&] { return state.changes().toggleFileStage(change, true); });
        QCOMPARE(seen, (QStringList{u"Добавляю мой файл.txt в индекс…"_s, u"Файл добавлен в индекс"_s}));
        QCOMPARE(state.snapshot()->changes, (QList<GitChange>{{u"мой файл.txt"_s, u"A "_s}}));

        seen = statusesDuring(state, [&] { return state.changes().toggleFileStage(state.snapshot()->changes.first(), false); });
        QCOMPARE(seen, (QStringList{u"Убираю мой файл.txt из индекса…"_s, u"Файл убран из индекса"_s}));
        QCOMPARE(state.snapshot()->changes.first().status, u"??"_s);

        // stageAll then unstageAll puts the new file back to untracked as well.
        await(state.changes().stageAll());
        await(state.changes().unstageAll());
        QCOMPARE(state.status(), u"Индекс очищен"_s);
        QCOMPARE(state.snapshot()->changes.first().status, u"??"_s);
    }

    // The exact status expected when a push is refused because the remote holds commits the local
    // branch never had.
    static QString pullFirst()
    {
        return u"В удалённой ветке есть коммиты, которых у вас не было. Сначала получите их кнопкой Pull."_s;
    }

    // A colleague pushed, and our commit is on the old tip: the push is rejected and no force push
    // is offered (it would delete their commit), whether we fetched before or not.
    void rejectedPushOverAColleaguesCommit_data()
    {
        QTest::addColumn<bool>("fetched");
        QTest::newRow("after our fetch") << true;
        QTest::newRow("without a fetch") << false;
    }
    void rejectedPushOverAColleaguesCommit()
    {
        QFETCH(bool, fetched);
        Harness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository mine = TestRepository::clonePushed(h.sandbox, remote, u"mine"_s);
        const TestRepository colleague = TestRepository::clone(h.sandbox, remote.path(), u"colleague"_s);
        // The colleague's commit reaches the remote after our clone was pushed, so our branch
        // stays on the old tip.
        const QString theirs = colleague.commit(u"b.txt"_s, "theirs\n");
        colleague.git({u"push"_s, u"--quiet"_s});
        TarnwickAppState &state = h.open(mine.path());
        if (fetched)
            await(state.sync().fetch());
        mine.commit(u"c.txt"_s, "mine\n");

        // A yes answer is queued so that any force push offered would go through. The empty
        // question list proves none was offered, and the remote still points at the colleague's
        // commit.
        h.dialogs.forcePushAnswers = {true}; // were it asked
        await(state.sync().push());
        QVERIFY(h.dialogs.forcePushQuestions.isEmpty());
        QCOMPARE(state.status(), pullFirst());
        QVERIFY(state.statusIsError());
        QCOMPARE(remote.git({u"rev-parse"_s, u"main"_s}).trimmed(), theirs);
    }

    void rollbackPublishedByTheGuardedForcePush()
    {
        Harness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository mine = TestRepository::clonePushed(h.sandbox, remote, u"mine"_s);
        const QString base = mine.head();
        const QString dropped = mine.commit(u"b.txt"_s, "wrong\n");
        mine.git({u"push"_s, u"--quiet"_s});
        // The remote now holds a commit that we also have but have dropped locally. This is the
        // case in which a force push is offered.
        mine.git({u"reset"_s, u"--quiet"_s, u"--hard"_s, base});
        TarnwickAppState &state = h.open(mine.path());
        const auto remoteHead = [&] { return remote.git({u"rev-parse"_s, u"main"_s}).trimmed(); };

        // Kept as it is: nothing runs, the failure stays.
        h.dialogs.forcePushAnswers = {false};
        await(state.sync().push());
        QCOMPARE(h.dialogs.forcePushQuestions, QStringList{u"main"_s});
        QVERIFY(state.statusIsError());
        QVERIFY(SyncController::isNonFastForwardError(state.status()));
        QCOMPARE(remoteHead(), dropped);

        // Dismissed: the same.
        await(state.sync().push());
        QCOMPARE(h.dialogs.forcePushQuestions.size(), 2);
        QCOMPARE(remoteHead(), dropped);

        h.dialogs.forcePushAnswers = {true};
        // Confirmed: the force push moves the remote back to base, and the status reports the
        // rollback as published, not as an error.
        await(state.sync().push());
        QCOMPARE(state.status(), u"Откат опубликован в удалённую ветку"_s);
        QVERIFY(!state.statusIsError());
        QCOMPARE(remoteHead(), base);
    }

    // While the question is open, a colleague pushes onto the dropped commit and we fetch it: the
    // confirmed force push replaces only the commit that was checked, so it is refused.
    void remoteMovedWhileTheQuestionWasOpen()
    {
        Harness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository mine = TestRepository::clonePushed(h.sandbox, remote, u"mine"_s);
        const QString base = mine.head();
        mine.commit(u"b.txt"_s, "wrong\n");
        mine.git({u"push"_s, u"--quiet"_s});
        const TestRepository colleague = TestRepository::clone(h.sandbox, remote.path(), u"colleague"_s);
        mine.git({u"reset"_s, u"--quiet"_s, u"--hard"_s, base});
        TarnwickAppState &state = h.open(mine.path());
        QString theirs;
        // Runs while the force-push question is shown. The colleague builds on the dropped commit
        // and pushes, and our fetch moves the remote-tracking ref to it, so the remote no longer
        // holds the commit that was checked.
        h.dialogs.onForcePushAsked = [&] {
            theirs = colleague.commit(u"c.txt"_s, "theirs\n");
            colleague.git({u"push"_s, u"--quiet"_s});
            mine.git({u"fetch"_s, u"--quiet"_s});
        };

        h.dialogs.forcePushAnswers = {true};
        await(state.sync().push());
        QVERIFY(state.statusIsError());
        // Git refuses with a stale info message, and the remote keeps the colleague's commit.
        QVERIFY2(state.status().contains(u"stale info"_s), qPrintable(state.status()));
        QCOMPARE(remote.git({u"rev-parse"_s, u"main"_s}).trimmed(), theirs);

        // Asked again, the remote now has a commit we never had.
        h.dialogs.onForcePushAsked = {};
        await(state.sync().push());
        // Only one question in total: the remote now holds a commit we never had, so no force push
        // is offered and the pull-first status appears instead.
        QCOMPARE(h.dialogs.forcePushQuestions.size(), 1);
        QCOMPARE(state.status(), pullFirst());
    }

    // Git killed in the middle of a push (here while the remote's hook runs): the status says it
    // was stopped by a signal, nothing reached the remote, and the next push works.
    void pushKilledBySignal()
    {
        Harness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository mine = TestRepository::clonePushed(h.sandbox, remote, u"mine"_s);
        const QString pushed = remote.git({u"rev-parse"_s, u"main"_s}).trimmed();
        const QString local = mine.commit(u"b.txt"_s, "more\n");
        // The pushing git leads the process group the hook runs in: the hook kills just it.
        const QString hook = remote.writeHook(u"pre-receive"_s, u"set -- $(sed 's/.*) //' /proc/$$/stat)\nkill -KILL \"$3\"\nexit 1"_s);
        TarnwickAppState &state = h.open(mine.path());

        await(state.sync().push());
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().startsWith(u"Git прерван сигналом 9 (SIGKILL)."_s), qPrintable(state.status()));
        QCOMPARE(remote.git({u"rev-parse"_s, u"main"_s}).trimmed(), pushed);
        // The remote is unchanged, the snapshot is still there, and the state is not left busy, so
        // another action can run.
        QVERIFY(state.snapshot());
        QVERIFY(!state.busy());

        // With the hook gone, the same push succeeds and the remote reaches the local commit.
        QVERIFY(QFile::remove(hook));
        await(state.sync().push());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(remote.git({u"rev-parse"_s, u"main"_s}).trimmed(), local);
    }

    void authenticationFailureOpensNoDialog()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.git({u"remote"_s, u"add"_s, u"origin"_s, u"git@git.example:team/app.git"_s});
        // A fake ssh placed at the front of PATH prints a permission-denied line and exits with
        // 255, so the push fails without any network.
        h.sandbox.writeScript(u"bin/ssh"_s, u"echo 'git@git.example: Permission denied (publickey).' >&2; exit 255"_s);
        h.prependPath(h.sandbox.pathFor(u"bin"_s));
        TarnwickAppState &state = h.open(repository.path());

        await(state.sync().push());
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().contains(u"Permission denied"_s), qPrintable(state.status()));
        // An authentication failure is not a non-fast-forward refusal, so no force push is
        // offered.
        QVERIFY(h.dialogs.forcePushQuestions.isEmpty());
    }

    // Rows cover case and spacing variants, the fetch-first refusal and a localized git message,
    // which must all count as non-fast-forward. An authentication error and a hook refusal must
    // not.
    void nonFastForwardWording_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rejected");
        QTest::newRow("git's usual") << u"! [rejected] main -> main (non-fast-forward)"_s << true;
        QTest::newRow("spaced") << u"Updates were rejected: NON FAST-FORWARD"_s << true;
        QTest::newRow("fetch first") << u"! [rejected] main -> main (fetch first)\nhint: ... fast-forward"_s << true;
        QTest::newRow("russian git")
            << u"ошибка: НЕ УДАЛОСЬ ОТПРАВИТЬ некоторые ссылки; ветка опережает быстрее"_s << true;
        QTest::newRow("authentication") << u"Permission denied (publickey)."_s << false;
        QTest::newRow("rejected alone") << u"! [remote rejected] main (pre-receive hook declined)"_s << false;
    }
    void nonFastForwardWording()
    {
        QFETCH(QString, text);
        // QTEST compares the result with the row's rejected column.
        QTEST(SyncController::isNonFastForwardError(text), "rejected");
    }

    void pullFetchAndSwitch()
    {
        Harness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository mine = TestRepository::clone(h.sandbox, remote.path(), u"mine"_s);
        mine.commit(u"a.txt"_s, "base\n");
        mine.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"main"_s});
        mine.git({u"branch"_s, u"other"_s});
        const TestRepository colleague = TestRepository::clone(h.sandbox, remote.path(), u"colleague"_s);
        colleague.commit(u"b.txt"_s, "theirs\n");
        // mine is cloned from an empty remote and pushes main itself. The colleague's later push
        // leaves mine one commit behind once it fetches.
        colleague.git({u"push"_s, u"--quiet"_s});
        TarnwickAppState &state = h.open(mine.path());

        await(state.sync().fetch());
        QCOMPARE(state.status(), u"Обновления получены"_s);
        // behind counts remote commits missing locally: 1 after the fetch and 0 after the pull.
        QCOMPARE(state.snapshot()->behind, 1);
        await(state.sync().pull());
        QCOMPARE(state.status(), u"Ветка обновлена"_s);
        QCOMPARE(state.snapshot()->behind, 0);
        await(state.branches().switchBranch(u"other"_s));
        QCOMPARE(state.status(), u"Ветка переключена"_s);
        QCOMPARE(state.snapshot()->branch, u"other"_s);
    }

    void messageTypedDuringTheCommitIsKept()
    {
        Harness h;
        // Slows git down so the commit is still running when the message is edited.
        h.slowGit(u"0.3"_s);
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.write(u"a.txt"_s, "b\n");
        repository.git({u"add"_s, u"a.txt"_s});
        TarnwickAppState &state = h.open(repository.path());
        state.changes().setCommitMessage(u"Первый"_s);
        QCoro::Task<> commit = state.changes().commit();
        // QTRY_VERIFY runs the event loop until the commit has made the state busy.
        QTRY_VERIFY(state.busy());
        state.changes().setCommitMessage(u"Следующий коммит"_s);
        await(std::move(commit));
        QCOMPARE(state.status(), u"Коммит создан"_s);
        // The commit succeeds, but the text typed while it ran is not cleared.
        QCOMPARE(state.changes().commitMessage(), u"Следующий коммит"_s);
    }

    void oneDiffAtATimePerFile()
    {
        Harness h;
        h.slowGit(u"0.3"_s);
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.write(u"a.txt"_s, "b\n");
        TarnwickAppState &state = h.open(repository.path());
        const GitChange change = state.snapshot()->changes.first();
        QCoro::Task<> first = state.changes().showFileDiff(nullptr, change);
        // The first request is still running on slowed git when the second arrives for the same
        // change. The second opens no extra view, so only one diff is shown.
        await(state.changes().showFileDiff(nullptr, change)); // the double click's second half
        await(std::move(first));
        QCOMPARE(h.dialogs.diffsShown.size(), 1);
        // Once closed, it opens again.
        await(state.changes().showFileDiff(nullptr, change));
        QCOMPARE(h.dialogs.diffsShown.size(), 2);
    }

    void fileDiffs()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"staged.txt"_s, "one\n");
        repository.commit(u"both.txt"_s, "one\n");
        repository.write(u"staged.txt"_s, "two\n");
        repository.write(u"both.txt"_s, "two\n");
        repository.git({u"add"_s, u"."_s});
        repository.write(u"both.txt"_s, "three\n");
        // Three changes: staged.txt staged only, both.txt staged and then changed again, and
        // new.txt untracked.
        repository.write(u"new.txt"_s, "hello\n");
        TarnwickAppState &state = h.open(repository.path());
        QObject context;

        for (const GitChange &change : state.snapshot()->changes)
            await(state.changes().showFileDiff(&context, change));
        QCOMPARE(h.dialogs.diffsShown.size(), 3);
        QVERIFY(!state.busy());
        QCOMPARE(state.status(), u""_s);
        // Looks up a shown diff by its title, which here is the file path. Each file was shown
        // above, so the lookup finds a match.
        const auto shown = [&](const QString &title) {
            return std::find_if(h.dialogs.diffsShown.begin(), h.dialogs.diffsShown.end(),
                                [&](const auto &d) { return d.title == title; })->diff;
        };
        QVERIFY(shown(u"staged.txt"_s).stagedDiff.contains(u"+two"_s));
        QCOMPARE(shown(u"staged.txt"_s).unstagedDiff, u""_s);
        QVERIFY(shown(u"both.txt"_s).stagedDiff.contains(u"+two"_s));
        QVERIFY(shown(u"both.txt"_s).unstagedDiff.contains(u"+three"_s));
        QVERIFY(shown(u"new.txt"_s).untracked);
        // The context object passed to showFileDiff reaches the dialog together with the diff.
        QCOMPARE(h.dialogs.diffsShown.first().context, &context);

        // The repository vanished under the open dashboard: the diff cannot be made.
        QDir(repository.path()).removeRecursively();
        // The change is built by hand because the snapshot is stale. The status names the missing
        // folder, and no new view opens.
        await(state.changes().showFileDiff(&context, GitChange{u"both.txt"_s, u"MM"_s}));
        QCOMPARE(state.status(), u"Не удалось открыть diff: Папка не найдена: "_s + repository.path());
        QVERIFY(state.statusIsError());
        QCOMPARE(h.dialogs.diffsShown.size(), 3);
    }

    void diffViewThatCannotOpen()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.write(u"new.txt"_s, "hello\n");
        TarnwickAppState &state = h.open(repository.path());
        // The fake diff view fails to open, and its error text is added after the status prefix.
        h.dialogs.diffViewFails = true;
        // The repository has no commit, so new.txt is the only change.
        await(state.changes().showFileDiff(nullptr, state.snapshot()->changes.first()));
        QCOMPARE(state.status(), u"Не удалось открыть diff: the diff view cannot open"_s);
    }
};

QTEST_GUILESS_MAIN(SyncFlowsTest)
#include "tst_syncflows.moc"
