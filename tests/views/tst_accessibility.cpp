/*
 * Checks the window through the accessibility interfaces a screen reader's bridge uses: names,
 * roles, states, child counts and actions. Some tests render cards from synthetic snapshots built
 * by snapshotOf; others open a real repository through AppHarness and TestRepository and use QTRY
 * to wait until the state is no longer busy before each check. readTree and askPastTheChildren
 * walk interfaces the way a bridge would, including indexes that no longer exist. Names are
 * expected in the default interface language unless a test switches it, and cleanup restores that
 * default after each test.
 */
#include "app/TarnwickAppState.h"
#include "l10n/AppLanguage.h"
#include "views/ChangesCard.h"
#include "views/ChangesModel.h"
#include "views/Dashboard.h"
#include "views/TarnwickApp.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include "AppHarness.h"
#include "views/ConflictsCard.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Reads an interface and its children the way a screen reader's bridge does.
int readTree(QAccessibleInterface *iface, int depth)
{
    // The interface itself counts as one read; the calls whose results are dropped make each
    // interface compute what a bridge would ask for, so a row left dangling would be touched here.
    int read = 1;
    (void)iface->text(QAccessible::Name);
    (void)iface->state();
    (void)iface->rect();
    (void)QAccessible::uniqueId(iface);
    // Asking the parent for this child's index checks the link upward as well as downward.
    if (QAccessibleInterface *parent = iface->parent())
        (void)parent->indexOfChild(iface);
    if (depth == 0)
        return read;
    // With depth 1 on the list the result is 1 plus every valid row, for example 2001 for a list
    // of 2000 rows; invalid or null children are skipped and not counted.
    const int count = iface->childCount();
    for (int i = 0; i < count; ++i)
        if (QAccessibleInterface *child = iface->child(i); child && child->isValid())
            read += readTree(child, depth - 1);
    return read;
}

// A reader whose count went stale asks for children that are gone: every scroll area under `root`
// answers such a question with nothing.
void askPastTheChildren(QWidget *root)
{
    const QList<QAbstractScrollArea *> areas = root->findChildren<QAbstractScrollArea *>();
    // An empty result is a failure, so a window with no scroll areas cannot pass without checking
    // anything.
    QVERIFY(!areas.isEmpty());
    for (QAbstractScrollArea *area : areas) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(area);
        QVERIFY2(iface, area->metaObject()->className());
        const int count = iface->childCount();
        // One index equal to the count, one past it and one negative: each must give a null
        // interface rather than a stale or invented child.
        for (const int index : {count, count + 2, -1})
            QVERIFY2(!iface->child(index), qPrintable(u"%1 child %2 of %3"_s.arg(area->objectName()).arg(index).arg(count)));
    }
}

// Builds a snapshot with `files` changes named file0.txt, file1.txt and so on, each either staged
// ("M " in the index column) or modified only in the working tree (" M"); snapshotOf(2, true)
// gives file0.txt and file1.txt, both staged.
std::shared_ptr<const RepositorySnapshot> snapshotOf(int files, bool staged)
{
    auto snapshot = std::make_shared<RepositorySnapshot>();
    for (int i = 0; i < files; ++i)
        snapshot->changes.append(GitChange{u"file%1.txt"_s.arg(i), staged ? u"M "_s : u" M"_s});
    return snapshot;
}

} // namespace

// The window as a screen reader sees it: the changes list's rows as check boxes, their actions,
// and names in the interface language.
class AccessibilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyApplicationLook(); }
    // Resets the language flag that conflictChoicesNameTheirFile turns on, so later tests again
    // expect the default language's names.
    void cleanup() { AppLanguage::useEnglish = false; }

    // A bridge keeps row interfaces between model resets; none may outlive its row, and the
    // count never runs ahead of the rows (seen as crashes under a screen reader).
    void rowsAcrossResetsAndGrowth()
    {
        ChangesCard card({});
        card.resize(600, 600);
        card.show();
        QListView *list = card.list();
        QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(list);
        QVERIFY(listInterface);
        QCOMPARE(listInterface->role(), QAccessible::List);
        // Sizes that grow, shrink, repeat, drop to 0 and jump to 2000 rows.
        const QList<int> sizes{8, 9, 8, 20, 2000, 3, 2000, 0, 9};
        QList<QAccessible::Id> held;
        for (int round = 0; round < sizes.size(); ++round) {
            const int rows = sizes[round];
            // Even rounds render staged files and odd rounds unstaged ones, so consecutive rounds
            // differ in content even where the row count repeats (8, 9, 8).
            card.render(snapshotOf(rows, round % 2 == 0), false, QString(), Theme::lightTheme());
            // What the bridge held from the last round is gone, not dangling.
            for (const QAccessible::Id id : held)
                QVERIFY(!QAccessible::accessibleInterface(id));
            held.clear();
            // The count must match the rendered rows exactly, and both the index equal to the
            // count and -1 must give nothing.
            QCOMPARE(listInterface->childCount(), rows);
            QVERIFY(!listInterface->child(rows));
            QVERIFY(!listInterface->child(-1));
            QCOMPARE(readTree(listInterface, 1), 1 + rows);
            // Each of the first 12 rows, or fewer when the list is shorter, must give its own
            // index back and name the list as its parent; its id is kept so the next round can
            // check it was released.
            for (int i = 0; i < std::min(rows, 12); ++i) {
                QAccessibleInterface *row = listInterface->child(i);
                QCOMPARE(listInterface->indexOfChild(row), i);
                QCOMPARE(row->parent(), listInterface);
                held.append(QAccessible::uniqueId(row));
            }
        }
    }

    // A reload that makes the dashboard short enough takes its scroll bar away; a reader that
    // counted the bar before asks for it after (seen as a crash under a screen reader).
    void scrollAreasAskedPastTheirChildren()
    {
        AppHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "one\n");
        TarnwickApp window(h.system, h.dialogs, h.environment);
        // At the minimum width and a height of 1400 the clean dashboard fits without scrolling
        // while the repository opens.
        window.resize(TarnwickApp::minimumSize.width(), 1400);
        window.show();
        QTRY_VERIFY(!window.state().busy());
        window.state().openRepository(repository.path());
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());
        // Just taller than the clean dashboard: a dozen changed files make it scroll.
        auto *dashboard = window.findChild<QScrollArea *>(u"dashboardScroll"_s);
        // Forty pixels above the clean dashboard's minimum height hint: room enough for no bar
        // now, while twelve more rows will overflow it.
        window.resize(TarnwickApp::minimumSize.width(), dashboard->widget()->minimumSizeHint().height() + 40);
        QTRY_VERIFY(!dashboard->verticalScrollBar()->isVisible());

        for (int i = 0; i < 12; ++i)
            repository.write(u"file%1.txt"_s.arg(i), "new\n");
        window.state().refresh();
        QTRY_VERIFY(window.state().snapshot()->changes.size() == 12 && !window.state().busy());
        QTRY_VERIFY(dashboard->verticalScrollBar()->isVisible());
        askPastTheChildren(&window);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(dashboard);
        const int counted = iface->childCount();
        QCOMPARE(counted, 2); // the viewport and the scroll bar
        for (int i = 0; i < counted; ++i)
            QCOMPARE(iface->indexOfChild(iface->child(i)), i);
        QCOMPARE(iface->child(1)->parent(), iface);

        // clean -f deletes the twelve untracked files, the only changes, so the next refresh finds
        // a clean tree and the dashboard shrinks again.
        repository.git({u"clean"_s, u"--quiet"_s, u"-f"_s});
        window.state().refresh();
        QTRY_VERIFY(window.state().snapshot()->changes.isEmpty() && !window.state().busy());
        QTRY_VERIFY(!dashboard->verticalScrollBar()->isVisible());
        // The interface queried while the bar showed is reused: its count drops from 2 to 1, and
        // the old last index must now return nothing instead of the hidden bar.
        QCOMPARE(iface->childCount(), counted - 1);
        QVERIFY(!iface->child(counted - 1));
        askPastTheChildren(&window);
    }

    // Every conflicted file has the same choices: a reader hears which file each is for, in the
    // interface language, and pressing one through the reader acts on that file.
    void conflictChoicesNameTheirFile()
    {
        // A real file with conflict markers in a temporary folder, named by snapshot->path, gives
        // the card a text conflict it can split into blocks.
        QTemporaryDir folder;
        QFile blocks(folder.filePath(u"a.txt"_s));
        QVERIFY(blocks.open(QIODevice::WriteOnly));
        blocks.write("<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> side\n");
        blocks.close();
        auto snapshot = std::make_shared<RepositorySnapshot>();
        snapshot->path = folder.path();
        // A merge left unfinished with two conflicted files: a.txt changed on both sides (UU) and
        // logo.png deleted on theirs (UD), plus b.txt staged without a conflict.
        snapshot->unfinished = RepositorySnapshot::Unfinished::Merge;
        snapshot->changes = {GitChange{u"a.txt"_s, u"UU"_s}, GitChange{u"logo.png"_s, u"UD"_s},
                             GitChange{u"b.txt"_s, u"M "_s}};
        QList<std::pair<QString, bool>> kept;
        // The callback records the path and whether the user kept their own side; taking theirs on
        // logo.png must record it with false.
        ConflictsCard card({.keepSide = [&kept](const GitChange &change, bool mine) { kept.append({change.path, mine}); }});
        // Set after the card is built and before it renders, so the render produces English names;
        // cleanup turns it off again.
        AppLanguage::useEnglish = true;
        card.resize(700, 500);
        card.show();
        card.render(snapshot, false, Theme::lightTheme());

        QMap<QString, QStringList> heard; // file → the names of its buttons
        // Every push button must report its visible text as its accessible name; its accessible
        // description is taken as the file it acts on, and buttons are grouped by it.
        for (QPushButton *button : card.findChildren<QPushButton *>()) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
            QCOMPARE(iface->text(QAccessible::Name), button->text());
            heard[iface->text(QAccessible::Description)].append(iface->text(QAccessible::Name));
        }
        // The text conflict gets the block-by-block choice on top of the per-file ones.
        QCOMPARE(heard.value(u"a.txt"_s), (QStringList{u"Keep mine"_s, u"Take theirs"_s, u"Choose block by block"_s,
                                                      u"Open in editor"_s, u"Mark as resolved"_s}));
        // Deleted on their side: the choices per file only.
        QCOMPARE(heard.value(u"logo.png"_s),
                 (QStringList{u"Keep mine"_s, u"Take theirs"_s, u"Open in editor"_s, u"Mark as resolved"_s}));
        // Buttons for the whole operation carry an empty description, which is why they gather
        // under an empty key.
        QCOMPARE(heard.value(QString()), (QStringList{u"Abort merge"_s, u"Finish merge"_s}));
        // Finishing is disabled in this snapshot, where two files are still conflicted.
        QVERIFY(!card.findChild<QPushButton *>(u"finishOperation"_s)->isEnabled());

        // Several buttons share the object name takeTheirs, one per file; the description picks
        // out the one for logo.png.
        for (QPushButton *button : card.findChildren<QPushButton *>(u"takeTheirs"_s)) {
            if (button->accessibleDescription() == u"logo.png"_s)
                QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QTRY_COMPARE(kept, (QList<std::pair<QString, bool>>{{u"logo.png"_s, false}})); // a press is an animated click
    }

    void rowsAreCheckBoxesThatStage()
    {
        AppHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "one\n");
        // a.txt is changed after its commit and b.txt is new, so the list shows two rows, neither
        // staged.
        repository.write(u"a.txt"_s, "two\n");
        repository.write(u"b.txt"_s, "new\n");
        TarnwickApp window(h.system, h.dialogs, h.environment);
        window.show();
        QTRY_VERIFY(!window.state().busy());
        window.state().openRepository(repository.path());
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());
        QListView *list = window.dashboard()->changesCard()->list();
        QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(listInterface->text(QAccessible::Name), u"Изменения"_s);
        QCOMPARE(listInterface->childCount(), 2);

        QAccessibleInterface *row = listInterface->child(0);
        QCOMPARE(row->role(), QAccessible::CheckBox);
        // The row's name is the path followed by its status letter, a.txt being modified in the
        // working tree.
        QCOMPARE(row->text(QAccessible::Name), u"a.txt M"_s);
        QVERIFY(row->state().checkable);
        QVERIFY(!row->state().checked);
        QAccessibleActionInterface *actions = row->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));

        // Toggling the row through the reader stages the file as ticking its box would; QTRY waits
        // for the status message that reports it.
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(window.state().status(), u"Файл добавлен в индекс"_s);
        QTRY_VERIFY(!window.state().busy());
        QVERIFY(listInterface->child(0)->state().checked);
        // Only a.txt is in the index; b.txt stayed untracked.
        QCOMPARE(repository.git({u"diff"_s, u"--cached"_s, u"--name-only"_s}).trimmed(), u"a.txt"_s);

        actions = listInterface->child(1)->actionInterface();
        // A custom row action: on b.txt it opens the diff, which the harness's dialog layer
        // records instead of showing.
        actions->doAction(u"showDiff"_s);
        QTRY_COMPARE(h.dialogs.diffsShown.size(), 1);
        QCOMPARE(h.dialogs.diffsShown.first().title, u"b.txt"_s);

        // In English every name follows.
        h.system.setLanguage(u"en"_s);
        // After the language changes, the interfaces already held report the new names without
        // being queried again.
        QCOMPARE(listInterface->text(QAccessible::Name), u"Changes"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(window.findChild<QLineEdit *>(u"commitMessage"_s))
                     ->text(QAccessible::Name),
                 u"Commit message"_s);
    }

    // The row's menu is on the bus too: its discard is a row action that asks the same question
    // as the menu and, answered, throws the changes away as the menu does.
    void rowOffersItsMenuDiscard()
    {
        AppHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "one\n");
        repository.write(u"a.txt"_s, "two\n");
        TarnwickApp window(h.system, h.dialogs, h.environment);
        window.show();
        window.state().openRepository(repository.path());
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());
        QListView *list = window.dashboard()->changesCard()->list();
        QAccessibleInterface *listInterface = QAccessible::queryAccessibleInterface(list);
        QTRY_COMPARE(listInterface->childCount(), 1);
        QAccessibleActionInterface *actions = listInterface->child(0)->actionInterface();
        // The action's id stays fixed, while its localized name and key binding must match what
        // the menu offers.
        const QString discard = u"discardChanges"_s;
        QVERIFY(actions->actionNames().contains(discard));
        QCOMPARE(actions->localizedActionName(discard), u"Отменить изменения"_s);
        QCOMPARE(actions->keyBindingsForAction(discard), QStringList{u"Delete"_s});

        // The menu, declined: its question is the one to match.
        list->setFocus();
        // The menu acts on the current row, so row 0 is made current first.
        list->setCurrentIndex(list->model()->index(0, 0));
        // Queued before the event is sent, because sending is synchronous: the timer runs once an
        // event loop turns with the menu up, picks the discard entry and presses Return.
        QTimer::singleShot(0, &window, [&window] {
            auto *menu = window.findChild<QMenu *>(u"changeMenu"_s);
            QVERIFY(menu);
            for (QAction *action : menu->actions())
                if (action->text() == u"Отменить изменения"_s)
                    menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // A keyboard context-menu event at the centre of the current row, as pressing the menu key
        // would send.
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, list->visualRect(list->currentIndex()).center(),
                                    list->viewport()->mapToGlobal(list->visualRect(list->currentIndex()).center()));
        QCoreApplication::sendEvent(list, &menuEvent);
        // No answer is queued in the harness yet, so this first question is recorded and declined.
        QTRY_COMPARE(h.dialogs.confirmations.size(), 1);
        QTRY_VERIFY(!window.state().busy());
        QCOMPARE(h.dialogs.confirmations[0].objectName, u"discardDialog"_s);

        // The same question through the reader, answered: the changes go, kept among the discarded.
        h.dialogs.confirmAnswers = {true};
        // The reader's action must go through the same confirmation, now answered yes.
        actions->doAction(discard);
        QTRY_COMPARE(h.dialogs.confirmations.size(), 2);
        const Confirmation &fromMenu = h.dialogs.confirmations[0];
        const Confirmation &fromReader = h.dialogs.confirmations[1];
        // Name, title, text and listed items must all match, so the reader is asked exactly what a
        // menu user is asked.
        QCOMPARE(fromReader.objectName, fromMenu.objectName);
        QCOMPARE(fromReader.title, fromMenu.title);
        QCOMPARE(fromReader.text, fromMenu.text);
        QCOMPARE(fromReader.items, fromMenu.items);
        QTRY_VERIFY(window.state().snapshot()->changes.isEmpty() && !window.state().busy());
        // HEAD still holds "one", and the working file is back to it: the discard threw away only
        // the uncommitted "two".
        QCOMPARE(repository.git({u"show"_s, u"HEAD:a.txt"_s}), u"one\n"_s);
        QFile file(repository.filePath(u"a.txt"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("one\n"));
        QCOMPARE(window.state().snapshot()->discardedCount, 1);
    }

    // A screen reader (or any program) sets the field's text; the commit takes it.
    void messageSetWithoutTyping()
    {
        AppHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "one\n");
        repository.write(u"a.txt"_s, "two\n");
        // a.txt is staged before the window opens, so the commit has something to take.
        repository.git({u"add"_s, u"a.txt"_s});
        TarnwickApp window(h.system, h.dialogs, h.environment);
        window.show();
        window.state().openRepository(repository.path());
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());
        auto *field = window.findChild<QLineEdit *>(u"commitMessage"_s);
        QAccessibleInterface *fieldInterface = QAccessible::queryAccessibleInterface(field);
        QVERIFY(fieldInterface->editableTextInterface());
        // Text goes in through the editable-text interface with no key events; the state must hold
        // it at once, since the next check does not wait.
        fieldInterface->editableTextInterface()->insertText(0, u"Set by a reader"_s);
        QCOMPARE(window.state().changes().commitMessage(), u"Set by a reader"_s);
        QAccessibleInterface *commit = QAccessible::queryAccessibleInterface(window.findChild<QAbstractButton *>(u"commitButton"_s));
        // Pressing the commit button through its press action must commit with the message set
        // above, checked as the subject of the newest commit.
        commit->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(window.state().status(), u"Коммит создан"_s);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s}).trimmed(), u"Set by a reader"_s);
    }
};

// QTEST_MAIN creates the application object and runs the private slots of AccessibilityTest, with
// initTestCase first and cleanup after each test; the moc output is included below because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
