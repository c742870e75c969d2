/*
 * Drives commit copying and reversing through the controller against real repositories: each test
 * builds history with TestRepository, opens it with the harness, queues dialog answers on
 * h.dialogs, then calls history().pickCommit and checks the files, HEAD and the requests the
 * dialogs recorded. Answers must be queued before the call that asks, and onAsked runs while a
 * question is open, so a test can call the request's preview at that moment. The helpers read a
 * file, a commit subject and the journal's sentences.
 */
#include "app/TarnwickAppState.h"
#include "app/DialogHost.h"
#include "app/conflicts/ConflictsController.h"
#include "app/history/HistoryController.h"
#include "app/recovery/JournalController.h"

#include "AppHarness.h"
#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Copying a commit onto the current branch and reversing one, through the controller: what the
// question shows first, the run, its conflicts, a merge's main line, the user's changes set aside.
class PickFlowsTest : public QObject
{
    Q_OBJECT

    using Harness = ControllerHarness;

    static QByteArray read(const TestRepository &repository, const QString &relative)
    {
        // An absent file reads as "<missing>", so a comparison shows the file is gone rather than
        // empty.
        QFile file(repository.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static QString subject(const TestRepository &repository, const QString &revision = u"HEAD"_s)
    {
        // The first line of the commit message; trimmed because git ends its output with a
        // newline.
        return repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s, revision}).trimmed();
    }

    static QStringList journal(Harness &h, TarnwickAppState &state)
    {
        // One empty answer is queued so the journal dialog returns without a choice; its rows are
        // then read from the last list shown.
        h.dialogs.journalAnswers = {std::nullopt};
        await(state.journal().showJournal(nullptr));
        QStringList sentences;
        for (const JournalRow &row : h.dialogs.journalsShown.last())
            sentences.append(row.sentence);
        return sentences;
    }

private Q_SLOTS:
    // A commit of another branch copied here, then reversed: the preview first, the files after,
    // the reverse's message naming the commit, both in the journal.
    void copyThenReverse()
    {
        Harness h;
        TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n", u"Начало"_s);
        // b.txt exists only on side, so copying its commit onto main adds exactly that file.
        repository.git({u"switch"_s, u"-q"_s, u"-c"_s, u"side"_s});
        const QString side = repository.commit(u"b.txt"_s, "b\n", u"Добавлен b"_s);
        repository.git({u"switch"_s, u"-q"_s, u"main"_s});
        TarnwickAppState &state = h.open(repository.path());

        h.dialogs.pickAnswers = {PickChoice{}};
        await(state.history().pickCommit(nullptr, side, PickKind::Copy));
        QCOMPARE(h.dialogs.pickRequests.size(), 1);
        const PickRequest copy = h.dialogs.pickRequests.first();
        QCOMPARE(copy.kind, PickKind::Copy);
        QCOMPARE(copy.subject, u"Добавлен b"_s);
        QCOMPARE(copy.branch, u"main"_s);
        // The copied commit has one parent, so no main line is offered.
        QVERIFY(copy.parents.isEmpty());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(subject(repository), u"Добавлен b"_s);
        // The copy is a new commit with the same subject, never the side commit itself.
        QVERIFY(repository.head() != side);
        QCOMPARE(read(repository, u"b.txt"_s), QByteArray("b\n"));
        // The question was asked before anything ran; its preview, asked now, says there is nothing
        // left to copy.
        const PickPreviewLines again = await(copy.preview(0));
        // Asked after the run, the preview finds b.txt already present and offers nothing to run.
        QVERIFY(!again.canRun);

        const QString copied = repository.head();
        h.dialogs.pickAnswers = {PickChoice{}};
        await(state.history().pickCommit(nullptr, copied, PickKind::Reverse));
        // The preview is asked after the reverse has run, so it reports the changes as already
        // reversed.
        const PickPreviewLines reversing = await(h.dialogs.pickRequests.last().preview(0));
        QVERIFY2(reversing.lines.contains(u"Изменения этого коммита в текущей ветке уже отменены."_s),
                 qPrintable(reversing.lines.join(u'\n')));
        QVERIFY(!QFile::exists(repository.filePath(u"b.txt"_s)));
        // The reverse's message body names the copied commit by its hash.
        QVERIFY(repository.git({u"log"_s, u"-1"_s, u"--format=%B"_s}).contains(copied));
        const QStringList sentences = journal(h, state);
        // The journal lists the newest action first: the reverse, then the copy.
        QVERIFY2(sentences.mid(0, 2)
                     == (QStringList{u"Обратный коммит к «Добавлен b» в main"_s, u"Коммит «Добавлен b» перенесён в main"_s}),
                 qPrintable(sentences.join(u'\n')));
    }

    // The preview tells the conflict before the run; the copy stops with the conflicts card's sides
    // named, and aborting it puts everything back.
    void predictedConflictStopsThenAborts()
    {
        Harness h;
        // diverged gives a.txt different contents on main and side, so copying side's commit must
        // conflict.
        TestRepository repository = TestRepository::diverged(h.sandbox, u"repo"_s);
        const QString side = repository.git({u"rev-parse"_s, u"side"_s}).trimmed();
        const QString head = repository.head();
        TarnwickAppState &state = h.open(repository.path());

        h.dialogs.pickAnswers = {PickChoice{}};
        // Runs while the question is open, so the conflict is checked before anything has run.
        h.dialogs.onAsked = [&] {
            const PickPreviewLines preview = await(h.dialogs.pickRequests.last().preview(0));
            QVERIFY2(preview.lines.contains(u"Ожидаются конфликты в файлах (1): a.txt"_s), qPrintable(preview.lines.join(u'\n')));
            QVERIFY(preview.canRun);
            // Cleared so the later questions in this test are not checked again.
            h.dialogs.onAsked = {};
        };
        await(state.history().pickCommit(nullptr, side, PickKind::Copy));
        QVERIFY(state.statusIsError());
        QCOMPARE(state.snapshot()->unfinished, RepositorySnapshot::Unfinished::CherryPick);
        QCOMPARE(state.snapshot()->sides.mine, u"main"_s);
        // The theirs side names the commit by its first seven hash characters.
        QVERIFY2(state.snapshot()->sides.theirs.contains(side.left(7)), qPrintable(state.snapshot()->sides.theirs));

        // While it is unfinished, no other copy is offered.
        h.dialogs.pickAnswers = {PickChoice{}};
        await(state.history().pickCommit(nullptr, side, PickKind::Copy));
        // Still one request: while the cherry-pick is unfinished, no question is asked for a
        // second copy.
        QCOMPARE(h.dialogs.pickRequests.size(), 1);

        // The abort asks for confirmation; this queued yes lets it go ahead.
        h.dialogs.confirmAnswers = {true};
        await(state.conflicts().abortUnfinished(nullptr));
        QCOMPARE(state.snapshot()->unfinished, RepositorySnapshot::Unfinished::None);
        QCOMPARE(repository.head(), head);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("main\n"));
        // Empty porcelain status: the abort left no staged or changed file.
        QCOMPARE(repository.git({u"status"_s, u"--porcelain"_s}), QString());
    }

    // A merge commit: the parents are offered as the main line, and each gives its own changes.
    void mergeMainLine()
    {
        Harness h;
        TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n", u"Начало"_s);
        repository.git({u"switch"_s, u"-q"_s, u"-c"_s, u"topic"_s});
        repository.commit(u"t.txt"_s, "topic\n", u"Тема"_s);
        repository.git({u"switch"_s, u"-q"_s, u"main"_s});
        repository.commit(u"m.txt"_s, "main\n", u"Основная"_s);
        repository.git({u"merge"_s, u"-q"_s, u"--no-ff"_s, u"-m"_s, u"Слияние темы"_s, u"topic"_s});
        const QString merge = repository.head();
        // HEAD~2 is the first commit, before both branches split, so neither t.txt nor m.txt
        // exists on other.
        repository.git({u"switch"_s, u"-q"_s, u"-c"_s, u"other"_s, u"HEAD~2"_s});
        TarnwickAppState &state = h.open(repository.path());

        h.dialogs.pickAnswers = {PickChoice{2, false}};
        h.dialogs.onAsked = [&] {
            const PickRequest &request = h.dialogs.pickRequests.last();
            QCOMPARE(request.parents.size(), 2);
            QCOMPARE(request.parents[0].subject, u"Основная"_s);
            // preview(1) is measured against the first parent (main's "Основная"), so it shows
            // t.txt; preview(2) against topic shows m.txt.
            const QStringList first = await(request.preview(1)).lines;
            const QStringList second = await(request.preview(2)).lines;
            QVERIFY2(first.contains(u"Изменятся файлы (1): t.txt"_s), qPrintable(first.join(u'\n')));
            QVERIFY2(second.contains(u"Изменятся файлы (1): m.txt"_s), qPrintable(second.join(u'\n')));
            h.dialogs.onAsked = {};
        };
        await(state.history().pickCommit(nullptr, merge, PickKind::Copy));
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        // Main line 2 (topic): the merge brought main's side, m.txt.
        QCOMPARE(read(repository, u"m.txt"_s), QByteArray("main\n"));
        // t.txt came from the topic side, the main line itself, so the copy does not add it.
        QVERIFY(!QFile::exists(repository.filePath(u"t.txt"_s)));
    }

    // The user's change to a file the commit touches stands in the way: set aside, the copy runs,
    // and it comes back; without setting aside, nothing runs.
    void changesInTheWaySetAside()
    {
        Harness h;
        TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "one\ntwo\nthree\n", u"Начало"_s);
        repository.git({u"switch"_s, u"-q"_s, u"-c"_s, u"side"_s});
        // Side edits the third line; the user's work-tree edit below touches the first, so the two
        // can be combined once the user's edit is set aside.
        const QString side = repository.commit(u"a.txt"_s, "one\ntwo\nthree, on side\n", u"Третья строка"_s);
        repository.git({u"switch"_s, u"-q"_s, u"main"_s});
        repository.write(u"a.txt"_s, "one, mine\ntwo\nthree\n");
        TarnwickAppState &state = h.open(repository.path());

        h.dialogs.pickAnswers = {PickChoice{}};
        await(state.history().pickCommit(nullptr, side, PickKind::Copy));
        const PickPreviewLines preview = await(h.dialogs.pickRequests.last().preview(0));
        QCOMPARE(preview.changesInTheWay, QStringList{u"a.txt"_s});
        // Without setting aside, the copy is refused: the file keeps the user's edit and HEAD
        // stays at "Начало".
        QVERIFY(state.statusIsError());
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("one, mine\ntwo\nthree\n"));
        QCOMPARE(subject(repository), u"Начало"_s);

        h.dialogs.pickAnswers = {PickChoice{0, true}};
        await(state.history().pickCommit(nullptr, side, PickKind::Copy));
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(subject(repository), u"Третья строка"_s);
        // The committed third line and the user's first line are both in the file once the
        // set-aside edit comes back.
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("one, mine\ntwo\nthree, on side\n"));
        // The user's edit is back as an unstaged change, not part of the copied commit.
        QCOMPARE(repository.git({u"diff"_s, u"--name-only"_s}), u"a.txt\n"_s);
    }
};

QTEST_GUILESS_MAIN(PickFlowsTest)
#include "tst_pickflows.moc"
