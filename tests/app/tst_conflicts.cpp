/*
 * Tests, against real git repositories in a sandbox, how conflicts of a stopped merge, rebase,
 * cherry-pick or revert are named and resolved, and how a conflicted file reaches an editor. Most
 * tests build a stopped repository with stopped() or TestRepository::diverged, open it through
 * ControllerHarness with scripted dialog answers, await the controller's coroutines, and then
 * check file bytes and git's own log. The window test drives the same steps by clicking buttons
 * found by object name. The remaining tests call the parsing helpers directly: merge-message
 * names, shell-free command splitting, desktop-entry Exec lines and prepared merge messages.
 */
#include "app/DialogHost.h"
#include "app/TarnwickAppState.h"
#include "git/ConflictSides.h"
#include "git/GitService.h"
#include "platform/TextEditor.h"
#include "views/QtSystemEnvironment.h"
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

    // Returns the file's bytes, or the marker "<missing>" when it cannot be opened, so a file
    // deleted by a resolution compares against a known value instead of an empty array.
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
        // Each call builds a fresh history: Start on main, then side branches from it, so both
        // later commits change the same line of a.txt and any of the four operations conflicts.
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
            // Rebasing from side replays "Side's text" onto main, so git's own "ours" is main
            // while the user's branch is side; the tests check that the app names the sides the
            // user's way round.
            repository.git({u"switch"_s, u"-q"_s, u"side"_s});
            command = {u"rebase"_s, u"main"_s};
        } else if (operation == u"cherry-pick") {
            command = {u"cherry-pick"_s, side};
            named = side;
        } else {
            // Adds "main2" so that reverting "Main's text" must turn "main" back into "base" while
            // the file now holds "main2", which conflicts.
            repository.commit(u"a.txt"_s, "main2\n", u"Main again"_s);
            command = {u"revert"_s, u"--no-edit"_s, main};
            named = main;
        }
        // Merge and rebase leave `named` empty; only pick and revert return a commit id, used to
        // fill the %1 in the expected theirs name.
        const CommandOutput result = repository.tryGit(command);
        // Every caller depends on the stopped state, so a clean exit aborts the fixture instead of
        // letting later checks fail confusingly.
        if (result.exitCode == 0)
            throw FixtureError("the operation did not stop on a conflict");
        return named;
    }

    static QWidget *shownDialog(const QString &name)
    {
        // Looks at each top-level widget itself and then its descendants for the object name,
        // accepting only a visible one; returns null until the dialog shows, so callers poll it
        // through QTRY_VERIFY.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *dialog = top->objectName() == name ? top : top->findChild<QWidget *>(name); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    static GitChange conflicted(const TarnwickAppState &state, const QString &path)
    {
        // Falls back to a default GitChange when no change has that path, so callers may call
        // conflicted() without checking first; the snapshot itself is assumed present.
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
        // Rows give the expected file bytes after choosing a side. For example, "rebase, mine"
        // writes "side\n" because the user's side is side, and "revert, theirs" writes "base\n"
        // because undoing "Main's text" restores its parent's line.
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
        // The "in the view" rows resolve through the conflict view's block choice instead of the
        // whole-file keep, and must write the same bytes.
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
        // Only the pick and revert rows contain %1; it becomes the first seven characters of the
        // commit that stopped() returned.
        theirsName.replace(u"%1"_s, named.left(7));
        TarnwickAppState &state = h.open(repository.path());
        // The names come from the snapshot that open() loaded, read from the files git left in the
        // stopped repository.
        QVERIFY(state.snapshot()->unfinished != Unfinished::None);
        QCOMPARE(state.snapshot()->sides.mine, mineName);
        QCOMPARE(state.snapshot()->sides.theirs, theirsName);

        const GitChange change = conflicted(state, u"a.txt"_s);
        QVERIFY(change.conflicted());
        if (inView) {
            using Choice = ConflictText::Choice;
            // One answer list with one choice, since a.txt has exactly one conflicting block; the
            // scripted dialog records the request it was shown.
            h.dialogs.conflictAnswers = {QList<Choice>{mine ? Choice::Mine : Choice::Theirs}};
            await(state.conflicts().resolveInView(change));
            QCOMPARE(h.dialogs.conflictRequests.size(), 1);
            const ConflictRequest &request = h.dialogs.conflictRequests[0];
            QCOMPARE(request.mineName, mineName);
            QCOMPARE(request.theirsName, theirsName);
            // What the view shows on each side is what choosing it writes.
            QCOMPARE(request.text.blockCount(), 1);
            const ConflictText::Segment &block = request.text.segments[0];
            // The block's text for the chosen side must equal what is then written to disk, so the
            // view never shows one side and writes the other.
            QCOMPARE(mine ? block.mine : block.theirs, expected);
            QCOMPARE(read(repository, u"a.txt"_s), expected);
            // Resolving in the view only writes the file; marking it resolved is a separate step,
            // here with no parent widget.
            await(state.conflicts().markResolved(nullptr, change));
        } else {
            // The whole-file path: true keeps the user's side and false takes theirs, using the
            // same meaning of mine as the names above.
            await(state.conflicts().keepConflictSide(change, mine));
            QCOMPARE(read(repository, u"a.txt"_s), expected);
        }
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        // After either path the file must no longer be listed as conflicted in the refreshed
        // snapshot.
        QVERIFY(!conflicted(state, u"a.txt"_s).conflicted());

        // Finished (a pick or a revert left empty by the user's own version has nothing to commit).
        if ((operation == u"cherry-pick" || operation == u"revert") && mine)
            return;
        // The scripted answer to the commit-message prompt that finishing a merge, pick or revert
        // may ask for.
        h.dialogs.messageAnswers = {u"Merged"_s};
        await(state.conflicts().finishUnfinished());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(state.snapshot()->unfinished, Unfinished::None);
        // The finished commit's a.txt matches the chosen side, so the resolution survived the
        // commit git made.
        QCOMPARE(repository.git({u"show"_s, u"HEAD:a.txt"_s}).toUtf8(), expected);
        if (operation == u"rebase" && mine) {
            // The user's commit is on their branch, with their text, on top of the other.
            QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s, u"side"_s}).trimmed(), u"Side's text"_s);
            QCOMPARE(repository.git({u"show"_s, u"side:a.txt"_s}), u"side\n"_s);
            // side~1 equal to main shows the replayed commit sits directly on main.
            QCOMPARE(repository.git({u"rev-parse"_s, u"side~1"_s}), repository.git({u"rev-parse"_s, u"main"_s}));
        }
    }

    // The names read from git's files: a merge message's own name, else the branch at the commit,
    // else its short hash; a detached rebase by its commit.
    void mergedNames_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("name");
        // Only a message that merges one named ref yields a name; the user's own text, two
        // branches or an empty message give an empty name, leaving the caller to fall back.
        QTest::newRow("branch") << u"Merge branch 'side'\n\n# Conflicts:\n#\ta.txt\n"_s << u"side"_s;
        QTest::newRow("into another") << u"Merge branch 'main' into feature"_s << u"main"_s;
        QTest::newRow("remote-tracking") << u"Merge remote-tracking branch 'origin/main' into main"_s
                                         << u"origin/main"_s;
        QTest::newRow("tag") << u"Merge tag 'v1.0'"_s << u"v1.0"_s;
        // The apostrophe inside the branch name must stay part of the name rather than end it.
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
        // The user's own -m text keeps the branch name out of MERGE_MSG, so the name has to come
        // from a branch pointing at the merged commit.
        QVERIFY(merging.tryGit({u"merge"_s, u"-m"_s, u"Bring in the fix"_s, u"side"_s}).exitCode != 0);
        // The third field is false for this merge and true for the detached rebase below, as these
        // expectations require.
        QCOMPARE(await(git.load(merging.path())).sides, (ConflictSides{u"main"_s, u"side"_s, false}));
        // The merged commit named by no branch: its short hash.
        merging.git({u"merge"_s, u"--abort"_s});
        const QString side = merging.git({u"rev-parse"_s, u"side"_s}).trimmed();
        // With the branch deleted no ref names the merged commit, so theirs falls back to its
        // seven-character hash.
        merging.git({u"branch"_s, u"-D"_s, u"side"_s});
        QVERIFY(merging.tryGit({u"merge"_s, u"-m"_s, u"Bring in the fix"_s, side}).exitCode != 0);
        QCOMPARE(await(git.load(merging.path())).sides.theirs, side.left(7));

        // A detached HEAD rebased: its own commit, onto the branch.
        const TestRepository detached = TestRepository::diverged(sandbox, u"detached"_s);
        const QString own = detached.git({u"rev-parse"_s, u"side"_s}).trimmed();
        detached.git({u"switch"_s, u"-q"_s, u"--detach"_s, u"side"_s});
        QVERIFY(detached.tryGit({u"rebase"_s, u"main"_s}).exitCode != 0);
        // A detached HEAD has no branch name, so the user's side is named by its own commit's
        // short hash while theirs is the branch rebased onto.
        QCOMPARE(await(git.load(detached.path())).sides, (ConflictSides{own.left(7), u"main"_s, true}));
        // Nothing unfinished: nothing named.
        detached.git({u"rebase"_s, u"--abort"_s});
        // After the abort nothing is unfinished, and the sides compare equal to a default
        // ConflictSides.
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
        // During a rebase git's "us" is main, so side's deletion shows as UD, deleted by them,
        // which the card must report as deleted by the user.
        QVERIFY(repository.tryGit({u"rebase"_s, u"main"_s}).exitCode != 0);
        QVERIFY(repository.git({u"status"_s, u"--porcelain"_s}).contains(u"UD b.txt"_s));

        // lastPath makes the window open this repository on start, as it would reopen the last
        // one.
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        const auto idle = [&] { return window.state().snapshot() && !window.state().busy(); };
        QTRY_VERIFY(idle());
        // Polls every top-level widget for a visible, enabled button with the object name and
        // clicks the one at `index` within a single top-level; the failure message is the name
        // searched for.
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
        // One row for each conflicted file, a.txt and b.txt.
        QCOMPARE(rows.size(), 2);
        for (QWidget *row : rows) {
            // Every row's buttons name the user's branch, side, as mine and main as theirs,
            // matching the snapshot's sides.
            QCOMPARE(row->findChild<QAbstractButton *>(u"keepMine"_s)->toolTip(), u"Моя версия (side)"_s);
            QCOMPARE(row->findChild<QAbstractButton *>(u"takeTheirs"_s)->toolTip(), u"Их версия (main)"_s);
        }
        // Finds a row by its path label and returns its kind label, or an empty string when no row
        // shows that path.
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
        // Block 1 is the only block in a.txt; its headings carry the same branch names as the
        // card.
        QCOMPARE(dialog->findChild<QLabel *>(u"conflictBlock1MineHeading"_s)->text(), u"Моя версия (side)"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"conflictBlock1TheirsHeading"_s)->text(), u"Их версия (main)"_s);
        QCOMPARE(dialog->findChild<QPlainTextEdit *>(u"conflictBlock1MineText"_s)->toPlainText(), u"side"_s);
        click(u"conflictBlock1Mine"_s);
        // Writing applies the chosen block to the file, checked on disk before the file is marked
        // resolved.
        click(u"conflictWrite"_s);
        QTRY_COMPARE(read(repository, u"a.txt"_s), QByteArray("side\n"));
        QTRY_VERIFY(idle());
        click(u"markResolved"_s);
        QTRY_VERIFY(idle() && !conflicted(window.state(), u"a.txt"_s).conflicted());
        // The user deleted b.txt: keeping their version deletes it.
        click(u"keepMine"_s);
        QTRY_VERIFY(idle() && !conflicted(window.state(), u"b.txt"_s).conflicted());
        QCOMPARE(read(repository, u"b.txt"_s), QByteArray("<missing>"));

        // Finishing continues the rebase; afterwards side's tip keeps the user's subject, their
        // a.txt and no b.txt.
        click(u"finishOperation"_s);
        QTRY_VERIFY(idle() && window.state().snapshot()->unfinished == Unfinished::None);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s, u"side"_s}).trimmed(), u"Side's text"_s);
        QCOMPARE(repository.git({u"show"_s, u"side:a.txt"_s}), u"side\n"_s);
        QVERIFY(repository.tryGit({u"cat-file"_s, u"-e"_s, u"side:b.txt"_s}).exitCode != 0);
    }

    // "Open in editor" opens any file as text: runnable kinds included, the file goes to the
    // user's editor as its one argument, and nothing is handed to the system to open by its type.
    void openedAsText_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        // File kinds that a system opener could run as programs; each must still go to the editor
        // as a plain argument.
        const QStringList runnable{u"tool.py"_s,        u"tool.pyw"_s,        u"tool.pl"_s,           u"tool.rb"_s,
                                   u"tool.sh"_s,        u"console.msc"_s,     u"update.msp"_s,        u"app.appref-ms"_s,
                                   u"app.application"_s, u"x.settingcontent-ms"_s, u"x.library-ms"_s, u"x.scf"_s,
                                   u"help.chm"_s,       u"x.ws"_s,            u"x.vb"_s,              u"app.jnlp"_s,
                                   u"run.exe"_s,        u"setup.bat"_s,       u"link.desktop"_s};
        for (const QString &file : runnable)
            QTest::newRow(qPrintable(file)) << file << QByteArray("print(1)\n") << false;
        QTest::newRow("a desktop entry without a suffix") << u"launcher"_s
                                                          << QByteArray("[Desktop Entry]\nType=Application\nExec=touch x\n")
                                                          << false;
        // The executable bit is set below, so even a runnable script must be opened, not run.
        QTest::newRow("an executable script") << u"run.sh"_s << QByteArray("touch x\n") << true;
        QTest::newRow("plain text") << u"notes.txt"_s << QByteArray("a\n") << false;
        // A name full of shell syntax: if any shell read it, `touch x` would create x, which the
        // test checks is absent.
        QTest::newRow("a name a shell would read") << u"-n $(touch x); 'a' \"b\".txt"_s << QByteArray("a\n") << false;
    }
    void openedAsText()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.write(file, content);
        if (executable)
            QFile::setPermissions(repository.filePath(file), QFile::permissions(repository.filePath(file)) | QFile::ExeOwner);
        const QString editor = h.sandbox.writeScript(u"bin/gui-edit"_s, u"exit 0"_s);
        h.prependPath(h.sandbox.pathFor(u"bin"_s));
        repository.git({u"config"_s, u"core.editor"_s, u"gui-edit --wait"_s});
        TarnwickAppState &state = h.open(repository.path());

        await(state.conflicts().openInEditor(GitChange{file, u"UU"_s}));
        // The program is recorded by its full path, followed by --wait and then the file path as a
        // single argument.
        QCOMPARE(h.system.started, (QList<QStringList>{{editor, u"--wait"_s, repository.filePath(file)}}));
        // The fake system records a hand-off to the desktop's own opener in `opened`; it must stay
        // empty.
        QVERIFY(h.system.opened.isEmpty());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QVERIFY(!QFile::exists(repository.filePath(u"x"_s)));
    }

    // Which program opens the file: the user's editor (git's core.editor, then VISUAL, then EDITOR)
    // when it runs without a terminal and without a shell, else the desktop's editor for plain
    // text; with neither, only the folder is shown.
    void editorChosen_data()
    {
        QTest::addColumn<QString>("coreEditor"); // %b: the folder of the stand-ins
        QTest::addColumn<QString>("visual");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QByteArray>("desktopEntry"); // the text/plain application's entry; empty: none
        QTest::addColumn<QStringList>("expected");    // program, arguments; %b as above, %f: the file

        const QByteArray viewer = "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer --new-window %U\n";
        QTest::newRow("core.editor with arguments")
            << u"gui-edit --wait -n"_s << QString() << QString() << QByteArray()
            << QStringList{u"%b/gui-edit"_s, u"--wait"_s, u"-n"_s, u"%f"_s};
        QTest::newRow("quoted path with a space")
            << u"'%b/my editor' --new \"a b\""_s << QString() << QString() << QByteArray()
            << QStringList{u"%b/my editor"_s, u"--new"_s, u"a b"_s, u"%f"_s};
        // vim and "emacs -nw" need a terminal and are skipped, so EDITOR's gui-edit is chosen
        // before the desktop's viewer is considered.
        QTest::newRow("terminal editors are passed over")
            << u"vim"_s << u"emacs -nw"_s << u"gui-edit"_s << viewer << QStringList{u"%b/gui-edit"_s, u"%f"_s};
        QTest::newRow("a terminal editor by its path") << u"/usr/bin/nano"_s << u"gui-edit"_s << QString() << QByteArray()
                                                        << QStringList{u"%b/gui-edit"_s, u"%f"_s};
        // Without -nw emacs counts as graphical and is started with its own argument.
        QTest::newRow("graphical emacs") << u"emacs --no-splash"_s << QString() << QString() << QByteArray()
                                         << QStringList{u"%b/emacs"_s, u"--no-splash"_s, u"%f"_s};
        // Each of the three settings needs a shell (a substitution, a separator, an assignment),
        // so all are refused and the desktop viewer is used.
        QTest::newRow("what only a shell could run is not run")
            << u"gui-edit $(touch x)"_s << u"gui-edit; touch x"_s << u"X=1 gui-edit"_s << viewer
            << QStringList{u"%b/viewer"_s, u"--new-window"_s, u"%f"_s};
        QTest::newRow("not installed") << u"no-such-editor"_s << QString() << QString() << viewer
                                       << QStringList{u"%b/viewer"_s, u"--new-window"_s, u"%f"_s};
        QTest::newRow("no editor set") << QString() << QString() << QString() << viewer
                                       << QStringList{u"%b/viewer"_s, u"--new-window"_s, u"%f"_s};
        // VISUAL is a terminal editor and the desktop entry sets Terminal=true, so nothing is
        // started and only the folder is shown.
        QTest::newRow("the desktop's editor needs a terminal")
            << QString() << u"vi"_s << QString() << QByteArray("[Desktop Entry]\nType=Application\nExec=viewer %F\nTerminal=true\n")
            << QStringList();
        QTest::newRow("nothing at all") << QString() << QString() << u"nano"_s << QByteArray() << QStringList();
    }
    void editorChosen()
    {
        QFETCH(QString, coreEditor);
        QFETCH(QString, visual);
        QFETCH(QString, editor);
        QFETCH(QByteArray, desktopEntry);
        QFETCH(QStringList, expected);
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"tool.py"_s, "print(1)\n");
        const QString bin = h.sandbox.makeFolder(u"bin"_s);
        for (const QString &name : {u"gui-edit"_s, u"my editor"_s, u"viewer"_s, u"emacs"_s, u"vim"_s})
            h.sandbox.writeScript(u"bin/"_s + name, u"exit 0"_s);
        h.prependPath(bin);
        // The desktop's lists only from the sandbox, whatever this machine has installed.
        h.environment.insert(u"XDG_DATA_HOME"_s, h.sandbox.pathFor(u"data"_s));
        h.environment.insert(u"XDG_DATA_DIRS"_s, h.sandbox.pathFor(u"none"_s));
        h.environment.insert(u"XDG_CONFIG_DIRS"_s, h.sandbox.pathFor(u"none"_s));
        // Removing the desktop name keeps any desktop-specific mimeapps list from being consulted.
        h.environment.remove(u"XDG_CURRENT_DESKTOP"_s);
        for (const auto &[name, value] : {std::pair{u"VISUAL"_s, visual}, std::pair{u"EDITOR"_s, editor}}) {
            // An empty column removes the variable, so the machine's own VISUAL or EDITOR cannot
            // leak into the row.
            if (value.isEmpty())
                h.environment.remove(name);
            else
                h.environment.insert(name, value);
        }
        if (!coreEditor.isEmpty())
            repository.git({u"config"_s, u"core.editor"_s, QString(coreEditor).replace(u"%b"_s, bin)});
        if (!desktopEntry.isEmpty()) {
            h.sandbox.makeFolder(u"home/.config"_s);
            h.sandbox.makeFolder(u"data/applications"_s);
            QFile list(h.sandbox.pathFor(u"home/.config/mimeapps.list"_s));
            QVERIFY(list.open(QIODevice::WriteOnly));
            // The first default names an entry that does not exist, so the lookup must skip it and
            // reach the Viewer entry.
            list.write("[Default Applications]\ntext/plain=missing.desktop;org.example.Viewer.desktop;\n");
            list.close();
            QFile entry(h.sandbox.pathFor(u"data/applications/org.example.Viewer.desktop"_s));
            QVERIFY(entry.open(QIODevice::WriteOnly));
            entry.write(desktopEntry);
        }
        TarnwickAppState &state = h.open(repository.path());

        await(state.conflicts().openInEditor(GitChange{u"tool.py"_s, u"UU"_s}));
        // With no editor found nothing is started and the repository folder, not the file, goes to
        // the system opener.
        if (expected.isEmpty()) {
            QVERIFY(h.system.started.isEmpty());
            QCOMPARE(h.system.opened, QStringList{repository.path()}); // the folder, never the file
            return;
        }
        for (QString &part : expected)
            part.replace(u"%b"_s, bin).replace(u"%f"_s, repository.filePath(u"tool.py"_s));
        QCOMPARE(h.system.started, QList<QStringList>{expected});
        QVERIFY(h.system.opened.isEmpty());
        QVERIFY(!QFile::exists(repository.filePath(u"x"_s)));
    }

    // The merge message git prepared, without git's own comment block at its end: the user's
    // lines that begin with its comment character stay.
    void preparedMergeMessage_data()
    {
        QTest::addColumn<QString>("given"); // the message given to the merge; empty: git's own
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("prepared");
        // With no -m, git writes its own message; the expected text lacks git's trailing comment
        // block.
        QTest::newRow("git's message") << QString() << QStringList() << u"Merge branch 'side'"_s;
        // The user's lines that begin with # are part of their message and must survive, including
        // the last one.
        QTest::newRow("the user's lines with #") << u"Fix #42\n#43 too\n\n# not a comment"_s << QStringList()
                                                 << u"Fix #42\n#43 too\n\n# not a comment"_s;
        QTest::newRow("scissors") << QString() << QStringList{u"commit.cleanup=scissors"_s} << u"Merge branch 'side'"_s;
        // With ";" as the comment character, a # line belongs to the message.
        QTest::newRow("another comment character") << u"#42 merged"_s << QStringList{u"core.commentChar=;"_s}
                                                    << u"#42 merged"_s;
    }
    void preparedMergeMessage()
    {
        QFETCH(QString, given);
        QFETCH(QStringList, settings);
        QFETCH(QString, prepared);
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::diverged(sandbox, u"repo"_s);
        QStringList merge;
        // Each setting is passed with -c before the merge subcommand, so it applies to that run
        // only.
        for (const QString &setting : settings)
            merge << u"-c"_s << setting;
        merge << u"merge"_s;
        if (!given.isEmpty())
            merge << u"-m"_s << given;
        merge << u"side"_s;
        QVERIFY(repository.tryGit(merge).exitCode != 0);
        const RepositorySnapshot snapshot = await(git.load(repository.path()));
        // The message is read from the git folder the snapshot found, not from the working folder.
        QCOMPARE(GitService::preparedMergeMessage(snapshot.gitFolder), prepared);
        // Finished with it, the commit says exactly that.
        repository.git({u"add"_s, u"a.txt"_s});
        // Finishing with exactly the prepared text must produce a commit whose full body equals
        // it.
        QCOMPARE(await(git.finishUnfinished(repository.path(), snapshot.unfinished, prepared)).exitCode, 0);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%B"_s}).trimmed(), prepared);
    }

    // A message is committed as typed: lines that begin with # are the user's text, and one such
    // line alone is a message, whatever commit.cleanup says.
    void messagesKeptAsTyped()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        // With strip cleanup git would drop # lines; the app's commits must keep them anyway.
        repository.git({u"config"_s, u"commit.cleanup"_s, u"strip"_s});
        repository.commit(u"a.txt"_s, "a\n");
        const QString typed = u"#42 fix crash\n\n#43 and its test"_s;
        const auto last = [&] { return repository.git({u"log"_s, u"-1"_s, u"--format=%B"_s}).trimmed(); };

        repository.write(u"b.txt"_s, "b\n");
        repository.git({u"add"_s, u"b.txt"_s});
        // A single # line alone is the whole message and must not be stripped to an empty one.
        QCOMPARE(await(git.commit(repository.path(), u"#42 fix crash"_s)).exitCode, 0);
        QCOMPARE(last(), u"#42 fix crash"_s);

        QCOMPARE(await(git.amendLastCommit(repository.path(), typed)).exitCode, 0);
        QCOMPARE(last(), typed);

        const TestRepository merging = TestRepository::diverged(sandbox, u"merging"_s);
        QVERIFY(merging.tryGit({u"merge"_s, u"side"_s}).exitCode != 0);
        merging.git({u"add"_s, u"a.txt"_s});
        // The merge is finished with the typed text, and the two parents checked below confirm it
        // is a real merge commit.
        QCOMPARE(await(git.finishUnfinished(merging.path(), Unfinished::Merge, typed)).exitCode, 0);
        QCOMPARE(merging.git({u"log"_s, u"-1"_s, u"--format=%B"_s}).trimmed(), typed);
        QCOMPARE(merging.git({u"log"_s, u"-1"_s, u"--format=%P"_s}).trimmed().split(u' ').size(), 2);
    }

    // An editor setting read as a shell would split it, and refused where a shell would do more.
    void commandsSplitWithoutAShell_data()
    {
        QTest::addColumn<QString>("command");
        // False for the Windows rows, where backslashes are path separators, not escapes.
        QTest::addColumn<bool>("backslashEscapes");
        QTest::addColumn<QStringList>("words"); // empty: refused
        QTest::newRow("plain") << u"code --wait"_s << true << QStringList{u"code"_s, u"--wait"_s};
        // Adjacent quoted and bare pieces join into one word: 'a b', "c d" and e make "a bc de".
        QTest::newRow("quotes join") << u"'a b'\"c d\"e  f"_s << true << QStringList{u"a bc de"_s, u"f"_s};
        QTest::newRow("escapes") << u"a\\ b \"c\\\"d\" 'e\\f'"_s << true << QStringList{u"a b"_s, u"c\"d"_s, u"e\\f"_s};
        QTest::newRow("a Windows path")
            << u"\"C:\\Program Files\\Notepad++\\notepad++.exe\" -multiInst"_s << false
            << QStringList{u"C:\\Program Files\\Notepad++\\notepad++.exe"_s, u"-multiInst"_s};
        QTest::newRow("a Windows path, single-quoted with slashes")
            << u"'C:/Program Files/Notepad++/notepad++.exe' -multiInst -nosession"_s << false
            << QStringList{u"C:/Program Files/Notepad++/notepad++.exe"_s, u"-multiInst"_s, u"-nosession"_s};
        QTest::newRow("a hash inside a word") << u"edit --tab#1"_s << true << QStringList{u"edit"_s, u"--tab#1"_s};
        // Each of these needs a shell: expansions, substitutions, separators, pipes, redirections,
        // globs, a tilde, a comment, an assignment, an unclosed quote, a newline, or nothing but
        // blanks; all are refused.
        for (const QString &refused : {u"edit $HOME"_s, u"edit \"$(id)\""_s, u"edit `id`"_s, u"edit; id"_s,
                                       u"edit | id"_s, u"edit && id"_s, u"edit > out"_s, u"edit *"_s, u"~/edit"_s,
                                       u"edit # note"_s, u"LANG=C edit"_s, u"edit 'open"_s, u"edit\nid"_s, u"  "_s})
            QTest::newRow(qPrintable(u"refused: "_s + QString(refused).replace(u'\n', u"\\n"_s))) << refused << true << QStringList();
    }
    void commandsSplitWithoutAShell()
    {
        QFETCH(QString, command);
        QFETCH(bool, backslashEscapes);
        QFETCH(QStringList, words);
        // A refused command returns no value, compared here as an empty list.
        QCOMPARE(platform::splitCommand(command, backslashEscapes).value_or(QStringList()), words);
    }

    // A desktop entry's Exec line: its escapes and quotes, and the file in the place of its code.
    void desktopEntryCalls_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("call"); // program, then arguments
        const QString file = u"/r/a b.py"_s;
        // A file code becomes the file as one argument, even though the path contains a space.
        QTest::newRow("file code") << u"gedit %U"_s << QStringList{u"gedit"_s, file};
        QTest::newRow("no code: appended") << u"mousepad --new"_s << QStringList{u"mousepad"_s, u"--new"_s, file};
        // The %i and %c codes and their places are removed, %% becomes a single percent, and %F
        // takes the file.
        QTest::newRow("icon and name codes dropped, percent kept")
            << u"kate %i -b %c --tab 100%% %F"_s << QStringList{u"kate"_s, u"-b"_s, u"--tab"_s, u"100%"_s, file};
        // The quoted program path keeps its space, and %f inside a word is replaced in place.
        QTest::newRow("quoted program") << u"\"/opt/My Editor/edit\" --file=%f"_s
                                        << QStringList{u"/opt/My Editor/edit"_s, u"--file="_s + file};
        // Exec values are unescaped twice: the C++ text a\\\\b becomes a\\b as a string value and
        // then a\b inside the quoted argument; the first-level \s turns into the space between
        // edit and -x.
        QTest::newRow("escapes") << u"edit\\s-x \"a\\\\\\\\b\" \"c\\\"d\" %f"_s
                                 << QStringList{u"edit"_s, u"-x"_s, u"a\\b"_s, u"c\"d"_s, file};
    }
    void desktopEntryCalls()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, call);
        const std::optional<platform::ProgramCall> made = platform::desktopEntryCall(exec, u"/r/a b.py"_s);
        QVERIFY(made);
        // The program followed by its arguments must match the row exactly.
        QCOMPARE(QStringList{made->program} + made->arguments, call);
    }

    // The real start: the editor gets exactly the file, as one argument, and no shell reads it.
    void editorStartedWithoutAShell()
    {
        TestSandbox sandbox;
        const QString log = sandbox.pathFor(u"arguments"_s);
        const QString editor = sandbox.writeScript(
            u"bin/gui-edit"_s, u"for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done; echo end >> '%1'"_s.arg(log));
        const QString file = sandbox.pathFor(u"-n $(touch x); 'a'.py"_s);
        QtSystemEnvironment system;
        QVERIFY(system.startProgram(editor, {u"--wait"_s, file}));
        // Waits until the script has written its final marker, so the log is complete before it is
        // read.
        QTRY_VERIFY(QFile::exists(log) && QFile(log).size() > 0 && [&] {
            QFile in(log);
            return in.open(QIODevice::ReadOnly) && in.readAll().endsWith("end\n");
        }());
        QFile in(log);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Exactly two arguments arrived, the second being the whole file name, and no x exists, so
        // no shell expanded it.
        QCOMPARE(QString::fromUtf8(in.readAll()), u"--wait\n"_s + file + u"\nend\n"_s);
        QVERIFY(!QFile::exists(sandbox.pathFor(u"x"_s)));
    }
};

QTEST_MAIN(ConflictsTest)
#include "tst_conflicts.moc"
