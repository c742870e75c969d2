#include "app/TarnwickAppState.h"

#include "Await.h"
#include "GitPrinting.h"
#include "AppHarness.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// A branch and its upstream that both moved on, remote branches, a detached HEAD, and what each
// move says it will do before it runs: against a bare remote and two real clones.
class DivergedSyncTest : public QObject
{
    Q_OBJECT

    using Harness = ControllerHarness;

    // A bare remote with a.txt on main, our clone and a colleague's.
    struct Team {
        Harness h;
        TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        TestRepository mine = TestRepository::clonePushed(h.sandbox, remote, u"mine"_s);
        TestRepository colleague = TestRepository::clone(h.sandbox, remote.path(), u"colleague"_s);

        // The colleague commits `file` and pushes it.
        QString theirs(const QString &file, const QByteArray &content)
        {
            const QString hash = colleague.commit(file, content, u"Их коммит"_s);
            colleague.git({u"push"_s, u"--quiet"_s});
            return hash;
        }
    };

    static QStringList lines(const QString &text) { return text.split(u'\n', Qt::SkipEmptyParts); }

    // The preview is computed after each load in the background: waits for one that says `line`.
    static bool previewSays(TarnwickAppState &state, const QString &line)
    {
        return QTest::qWaitFor([&] { return state.sync().pullPreview().contains(line); }, 10000);
    }

    static bool anyLineStartsWith(const QStringList &lines, const QString &start)
    {
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.startsWith(start); });
    }

private Q_SLOTS:
    // Both sides committed; Pull asks how to join them, and either way both commits end up on the
    // branch and, after Push, on the remote.
    void divergedPullJoinsBothWays_data()
    {
        QTest::addColumn<PullWay>("way");
        QTest::newRow("merge") << PullWay::Merge;
        QTest::newRow("rebase") << PullWay::Rebase;
    }
    void divergedPullJoinsBothWays()
    {
        QFETCH(PullWay, way);
        Team t;
        const QString theirs = t.theirs(u"b.txt"_s, "theirs\n");
        const QString mine = t.mine.commit(u"c.txt"_s, "mine\n", u"Мой коммит"_s);
        TarnwickAppState &state = t.h.open(t.mine.path());
        await(state.sync().fetch());
        QCOMPARE(state.snapshot()->ahead, 1);
        QCOMPARE(state.snapshot()->behind, 1);
        QVERIFY2(previewSays(state, u"Придут коммиты с сервера (1): Их коммит"_s),
                 qPrintable(state.sync().pullPreview().join(u'\n')));
        QVERIFY(state.sync().pushPreview().contains(u"Уйдут на сервер коммиты (1): Мой коммит"_s));

        t.h.dialogs.divergedAnswers = {DivergedPullChoice{way, false}};
        await(state.sync().pull());
        QCOMPARE(t.h.dialogs.divergedRequests.size(), 1);
        const DivergedPullRequest asked = t.h.dialogs.divergedRequests.first();
        QCOMPARE(asked.ahead, 1);
        QCOMPARE(asked.behind, 1);
        QCOMPARE(asked.upstream, u"origin/main"_s);
        QCOMPARE(asked.preferred, PullWay::Merge);
        QVERIFY(asked.preview.contains(u"Конфликтов не ожидается."_s));
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));

        QCOMPARE(t.mine.git({u"merge-base"_s, u"--is-ancestor"_s, theirs, u"HEAD"_s}), u""_s);
        const int merges = t.mine.git({u"rev-list"_s, u"--count"_s, u"--merges"_s, u"HEAD"_s}).trimmed().toInt();
        if (way == PullWay::Merge) {
            QCOMPARE(merges, 1);
            QCOMPARE(t.mine.git({u"rev-parse"_s, u"HEAD^2"_s}).trimmed(), theirs);
            QCOMPARE(t.mine.git({u"rev-parse"_s, u"HEAD^1"_s}).trimmed(), mine);
        } else {
            QCOMPARE(merges, 0);
            QCOMPARE(t.mine.git({u"rev-parse"_s, u"HEAD~1"_s}).trimmed(), theirs);
            QCOMPARE(t.mine.git({u"log"_s, u"-1"_s, u"--format=%s"_s}).trimmed(), u"Мой коммит"_s);
        }
        await(state.sync().push());
        QCOMPARE(state.status(), u"Изменения отправлены"_s);
        QCOMPARE(t.remote.git({u"rev-parse"_s, u"main"_s}).trimmed(), t.mine.head());
    }

    // The focused way follows the user's configuration, and a remembered choice is written to it.
    void preferredWayAndRemembering()
    {
        Team t;
        t.theirs(u"b.txt"_s, "theirs\n");
        t.mine.commit(u"c.txt"_s, "mine\n");
        t.mine.git({u"config"_s, u"pull.rebase"_s, u"true"_s});
        TarnwickAppState &state = t.h.open(t.mine.path());
        await(state.sync().fetch());
        await(state.sync().pull()); // cancelled
        QCOMPARE(t.h.dialogs.divergedRequests.last().preferred, PullWay::Rebase);
        QCOMPARE(t.mine.git({u"rev-list"_s, u"--count"_s, u"HEAD"_s}).trimmed(), u"2"_s);

        t.h.dialogs.divergedAnswers = {DivergedPullChoice{PullWay::Merge, true}};
        await(state.sync().pull());
        QCOMPARE(t.mine.git({u"config"_s, u"--local"_s, u"pull.rebase"_s}).trimmed(), u"false"_s);
        QCOMPARE(t.mine.git({u"rev-list"_s, u"--count"_s, u"--merges"_s, u"HEAD"_s}).trimmed(), u"1"_s);
    }

    // Both changed the same line: the conflict is named before, lands in the conflicts card with
    // the sides named by branch, and abort returns exactly to before.
    void predictedConflictThenAbort_data() { divergedPullJoinsBothWays_data(); }
    void predictedConflictThenAbort()
    {
        QFETCH(PullWay, way);
        Team t;
        t.theirs(u"a.txt"_s, "theirs\n");
        t.mine.commit(u"a.txt"_s, "mine\n");
        t.mine.write(u"notes.txt"_s, "untracked, mine\n");
        const QString before = t.mine.head();
        TarnwickAppState &state = t.h.open(t.mine.path());
        await(state.sync().fetch());

        t.h.dialogs.divergedAnswers = {DivergedPullChoice{way, false}};
        await(state.sync().pull());
        // A new file of the user's that the incoming commits do not bring is in the way of neither.
        QVERIFY(t.h.dialogs.confirmations.isEmpty());
        QCOMPARE(t.h.dialogs.divergedRequests.size(), 1);
        QVERIFY2(t.h.dialogs.divergedRequests.first().preview.contains(u"Ожидаются конфликты в файлах (1): a.txt"_s),
                 qPrintable(t.h.dialogs.divergedRequests.first().preview.join(u'\n')));
        QCOMPARE(state.snapshot()->unfinished,
                 way == PullWay::Merge ? RepositorySnapshot::Unfinished::Merge : RepositorySnapshot::Unfinished::Rebase);
        QVERIFY(state.statusIsError());
        const ConflictSides sides = state.snapshot()->sides;
        QCOMPARE(sides.theirs.section(u' ', 0, 0), u"origin/main"_s);
        QCOMPARE(sides.mine, way == PullWay::Merge ? u"main"_s : sides.mine);

        t.h.dialogs.confirmAnswers = {true};
        await(state.conflicts().abortUnfinished(nullptr));
        QCOMPARE(state.snapshot()->unfinished, RepositorySnapshot::Unfinished::None);
        QCOMPARE(t.mine.head(), before);
        QCOMPARE(t.mine.git({u"status"_s, u"--porcelain"_s}), u"?? notes.txt\n"_s);
        QCOMPARE(t.mine.git({u"show"_s, u"HEAD:a.txt"_s}), u"mine\n"_s);
    }
    // The incoming commits change a file the user changed too (other lines): the changes are put
    // aside, the pull runs, and they come back merged with the new commits — fast-forward and diverged.
    void overlappingChangesSetAsideAndBack_data()
    {
        QTest::addColumn<bool>("diverged");
        QTest::addColumn<PullWay>("way");
        QTest::newRow("fast-forward") << false << PullWay::Merge;
        QTest::newRow("diverged, merge") << true << PullWay::Merge;
        QTest::newRow("diverged, rebase") << true << PullWay::Rebase;
    }
    void overlappingChangesSetAsideAndBack()
    {
        QFETCH(bool, diverged);
        QFETCH(PullWay, way);
        Team t;
        const QByteArray base = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
        t.mine.commit(u"long.txt"_s, base);
        t.mine.git({u"push"_s, u"--quiet"_s});
        t.colleague.git({u"pull"_s, u"--quiet"_s});
        t.theirs(u"long.txt"_s, QByteArray(base).replace("1\n2\n", "one\n2\n"));
        if (diverged)
            t.mine.commit(u"c.txt"_s, "mine\n");
        t.mine.write(u"long.txt"_s, QByteArray(base).replace("9\n10\n", "9\nten\n"));
        TarnwickAppState &state = t.h.open(t.mine.path());
        await(state.sync().fetch());
        QVERIFY2(previewSays(state, u"Ваши изменения в тех же файлах (1): long.txt"_s),
                 qPrintable(state.sync().pullPreview().join(u'\n')));

        t.h.dialogs.divergedAnswers = {DivergedPullChoice{way, false}};
        t.h.dialogs.confirmAnswers = {true};
        await(state.sync().pull());
        QCOMPARE(t.h.dialogs.confirmations.size(), 1);
        QCOMPARE(t.h.dialogs.confirmations.first().objectName, u"setAsideDialog"_s);
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QFile merged(t.mine.filePath(u"long.txt"_s));
        QVERIFY(merged.open(QIODevice::ReadOnly));
        QCOMPARE(merged.readAll(), QByteArray(base).replace("1\n2\n", "one\n2\n").replace("9\n10\n", "9\nten\n"));
        // Back as it was: a change of the work tree, not staged.
        QCOMPARE(t.mine.git({u"diff"_s, u"--cached"_s, u"--name-only"_s}), u""_s);
        QCOMPARE(t.mine.git({u"show"_s, u"HEAD:long.txt"_s}).left(4), u"one\n"_s);
        QVERIFY(state.snapshot()->leftHere.isEmpty());
    }

    // The same, where the user's change and theirs touch the same line: the pull goes through, and
    // the changes stay set aside on the branch to be brought back, never lost.
    void setAsideChangesThatConflictStayKept()
    {
        Team t;
        t.theirs(u"a.txt"_s, "theirs\n");
        t.mine.write(u"a.txt"_s, "my draft\n");
        TarnwickAppState &state = t.h.open(t.mine.path());
        await(state.sync().fetch());
        QVERIFY(previewSays(state, u"Ваши изменения в тех же файлах (1): a.txt"_s));
        t.h.dialogs.confirmAnswers = {true};
        await(state.sync().pull());
        QCOMPARE(t.h.dialogs.confirmations.size(), 1);
        QCOMPARE(t.mine.git({u"show"_s, u"HEAD:a.txt"_s}), u"theirs\n"_s);
        QVERIFY2(!state.snapshot()->leftHere.isEmpty(), qPrintable(state.status()));
        QVERIFY(state.status().contains(u"отлож"_s));
    }

    // A push the remote refuses because a colleague pushed first: the way on is a button that
    // opens the choice, never a force push.
    void rejectedPushLeadsToTheChoice()
    {
        Team t;
        const QString theirs = t.theirs(u"b.txt"_s, "theirs\n");
        TarnwickAppState &state = t.h.open(t.mine.path());
        t.mine.commit(u"c.txt"_s, "mine\n");
        await(state.sync().push());
        QVERIFY(state.statusIsError());
        QVERIFY(t.h.dialogs.forcePushQuestions.isEmpty());
        QVERIFY(state.workspace().followUp());
        QCOMPARE(state.workspace().followUp()->label, u"Сначала получите их"_s);

        t.h.dialogs.divergedAnswers = {DivergedPullChoice{PullWay::Rebase, false}};
        QSignalSpy changed(&state, &TarnwickAppState::changed);
        state.workspace().followUp()->run();
        QTRY_COMPARE_WITH_TIMEOUT(t.h.dialogs.divergedRequests.size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!state.busy() && state.status() == u"Ваши коммиты перенесены поверх коммитов с сервера"_s, 20000);
        QVERIFY(!state.workspace().followUp());
        QCOMPARE(t.mine.git({u"rev-parse"_s, u"HEAD~1"_s}).trimmed(), theirs);
        await(state.sync().push());
        QCOMPARE(t.remote.git({u"rev-parse"_s, u"main"_s}).trimmed(), t.mine.head());
    }

    // Remote branches: listed in the merge dialog after the local ones with a preview, merged from
    // origin/feature, and switched to by making the local branch that tracks them.
    void remoteBranchesMergedAndSwitchedTo()
    {
        Team t;
        t.colleague.git({u"switch"_s, u"--quiet"_s, u"-c"_s, u"feature"_s});
        t.colleague.commit(u"f.txt"_s, "feature\n", u"Фича"_s);
        t.colleague.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"feature"_s});
        t.mine.git({u"branch"_s, u"local"_s});
        TarnwickAppState &state = t.h.open(t.mine.path());
        await(state.sync().fetch());
        QTRY_COMPARE_WITH_TIMEOUT(state.branches().remoteOnlyBranches(), QStringList{u"origin/feature"_s}, 10000);

        // Asked and cancelled first: the preview is of the merge still to come.
        await(state.branches().showMergeDialog());
        const MergeRequest request = t.h.dialogs.mergeRequests.first();
        QCOMPARE(request.candidates, QStringList{u"local"_s});
        QVERIFY(request.remoteCandidates.contains(u"origin/feature"_s));
        QVERIFY(!request.remoteCandidates.contains(u"origin/HEAD"_s));
        const QStringList preview = await(request.preview(u"origin/feature"_s));
        QVERIFY2(preview.contains(u"Придут коммиты из «origin/feature» (1): Фича"_s), qPrintable(preview.join(u'\n')));
        QVERIFY(preview.contains(u"Конфликтов не ожидается."_s));
        t.h.dialogs.mergeAnswers = {u"origin/feature"_s};
        await(state.branches().showMergeDialog());
        QVERIFY(QFile::exists(t.mine.filePath(u"f.txt"_s)));
        t.mine.git({u"reset"_s, u"--quiet"_s, u"--hard"_s, u"origin/main"_s});

        await(state.refresh());
        await(state.branches().switchBranch(u"origin/feature"_s));
        QCOMPARE(state.status(), u"Создана ветка «feature», она следит за «origin/feature»"_s);
        QCOMPARE(state.snapshot()->branch, u"feature"_s);
        QCOMPARE(t.mine.git({u"rev-parse"_s, u"--abbrev-ref"_s, u"feature@{upstream}"_s}).trimmed(), u"origin/feature"_s);
    }

    // On a detached HEAD: the dashboard's state, a commit warned of, and leaving commits no branch
    // holds warned of with a branch made here first.
    void detachedHeadWarnings()
    {
        Team t;
        t.mine.git({u"switch"_s, u"--quiet"_s, u"--detach"_s, u"HEAD"_s});
        TarnwickAppState &state = t.h.open(t.mine.path());
        QVERIFY(state.snapshot()->detached);

        t.mine.write(u"d.txt"_s, "detached\n");
        await(state.changes().stageAll());
        state.changes().setCommitMessage(u"На отсоединённой"_s);
        t.h.dialogs.detachedAnswers = {DetachedChoice::GoOn};
        await(state.changes().commit());
        QCOMPARE(t.h.dialogs.detachedRequests.size(), 1);
        QCOMPARE(t.h.dialogs.detachedRequests.first().step, DetachedRequest::Step::Commit);
        QCOMPARE(state.status(), u"Коммит создан"_s);
        const QString lonely = t.mine.head();

        // Cancelled: nothing moves.
        await(state.branches().switchBranch(u"main"_s));
        QCOMPARE(t.h.dialogs.detachedRequests.size(), 2);
        const DetachedRequest leave = t.h.dialogs.detachedRequests.last();
        QCOMPARE(leave.step, DetachedRequest::Step::Leave);
        QCOMPARE(leave.commits, 1);
        QCOMPARE(leave.target, u"main"_s);
        QCOMPARE(t.mine.head(), lonely);

        t.h.dialogs.detachedAnswers = {DetachedChoice::CreateBranch};
        t.h.dialogs.branchNameAnswers = {u"rescue"_s};
        await(state.branches().switchBranch(u"main"_s));
        QCOMPARE(state.snapshot()->branch, u"main"_s);
        QCOMPARE(t.mine.git({u"rev-parse"_s, u"rescue"_s}).trimmed(), lonely);
    }

    // The rollback and a switch with changes say what they will do before they run.
    void rollbackAndSwitchPreviews()
    {
        Team t;
        const QString base = t.mine.head();
        t.mine.commit(u"b.txt"_s, "b\n", u"Второй"_s);
        t.mine.git({u"push"_s, u"--quiet"_s});
        t.mine.commit(u"c.txt"_s, "c\n", u"Третий"_s);
        t.mine.git({u"branch"_s, u"old"_s, base});
        TarnwickAppState &state = t.h.open(t.mine.path());

        await(state.branches().confirmRollback(nullptr, state.snapshot(), GitCommit{base, u"first"_s, {}, {}}));
        const QStringList rollback = t.h.dialogs.rollbackPreviews.first();
        QVERIFY2(rollback.contains(u"Уйдут из ветки коммиты (2): Третий · Второй"_s), qPrintable(rollback.join(u'\n')));
        QVERIFY(rollback.contains(u"Из них уже на сервере: 1. Удалённая ветка не изменится."_s));
        QVERIFY(rollback.contains(u"Изменятся файлы (2): b.txt · c.txt"_s));

        t.mine.write(u"a.txt"_s, "changed\n");
        await(state.refresh());
        await(state.branches().switchBranch(u"old"_s));
        const QStringList switching = t.h.dialogs.switchRequests.first().preview;
        QVERIFY2(switching.contains(u"Изменятся файлы (2): b.txt · c.txt"_s), qPrintable(switching.join(u'\n')));
        QVERIFY(switching.contains(u"Ваши остальные изменения (1) останутся как есть."_s));
    }
};

QTEST_GUILESS_MAIN(DivergedSyncTest)
#include "tst_divergedsync.moc"
