/*
 * Exercises the window's dialogs against real git repositories built in a sandbox: merging,
 * stopping a fetch, the folder picker, force push, diffs, the startup guide, branches and tags,
 * history, rollback and blame, the journal, discard and undo, conflict resolution, partial
 * staging, and askpass prompts. Most tests write lastPath into the settings so the window opens
 * the repository at start, then drive it with clicks and keys. Git work runs through the event
 * loop, so results are awaited with QTRY_* on the window state's busy flag, snapshot and status
 * text. Dialogs are found as children of the window owned by the harness.
 */
#include "app/TarnwickAppState.h"
#include "dialogs/ActionDialogs.h"
#include "dialogs/AskpassDialog.h"
#include "dialogs/BranchDialogs.h"
#include "dialogs/BranchGraphDialog.h"
#include "views/graph/GraphCommitDetails.h"
#include "dialogs/CommitHistoryDialog.h"
#include "dialogs/CommitHistoryList.h"
#include "dialogs/CommitViewDialog.h"
#include "dialogs/BlameDialog.h"
#include "dialogs/FileDiffDialog.h"
#include "dialogs/ForcePushDialog.h"
#include "dialogs/PartialDiffDialog.h"
#include "dialogs/StartupSetupDialog.h"
#include "dialogs/WidgetDialogHost.h"
#include "views/ChangesCard.h"
#include "views/ChangesDelegate.h"
#include "views/Dashboard.h"
#include "views/TarnwickApp.h"

#include "WindowHarness.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QComboBox>
#include <QFileDialog>
#include <QToolButton>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// The window's own dialog layer, with the real dialogs (Qt's own folder picker, not the
// platform's), driven by clicks as a person would.
class DialogHostTest : public QObject
{
    Q_OBJECT

    using Harness = WindowHarness;

    // Finds a button by object name anywhere inside the dialog and left-clicks its centre.
    static void clickButton(QDialog *dialog, const QString &name)
    {
        auto *button = dialog->findChild<QAbstractButton *>(name);
        // QVERIFY2 returns only from this helper. The test is marked failed and the name is
        // reported, but the calling test function keeps running.
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

public:
    // Runs before the application exists. It keeps QFileDialog a Qt widget, so its tree view, name
    // field and buttons can be reached by name.
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

private Q_SLOTS:
    // Another repository arrives (a drop, a second start) while the merge dialog of the open one
    // is up: the dialog closes as cancelled and nothing is merged anywhere.
    void openingAnotherRepositoryClosesTheQuestion()
    {
        Harness h;
        const TestRepository a = TestRepository::create(h.sandbox, u"a"_s);
        // The hash of main before any merge, compared at the end to show that nothing was merged.
        const QString aMain = a.commit(u"a.txt"_s, "a\n");
        a.git({u"branch"_s, u"feature"_s});
        const TestRepository b = TestRepository::create(h.sandbox, u"b"_s);
        b.commit(u"b.txt"_s, "b\n");
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(a.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot());
        // A commit on feature gives the merge dialog something to merge. HEAD then goes back to
        // main.
        a.git({u"checkout"_s, u"-q"_s, u"feature"_s});
        a.commit(u"f.txt"_s, "f\n");
        a.git({u"checkout"_s, u"-q"_s, u"main"_s});
        // The refresh is awaited so the state knows about the new feature commit before the merge
        // dialog opens.
        await(window.state().refresh());

        window.state().branches().showMergeDialog();
        QVERIFY(h.waitForDialog<MergeDialog>());
        window.state().requestOpen(b.path());
        // Either outcome is accepted: the dialog is deleted, or it still exists but is hidden.
        QTRY_VERIFY(!window.findChild<MergeDialog *>() || !window.findChild<MergeDialog *>()->isVisible());
        QTRY_COMPARE(window.state().snapshot()->path, b.path());
        QCOMPARE(a.head(), aMain);
        // No operation is left holding the repository after the cancelled question.
        QVERIFY(!window.state().operation().held());
    }

    // A fetch whose server went silent: the status area offers "Остановить", and a click ends it.
    void stopButtonEndsASilentPull()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        const QString head = repository.commit(u"a.txt"_s, "a\n");
        // A server on loopback that takes the connection and never says a word.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The remote points at the silent server's port, which the OS picked at random.
        repository.git({u"remote"_s, u"add"_s, u"origin"_s, u"http://127.0.0.1:%1/team/app.git"_s.arg(silent.serverPort())});
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot());

        window.state().sync().fetch();
        // The dashboard's own (the welcome screen has one too, hidden now).
        const auto shownStop = [&]() -> QAbstractButton * {
            for (QAbstractButton *button : window.findChildren<QAbstractButton *>(u"operationCancel"_s))
                if (button->isVisible())
                    return button;
            return nullptr;
        };
        QAbstractButton *stop = nullptr;
        // The assignment inside QTRY_VERIFY stores the button once it appears, for use in the
        // steps below.
        QTRY_VERIFY((stop = shownStop()));
        QCOMPARE(stop->text(), u"Остановить"_s);
        QVERIFY(stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        // Stopping git can take longer than QTRY's default wait, hence the 5000 ms timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!window.state().busy(), 5000);
        QVERIFY(!stop->isVisible());
        QVERIFY2(window.state().status().startsWith(u"Операция остановлена."_s), qPrintable(window.state().status()));
        // HEAD is unchanged, because the stopped fetch brought nothing in.
        QCOMPARE(repository.head(), head);

        // Escape stops as well, while something runs.
        window.state().sync().fetch();
        // Escape only stops something while an operation can be cancelled, so this waits for that
        // first.
        QTRY_VERIFY(window.state().canCancel());
        // The key event goes to the active window, so it is activated before Escape is sent.
        window.activateWindow();
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!window.state().busy(), 5000);
    }

    void pickedFolderOpens()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"projects/app"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickApp &window = h.open();
        // No lastPath was written, so the window starts with no repository open.
        QVERIFY(!window.state().snapshot());

        // Cancelled: nothing opens.
        window.state().pickRepository();
        QFileDialog *picker = h.waitForDialog<QFileDialog>();
        QVERIFY(picker);
        QTest::keyClick(picker, Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<QFileDialog *>());
        QVERIFY(!window.state().snapshot());

        window.state().pickRepository();
        picker = h.waitForDialog<QFileDialog>();
        QVERIFY(picker);
        QCOMPARE(picker->objectName(), u"folderPicker"_s);
        QCOMPARE(picker->locale().language(), QLocale::Russian);
        // Only folders are listed: their size and type columns say nothing.
        QVERIFY(picker->findChild<QTreeView *>(u"treeView"_s)->isColumnHidden(2));
        // The picker starts in "projects", and typing "app" selects the repository folder inside
        // it.
        picker->setDirectory(h.sandbox.pathFor(u"projects"_s));
        auto *name = picker->findChild<QLineEdit *>(u"fileNameEdit"_s);
        QVERIFY(name);
        QTest::keyClicks(name, u"app"_s);
        QAbstractButton *confirm = picker->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
        QCOMPARE(confirm->text(), u"Выбрать папку"_s);
        QTest::mouseClick(confirm, Qt::LeftButton);

        QTRY_VERIFY(window.state().snapshot());
        QCOMPARE(window.state().snapshot()->path, repository.path());
        // The opened folder becomes the first entry of the recent list.
        QCOMPARE(window.state().settings().recentRepositories().value(0), repository.path());
    }

    void forcePushAskedAndAnswered()
    {
        Harness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository mine = TestRepository::clone(h.sandbox, remote.path(), u"mine"_s);
        // Two commits are pushed, then the local branch is reset to the first one. The remote is
        // now ahead, so a plain push is refused and the window asks about forcing it.
        const QString base = mine.commit(u"a.txt"_s, "base\n");
        const QString later = mine.commit(u"b.txt"_s, "later\n");
        mine.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"main"_s});
        mine.git({u"reset"_s, u"--quiet"_s, u"--hard"_s, base}); // rolled back, the remote still ahead
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(mine.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot());
        // Reads the remote's main directly from the bare repository, independent of the window's
        // state.
        const auto remoteHead = [&] { return remote.git({u"rev-parse"_s, u"main"_s}).trimmed(); };

        // Refused: by the safe button, which is the one Enter presses.
        window.state().sync().push();
        ForcePushDialog *dialog = h.waitForDialog<ForcePushDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"Удалённая ветка содержит более новые коммиты"_s);
        // Return presses the default button, which refuses. The status reports an error and the
        // remote stays at later.
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(!window.findChild<ForcePushDialog *>());
        QTRY_VERIFY(!window.state().busy());
        QVERIFY(window.state().statusIsError());
        QCOMPARE(remoteHead(), later);

        window.state().sync().push();
        dialog = h.waitForDialog<ForcePushDialog>();
        QVERIFY(dialog);
        // Replacing rewrites the remote branch, moving it back from later to base.
        clickButton(dialog, u"forcePushReplace"_s);
        QTRY_COMPARE(window.state().status(), u"Откат опубликован в удалённую ветку"_s);
        QCOMPARE(remoteHead(), base);
    }

    void diffOpensAndCloses()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "one\n");
        repository.write(u"a.txt"_s, "two\n");
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        QListView *list = window.dashboard()->changesCard()->list();
        // The only working-tree change is a.txt, so the list has exactly one row.
        QTRY_COMPARE(list->model()->rowCount(), 1);

        // A click at the centre of row 0 opens the partial diff for that file.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        PartialDiffDialog *dialog = h.waitForDialog<PartialDiffDialog>();
        QVERIFY(dialog);
        // The window under it is kept from use; a click there cancels, as Escape does.
        QWidget *scrim = window.findChild<QWidget *>(u"dialogScrim"_s);
        QVERIFY(scrim && scrim->isVisible());
        QCOMPARE(dialog->windowTitle(), u"a.txt"_s);
        clickButton(dialog, u"diffClose"_s);
        QTRY_VERIFY(!window.findChild<PartialDiffDialog *>());
        QVERIFY(!window.state().statusIsError());

        // A new folder has no lines to choose: the list of its files.
        repository.write(u"docs/guide.md"_s, "guide\n");
        window.state().refresh();
        // Two rows: the modified a.txt and the untracked docs/ folder.
        QTRY_COMPARE(list->model()->rowCount(), 2);
        window.state().changes().showFileDiff(&window, GitChange{u"docs/"_s, u"??"_s});
        FileDiffDialog *folder = h.waitForDialog<FileDiffDialog>();
        QVERIFY(folder);
        QVERIFY(folder->sectionViews().first()->toPlainText().contains(u"guide.md"_s));
        clickButton(folder, u"diffClose"_s);
        QTRY_VERIFY(!window.findChild<FileDiffDialog *>());

        // Open again, and close the window under it: the wait ends without effect.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QVERIFY(h.waitForDialog<PartialDiffDialog>());
        // Destroying the window while the dialog is open ends the dialog's wait. The short qWait
        // lets pending events run, so a crash would show up here.
        h.window.reset();
        QTest::qWait(50);
    }

    void guideOpensAfterTheFirstFrame()
    {
        Harness h;
        // PATH is pointed at a sandbox path, so the window does not find git and shows the setup
        // guide.
        h.environment.insert(u"PATH"_s, h.sandbox.pathFor(u"no-git"_s));
        TarnwickApp &window = h.open();
        StartupSetupDialog *dialog = h.waitForDialog<StartupSetupDialog>();
        QVERIFY(dialog);
        QVERIFY(dialog->gitMissing());
        QCOMPARE(window.state().status(), u"Git не установлен или не найден в PATH."_s);
        clickButton(dialog, u"startupGotIt"_s);
        QTRY_VERIFY(!window.findChild<StartupSetupDialog *>());
    }

    void branchesAndTagsThroughTheRealDialogs()
    {
        Harness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository repository = TestRepository::clone(h.sandbox, remote.path(), u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        // "merged" points at the same commit as main, and feature gets one commit of its own.
        repository.git({u"branch"_s, u"merged"_s});
        repository.git({u"switch"_s, u"-c"_s, u"feature"_s});
        repository.commit(u"f.txt"_s, "f\n");
        repository.git({u"switch"_s, u"main"_s});
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());
        // The click fails with the button's name if the button is missing or disabled.
        const auto click = [&](const QString &name) {
            auto *button = window.findChild<QAbstractButton *>(name);
            QVERIFY2(button && button->isEnabled(), qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
        };

        // Delete "merged": Escape is a cancel, then the emphasised button deletes.
        const auto deleteButton = [&](const QString &branch) -> QAbstractButton * {
            for (QAbstractButton *name : window.findChildren<QAbstractButton *>(u"branchChipName"_s))
                if (name->text() == branch)
                    return name->parentWidget()->findChild<QAbstractButton *>(u"branchChipDelete"_s);
            return nullptr;
        };
        QTest::mouseClick(deleteButton(u"merged"_s), Qt::LeftButton);
        ConfirmDialog *confirm = h.waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->windowTitle(), u"Удалить ветку?"_s);
        QTest::keyClick(confirm, Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<ConfirmDialog *>());
        // After Escape the branch still resolves, so exit code 0 shows that nothing was deleted.
        QVERIFY(repository.tryGit({u"rev-parse"_s, u"--verify"_s, u"merged"_s}).exitCode == 0);
        QTest::mouseClick(deleteButton(u"merged"_s), Qt::LeftButton);
        confirm = h.waitForDialog<ConfirmDialog>();
        clickButton(confirm, u"deleteBranchDialogConfirm"_s);
        QTRY_COMPARE(window.state().status(), u"Ветка удалена; событие отмечено в графе"_s);

        // The graph still shows where the deleted branch was; it opens while busy too.
        QTRY_VERIFY(!window.state().busy());
        click(u"branchGraphButton"_s);
        BranchGraphDialog *graph = h.waitForDialog<BranchGraphDialog>();
        QVERIFY(graph);
        QStringList labels;
        // Each graph tag contributes its label. The deleted branch must appear among them, and all
        // labels are printed on failure.
        for (GraphTag *tag : graph->findChildren<GraphTag *>())
            labels << tag->label();
        QVERIFY2(labels.contains(u"Удалена: merged"_s), qPrintable(labels.join(u", "_s)));
        clickButton(graph, u"graphClose"_s);
        QTRY_VERIFY(!window.findChild<BranchGraphDialog *>());

        // Merge "feature" through the drop-down, after a click outside the dialog cancelled it once.
        QTRY_VERIFY(!window.state().busy());
        click(u"mergeBranchButton"_s);
        MergeDialog *merge = h.waitForDialog<MergeDialog>();
        QVERIFY(merge);
        // A click at (5, 5) on the scrim lands outside the dialog and cancels it. The status
        // afterwards is still the one left by the deletion.
        QTest::mouseClick(window.findChild<QWidget *>(u"dialogScrim"_s), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!window.findChild<MergeDialog *>());
        QTRY_VERIFY(!window.findChild<QWidget *>(u"dialogScrim"_s));
        QCOMPARE(window.state().status(), u"Ветка удалена; событие отмечено в графе"_s);
        click(u"mergeBranchButton"_s);
        merge = h.waitForDialog<MergeDialog>();
        QVERIFY(merge);
        QCOMPARE(merge->findChild<QComboBox *>(u"mergeBranch"_s)->currentText(), u"feature"_s);
        clickButton(merge, u"mergeConfirm"_s);
        QTRY_COMPARE(window.state().status(), u"Ветка feature слита в main"_s);

        // A new branch, named and confirmed with Enter.
        QTRY_VERIFY(!window.state().busy());
        click(u"createBranchButton"_s);
        NewBranchDialog *branch = h.waitForDialog<NewBranchDialog>();
        QVERIFY(branch);
        QTest::keyClicks(branch->findChild<QLineEdit *>(u"branchName"_s), u"release"_s);
        QTest::keyClick(branch->findChild<QLineEdit *>(u"branchName"_s), Qt::Key_Return);
        QTRY_COMPARE(window.state().status(), u"Ветка создана"_s);
        // Creating the branch also switches to it, so the snapshot's branch is the new name.
        QCOMPARE(window.state().snapshot()->branch, u"release"_s);

        // A tag, then published to origin.
        QTRY_VERIFY(!window.state().busy());
        click(u"createTagButton"_s);
        CreateTagDialog *tag = h.waitForDialog<CreateTagDialog>();
        QVERIFY(tag);
        QTest::keyClicks(tag->findChild<QLineEdit *>(u"tagName"_s), u"v1.0.0"_s);
        clickButton(tag, u"createTagConfirm"_s);
        QTRY_COMPARE(window.state().status(), u"Тег v1.0.0 создан"_s);
        QTRY_VERIFY(!window.state().busy());
        click(u"publishTagButton"_s);
        PublishTagDialog *publish = h.waitForDialog<PublishTagDialog>();
        QVERIFY(publish);
        clickButton(publish, u"publishConfirm"_s);
        QTRY_COMPARE(window.state().status(), u"Тег v1.0.0 отправлен в origin"_s);
        // An exit code of 0 from rev-parse on the bare remote shows that the tag arrived there.
        QVERIFY(remote.tryGit({u"rev-parse"_s, u"--verify"_s, u"refs/tags/v1.0.0"_s}).exitCode == 0);
    }

    void historyAndRollbackThroughTheRealDialogs()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        QStringList hashes;
        // prepend makes hashes newest first, matching the history list. After the loop, hashes[2]
        // is the commit made with i = 3, and it is shown in row 2.
        for (int i = 0; i < 6; ++i)
            hashes.prepend(repository.commit(u"a.txt"_s, QByteArray::number(i), u"Шаг %1"_s.arg(i)));
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());
        auto *more = window.findChild<QAbstractButton *>(u"moreHistoryButton"_s);
        QVERIFY(more && more->isVisible());
        QTest::mouseClick(more, Qt::LeftButton);
        CommitHistoryDialog *history = h.waitForDialog<CommitHistoryDialog>();
        QVERIFY(history);
        QTRY_COMPARE(history->face(), u"list"_s);
        QListView *list = history->list();
        QCOMPARE(list->model()->rowCount(), 6);
        const auto pressRollback = [&](int row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            // The rollback button is drawn inside the row, not as a widget, so its rectangle is
            // computed from the row's rectangle and the list's font metrics.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, HistoryDelegate::buttonRect(rect, list->fontMetrics()).center());
        };

        // Cancelled: the history stays open.
        pressRollback(2);
        ConfirmDialog *confirm = h.waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        // The confirmation names the target by its first 7 characters of hash.
        QVERIFY(confirm->findChild<QLabel *>(u"rollbackDialogText"_s)->text().contains(hashes[2].left(7)));
        clickButton(confirm, u"rollbackDialogCancel"_s);
        QTRY_VERIFY(!window.findChild<ConfirmDialog *>());
        QVERIFY(history->isVisible());

        pressRollback(2);
        confirm = h.waitForDialog<ConfirmDialog>();
        clickButton(confirm, u"rollbackDialogConfirm"_s);
        // Confirming the rollback also closes the history dialog under it.
        QTRY_VERIFY(!window.findChild<CommitHistoryDialog *>());
        QTRY_COMPARE(window.state().status(), u"Текущая ветка перемещена к выбранному коммиту"_s);
        QCOMPARE(repository.head(), hashes[2]);
    }

    // Reading the history in the real window against real git: the activity card opens a commit,
    // the commit its file's lines, a line its commit; the history opens a row on Enter and its
    // search finds by path; a screen reader hears each diff line on its own.
    void readingTheHistoryThroughTheRealViews()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        const QString first = repository.commit(u"login.py"_s, "def login():\n    return True\n", u"Вход"_s);
        const QString second = repository.commit(u"login.py"_s, "def login():\n    return False\n", u"Запрет входа"_s);
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());

        // The button opens the latest commit, whose single file change replaces "True" with
        // "False".
        auto *show = window.findChild<QAbstractButton *>(u"showCommitButton"_s);
        QVERIFY(show && show->isVisible());
        QCOMPARE(show->accessibleName(), u"Показать изменения"_s);
        QTest::mouseClick(show, Qt::LeftButton);
        CommitViewDialog *commit = h.waitForDialog<CommitViewDialog>();
        QVERIFY(commit);
        QTRY_COMPARE(commit->face(), u"commit"_s);
        QCOMPARE(commit->files()->model()->rowCount(), 1);
        QTRY_COMPARE(commit->diffFace(), u"lines"_s);
        QAbstractItemModel *lines = commit->diff()->model();
        QStringList texts;
        for (int row = 0; row < lines->rowCount(); ++row)
            texts << lines->index(row, 0).data().toString();
        const QString shown = texts.join(u'\n');
        QVERIFY2(shown.contains(u"-     return True"_s) && shown.contains(u"+     return False"_s), qPrintable(shown));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(commit->diff());
        QVERIFY(list);
        // The accessible list has one child per model row, so each diff line is heard on its own.
        QCOMPARE(list->childCount(), lines->rowCount());

        auto *blame = commit->findChild<QAbstractButton *>(u"commitBlame"_s);
        QVERIFY(blame && blame->isEnabled());
        QTest::mouseClick(blame, Qt::LeftButton);
        BlameDialog *who = h.waitForDialog<BlameDialog>();
        QVERIFY(who);
        QTRY_COMPARE(who->face(), u"lines"_s);
        QTRY_COMPARE(who->list()->model()->rowCount(), 2);
        // The second line came with the second commit: Enter on it opens that commit over the blame.
        who->list()->setFocus();
        // Row 1 is the file's second line, which changed in the second commit.
        who->list()->setCurrentIndex(who->list()->model()->index(1, 0));
        QTest::keyClick(who->list(), Qt::Key_Return);
        // The commit view opened from the blame stacks over it, making two commit views in total.
        QTRY_COMPARE(window.findChildren<CommitViewDialog *>().size(), 2);
        for (CommitViewDialog *opened : window.findChildren<CommitViewDialog *>())
            QTRY_COMPARE(opened->face(), u"commit"_s);
        const auto titleOf = [](CommitViewDialog *view) { return view->findChild<QLabel *>(u"commitTitle"_s)->text(); };
        QStringList titles;
        for (CommitViewDialog *opened : window.findChildren<CommitViewDialog *>())
            titles << titleOf(opened);
        // Both the first view and the one opened from the blame must show the second commit's
        // short hash.
        QVERIFY2(titles.filter(second.left(7)).size() == 2, qPrintable(titles.join(u'|')));
        // Closes every stacked dialog at once: both commit views and the blame.
        window.state().workspace().dialogs().cancelDialogs();
        QTRY_VERIFY(!window.findChild<CommitViewDialog *>() && !window.findChild<BlameDialog *>());

        // The history: Enter on a row opens that commit; the search finds by path.
        QTest::mouseClick(window.findChild<QAbstractButton *>(u"moreHistoryButton"_s), Qt::LeftButton);
        CommitHistoryDialog *history = h.waitForDialog<CommitHistoryDialog>();
        QTRY_COMPARE(history->face(), u"list"_s);
        QTRY_COMPARE(history->list()->model()->rowCount(), 2);
        history->list()->setFocus();
        // Row 1 of the history is the older commit, which is checked through its title below.
        history->list()->setCurrentIndex(history->list()->model()->index(1, 0));
        QTest::keyClick(history->list(), Qt::Key_Return);
        CommitViewDialog *root = h.waitForDialog<CommitViewDialog>();
        QVERIFY(root);
        QTRY_COMPARE(root->face(), u"commit"_s);
        QTRY_VERIFY(titleOf(root).contains(first.left(7)));
        QVERIFY(!window.findChild<ConfirmDialog *>()); // Enter on the row is not the rollback
        window.state().workspace().dialogs().cancelDialogs();
        QTRY_VERIFY(!window.findChild<CommitViewDialog *>() && !window.findChild<CommitHistoryDialog *>());
    }

    // Discard and its undo, a switch that leaves the changes, a conflict solved block by block and
    // the merge finished, all clicked through the window's own dialogs.
    // "Журнал действий" stands in the status strip as soon as a repository is open, with nothing
    // else to say there yet, and opens the journal over the window.
    void journalOpensFromTheStatusStrip()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());
        auto *strip = window.findChild<QWidget *>(u"statusStrip"_s);
        QVERIFY(strip);
        auto *journal = strip->findChild<QAbstractButton *>(u"journalButton"_s);
        QVERIFY(journal);
        // The button can become visible only after the first layout, so this waits for it.
        QTRY_VERIFY(journal->isVisible());
        QCOMPARE(journal->text(), u"Журнал действий"_s);
        QCOMPARE(journal->accessibleName(), u"Журнал действий"_s);
        QTest::mouseClick(journal, Qt::LeftButton);
        auto *dialog = h.waitForDialog<JournalDialog>();
        QVERIFY(dialog);
        // The journal is a child of the window, so the window's findChild can see it and the scrim
        // layer covers the window under it.
        QCOMPARE(dialog->parentWidget(), &window);
        dialog->reject();
        QTRY_VERIFY(!window.findChild<JournalDialog *>());
    }

    void recoveryThroughTheRealDialogs()
    {
        Harness h;
        // Judging by the reads below, a.txt holds "main\n" on main and "side\n" on side. The local
        // "mine" edit is what discard and undo act on.
        const TestRepository repository = TestRepository::diverged(h.sandbox, u"repo"_s);
        repository.write(u"a.txt"_s, "mine\n");
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());
        // Searches every top-level widget and waits until a shown, enabled button with the name
        // exists, because dialogs and bars appear through the event loop.
        const auto click = [&](const QString &name) {
            QAbstractButton *button = nullptr;
            QTRY_VERIFY2((button = [&]() -> QAbstractButton * {
                             for (QWidget *top : QApplication::topLevelWidgets())
                                 for (QAbstractButton *b : top->findChildren<QAbstractButton *>(name))
                                     if (b->isVisible() && b->isEnabled())
                                         return b;
                             return nullptr;
                         }()),
                         qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
        };
        const auto read = [&](const QString &file) {
            QFile f(repository.filePath(file));
            // A missing file reads as "<missing>", so the comparison fails with that text instead
            // of an error.
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
        };
        const auto idle = [&] { return !window.state().busy(); };

        // Discard, confirmed in its dialog; the undo in the status strip brings it back.
        click(u"discardButton"_s);
        click(u"discardDialogConfirm"_s);
        QTRY_COMPARE(read(u"a.txt"_s), QByteArray("main\n"));
        QTRY_VERIFY(idle());
        click(u"undoButton"_s);
        QTRY_COMPARE(read(u"a.txt"_s), QByteArray("mine\n"));
        QTRY_VERIFY(idle());

        // Discarded again, then Ctrl+Z away from any text field.
        click(u"discardButton"_s);
        click(u"discardDialogConfirm"_s);
        QTRY_COMPARE(read(u"a.txt"_s), QByteArray("main\n"));
        QTRY_VERIFY(idle() && window.state().recovery().canUndo());
        window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        // Ctrl+Z reaches the window's undo only because the window is active and no text field
        // holds focus.
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(read(u"a.txt"_s), QByteArray("mine\n"));
        QTRY_VERIFY(idle());

        // A switch asks; the changes are left on main and offered back on return.
        window.state().branches().switchBranch(u"side"_s);
        click(u"switchLeave"_s);
        QTRY_COMPARE(repository.git({u"branch"_s, u"--show-current"_s}).trimmed(), u"side"_s);
        QTRY_VERIFY(idle());
        window.state().branches().switchBranch(u"main"_s);
        QTRY_VERIFY(idle() && window.state().snapshot()->branch == u"main"_s);
        QTRY_VERIFY(window.findChild<QWidget *>(u"leftChangesBar"_s)->isVisible());
        click(u"restoreLeftChanges"_s);
        QTRY_COMPARE(read(u"a.txt"_s), QByteArray("mine\n"));
        QTRY_VERIFY(idle());

        // A merge that stops: their block chosen in the conflict view, marked, finished.
        repository.git({u"checkout"_s, u"--"_s, u"a.txt"_s});
        QVERIFY(repository.tryGit({u"merge"_s, u"side"_s}).exitCode != 0);
        window.state().refresh();
        QTRY_VERIFY(idle() && window.findChild<QWidget *>(u"conflictsCard"_s)->isVisible());
        auto *finish = window.findChild<QAbstractButton *>(u"finishOperation"_s);
        QCOMPARE(finish->text(), u"Завершить слияние"_s);
        // Finishing stays disabled until the conflict is marked as resolved.
        QVERIFY(!finish->isEnabled());
        click(u"resolveBlocks"_s);
        // Taking their side for block 1 writes "side\n", as the next read confirms.
        click(u"conflictBlock1Theirs"_s);
        click(u"conflictWrite"_s);
        QTRY_COMPARE(read(u"a.txt"_s), QByteArray("side\n"));
        QTRY_VERIFY(idle());
        click(u"markResolved"_s);
        QTRY_VERIFY(idle() && finish->isEnabled());
        click(u"finishOperation"_s);
        click(u"finishMergeDialogConfirm"_s);
        QTRY_VERIFY(idle() && window.state().snapshot()->unfinished == RepositorySnapshot::Unfinished::None);
        // With the default message, git names the merge commit after the merged branch.
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s}).trimmed(), u"Merge branch 'side'"_s);
        QVERIFY(!window.findChild<QWidget *>(u"conflictsCard"_s)->isVisible());

        // Recently discarded: the one left from the first discard is listed and restored.
        repository.write(u"a.txt"_s, "later\n");
        window.state().refresh();
        QTRY_VERIFY(idle());
        click(u"discardButton"_s);
        click(u"discardDialogConfirm"_s);
        // The discard returns a.txt to the merge result, "side\n", while "later\n" is kept in the
        // recently discarded list.
        QTRY_COMPARE(read(u"a.txt"_s), QByteArray("side\n"));
        QTRY_VERIFY(idle());
        click(u"recentlyDiscardedButton"_s);
        QListView *list = nullptr;
        QTRY_VERIFY((list = window.findChild<QListView *>(u"discardedList"_s)) && list->isVisible());
        // Row 0 is selected, and restoring it brings back "later\n".
        list->setCurrentIndex(list->model()->index(0, 0));
        click(u"discardedRestore"_s);
        QTRY_COMPARE(read(u"a.txt"_s), QByteArray("later\n"));
    }

    // The diff view names its sides as the plain view does, and opens on the first changed line:
    // its hunk's and its lines' actions ready at once, for the keyboard and for a screen reader.
    void diffViewOpensOnTheFirstChange()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        QByteArray original;
        for (int i = 1; i <= 14; ++i)
            original += "line " + QByteArray::number(i) + "\n";
        repository.commit(u"f.txt"_s, original);
        repository.commit(u"same.txt"_s, "same\n");
        QByteArray staged = original;
        staged.replace("line 2\n", "line two\n");
        repository.write(u"f.txt"_s, staged);
        repository.git({u"add"_s, u"f.txt"_s});
        QByteArray edited = staged;
        edited.replace("line 12\n", "line twelve\n");
        repository.write(u"f.txt"_s, edited);
        repository.write(u"n.txt"_s, "a\nb\n");
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());
        // Waits, by default up to 5 s, until no diff dialog is open and the window is idle. It
        // returns null if that never happens, and otherwise opens the dialog for the change.
        const auto open = [&](const GitChange &change) -> PartialDiffDialog * {
            if (!QTest::qWaitFor([&] { return !window.findChild<PartialDiffDialog *>() && !window.state().busy(); }))
                return nullptr;
            window.state().changes().showFileDiff(&window, change);
            return h.waitForDialog<PartialDiffDialog>();
        };
        const auto heard = [](QWidget *widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); };
        // A control counts as usable when its accessible state is neither disabled nor invisible.
        const auto usable = [](QWidget *widget) {
            const QAccessible::State state = QAccessible::queryAccessibleInterface(widget)->state();
            return !state.disabled && !state.invisible;
        };

        // Both sides: switches named after them; the side not yet staged shown, on its first change.
        PartialDiffDialog *dialog = open(GitChange{u"f.txt"_s, u"MM"_s});
        QVERIFY(dialog);
        auto *stagedSide = dialog->findChild<QPushButton *>(u"diffStagedSide"_s);
        auto *unstagedSide = dialog->findChild<QPushButton *>(u"diffUnstagedSide"_s);
        QCOMPARE(stagedSide->text(), u"Уже добавлено в индекс"_s);
        QCOMPARE(heard(stagedSide), u"Уже добавлено в индекс"_s);
        QCOMPARE(unstagedSide->text(), u"Незакоммиченные изменения"_s);
        QCOMPARE(heard(unstagedSide), u"Незакоммиченные изменения"_s);
        QVERIFY(unstagedSide->isChecked() && !dialog->showingStaged());
        DiffLinesView *view = dialog->view();
        QTRY_VERIFY(view->hasFocus());
        QAccessibleInterface *lines = QAccessible::queryAccessibleInterface(view);
        QVERIFY(lines->focusChild());
        QCOMPARE(lines->focusChild()->text(QAccessible::Name), u"Удалено: line 12"_s);
        for (const QString &name : {u"stageHunk"_s, u"stageLines"_s, u"discardHunk"_s, u"discardLines"_s})
            QVERIFY2(usable(dialog->findChild<QPushButton *>(name)), qPrintable(name));
        // Enter takes the hunk into the index; the emptied side gives way to the staged one, named.
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE(repository.git({u"show"_s, u":f.txt"_s}).toUtf8(), edited);
        // With nothing left unstaged, the dialog shows the staged side. The side switches are
        // hidden, and the title label names the side instead.
        QTRY_VERIFY(dialog->showingStaged());
        QVERIFY(!stagedSide->isVisible());
        auto *title = dialog->findChild<QLabel *>(u"diffSideTitle"_s);
        QCOMPARE(title->text(), u"Уже добавлено в индекс"_s);
        QVERIFY(title->isVisible());
        QVERIFY(usable(dialog->findChild<QPushButton *>(u"unstageHunk"_s)));
        QCOMPARE(repository.git({u"show"_s, u"HEAD:f.txt"_s}).toUtf8(), original); // nothing thrown away
        // HEAD is untouched, and an empty git diff shows that the working tree equals the index.
        QCOMPARE(repository.git({u"diff"_s}), QString());
        dialog->reject();

        // A new file: named so, its first line current, "Добавить фрагмент" stages it at once.
        dialog = open(GitChange{u"n.txt"_s, u"??"_s});
        QVERIFY(dialog);
        title = dialog->findChild<QLabel *>(u"diffSideTitle"_s);
        QVERIFY(title->isVisible());
        QCOMPARE(title->text(), u"Новый файл"_s);
        QTRY_VERIFY(dialog->view()->hasFocus());
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog->view())->focusChild()->text(QAccessible::Name),
                 u"Добавлено: a"_s);
        auto *stageHunk = dialog->findChild<QPushButton *>(u"stageHunk"_s);
        QVERIFY(usable(stageHunk));
        // The button is pressed through its accessibility action, the same path a screen reader
        // uses.
        QAccessible::queryAccessibleInterface(stageHunk)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(repository.tryGit({u"show"_s, u":n.txt"_s}).standardOutput, u"a\nb\n"_s);
        dialog->reject();

        // A listed file without changes says so, in place of the lines.
        dialog = open(GitChange{u"same.txt"_s, u" M"_s});
        QVERIFY(dialog);
        auto *empty = dialog->findChild<QLabel *>(u"diffEmpty"_s);
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->text(), u"Изменения для этого файла не найдены."_s);
        QVERIFY(!dialog->view()->isVisible());
        QVERIFY(!dialog->findChild<QLabel *>(u"diffSideTitle"_s)->isVisible());
        dialog->reject();

        // In English.
        h.system.setLanguage(u"en"_s);
        // The working tree returns to HEAD while the index still holds edited, so f.txt is still
        // "MM" and both switches show.
        repository.write(u"f.txt"_s, original);
        await(window.state().refresh());
        dialog = open(GitChange{u"f.txt"_s, u"MM"_s});
        QVERIFY(dialog);
        QCOMPARE(heard(dialog->findChild<QPushButton *>(u"diffStagedSide"_s)), u"Already staged"_s);
        QCOMPARE(heard(dialog->findChild<QPushButton *>(u"diffUnstagedSide"_s)), u"Uncommitted changes"_s);
        dialog->reject();
        QTRY_VERIFY(!window.findChild<PartialDiffDialog *>());
    }

    // The diff view line by line: a line chosen with the keyboard and staged, a hunk unstaged with
    // its key, and each row heard on its own by a screen reader.
    void linesStagedInTheRealDiffView()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        QByteArray original;
        for (int i = 1; i <= 12; ++i)
            original += "line " + QByteArray::number(i) + "\n";
        repository.commit(u"f.txt"_s, original);
        QByteArray edited = original;
        edited.replace("line 5\n", "line five\nline five and a half\n");
        repository.write(u"f.txt"_s, edited);
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());
        window.state().changes().showFileDiff(&window, window.state().snapshot()->changes.first());
        auto *dialog = h.waitForDialog<PartialDiffDialog>();
        QVERIFY(dialog);
        DiffLinesView *view = dialog->view();
        QAbstractItemModel *model = view->model();

        // Rows: the hunk's header, then its lines; the reader hears kind and text of each.
        QVERIFY(model->index(0, 0).data().toString().startsWith(u"Строки 2–"_s));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view);
        QStringList heard;
        for (int i = 0; i < list->childCount(); ++i)
            heard.append(list->child(i)->text(QAccessible::Name));
        QVERIFY2(heard.contains(u"Удалено: line 5"_s) && heard.contains(u"Добавлено: line five and a half"_s)
                     && heard.contains(u"Без изменений: line 4"_s),
                 qPrintable(heard.join(u" | "_s)));

        // The keyboard: down to the second added line, Space chooses it, S stages it.
        int row = -1;
        // The row is found by its accessible text, and the last match wins.
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->index(i, 0).data(Qt::AccessibleTextRole).toString() == u"Добавлено: line five and a half"_s)
                row = i;
        QVERIFY(row > 0);
        view->setFocus();
        view->setCurrentIndex(model->index(row, 0));
        // The selection is cleared so Space selects exactly the current row, and the count of 1
        // checks this.
        view->clearSelection();
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), 1);
        auto *stageLines = dialog->findChild<QPushButton *>(u"stageLines"_s);
        QVERIFY(stageLines->toolTip().endsWith(u"(S)"_s));
        QTest::mouseClick(stageLines, Qt::LeftButton);
        QByteArray expected = original;
        expected.replace("line 5\n", "line 5\nline five and a half\n");
        QTRY_COMPARE(repository.git({u"show"_s, u":f.txt"_s}).toUtf8(), expected);
        QTRY_VERIFY(!window.state().busy());
        auto *message = dialog->findChild<QLabel *>(u"diffMessage"_s);
        QTRY_COMPARE(message->text(), u"Строки добавлены в индекс"_s);

        // The staged side, and its hunk unstaged with Shift+U.
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"diffStagedSide"_s), Qt::LeftButton);
        QVERIFY(dialog->showingStaged());
        // Row 0 is the hunk header, so row 1 puts the current index inside the hunk.
        view->setCurrentIndex(model->index(1, 0));
        // Shift+U goes to the dialog, not to the view, and unstages the whole hunk, returning the
        // index to original.
        QTest::keyClick(dialog, Qt::Key_U, Qt::ShiftModifier);
        QTRY_COMPARE(repository.git({u"show"_s, u":f.txt"_s}).toUtf8(), original);
        QTRY_VERIFY(!window.state().busy());
        dialog->reject();
        QTRY_VERIFY(!window.findChild<PartialDiffDialog *>());

        // A binary file: no lines to choose, the reason said, the whole file staged from the view.
        repository.git({u"checkout"_s, u"--"_s, u"f.txt"_s});
        // The committed and working-tree contents are both treated by git as binary, as the view's
        // label then confirms.
        repository.commit(u"logo.bin"_s, QByteArray("\0\1\2", 3));
        repository.write(u"logo.bin"_s, QByteArray("\0\1\3", 3));
        window.state().refresh();
        QTRY_VERIFY(!window.state().busy() && window.state().snapshot()->changes.size() == 1);
        window.state().changes().showFileDiff(&window, window.state().snapshot()->changes.first());
        QTRY_VERIFY((dialog = window.findChild<PartialDiffDialog *>()) && dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(u"diffWholeFileOnly"_s)->text(), u"Только целиком: бинарный файл"_s);
        QVERIFY(!dialog->findChild<QPushButton *>(u"stageLines"_s)->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"stageFile"_s), Qt::LeftButton);
        // Only logo.bin is staged, as the whole file.
        QTRY_COMPARE(repository.git({u"diff"_s, u"--cached"_s, u"--name-only"_s}).trimmed(), u"logo.bin"_s);
        QTRY_VERIFY(dialog->findChild<QPushButton *>(u"unstageFile"_s)->isVisible());
        dialog->reject();
        QTRY_VERIFY(!window.findChild<PartialDiffDialog *>()); // the view's wait ends before the window goes
    }

    void askpassQuestions_data()
    {
        // Each row pairs a prompt with whether its answer must be hidden as it is typed.
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("secret");
        QTest::newRow("git user name") << u"Username for 'https://git.example': "_s << false;
        QTest::newRow("git password") << u"Password for 'https://alice@git.example': "_s << true;
        QTest::newRow("ssh password") << u"alice@git.example's password: "_s << true;
        QTest::newRow("pass phrase") << u"Enter passphrase for key '/home/a/.ssh/id_ed25519': "_s << true;
        QTest::newRow("host key") << u"Are you sure you want to continue connecting (yes/no/[fingerprint])? "_s << false;
    }
    void askpassQuestions()
    {
        QFETCH(QString, prompt);
        QFETCH(bool, secret);
        // The static check decides alone whether a prompt asks for a secret. The dialog's echo
        // mode must follow it.
        QCOMPARE(AskpassDialog::asksForSecret(prompt), secret);

        AskpassDialog dialog(prompt, false);
        auto *answer = dialog.findChild<QLineEdit *>(u"askpassAnswer"_s);
        QCOMPARE(answer->echoMode(), secret ? QLineEdit::Password : QLineEdit::Normal);
        // The prompt is shown trimmed, so the trailing space of each row is dropped.
        QCOMPARE(dialog.findChild<QLabel *>(u"askpassPrompt"_s)->text(), prompt.trimmed());
        dialog.show();
        QTest::keyClicks(answer, u"alice"_s);
        QTest::keyClick(answer, Qt::Key_Return); // OK is the default
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The answer is the typed text.
        QCOMPARE(dialog.answer(), u"alice"_s);
    }
};

// Creates the application, runs initMain before that, and runs each private slot, once per data
// row for askpassQuestions.
QTEST_MAIN(DialogHostTest)
#include "tst_dialoghost.moc"
