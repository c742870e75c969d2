#include "app/DialogHost.h"
#include "app/TarnwickAppState.h"
#include "git/ConflictSides.h"
#include "git/GitService.h"
#include "views/ConflictsCard.h"

#include "AppHarness.h"
#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"
#include "WindowHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Conflicts of a merge, a rebase, a cherry-pick and a revert stopped as a terminal leaves them:
// each side named and kept as the user means it, against real repositories.
class ConflictsTest : public QObject
{
    Q_OBJECT

    using Unfinished = RepositorySnapshot::Unfinished;

    static QByteArray read(const TestRepository &repository, const QString &relative)
    {
        QFile file(repository.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // a.txt is "base" at "Start", "side" on side ("Side's text") and "main" on main ("Main's
    // text"). Stopped by `operation`: on main, merge side; on side, rebase onto main; on main,
    // pick side; on main, after "main2" ("Main again"), revert "Main's text". Returns the commit
    // picked or reverted.
    static QString stopped(const TestRepository &repository, const QString &operation)
    {
        repository.commit(u"a.txt"_s, "base\n", u"Start"_s);
        repository.git({u"switch"_s, u"-q"_s, u"-c"_s, u"side"_s});
        const QString side = repository.commit(u"a.txt"_s, "side\n", u"Side's text"_s);
        repository.git({u"switch"_s, u"-q"_s, u"main"_s});
        const QString main = repository.commit(u"a.txt"_s, "main\n", u"Main's text"_s);
        QStringList command;
        QString named;
        if (operation == u"merge") {
            command = {u"merge"_s, u"side"_s};
        } else if (operation == u"rebase") {
            repository.git({u"switch"_s, u"-q"_s, u"side"_s});
            command = {u"rebase"_s, u"main"_s};
        } else if (operation == u"cherry-pick") {
            command = {u"cherry-pick"_s, side};
            named = side;
        } else {
            repository.commit(u"a.txt"_s, "main2\n", u"Main again"_s);
            command = {u"revert"_s, u"--no-edit"_s, main};
            named = main;
        }
        const CommandOutput result = repository.tryGit(command);
        if (result.exitCode == 0)
            throw FixtureError("the operation did not stop on a conflict");
        return named;
    }

    static QWidget *shownDialog(const QString &name)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *dialog = top->objectName() == name ? top : top->findChild<QWidget *>(name); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    static GitChange conflicted(const TarnwickAppState &state, const QString &path)
    {
        return firstOrNull(state.snapshot()->changes, [&](const GitChange &c) { return c.path == path; })
            .value_or(GitChange{});
    }

private Q_SLOTS:
    void sidesFollowTheOperation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("inView");
        QTest::addColumn<QString>("mineName");
        QTest::addColumn<QString>("theirsName"); // %1: the short hash of the picked or reverted commit
        QTest::addColumn<QByteArray>("expected");
        const QString picked = u"%1 Side's text"_s;
        const QString reverted = u"отмена %1 Main's text"_s;
        QTest::newRow("merge, mine") << u"merge"_s << true << false << u"main"_s << u"side"_s << QByteArray("main\n");
        QTest::newRow("merge, theirs") << u"merge"_s << false << false << u"main"_s << u"side"_s << QByteArray("side\n");
        QTest::newRow("rebase, mine") << u"rebase"_s << true << false << u"side"_s << u"main"_s << QByteArray("side\n");
        QTest::newRow("rebase, theirs") << u"rebase"_s << false << false << u"side"_s << u"main"_s << QByteArray("main\n");
        QTest::newRow("cherry-pick, mine") << u"cherry-pick"_s << true << false << u"main"_s << picked
                                           << QByteArray("main\n");
        QTest::newRow("cherry-pick, theirs") << u"cherry-pick"_s << false << false << u"main"_s << picked
                                             << QByteArray("side\n");
        QTest::newRow("revert, mine") << u"revert"_s << true << false << u"main"_s << reverted << QByteArray("main2\n");
        QTest::newRow("revert, theirs") << u"revert"_s << false << false << u"main"_s << reverted << QByteArray("base\n");
        QTest::newRow("rebase, mine in the view") << u"rebase"_s << true << true << u"side"_s << u"main"_s
                                                  << QByteArray("side\n");
        QTest::newRow("rebase, theirs in the view") << u"rebase"_s << false << true << u"side"_s << u"main"_s
                                                    << QByteArray("main\n");
        QTest::newRow("merge, theirs in the view") << u"merge"_s << false << true << u"main"_s << u"side"_s
                                                   << QByteArray("side\n");
    }
    void sidesFollowTheOperation()
    {
        QFETCH(QString, operation);
        QFETCH(bool, mine);
        QFETCH(bool, inView);
        QFETCH(QString, mineName);
        QFETCH(QString, theirsName);
        QFETCH(QByteArray, expected);
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        const QString named = stopped(repository, operation);
        theirsName.replace(u"%1"_s, named.left(7));
        TarnwickAppState &state = h.open(repository.path());
        QVERIFY(state.snapshot()->unfinished != Unfinished::None);
        QCOMPARE(state.snapshot()->sides.mine, mineName);
        QCOMPARE(state.snapshot()->sides.theirs, theirsName);

        const GitChange change = conflicted(state, u"a.txt"_s);
        QVERIFY(change.conflicted());
        if (inView) {
            using Choice = ConflictText::Choice;
            h.dialogs.conflictAnswers = {QList<Choice>{mine ? Choice::Mine : Choice::Theirs}};
            await(state.resolveInView(change));
            QCOMPARE(h.dialogs.conflictRequests.size(), 1);
            const ConflictRequest &request = h.dialogs.conflictRequests[0];
            QCOMPARE(request.mineName, mineName);
            QCOMPARE(request.theirsName, theirsName);
            // What the view shows on each side is what choosing it writes.
            QCOMPARE(request.text.blockCount(), 1);
            const ConflictText::Segment &block = request.text.segments[0];
            QCOMPARE(mine ? block.mine : block.theirs, expected);
            QCOMPARE(read(repository, u"a.txt"_s), expected);
            await(state.markResolved(nullptr, change));
        } else {
            await(state.keepConflictSide(change, mine));
            QCOMPARE(read(repository, u"a.txt"_s), expected);
        }
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QVERIFY(!conflicted(state, u"a.txt"_s).conflicted());

        // Finished (a pick or a revert left empty by the user's own version has nothing to commit).
        if ((operation == u"cherry-pick" || operation == u"revert") && mine)
            return;
        h.dialogs.messageAnswers = {u"Merged"_s};
        await(state.finishUnfinished());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(state.snapshot()->unfinished, Unfinished::None);
        QCOMPARE(repository.git({u"show"_s, u"HEAD:a.txt"_s}).toUtf8(), expected);
        if (operation == u"rebase" && mine) {
            // The user's commit is on their branch, with their text, on top of the other.
            QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s, u"side"_s}).trimmed(), u"Side's text"_s);
            QCOMPARE(repository.git({u"show"_s, u"side:a.txt"_s}), u"side\n"_s);
            QCOMPARE(repository.git({u"rev-parse"_s, u"side~1"_s}), repository.git({u"rev-parse"_s, u"main"_s}));
        }
    }

    // The names read from git's files: a merge message's own name, else the branch at the commit,
    // else its short hash; a detached rebase by its commit.
    void mergedNames_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("name");
        QTest::newRow("branch") << u"Merge branch 'side'\n\n# Conflicts:\n#\ta.txt\n"_s << u"side"_s;
        QTest::newRow("into another") << u"Merge branch 'main' into feature"_s << u"main"_s;
        QTest::newRow("remote-tracking") << u"Merge remote-tracking branch 'origin/main' into main"_s
                                         << u"origin/main"_s;
        QTest::newRow("tag") << u"Merge tag 'v1.0'"_s << u"v1.0"_s;
        QTest::newRow("a quote in the name") << u"Merge branch 'it's-mine' into main"_s << u"it's-mine"_s;
        QTest::newRow("the user's own message") << u"Bring in the fix"_s << QString();
        QTest::newRow("two branches") << u"Merge branches 'a' and 'b'"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void mergedNames()
    {
        QFETCH(QString, message);
        QFETCH(QString, name);
        QCOMPARE(mergedNameIn(message), name);
    }

    void sidesWithoutANameInTheMessage()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        // A merge with the user's own message: the branch at the merged commit names it.
        const TestRepository merging = TestRepository::diverged(sandbox, u"merging"_s);
        QVERIFY(merging.tryGit({u"merge"_s, u"-m"_s, u"Bring in the fix"_s, u"side"_s}).exitCode != 0);
        QCOMPARE(await(git.load(merging.path())).sides, (ConflictSides{u"main"_s, u"side"_s, false}));
        // The merged commit named by no branch: its short hash.
        merging.git({u"merge"_s, u"--abort"_s});
        const QString side = merging.git({u"rev-parse"_s, u"side"_s}).trimmed();
        merging.git({u"branch"_s, u"-D"_s, u"side"_s});
        QVERIFY(merging.tryGit({u"merge"_s, u"-m"_s, u"Bring in the fix"_s, side}).exitCode != 0);
        QCOMPARE(await(git.load(merging.path())).sides.theirs, side.left(7));

        // A detached HEAD rebased: its own commit, onto the branch.
        const TestRepository detached = TestRepository::diverged(sandbox, u"detached"_s);
        const QString own = detached.git({u"rev-parse"_s, u"side"_s}).trimmed();
        detached.git({u"switch"_s, u"-q"_s, u"--detach"_s, u"side"_s});
        QVERIFY(detached.tryGit({u"rebase"_s, u"main"_s}).exitCode != 0);
        QCOMPARE(await(git.load(detached.path())).sides, (ConflictSides{own.left(7), u"main"_s, true}));
        // Nothing unfinished: nothing named.
        detached.git({u"rebase"_s, u"--abort"_s});
        QCOMPARE(await(git.load(detached.path())).sides, ConflictSides{});
    }

    // A rebase in the window: each side named on the card and in the conflict view, a file the
    // user deleted said so, the user's block written, and the rebase finished with their commit.
    void rebaseThroughTheWindow()
    {
        WindowHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"b.txt"_s, "b\n");
        stopped(repository, u"rebase"_s);
        // The user's side also deleted b.txt, which main changed: git says "deleted by them".
        repository.git({u"rebase"_s, u"--abort"_s});
        repository.git({u"switch"_s, u"-q"_s, u"main"_s});
        repository.commit(u"b.txt"_s, "b changed on main\n");
        repository.git({u"switch"_s, u"-q"_s, u"side"_s});
        repository.git({u"rm"_s, u"-q"_s, u"b.txt"_s});
        repository.git({u"commit"_s, u"-q"_s, u"--amend"_s, u"--no-edit"_s});
        QVERIFY(repository.tryGit({u"rebase"_s, u"main"_s}).exitCode != 0);
        QVERIFY(repository.git({u"status"_s, u"--porcelain"_s}).contains(u"UD b.txt"_s));

        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        const auto idle = [&] { return window.state().snapshot() && !window.state().busy(); };
        QTRY_VERIFY(idle());
        const auto click = [&](const QString &name, int index = 0) {
            QAbstractButton *button = nullptr;
            QTRY_VERIFY2((button = [&]() -> QAbstractButton * {
                             for (QWidget *top : QApplication::topLevelWidgets()) {
                                 QList<QAbstractButton *> found;
                                 for (QAbstractButton *b : top->findChildren<QAbstractButton *>(name))
                                     if (b->isVisible() && b->isEnabled())
                                         found.append(b);
                                 if (found.size() > index)
                                     return found[index];
                             }
                             return nullptr;
                         }()),
                         qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
        };

        auto *card = window.findChild<QWidget *>(u"conflictsCard"_s);
        QVERIFY(card && card->isVisible());
        const QList<QWidget *> rows = card->findChildren<QWidget *>(u"conflictRow"_s);
        QCOMPARE(rows.size(), 2);
        for (QWidget *row : rows) {
            QCOMPARE(row->findChild<QAbstractButton *>(u"keepMine"_s)->toolTip(), u"Моя версия (side)"_s);
            QCOMPARE(row->findChild<QAbstractButton *>(u"takeTheirs"_s)->toolTip(), u"Их версия (main)"_s);
        }
        const auto kindOf = [&rows](const QString &path) {
            for (QWidget *row : rows)
                if (row->findChild<QLabel *>(u"conflictPath"_s)->text() == path)
                    return row->findChild<QLabel *>(u"conflictKind"_s)->text();
            return QString();
        };
        QCOMPARE(kindOf(u"b.txt"_s), u"удалён у вас, изменён у них"_s);
        QCOMPARE(kindOf(u"a.txt"_s), u"изменён у вас и у них"_s);
        // In English the same names, in the interface's words.
        h.system.setLanguage(u"en"_s);
        QTRY_COMPARE(card->findChild<QAbstractButton *>(u"takeTheirs"_s)->toolTip(), u"Theirs (main)"_s);
        QCOMPARE(card->findChild<QAbstractButton *>(u"keepMine"_s)->toolTip(), u"Mine (side)"_s);
        h.system.setLanguage(u"ru"_s);
        QTRY_COMPARE(card->findChild<QAbstractButton *>(u"takeTheirs"_s)->toolTip(), u"Их версия (main)"_s);

        // The view heads each side with its branch; the user's block is the one with their text.
        click(u"resolveBlocks"_s);
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(u"conflictDialog"_s)));
        QCOMPARE(dialog->findChild<QLabel *>(u"conflictBlock1MineHeading"_s)->text(), u"Моя версия (side)"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"conflictBlock1TheirsHeading"_s)->text(), u"Их версия (main)"_s);
        QCOMPARE(dialog->findChild<QPlainTextEdit *>(u"conflictBlock1MineText"_s)->toPlainText(), u"side"_s);
        click(u"conflictBlock1Mine"_s);
        click(u"conflictWrite"_s);
        QTRY_COMPARE(read(repository, u"a.txt"_s), QByteArray("side\n"));
        QTRY_VERIFY(idle());
        click(u"markResolved"_s);
        QTRY_VERIFY(idle() && !conflicted(window.state(), u"a.txt"_s).conflicted());
        // The user deleted b.txt: keeping their version deletes it.
        click(u"keepMine"_s);
        QTRY_VERIFY(idle() && !conflicted(window.state(), u"b.txt"_s).conflicted());
        QCOMPARE(read(repository, u"b.txt"_s), QByteArray("<missing>"));

        click(u"finishOperation"_s);
        QTRY_VERIFY(idle() && window.state().snapshot()->unfinished == Unfinished::None);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s, u"side"_s}).trimmed(), u"Side's text"_s);
        QCOMPARE(repository.git({u"show"_s, u"side:a.txt"_s}), u"side\n"_s);
        QVERIFY(repository.tryGit({u"cat-file"_s, u"-e"_s, u"side:b.txt"_s}).exitCode != 0);
    }
};

QTEST_MAIN(ConflictsTest)
#include "tst_conflicts.moc"
