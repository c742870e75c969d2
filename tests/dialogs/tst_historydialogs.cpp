/*
 * Exercises the history views (commit list, history search, commit view, file history, blame, file
 * diff and graph) opened through the harness's host, with each git feed supplied by the test. A
 * feed lambda calls Pumps::start with the owner the dialog passes, stores the callbacks it was
 * handed in the new Pump and returns played(), a coroutine that waits for that Pump's finished
 * signal. The test then calls give, matches, entries or lines as git output would arrive, and end
 * to finish the run with a chosen GitResult. The owner's destroyed signal also ends a Pump, so
 * closing a dialog completes its coroutine. Each test declares its Pumps before the WindowHarness,
 * so the Pumps are destroyed after the window and its dialogs.
 */
#include "dialogs/BlameDialog.h"
#include "dialogs/BranchGraphDialog.h"
#include "dialogs/CommitHistoryDialog.h"
#include "dialogs/CommitHistoryList.h"
#include "dialogs/CommitViewDialog.h"
#include "dialogs/DiffLines.h"
#include "dialogs/FileDiffDialog.h"
#include "dialogs/FileHistoryDialog.h"
#include "dialogs/PartialDiffDialog.h"
#include "l10n/AppLanguage.h"
#include "views/graph/GraphCommitDetails.h"

#include "DialogParts.h"
#include "WindowHarness.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;
using namespace tarnwick::test::dialogparts;

// One run of a feed, played by the test: what it was asked, the callbacks it was given (the test
// calls them as git's pieces would arrive), and its end. It ends by itself when its owner goes,
// as git is stopped then.
class Pump : public QObject
{
    Q_OBJECT

public:
    // The object the feed was started for. A QPointer reads null once that object is destroyed,
    // which the tests check to see that a dialog let a run go.
    QPointer<QObject> owner;
    // Set once by end. It keeps a second finish from firing, for example when the owner dies after
    // the test already ended the run.
    bool ended = false;
    // The outcome that played() hands back to the dialog once finished is emitted.
    GitResult result;
    // Which of the fields below are set depends on the feed kind: a history load sets log and
    // grown, a search sets search and matches, a file history sets entries and a blame sets lines.
    // The others stay empty.
    std::shared_ptr<CommitLog> log;
    std::function<void()> grown;
    HistorySearch search;
    std::function<void(QList<SearchMatch>)> matches;
    std::function<void(QList<FileHistoryEntry>)> entries;
    std::function<void(QList<BlameLine>)> lines;

    // Only the first call counts. It stores the outcome and emits finished, which resumes
    // played(). Later calls return with nothing changed. The default outcome is a default
    // GitResult, which the file-history loop treats as success (exitCode 0).
    void end(GitResult outcome = {})
    {
        // std::exchange returns the old flag and sets it to true in one step, so both an explicit
        // end and the destroyed connection may call here.
        if (std::exchange(ended, true))
            return;
        result = std::move(outcome);
        Q_EMIT finished();
    }
    // Git's output for the history, in a piece, told to the view.
    void give(const QByteArray &output)
    {
        // The bytes go into the CommitLog the dialog shared with its feed, and only after that is
        // grown called. The dialog is notified once the new rows are already in the log.
        log->append(output);
        grown();
    }

Q_SIGNALS:
    void finished();
};

namespace {

// Made by a feed as it starts; kept by the test, which outlives the window and its dialogs.
struct Pumps {
    // unique_ptr keeps each Pump at a fixed address while the vector grows, because the tests hold
    // raw Pump pointers from start and last across later starts.
    std::vector<std::unique_ptr<Pump>> all;

    // Registers a new Pump for a run whose dialog-side owner is owner and returns it, still open,
    // for the feed lambda to fill.
    Pump *start(QObject *owner)
    {
        all.push_back(std::make_unique<Pump>());
        Pump *pump = all.back().get();
        pump->owner = owner;
        // The Pump is the receiver of this connection, so the connection goes away with the Pump.
        // If the owner dies while the run is still open, the run ends as a refusal with the text
        // "stopped". If the test already ended it, the call does nothing.
        QObject::connect(owner, &QObject::destroyed, pump, [pump] { pump->end(GitResult::refusal(u"stopped"_s)); });
        return pump;
    }
    // This is null before any feed has started, and otherwise the most recently started run.
    Pump *last() const { return all.empty() ? nullptr : all.back().get(); }
    qsizetype size() const { return qsizetype(all.size()); }
};

// A plain function, not a lambda: its parameters live in the coroutine frame.
QCoro::Task<GitResult> played(QPointer<Pump> pump)
{
    // The wait is skipped when the Pump is already gone or ended. finished has then already fired,
    // or never will, and awaiting it would never resume.
    if (pump && !pump->ended)
        co_await qCoro(pump.data(), &Pump::finished);
    // The Pump is checked again after resuming, because it may have been destroyed while the
    // coroutine waited. In that case the dialog receives a refusal with the text "gone".
    co_return pump ? pump->result : GitResult::refusal(u"gone"_s);
}

// An already finished, successful run, for feeds that deliver all their data synchronously before
// returning.
QCoro::Task<GitResult> done()
{
    co_return GitResult{};
}

// The 5 ms sleep makes the details arrive after the dialog has first shown. With fail set, a
// GitError is thrown after the delay instead, and the test expects the dialog to reach its
// "failed" face and quote that error's text.
QCoro::Task<CommitDetails> detailsOf(CommitDetails details, bool fail)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (fail)
        throw GitError(u"fatal: bad object"_s);
    co_return details;
}

// A delayed diff, so the commit view gets its file's lines asynchronously, as it does for its
// details.
QCoro::Task<CommitFileDiff> diffOf(CommitFileDiff diff)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return diff;
}

// A 40-character hash made of one repeated letter. Its first seven characters give the short hash
// the views show, for example "mmmmmmm" for 'm' and "bbbbbbb" for 'b'.
QString hashOf(char c)
{
    return QString(40, QChar::fromLatin1(c));
}

// One record of the history feed's output: hash, subject, author and time joined by NUL characters
// and ended by a newline, encoded as UTF-8 before being given to a Pump.
QByteArray logLine(const QString &hash, const QString &subject)
{
    return (hash + QChar(0) + subject + QChar(0) + u"Anna"_s + QChar(0) + u"2024-05-01T10:00:00Z"_s + u'\n').toUtf8();
}

// The same commit as logLine describes, built as a GitCommit for the search and file-history
// feeds.
GitCommit commitOf(char c, const QString &subject)
{
    return GitCommit{hashOf(c), subject, u"Anna"_s, QDateTime::fromString(u"2024-05-01T10:00:00Z"_s, Qt::ISODate)};
}

// What a view asked to open, and from where.
struct Opened {
    // The dialog that made the request. In the fileHistory and blame recorders, the hash field
    // holds the revision that was passed.
    QObject *from;
    QString hash;
    QString path;
    // Defaulted equality lets whole lists of requests be compared with QCOMPARE.
    bool operator==(const Opened &) const = default;
};

// The text a screen reader hears for a row, read from Qt::AccessibleTextRole.
QString accessibleText(const QModelIndex &index)
{
    return index.data(Qt::AccessibleTextRole).toString();
}

void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(widget, key, modifiers);
}

// Double clicks the row's text, clear of its buttons.
void doubleClickRow(QListView *list, int row)
{
    // The click point is 60 px in from the row's left edge, on the row's text and clear of the
    // part buttons the delegate draws.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    const QPoint at(rect.left() + 60, rect.center().y());
    // As a mouse sends it: the first click, then the second one as a double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// The views of the history through the window's own dialog layer, fed by canned feeds played by
// the test: rows arriving in pieces while a view is open, and each view opening the next.
class HistoryDialogsTest : public QObject
{
    Q_OBJECT

    static void verifyEnglish(QWidget *dialog)
    {
        static const QRegularExpression cyrillic(u"\\p{Cyrillic}"_s);
        QStringList texts{dialog->windowTitle()};
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->isVisibleTo(dialog))
                texts.append(label->text());
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(dialog))
                texts << button->text() << button->accessibleName();
        for (QWidget *widget : dialog->findChildren<QWidget *>())
            if (widget->isVisibleTo(dialog))
                texts << widget->accessibleName() << widget->accessibleDescription();
        for (const QString &text : texts)
            QVERIFY2(!text.contains(cyrillic), qPrintable(dialog->objectName() + u": "_s + text));
    }

private Q_SLOTS:
    // Runs after every test function. The English row of namesInBothLanguages leaves
    // AppLanguage::useEnglish set, and the other tests expect the Russian texts.
    void cleanup() { AppLanguage::useEnglish = false; }

    // Rows come in pieces while the list is open: the list shows with the first piece, keeps its
    // current row as more arrive, and keeps what it has when git fails later. A row opens its
    // commit by Enter, a double click and "Показать изменения"; the keyboard reaches "Откатить
    // сюда" on its own and presses it with Enter, and never a rollback that is not allowed.
    void historyStreamsAndOpensCommits()
    {
        // Declared before the harness, so the Pumps are destroyed after it and still exist when
        // dialogs closing at teardown trigger their destroyed connections.
        Pumps pumps;
        WindowHarness h;
        h.open();
        QList<Opened> opened;
        QList<GitCommit> rolledBack;
        HistoryRequest request;
        // The history feed: it records the run, keeps the shared log and the grown callback for
        // give, and returns the coroutine the dialog awaits.
        request.loadHistory = [&pumps](QObject *owner, std::shared_ptr<CommitLog> log, std::function<void()> grown) {
            Pump *pump = pumps.start(owner);
            pump->log = std::move(log);
            pump->grown = std::move(grown);
            return played(pump);
        };
        request.canRollback = true;
        request.onRollback = [&](GitCommit commit) { rolledBack.append(commit); };
        request.openCommit = [&](QObject *from, QString hash, QString path) { opened.append({from, hash, path}); };
        h.host.showHistory(nullptr, request);
        auto *dialog = h.waitForDialog<CommitHistoryDialog>();
        QVERIFY(dialog);
        // No output has arrived yet, so the dialog shows its loading face.
        QCOMPARE(dialog->face(), u"loading"_s);
        QListView *list = dialog->list();
        // The model must never reset while rows arrive. A reset would drop the current row that
        // the test sets on row 1.
        QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);

        Pump *pump = pumps.last();
        // The first piece holds three rows, a, b and c, and it alone switches the dialog from
        // loading to its list.
        pump->give(logLine(hashOf('a'), u"First"_s) + logLine(hashOf('b'), u"Second"_s) + logLine(hashOf('c'), u"Third"_s));
        QTRY_COMPARE(dialog->face(), u"list"_s);
        QCOMPARE(list->model()->rowCount(), 3);
        QTRY_COMPARE(dialog->focusWidget(), list);
        list->setCurrentIndex(list->model()->index(1, 0));
        // 20 pieces of 10 rows add 200 rows, so 203 rows in all. Each hash is piece*10+i padded
        // with zeros to 40 digits: piece 3 with i 7 gives "37" preceded by 38 zeros. The 30 ms
        // pause after pieces 0, 5, 10 and 15 lets the view catch up now and then, while the other
        // pieces arrive back to back.
        for (int piece = 0; piece < 20; ++piece) {
            QByteArray output;
            for (int i = 0; i < 10; ++i)
                output += logLine(QString::number(piece * 10 + i).rightJustified(40, u'0'), u"More"_s);
            pump->give(output);
            QTest::qWait(piece % 5 == 0 ? 30 : 0);
        }
        QTRY_COMPARE(list->model()->rowCount(), 203);
        // Row 1 is still current and still holds commit b after 200 rows were added below it.
        QCOMPARE(list->currentIndex().row(), 1);
        QCOMPARE(list->currentIndex().data(HashRole).toString(), hashOf('b'));
        QCOMPARE(resets.count(), 0);
        // A screen reader hears each row.
        QCOMPARE(accessibleText(list->model()->index(2, 0)).left(7), u"Third, "_s);

        // Enter on the current row opens b from this dialog with an empty path.
        pressKey(list, Qt::Key_Return);
        QCOMPARE(opened, (QList<Opened>{{dialog, hashOf('b'), QString()}}));
        // The double click on row 2 opens c.
        doubleClickRow(list, 2);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last().hash, hashOf('c'));
        auto *rows = static_cast<HistoryDelegate *>(list->itemDelegate());
        const QRect first = list->visualRect(list->model()->index(0, 0));
        // A click on the centre of the delegate's part 0 in row 0 opens commit a and rolls nothing
        // back.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rows->partRect(0, first, list->fontMetrics()).center());
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened.last().hash, hashOf('a'));
        QVERIFY(rolledBack.isEmpty());

        // The keyboard in the current row: the row, "Показать изменения", "Откатить сюда".
        list->setCurrentIndex(list->model()->index(1, 0));
        // The keyboard parts of the current row are numbered 0 for the row, 1 for "Показать
        // изменения" and 2 for "Откатить сюда". Right and Tab move forward, and Right on the last
        // part stays there. The current index's accessible description names the focused part.
        pressKey(list, Qt::Key_Right);
        QCOMPARE(dialog->focusedPart(), 1);
        QCOMPARE(list->currentIndex().data(Qt::AccessibleDescriptionRole).toString(), u"Показать изменения"_s);
        pressKey(list, Qt::Key_Tab);
        QCOMPARE(dialog->focusedPart(), 2);
        QCOMPARE(list->currentIndex().data(Qt::AccessibleDescriptionRole).toString(), u"Откатить сюда"_s);
        pressKey(list, Qt::Key_Right);
        QCOMPARE(dialog->focusedPart(), 2);
        // Enter on part 2 rolls back to b and opens nothing. Left then returns to part 1, where
        // Enter opens b.
        pressKey(list, Qt::Key_Return);
        QCOMPARE(rolledBack.size(), 1);
        QCOMPARE(rolledBack.first().hash, hashOf('b'));
        QCOMPARE(opened.size(), 3);
        pressKey(list, Qt::Key_Left);
        pressKey(list, Qt::Key_Return);
        QCOMPARE(opened.size(), 4);
        QCOMPARE(opened.last().hash, hashOf('b'));
        // Another row: the keyboard starts on the row again.
        pressKey(list, Qt::Key_Down);
        QCOMPARE(dialog->focusedPart(), 0);
        QVERIFY(list->model()->index(1, 0).data(Qt::AccessibleDescriptionRole).toString().isEmpty());

        // A failure after some rows keeps them and says so.
        pump->end(GitResult{QString(), u"fatal: pack broken"_s, 128});
        QTRY_VERIFY(part<QLabel>(dialog, u"historyNote"_s)->isVisible());
        QCOMPARE(dialog->face(), u"list"_s);
        QCOMPARE(list->model()->rowCount(), 203);
        QVERIFY(part<QLabel>(dialog, u"historyNote"_s)->text().startsWith(u"История загружена не полностью."_s));
        QVERIFY(part<QLabel>(dialog, u"historyNote"_s)->text().endsWith(u"fatal: pack broken"_s));
        // Each dialog is closed, and the test waits for it to go, before the next one is opened,
        // so later lookups find only the new dialog.
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<CommitHistoryDialog *>());

        // With uncommitted changes, the keyboard passes the rollback by, and a click on it does nothing.
        request.canRollback = false;
        h.host.showHistory(nullptr, request);
        dialog = fresh<CommitHistoryDialog>(h);
        QVERIFY(dialog);
        // One row, then an immediate successful end.
        pumps.last()->give(logLine(hashOf('d'), u"Only"_s));
        pumps.last()->end();
        QTRY_COMPARE(dialog->face(), u"list"_s);
        list = dialog->list();
        pressKey(list, Qt::Key_Right);
        pressKey(list, Qt::Key_Right);
        QCOMPARE(dialog->focusedPart(), 1);
        pressKey(list, Qt::Key_Enter);
        QCOMPARE(opened.last().hash, hashOf('d'));
        const QRect only = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, HistoryDelegate::buttonRect(only, list->fontMetrics()).center());
        QCOMPARE(rolledBack.size(), 1);
        QCOMPARE(opened.size(), 5);
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<CommitHistoryDialog *>());
    }

    // "Поиск по истории": results stream in place of the history, each saying where it matched;
    // "Остановить" ends the run and keeps what was found; a new search ends the last one's run
    // and drops its late finds; nothing found says so; Escape goes back to the history.
    void searchStreamsStopsAndGoesBack()
    {
        // Separate Pumps for history loads and searches let the test count the search runs alone.
        Pumps history;
        Pumps searches;
        WindowHarness h;
        h.open();
        QList<Opened> opened;
        HistoryRequest request;
        request.loadHistory = [&history](QObject *owner, std::shared_ptr<CommitLog> log, std::function<void()> grown) {
            Pump *pump = history.start(owner);
            pump->log = std::move(log);
            pump->grown = std::move(grown);
            return played(pump);
        };
        // The search feed keeps the HistorySearch so the test can check the text and the content
        // flag it was started with.
        request.search = [&searches](QObject *owner, HistorySearch search, std::function<void(QList<SearchMatch>)> found) {
            Pump *pump = searches.start(owner);
            pump->search = std::move(search);
            pump->matches = std::move(found);
            return played(pump);
        };
        request.openCommit = [&](QObject *from, QString hash, QString path) { opened.append({from, hash, path}); };
        h.host.showHistory(nullptr, request);
        auto *dialog = h.waitForDialog<CommitHistoryDialog>();
        QVERIFY(dialog);
        history.last()->give(logLine(hashOf('a'), u"First"_s) + logLine(hashOf('b'), u"Second"_s));
        history.last()->end();
        QTRY_COMPARE(dialog->face(), u"list"_s);

        QLineEdit *field = dialog->searchField();
        QCOMPARE(field->accessibleName(), u"Поиск по истории"_s);
        auto *stop = part<QPushButton>(dialog, u"historySearchStop"_s);
        // The stop button shows only while a search is running.
        QVERIFY(!stop->isVisible());
        field->setFocus();
        // Return starts exactly one search for "fix", in messages only, and the results face
        // replaces the list.
        QTest::keyClicks(field, u"fix"_s);
        pressKey(field, Qt::Key_Return);
        QCOMPARE(searches.size(), 1);
        Pump *first = searches.last();
        QCOMPARE(first->search.text, u"fix"_s);
        QVERIFY(!first->search.inContent);
        QCOMPARE(dialog->face(), u"results"_s);
        QVERIFY(stop->isVisible());
        // Matches arrive in two batches and are appended to one list of three rows. Each row's
        // DetailRole ends with the phrase for its SearchMatch::Where, in the order Message,
        // Content, Path.
        first->matches({SearchMatch{commitOf('c', u"Fix the build"_s), SearchMatch::Where::Message}});
        first->matches({SearchMatch{commitOf('d', u"Tidy"_s), SearchMatch::Where::Content},
                        SearchMatch{commitOf('e', u"Other"_s), SearchMatch::Where::Path}});
        QListView *results = dialog->results();
        QCOMPARE(results->model()->rowCount(), 3);
        const QStringList wheres{u"Найдено в сообщении"_s, u"Найдено в содержимом изменений"_s, u"Найдено в пути файла"_s};
        for (int row = 0; row < 3; ++row)
            QVERIFY2(results->model()->index(row, 0).data(DetailRole).toString().endsWith(wheres[row]), qPrintable(wheres[row]));

        // Stopped: its run ends, what it found stays.
        QTest::mouseClick(stop, Qt::LeftButton);
        QVERIFY(!first->owner);
        QVERIFY(first->ended);
        QVERIFY(!stop->isVisible());
        QCOMPARE(results->model()->rowCount(), 3);
        QCOMPARE(dialog->face(), u"results"_s);
        QCOMPARE(part<QLabel>(dialog, u"historyNote"_s)->text(), u"Поиск остановлен."_s);

        // Also in the changes' content: a new search; another one ends it, and its late finds are dropped.
        QTest::mouseClick(part<QCheckBox>(dialog, u"historySearchContent"_s), Qt::LeftButton);
        QCOMPARE(searches.size(), 2);
        Pump *second = searches.last();
        QVERIFY(second->search.inContent);
        QCOMPARE(results->model()->rowCount(), 0);
        QTest::keyClicks(field, u"up"_s);
        pressKey(field, Qt::Key_Return);
        QCOMPARE(searches.size(), 3);
        // Starting the third search released the second. Its late match below is dropped, and the
        // results stay empty.
        QVERIFY(!second->owner);
        QVERIFY(second->ended);
        QCOMPARE(searches.last()->search.text, u"fixup"_s);
        second->matches({SearchMatch{commitOf('f', u"Late"_s), SearchMatch::Where::Author}});
        QCOMPARE(results->model()->rowCount(), 0);
        // The third search ends with no matches, so the dialog shows the nothing-found face and
        // hides stop.
        searches.last()->end();
        QTRY_COMPARE(dialog->face(), u"nothing"_s);
        QVERIFY(part<QLabel>(dialog, u"historyNothingFound"_s)->isVisible());
        QVERIFY(!stop->isVisible());

        // Found rows open their commit, by Enter and by a double click.
        field->selectAll();
        QTest::keyClicks(field, u"Anna"_s);
        pressKey(field, Qt::Key_Return);
        searches.last()->matches({SearchMatch{commitOf('g', u"By Anna"_s), SearchMatch::Where::Author},
                                  SearchMatch{commitOf('h', u"Also"_s), SearchMatch::Where::Hash}});
        searches.last()->end();
        QTRY_COMPARE(dialog->face(), u"results"_s);
        results->setFocus();
        // Return on the first result opens g, and the double click on row 1 opens h, both with an
        // empty path.
        pressKey(results, Qt::Key_Return);
        doubleClickRow(results, 1);
        QCOMPARE(opened, (QList<Opened>{{dialog, hashOf('g'), QString()}, {dialog, hashOf('h'), QString()}}));

        // Escape goes back to the history, still open, with the field empty; a second one closes it.
        pressKey(results, Qt::Key_Escape);
        QCOMPARE(dialog->face(), u"list"_s);
        QVERIFY(field->text().isEmpty());
        QVERIFY(dialog->isVisible());
        // Clearing the field does the same while a search runs, and ends it.
        QTest::keyClicks(field, u"x"_s);
        pressKey(field, Qt::Key_Return);
        Pump *running = searches.last();
        field->clear();
        QVERIFY(!running->owner);
        QCOMPARE(dialog->face(), u"list"_s);
        // With the list showing and no search left, Escape closes the dialog.
        pressKey(dialog->list(), Qt::Key_Escape);
        QTRY_VERIFY(!h.window->findChild<CommitHistoryDialog *>());
    }

    // The commit's view: the file asked for is chosen and its lines are accessible items; a merge
    // says what joined what; a binary file says so instead of lines; a parent, the file's story
    // and who changed its lines open over the view; a failure says git's words.
    void commitViewShowsTheChosenFile()
    {
        WindowHarness h;
        h.open();
        // A merge with two parents and three files: a modification counted 1/1, a rename counted
        // 2/0, and an added image whose counts are -1/-1, which the view reports as binary.
        CommitDetails details;
        details.hash = hashOf('m');
        details.parents = {commitOf('a', u"Main line"_s), commitOf('b', u"Feature"_s)};
        details.author = u"Anna"_s;
        details.authorEmail = u"anna@example.org"_s;
        details.date = QDateTime::fromString(u"2024-05-01T10:00:00Z"_s, Qt::ISODate);
        details.committer = u"Boris"_s;
        details.committedAt = details.date;
        details.message = u"Merge feature\n\nBrings the feature in.\nSecond line."_s;
        details.branches = {u"main"_s, u"origin/main"_s};
        details.tags = {u"v1.0"_s};
        details.files = {CommitFileChange{u"README.md"_s, QString(), u'M', 1, 1},
                         CommitFileChange{u"src/new.cpp"_s, u"src/old.cpp"_s, u'R', 2, 0},
                         CommitFileChange{u"logo.png"_s, QString(), u'A', -1, -1}};
        // A rename diff whose single hunk adds "int b;" and "int c;" between the unchanged lines
        // "int a;" and "int d;".
        const QByteArray text = "diff --git a/src/old.cpp b/src/new.cpp\nsimilarity index 80%\nrename from src/old.cpp\n"
                                "rename to src/new.cpp\n--- a/src/old.cpp\n+++ b/src/new.cpp\n@@ -1,2 +1,4 @@\n int a;\n"
                                "+int b;\n+int c;\n int d;\n";
        QList<QString> asked;
        QList<Opened> opened, histories, blames;
        CommitViewRequest request;
        request.hash = details.hash;
        request.path = u"src/new.cpp"_s;
        request.details = [details] { return detailsOf(details, false); };
        // Records each path the view asks for. A change that CommitFileChange::binary() marks as
        // binary gets a binary diff, and any other gets hunks parsed from the same text.
        request.fileDiff = [&asked, text](CommitFileChange file) {
            asked.append(file.path);
            CommitFileDiff diff;
            diff.diff.bytes = text;
            if (file.binary())
                diff.binary = true;
            else
                diff.hunks = FileDiffHunks::parse(text);
            return diffOf(diff);
        };
        request.openCommit = [&](QObject *from, QString hash, QString path) { opened.append({from, hash, path}); };
        request.fileHistory = [&](QObject *from, QString path, QString revision) { histories.append({from, revision, path}); };
        request.blame = [&](QObject *from, QString path, QString revision) { blames.append({from, revision, path}); };
        h.host.showCommit(nullptr, request);
        auto *dialog = h.waitForDialog<CommitViewDialog>();
        QVERIFY(dialog);
        // The asked path src/new.cpp is row 1. Only that file's diff was requested, so the other
        // files are fetched only once chosen.
        QTRY_COMPARE(dialog->face(), u"commit"_s);
        QCOMPARE(dialog->files()->currentIndex().row(), 1);
        QTRY_COMPARE(dialog->diffFace(), u"lines"_s);
        QCOMPARE(asked, QList<QString>{u"src/new.cpp"_s});
        // The rename reads old → new with U+2192 and shows its counts with U+2212 as the minus
        // sign: "+2 −0".
        QCOMPARE(accessibleText(dialog->files()->model()->index(1, 0)), u"Переименован: src/old.cpp \u2192 src/new.cpp, +2 \u22120"_s);
        QCOMPARE(accessibleText(dialog->files()->model()->index(2, 0)), u"Добавлен: logo.png, двоичный"_s);
        QCOMPARE(part<QLabel>(dialog, u"commitSubject"_s)->text(), u"Merge feature"_s);
        QCOMPARE(part<QLabel>(dialog, u"commitHash"_s)->text(), details.hash);
        QCOMPARE(part<QLabel>(dialog, u"commitShortHash"_s)->text(), u"mmmmmmm"_s);
        QVERIFY(part<QLabel>(dialog, u"commitCommitter"_s)->text().startsWith(u"Boris"_s));
        // The note names the second parent's short hash as merged into the first parent's.
        QCOMPARE(part<QLabel>(dialog, u"commitMergeNote"_s)->text(),
                 u"Слияние: bbbbbbb влит в aaaaaaa. Изменения показаны относительно первого родителя."_s);
        QStringList badges;
        for (GraphTag *tag : part(dialog, u"commitBadges"_s)->findChildren<GraphTag *>())
            badges.append(tag->text());
        // Branches come first in their given order, then each tag with the Russian word for tag
        // before its name.
        QCOMPARE(badges, (QStringList{u"main"_s, u"origin/main"_s, u"тег v1.0"_s}));

        // Each line of the diff is an item of its own for a screen reader.
        DiffLinesView *lines = dialog->diff();
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(lines);
        QVERIFY(list);
        QStringList heard;
        for (int i = 0; i < list->childCount(); ++i)
            heard.append(list->child(i)->text(QAccessible::Name));
        QVERIFY2(heard.contains(u"Добавлено: int b;"_s), qPrintable(heard.join(u" | "_s)));
        QVERIFY(heard.contains(u"Без изменений: int d;"_s));

        // A binary file has no lines to show.
        dialog->files()->setCurrentIndex(dialog->files()->model()->index(2, 0));
        QTRY_COMPARE(dialog->diffFace(), u"binary"_s);
        QVERIFY(part<QLabel>(dialog, u"commitDiffBinary"_s)->isVisible());

        // commitParent1 opens the second parent, b. The file history and blame buttons act on the
        // current file, logo.png, at this commit's hash, which the recorders store in the hash
        // field.
        click(dialog, u"commitParent1"_s);
        click(dialog, u"commitFileHistory"_s);
        click(dialog, u"commitBlame"_s);
        QCOMPARE(opened, (QList<Opened>{{dialog, hashOf('b'), QString()}}));
        QCOMPARE(histories, (QList<Opened>{{dialog, details.hash, u"logo.png"_s}}));
        QCOMPARE(blames, (QList<Opened>{{dialog, details.hash, u"logo.png"_s}}));
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<CommitViewDialog *>());

        // A root commit: no parent to open; the first file is chosen when the asked one is not there.
        CommitDetails root = details;
        root.parents.clear();
        root.committer = root.author;
        root.message = u"Start"_s;
        request.details = [root] { return detailsOf(root, false); };
        request.path = u"gone.txt"_s;
        h.host.showCommit(nullptr, request);
        dialog = fresh<CommitViewDialog>(h);
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->face(), u"commit"_s);
        QCOMPARE(dialog->files()->currentIndex().row(), 0);
        QVERIFY(part<QLabel>(dialog, u"commitRoot"_s)->isVisible());
        QVERIFY(!dialog->findChild<QLabel *>(u"commitMergeNote"_s));
        QVERIFY(!dialog->findChild<QLabel *>(u"commitCommitter"_s));
        QVERIFY(!dialog->findChild<QWidget *>(u"commitMessage"_s));
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<CommitViewDialog *>());

        // Loading the details throws, so the view shows git's message after its own prefix.
        request.details = [root] { return detailsOf(root, true); };
        h.host.showCommit(nullptr, request);
        dialog = fresh<CommitViewDialog>(h);
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->face(), u"failed"_s);
        QCOMPARE(part<QLabel>(dialog, u"commitFailure"_s)->text(), u"Не удалось открыть коммит: fatal: bad object"_s);
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<CommitViewDialog *>());
    }

    // A file's story streams in, keeps the current row, shows the path a commit had before a
    // rename, and opens the commit's view at that path; "Кто менял строки" reads the file at the
    // chosen commit.
    void fileHistoryStreamsAndOpens()
    {
        Pumps pumps;
        WindowHarness h;
        h.open();
        QList<Opened> opened, blames;
        FileHistoryRequest request;
        request.path = u"src/new.cpp"_s;
        // The file-history feed keeps the callback through which the test hands over batches of
        // entries.
        request.load = [&pumps](QObject *owner, std::function<void(QList<FileHistoryEntry>)> found) {
            Pump *pump = pumps.start(owner);
            pump->entries = std::move(found);
            return played(pump);
        };
        request.openCommit = [&](QObject *from, QString hash, QString path) { opened.append({from, hash, path}); };
        request.blame = [&](QObject *from, QString path, QString revision) { blames.append({from, revision, path}); };
        h.host.showFileHistory(nullptr, request);
        auto *dialog = h.waitForDialog<FileHistoryDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->face(), u"loading"_s);
        Pump *pump = pumps.last();
        // The first batch switches the face at once, without a wait, because the entries callback
        // updates the dialog synchronously.
        pump->entries({FileHistoryEntry{commitOf('a', u"Tune"_s), u"src/new.cpp"_s, u'M'},
                       FileHistoryEntry{commitOf('b', u"Rename"_s), u"src/new.cpp"_s, u'R'}});
        QCOMPARE(dialog->face(), u"list"_s);
        QListView *list = dialog->list();
        // Row 1 stays current while a third entry arrives. Rows at the asked path show no path in
        // their detail, and the row from before the rename ends with its old name.
        list->setCurrentIndex(list->model()->index(1, 0));
        pump->entries({FileHistoryEntry{commitOf('c', u"Start"_s), u"src/old.cpp"_s, u'A'}});
        pump->end();
        QCOMPARE(list->model()->rowCount(), 3);
        QCOMPARE(list->currentIndex().row(), 1);
        QVERIFY(!list->model()->index(1, 0).data(DetailRole).toString().contains(u"src/"_s));
        QVERIFY(list->model()->index(2, 0).data(DetailRole).toString().endsWith(u" · тогда назывался src/old.cpp"_s));

        // Enter opens b at the asked path. The double click on row 2 opens c at its old path and
        // makes row 2 current, so the show and blame buttons act on c at src/old.cpp as well.
        pressKey(list, Qt::Key_Return);
        doubleClickRow(list, 2);
        click(dialog, u"fileHistoryShow"_s);
        click(dialog, u"fileHistoryBlame"_s);
        QCOMPARE(opened, (QList<Opened>{{dialog, hashOf('b'), u"src/new.cpp"_s},
                                        {dialog, hashOf('c'), u"src/old.cpp"_s},
                                        {dialog, hashOf('c'), u"src/old.cpp"_s}}));
        QCOMPARE(blames, (QList<Opened>{{dialog, hashOf('c'), u"src/old.cpp"_s}}));
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<FileHistoryDialog *>());

        // Nothing found, and a failure before any row.
        for (const GitResult &outcome : {GitResult{}, GitResult{QString(), u"fatal: no such path"_s, 128}}) {
            h.host.showFileHistory(nullptr, request);
            dialog = fresh<FileHistoryDialog>(h);
            QVERIFY(dialog);
            pumps.last()->end(outcome);
            QTRY_COMPARE(dialog->face(), outcome.exitCode == 0 ? u"empty"_s : u"failed"_s);
            dialog->reject();
            QTRY_VERIFY(!h.window->findChild<FileHistoryDialog *>());
        }
    }

    // Who changed each line: lines not yet known wait in their place; the commit shows on the
    // first line of each run only; a line opens its commit at its own path; an uncommitted line
    // opens nothing.
    void blameGroupsRunsAndOpens()
    {
        Pumps pumps;
        WindowHarness h;
        h.open();
        QList<Opened> opened, histories;
        BlameRequest request;
        request.path = u"a.txt"_s;
        request.revision = hashOf('r');
        request.load = [&pumps](QObject *owner, std::function<void(QList<BlameLine>)> found) {
            Pump *pump = pumps.start(owner);
            pump->lines = std::move(found);
            return played(pump);
        };
        request.openCommit = [&](QObject *from, QString hash, QString path) { opened.append({from, hash, path}); };
        request.fileHistory = [&](QObject *from, QString path, QString revision) { histories.append({from, revision, path}); };
        h.host.showBlame(nullptr, request);
        auto *dialog = h.waitForDialog<BlameDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->face(), u"loading"_s);
        // Builds a blame line whose original line number equals its final one. Lines of commit b
        // come from old.txt and all others from a.txt.
        const auto line = [](int number, char commit, const QString &text) {
            return BlameLine{number, hashOf(commit), u"Anna"_s, QDateTime::fromString(u"2024-05-01T10:00:00Z"_s, Qt::ISODate),
                             u"Subject"_s, commit == 'b' ? u"old.txt"_s : u"a.txt"_s, number, text};
        };
        Pump *pump = pumps.last();
        pump->lines({line(1, 'a', u"one"_s), line(2, 'a', u"two"_s), line(5, 'b', u"five"_s)});
        QCOMPARE(dialog->face(), u"lines"_s);
        QListView *list = dialog->list();
        const auto starts = [list] {
            QList<bool> runs;
            for (int row = 0; row < list->model()->rowCount(); ++row)
                runs.append(list->model()->index(row, 0).data(BlameModel::RunStartRole).toBool());
            return runs;
        };
        QCOMPARE(list->model()->rowCount(), 5);
        QCOMPARE(starts(), (QList<bool>{true, false, false, false, true}));
        // A placeholder is announced by its 1-based line number as still loading.
        QCOMPARE(accessibleText(list->model()->index(2, 0)), u"Строка 3: загружается"_s);
        // The description of a known line gives the short hash, the author and the day.
        QCOMPARE(list->model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(), u"aaaaaaa, Anna, 2024-05-01"_s);

        // Row 3 is still unknown, so the show button is disabled.
        list->setCurrentIndex(list->model()->index(3, 0));
        QVERIFY(!part<QPushButton>(dialog, u"blameShow"_s)->isEnabled());
        pump->lines({line(3, 'a', u"three"_s), BlameLine{4, QString(40, u'0'), u"Not Committed Yet"_s, std::nullopt, {}, u"a.txt"_s, 4, u"four"_s}});
        pump->end();
        QCOMPARE(starts(), (QList<bool>{true, false, false, true, true}));
        QCOMPARE(accessibleText(list->model()->index(3, 0)), u"Строка 4: four"_s);
        QCOMPARE(list->model()->index(3, 0).data(Qt::AccessibleDescriptionRole).toString(), u"Не закоммичено"_s);
        QCOMPARE(list->currentIndex().row(), 3);
        QVERIFY(!part<QPushButton>(dialog, u"blameShow"_s)->isEnabled());
        pressKey(list, Qt::Key_Return);
        QVERIFY(opened.isEmpty());

        // Row 4 opens b at old.txt, its own path. Row 1 and row 2 open a at a.txt. The file
        // history uses the request's revision and path.
        pressKey(list, Qt::Key_Down);
        pressKey(list, Qt::Key_Return);
        doubleClickRow(list, 1);
        list->setCurrentIndex(list->model()->index(2, 0));
        click(dialog, u"blameShow"_s);
        click(dialog, u"blameFileHistory"_s);
        QCOMPARE(opened, (QList<Opened>{{dialog, hashOf('b'), u"old.txt"_s},
                                        {dialog, hashOf('a'), u"a.txt"_s},
                                        {dialog, hashOf('a'), u"a.txt"_s}}));
        QCOMPARE(histories, (QList<Opened>{{dialog, hashOf('r'), u"a.txt"_s}}));
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<BlameDialog *>());
    }

    // The names a person and a screen reader find, in Russian and in English, with no Russian
    // left on an English screen.
    void namesInBothLanguages_data()
    {
        // Runs namesInBothLanguages once with Russian and once with English.
        QTest::addColumn<bool>("english");
        QTest::newRow("ru") << false;
        QTest::newRow("en") << true;
    }
    void namesInBothLanguages()
    {
        QFETCH(bool, english);
        // Picks the expected text for the language of the current data row.
        const auto say = [english](const QString &russian, const QString &inEnglish) { return english ? inEnglish : russian; };
        Pumps pumps;
        WindowHarness h;
        // The harness's system language decides AppLanguage::useEnglish, which is checked right
        // after the window opens.
        h.system.language = english ? u"en"_s : u"ru"_s;
        h.open();
        QCOMPARE(AppLanguage::useEnglish, english);
        // Callbacks that do nothing. This test checks only names and texts.
        const OpenCommit openCommit = [](QObject *, QString, QString) {};
        const OpenFileView view = [](QObject *, QString, QString) {};

        HistoryRequest history;
        history.loadHistory = [&pumps](QObject *owner, std::shared_ptr<CommitLog> log, std::function<void()> grown) {
            Pump *pump = pumps.start(owner);
            pump->log = std::move(log);
            pump->grown = std::move(grown);
            return played(pump);
        };
        // The search finishes at once, so a search started here never stays running.
        history.search = [](QObject *, HistorySearch, std::function<void(QList<SearchMatch>)>) { return done(); };
        history.canRollback = true;
        history.openCommit = openCommit;
        h.host.showHistory(nullptr, history);
        auto *historyDialog = h.waitForDialog<CommitHistoryDialog>();
        QVERIFY(historyDialog);
        pumps.last()->give(logLine(hashOf('a'), u"First"_s));
        pumps.last()->end();
        QTRY_COMPARE(historyDialog->face(), u"list"_s);
        QCOMPARE(historyDialog->searchField()->accessibleName(), say(u"Поиск по истории"_s, u"Search history"_s));
        // The row's description is set only after Right moves the focus to part 1.
        pressKey(historyDialog->list(), Qt::Key_Right);
        QCOMPARE(historyDialog->list()->currentIndex().data(Qt::AccessibleDescriptionRole).toString(),
                 say(u"Показать изменения"_s, u"Show changes"_s));
        if (english)
            verifyEnglish(historyDialog);
        historyDialog->reject();
        QTRY_VERIFY(!h.window->findChild<CommitHistoryDialog *>());

        CommitDetails details;
        details.hash = hashOf('m');
        details.parents = {commitOf('a', u"Main"_s), commitOf('b', u"Side"_s)};
        details.author = u"Anna"_s;
        details.message = u"Merge"_s;
        details.tags = {u"v1"_s};
        details.files = {CommitFileChange{u"logo.png"_s, QString(), u'A', -1, -1}};
        // A positional request whose diff is always binary, so the view reaches its binary face
        // without lines to show.
        CommitViewRequest commit{details.hash, {}, [details] { return detailsOf(details, false); },
                                 [](CommitFileChange) { return diffOf(CommitFileDiff{{}, std::nullopt, true}); },
                                 openCommit, view, view};
        h.host.showCommit(nullptr, commit);
        auto *commitDialog = h.waitForDialog<CommitViewDialog>();
        QVERIFY(commitDialog);
        QTRY_COMPARE(commitDialog->diffFace(), u"binary"_s);
        QCOMPARE(part<QPushButton>(commitDialog, u"commitFileHistory"_s)->accessibleName(), say(u"История файла"_s, u"File history"_s));
        QCOMPARE(part<QPushButton>(commitDialog, u"commitBlame"_s)->accessibleName(),
                 say(u"Кто менял строки"_s, u"Who changed each line"_s));
        QCOMPARE(part<QPushButton>(commitDialog, u"commitBlame"_s)->text(), say(u"Кто менял строки"_s, u"Who changed each line"_s));
        if (english)
            verifyEnglish(commitDialog);
        commitDialog->reject();
        QTRY_VERIFY(!h.window->findChild<CommitViewDialog *>());

        // The entries are delivered before the feed returns an already finished run.
        FileHistoryRequest story{u"a.txt"_s, [](QObject *, std::function<void(QList<FileHistoryEntry>)> found) {
                                     found({FileHistoryEntry{commitOf('a', u"Tune"_s), u"a.txt"_s, u'M'}});
                                     return done();
                                 },
                                 openCommit, view};
        h.host.showFileHistory(nullptr, story);
        auto *storyDialog = h.waitForDialog<FileHistoryDialog>();
        QVERIFY(storyDialog);
        QTRY_COMPARE(storyDialog->face(), u"list"_s);
        QCOMPARE(storyDialog->windowTitle(), say(u"История файла"_s, u"File history"_s));
        QCOMPARE(part<QPushButton>(storyDialog, u"fileHistoryShow"_s)->accessibleName(), say(u"Показать изменения"_s, u"Show changes"_s));
        if (english)
            verifyEnglish(storyDialog);
        storyDialog->reject();
        QTRY_VERIFY(!h.window->findChild<FileHistoryDialog *>());

        // A single uncommitted line, whose description is the language's "not committed yet" text.
        BlameRequest blame{u"a.txt"_s, {}, [](QObject *, std::function<void(QList<BlameLine>)> found) {
                               found({BlameLine{1, QString(40, u'0'), u"Not Committed Yet"_s, std::nullopt, {}, u"a.txt"_s, 1, u"x"_s}});
                               return done();
                           },
                           openCommit, view};
        h.host.showBlame(nullptr, blame);
        auto *blameDialog = h.waitForDialog<BlameDialog>();
        QVERIFY(blameDialog);
        QTRY_COMPARE(blameDialog->face(), u"lines"_s);
        QCOMPARE(blameDialog->windowTitle(), say(u"Кто менял строки"_s, u"Who changed each line"_s));
        QCOMPARE(part<QPushButton>(blameDialog, u"blameFileHistory"_s)->text(), say(u"История файла"_s, u"File history"_s));
        QCOMPARE(blameDialog->list()->model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(),
                 say(u"Не закоммичено"_s, u"Not committed yet"_s));
        if (english)
            verifyEnglish(blameDialog);
        blameDialog->reject();
        QTRY_VERIFY(!h.window->findChild<BlameDialog *>());
    }

    // A view closed while its feed still runs: the feed is told (its owner goes), and what it
    // reports afterwards, or its end, touches nothing of the view.
    void closingWhileFeedsRun()
    {
        Pumps pumps;
        WindowHarness h;
        h.open();
        HistoryRequest history;
        history.loadHistory = [&pumps](QObject *owner, std::shared_ptr<CommitLog> log, std::function<void()> grown) {
            Pump *pump = pumps.start(owner);
            pump->log = std::move(log);
            pump->grown = std::move(grown);
            return played(pump);
        };
        history.search = [&pumps](QObject *owner, HistorySearch, std::function<void(QList<SearchMatch>)> found) {
            Pump *pump = pumps.start(owner);
            pump->matches = std::move(found);
            return played(pump);
        };
        h.host.showHistory(nullptr, history);
        auto *dialog = h.waitForDialog<CommitHistoryDialog>();
        QVERIFY(dialog);
        // The history run gets one row. Return then starts a search, which is a second, separate
        // Pump.
        Pump *load = pumps.last();
        load->give(logLine(hashOf('a'), u"First"_s));
        dialog->searchField()->setText(u"x"_s);
        QTest::keyClick(dialog->searchField(), Qt::Key_Return);
        Pump *search = pumps.last();
        QVERIFY(search != load);
        // Closing the dialog destroys both owners, and each run ends through its destroyed
        // connection.
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<CommitHistoryDialog *>());
        QVERIFY(!load->owner && load->ended);
        QVERIFY(!search->owner && search->ended);
        // These outputs arrive after the dialog is gone. They may reach only the shared log and
        // the callbacks the Pumps still hold, never the destroyed view.
        load->give(logLine(hashOf('b'), u"Late"_s));
        search->matches({SearchMatch{commitOf('c', u"Late"_s), SearchMatch::Where::Message}});

        // A request with only a path and a loader. Its other callbacks stay default-constructed.
        FileHistoryRequest story{u"a.txt"_s, [&pumps](QObject *owner, std::function<void(QList<FileHistoryEntry>)> found) {
                                     Pump *pump = pumps.start(owner);
                                     pump->entries = std::move(found);
                                     return played(pump);
                                 }};
        h.host.showFileHistory(nullptr, story);
        QVERIFY(h.waitForDialog<FileHistoryDialog>());
        h.window->findChild<FileHistoryDialog *>()->reject();
        QTRY_VERIFY(!h.window->findChild<FileHistoryDialog *>());
        QVERIFY(pumps.last()->ended);
        pumps.last()->entries({FileHistoryEntry{commitOf('a', u"Late"_s), u"a.txt"_s, u'M'}});

        BlameRequest blame{u"a.txt"_s, {}, [&pumps](QObject *owner, std::function<void(QList<BlameLine>)> found) {
                               Pump *pump = pumps.start(owner);
                               pump->lines = std::move(found);
                               return played(pump);
                           }};
        h.host.showBlame(nullptr, blame);
        QVERIFY(h.waitForDialog<BlameDialog>());
        h.window->findChild<BlameDialog *>()->reject();
        QTRY_VERIFY(!h.window->findChild<BlameDialog *>());
        QVERIFY(pumps.last()->ended);
        pumps.last()->lines({BlameLine{1, hashOf('a'), u"Anna"_s, std::nullopt, {}, u"a.txt"_s, 1, u"late"_s}});
        // Lets any events queued by the late calls run while the test still holds the Pumps and
        // the harness.
        QTest::qWait(20);
    }

    // A file's diff leads to its story and who changed its lines when it is given the way there.
    void fileDiffLinksToTheFileViews()
    {
        WindowHarness h;
        h.open();
        QList<Opened> histories, blames;
        // With both links given, the diff offers file-history and blame buttons. Both ask with an
        // empty revision and the shown path.
        FileLinks links;
        links.fileHistory = [&](QObject *from, QString path, QString revision) { histories.append({from, revision, path}); };
        links.blame = [&](QObject *from, QString path, QString revision) { blames.append({from, revision, path}); };
        GitFileDiff diff;
        diff.unstagedDiff = u"diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-a\n+b\n"_s;
        h.host.showFileDiff(nullptr, u"docs/a.txt"_s, diff, nullptr, links);
        auto *dialog = h.waitForDialog<FileDiffDialog>();
        QVERIFY(dialog);
        QCOMPARE(part<QPushButton>(dialog, u"diffFileHistory"_s)->text(), u"История файла"_s);
        click(dialog, u"diffFileHistory"_s);
        click(dialog, u"diffBlame"_s);
        QCOMPARE(histories, (QList<Opened>{{dialog, QString(), u"docs/a.txt"_s}}));
        QCOMPARE(blames, (QList<Opened>{{dialog, QString(), u"docs/a.txt"_s}}));
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<FileDiffDialog *>());

        // Empty links leave both buttons out.
        h.host.showFileDiff(nullptr, u"docs/a.txt"_s, diff, nullptr, {});
        dialog = fresh<FileDiffDialog>(h);
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QPushButton *>(u"diffFileHistory"_s));
        QVERIFY(!dialog->findChild<QPushButton *>(u"diffBlame"_s));
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<FileDiffDialog *>());

        // Line by line too, for the file the staging names.
        auto staging = std::make_shared<PartialStaging>();
        staging->path = u"docs/b.txt"_s;
        staging->sides.unstaged.bytes = diff.unstagedDiff.toUtf8();
        staging->sides.unstagedHunks = FileDiffHunks::parse(staging->sides.unstaged.bytes);
        h.host.showFileDiff(nullptr, u"docs/b.txt"_s, diff, staging, links);
        auto *partial = h.waitForDialog<PartialDiffDialog>();
        QVERIFY(partial);
        click(partial, u"diffBlame"_s);
        QCOMPARE(blames.last(), (Opened{partial, QString(), u"docs/b.txt"_s}));
        partial->reject();
        QTRY_VERIFY(!h.window->findChild<PartialDiffDialog *>());
    }

    // Each commit of the graph opens: a double click, or Enter on it once the keyboard is there,
    // which it shows; a screen reader is told so.
    void graphCommitsOpen()
    {
        WindowHarness h;
        h.open();
        // Two graph rows, b over its parent a. The first is shown as graphRow0 and the second, a,
        // as graphRow1.
        auto snapshot = std::make_shared<RepositorySnapshot>();
        const auto date = QDateTime::fromString(u"2024-05-01T10:00:00Z"_s, Qt::ISODate);
        snapshot->graph = {GitGraphRow{hashOf('b'), {hashOf('a')}, u"Second"_s, u"Anna"_s, date, u"(HEAD -> main)"_s},
                           GitGraphRow{hashOf('a'), {}, u"First"_s, u"Anna"_s, date, {}}};
        QList<Opened> opened;
        h.host.showGraph(nullptr, snapshot, {}, [&](QObject *from, QString hash, QString path) { opened.append({from, hash, path}); });
        auto *dialog = h.waitForDialog<BranchGraphDialog>();
        QVERIFY(dialog);
        auto *second = part<GraphCommitDetails>(dialog, u"graphRow1"_s);
        QVERIFY(second);
        QCOMPARE(second->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(second->accessibleName(), u"First"_s);
        QVERIFY(second->accessibleDescription().contains(u"Enter"_s));
        // A picture taken before focus is compared with one taken after, so the focus has to
        // change at least one pixel.
        const QImage unfocused = second->grab().toImage();
        second->setFocus();
        QTRY_VERIFY(second->hasFocus());
        // The focus shows: the commit looks different with it.
        QVERIFY(second->grab().toImage() != unfocused);
        // Enter on the focused row opens a, and a double click on graphRow0 opens b, in that order
        // and with empty paths.
        pressKey(second, Qt::Key_Return);
        QTest::mouseDClick(part<GraphCommitDetails>(dialog, u"graphRow0"_s), Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(opened, (QList<Opened>{{dialog, hashOf('a'), QString()}, {dialog, hashOf('b'), QString()}}));
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<BranchGraphDialog *>());
    }
};

// Creates the application and runs every private slot of HistoryDialogsTest in order, data rows
// included.
QTEST_MAIN(HistoryDialogsTest)
#include "tst_historydialogs.moc"
