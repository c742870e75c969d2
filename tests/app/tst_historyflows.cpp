/*
 * Tests that the history views opened through the controller link to one another, over a small
 * repository built with real git and opened in a ControllerHarness that records every dialog
 * request instead of showing it. Requests are read back from h.dialogs and their loaders are
 * awaited directly. Streamed feeds are drained by collect. The first test walks history, search,
 * commit view, file story, blame and graph in turn; the second starts from the working-tree diff
 * view.
 */
#include "app/TarnwickAppState.h"
#include "app/history/HistoryController.h"
#include "git/CommitLog.h"

#include "AppHarness.h"
#include "Await.h"
#include "GitPrinting.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Reading the history through the controller: each view's request reads the open repository with
// real git, and every view's links open the others.
class HistoryFlowsTest : public QObject
{
    Q_OBJECT

    template<typename Piece>
    static QList<typename Piece::value_type> collect(const HistoryFeed<Piece> &feed)
    {
        // The feed is awaited before returning, so the stack owner outlives every piece it
        // delivers; pieces are appended in arrival order.
        QObject owner;
        QList<typename Piece::value_type> all;
        const GitResult result = await(feed(&owner, [&](Piece piece) { all += piece; }));
        // A failed read only warns and returns what arrived, so the caller's size checks are what
        // fail.
        if (result.exitCode != 0)
            qWarning() << result.message();
        return all;
    }

private Q_SLOTS:
    void everyViewLeadsToTheOthers()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        // Three commits: the first adds old.txt, the second only renames it to new.txt, the third
        // changes line two, so blame later splits the two lines between first and third.
        const QString first = repository.commit(u"old.txt"_s, "one\ntwo\n", u"Первый"_s);
        repository.git({u"mv"_s, u"old.txt"_s, u"new.txt"_s});
        repository.git({u"commit"_s, u"-q"_s, u"-m"_s, u"Переименован"_s});
        const QString renamed = repository.git({u"rev-parse"_s, u"HEAD"_s}).trimmed();
        const QString third = repository.commit(u"new.txt"_s, "one\nTWO\n", u"Третий"_s);
        TarnwickAppState &state = h.open(repository.path());
        QObject view;

        // The history streams the branch, newest first, and searches it.
        await(state.history().showHistoryDialog(&view, state.snapshot()));
        QCOMPARE(h.dialogs.histories.size(), 1);
        HistoryRequest history = h.dialogs.histories.first();
        QObject owner;
        auto log = std::make_shared<CommitLog>();
        int grown = 0;
        // grown counts the callbacks fired as the log fills, showing the history arrived as a
        // stream and not only at the end.
        QCOMPARE(await(history.loadHistory(&owner, log, [&] { ++grown; })).exitCode, 0);
        QVERIFY(grown > 0);
        QCOMPARE(log->size(), 3);
        // Index 0 is the newest commit and index 2 the oldest.
        QCOMPARE(log->commit(0).hash, third);
        QCOMPARE(log->commit(2).hash, first);
        QList<SearchMatch> found;
        // The query is lower case while the stored message starts with a capital, yet exactly one
        // match, the rename, is expected.
        QCOMPARE(await(history.search(&owner, HistorySearch{u"переименован"_s, false},
                                      [&](QList<SearchMatch> piece) { found += piece; }))
                     .exitCode,
                 0);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().commit.hash, renamed);

        // A row opens the commit's view over the view that asked, reading the open repository.
        history.openCommit(&view, third, u"new.txt"_s);
        // openCommit returns no future, so QTRY_COMPARE spins the event loop until the request is
        // recorded.
        QTRY_COMPARE(h.dialogs.commitsShown.size(), 1);
        CommitViewRequest commit = h.dialogs.commitsShown.first();
        QCOMPARE(commit.hash, third);
        QCOMPARE(commit.path, u"new.txt"_s);
        const CommitDetails details = await(commit.details());
        QCOMPARE(details.hash, third);
        QCOMPARE(details.parents.size(), 1);
        QCOMPARE(details.parents.first().hash, renamed);
        QCOMPARE(details.files.size(), 1);
        // The third commit turned "two" into "TWO": one line added, one removed.
        QCOMPARE(details.files.first().added, 1);
        QCOMPARE(details.files.first().removed, 1);
        const CommitFileDiff diff = await(commit.fileDiff(details.files.first()));
        QVERIFY(diff.hunks.has_value());
        QVERIFY(diff.diff.bytes.contains("+TWO"));

        // Its file leads to the file's story across the rename, and to who changed each line.
        commit.fileHistory(&view, u"new.txt"_s, third);
        QTRY_COMPARE(h.dialogs.fileHistoriesShown.size(), 1);
        const QList<FileHistoryEntry> story = collect(h.dialogs.fileHistoriesShown.first().load);
        // Three entries only because the story follows the rename back; the oldest carries the old
        // name.
        QCOMPARE(story.size(), 3);
        QCOMPARE(story.last().commit.hash, first);
        QCOMPARE(story.last().path, u"old.txt"_s);
        commit.blame(&view, u"new.txt"_s, third);
        QTRY_COMPARE(h.dialogs.blamesShown.size(), 1);
        QCOMPARE(h.dialogs.blamesShown.first().revision, third);
        QList<BlameLine> lines = collect(h.dialogs.blamesShown.first().load);
        std::sort(lines.begin(), lines.end(), [](const BlameLine &a, const BlameLine &b) { return a.line < b.line; });
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].hash, first);
        QCOMPARE(lines[1].hash, third);

        // A line opens its commit; the story's rows too, at the file as it was named then.
        h.dialogs.blamesShown.first().openCommit(&view, lines[0].hash, lines[0].path);
        h.dialogs.fileHistoriesShown.first().openCommit(&view, story.last().commit.hash, story.last().path);
        // Three requests now: index 0 from the history row, 1 from the blame line, 2 from the
        // story row at old.txt.
        QTRY_COMPARE(h.dialogs.commitsShown.size(), 3);
        QCOMPARE(h.dialogs.commitsShown[1].hash, first);
        QCOMPARE(h.dialogs.commitsShown[2].path, u"old.txt"_s);
        const CommitDetails root = await(h.dialogs.commitsShown[2].details());
        // The first commit is the root, so it has no parents and its only file is old.txt.
        QVERIFY(root.parents.isEmpty());
        QCOMPARE(root.files.first().path, u"old.txt"_s);

        // The graph opens commits the same way.
        await(state.history().showGraphDialog(&view, state.snapshot()));
        QCOMPARE(h.dialogs.graphOpeners.size(), 1);
        // The graph's opener is given an empty path, and the request still opens the renamed
        // commit.
        h.dialogs.graphOpeners.first()(&view, renamed, QString());
        QTRY_COMPARE(h.dialogs.commitsShown.size(), 4);
        QCOMPARE(h.dialogs.commitsShown.last().hash, renamed);
    }

    void theDiffViewLeadsToTheFilesStory()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.write(u"a.txt"_s, "b\n");
        repository.write(u"new.txt"_s, "n\n");
        TarnwickAppState &state = h.open(repository.path());
        QObject view;
        await(state.changes().showFileDiff(&view, GitChange{u"a.txt"_s, u" M"_s}));
        await(state.changes().showFileDiff(&view, GitChange{u"new.txt"_s, u"??"_s}));
        QCOMPARE(h.dialogs.diffLinks.size(), 2);
        QVERIFY(h.dialogs.diffLinks[0].fileHistory && h.dialogs.diffLinks[0].blame);
        // A file git does not track has no story to show.
        QVERIFY(!h.dialogs.diffLinks[1].fileHistory && !h.dialogs.diffLinks[1].blame);
        // An empty revision blames the file as it is in the work tree, not a commit.
        h.dialogs.diffLinks[0].blame(&view, u"a.txt"_s, QString());
        QTRY_COMPARE(h.dialogs.blamesShown.size(), 1);
        // The work tree's file: its changed line is not committed yet.
        const QList<BlameLine> lines = collect(h.dialogs.blamesShown.first().load);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().uncommitted());
    }
};

QTEST_GUILESS_MAIN(HistoryFlowsTest)
#include "tst_historyflows.moc"
