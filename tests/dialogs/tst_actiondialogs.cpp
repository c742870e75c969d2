#include "dialogs/ActionDialogs.h"
#include "dialogs/CommitHistoryDialog.h"
#include "dialogs/CommitHistoryList.h"
#include "dialogs/CommitViewDialog.h"
#include "dialogs/PreviewLines.h"
#include "l10n/AppLanguage.h"

#include "DialogParts.h"
#include "WindowHarness.h"

#include <QAccessible>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;
using namespace tarnwick::test::dialogparts;

// One preview asked of the controller, answered by the test when it chooses: lines, or a failure.
class PreviewRun : public QObject
{
    Q_OBJECT

public:
    int mainline = 0;
    bool done = false;
    std::optional<PickPreviewLines> lines;

    void give(std::optional<PickPreviewLines> answer)
    {
        if (std::exchange(done, true))
            return;
        lines = std::move(answer);
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};

namespace {

// A plain function, not a lambda: its parameters live in the coroutine frame.
QCoro::Task<PickPreviewLines> played(QPointer<PreviewRun> run)
{
    if (run && !run->done)
        co_await qCoro(run.data(), &PreviewRun::finished);
    if (!run || !run->lines)
        throw GitError(u"fatal: bad revision"_s);
    co_return *run->lines;
}

// The previews a dialog asked for, in order; kept by the test, which outlives the window. Any run
// still open at the end fails, so that no waiting frame is left behind.
struct Previews {
    std::vector<std::unique_ptr<PreviewRun>> all;

    ~Previews()
    {
        for (const auto &run : all)
            run->give(std::nullopt);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    std::function<QCoro::Task<PickPreviewLines>(int)> feed()
    {
        return [this](int mainline) {
            all.push_back(std::make_unique<PreviewRun>());
            all.back()->mainline = mainline;
            return played(all.back().get());
        };
    }
    QList<int> asked() const
    {
        QList<int> mainlines;
        for (const auto &run : all)
            mainlines.append(run->mainline);
        return mainlines;
    }
    PreviewRun *last() const { return all.empty() ? nullptr : all.back().get(); }
};

template<typename T>
using Answer = std::shared_ptr<std::optional<T>>;

// Where a host's answer arrives; shared with the waiting coroutine.
template<typename T>
QCoro::Task<> keep(QCoro::Task<T> task, Answer<T> answer, std::shared_ptr<bool> ended)
{
    *answer = co_await task;
    *ended = true;
}

QString hashOf(char c)
{
    return QString(40, QChar::fromLatin1(c));
}

GitCommit commitOf(char c, const QString &subject)
{
    return GitCommit{hashOf(c), subject, u"Anna"_s, QDateTime::fromString(u"2024-05-01T10:00:00Z"_s, Qt::ISODate)};
}

PickRequest mergeRequest(PickKind kind, const QString &branch, Previews &previews)
{
    return PickRequest{kind, hashOf('m'), u"Merge feature/login"_s, branch,
                       {commitOf('a', u"Docs for the release"_s), commitOf('b', u"Log in with a token"_s)}, previews.feed()};
}

PickRequest plainRequest(PickKind kind, Previews &previews)
{
    return PickRequest{kind, hashOf('c'), u"Fix the build"_s, u"main"_s, {commitOf('a', u"Before"_s)}, previews.feed()};
}

// A preview's answer reaches the dialog through a queued signal: lets it arrive.
void deliver(PreviewRun *run, std::optional<PickPreviewLines> answer)
{
    run->give(std::move(answer));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QStringList shownLines(QWidget *dialog)
{
    QStringList lines;
    for (QLabel *line : dialog->findChildren<QLabel *>(u"pickPreviewLine"_s))
        lines.append(line->text());
    return lines;
}

JournalRow journalRow(const QString &id, int minute, const QString &sentence)
{
    return JournalRow{id, QDateTime(QDate(2024, 5, 3), QTime(14, minute)), sentence, false, QString(), false};
}

// The journal as the controller might give it, out of order: the repository stands at the newest
// entry; the one before came from outside; one cannot be come back to.
QList<JournalRow> journalRows()
{
    JournalRow current = journalRow(u"e4"_s, 40, u"Коммит «Fix the build»"_s);
    current.current = true;
    JournalRow outside = journalRow(u"e3"_s, 30, u"Ветка main перемещена"_s);
    outside.outside = true;
    JournalRow gone = journalRow(u"e2"_s, 20, u"Слияние ветки feature"_s);
    gone.unusable = u"Коммит этого момента удалён сборкой мусора."_s;
    return {journalRow(u"e1"_s, 10, u"Переключение на ветку main"_s), gone, current, outside};
}

} // namespace

// Copying or reversing a commit and the journal of actions, through the window's own dialog
// layer, with previews answered by the test.
class ActionDialogsTest : public QObject
{
    Q_OBJECT

    static void verifyEnglish(QWidget *dialog)
    {
        static const QRegularExpression cyrillic(u"\\p{Cyrillic}"_s);
        QStringList texts{dialog->windowTitle()};
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->isVisibleTo(dialog))
                texts.append(label->text());
        for (QWidget *widget : dialog->findChildren<QWidget *>())
            if (widget->isVisibleTo(dialog))
                texts << widget->accessibleName() << widget->accessibleDescription();
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(dialog))
                texts << button->text();
        for (const QString &text : texts)
            QVERIFY2(!text.contains(cyrillic), qPrintable(dialog->objectName() + u": "_s + text));
    }

private Q_SLOTS:
    void cleanup() { AppLanguage::useEnglish = false; }

    // A merge commit: the branch merged into is the main line from the start and has the keyboard;
    // the arrow keys choose the other, each choice asks for its own preview, a late answer to an
    // earlier choice is dropped, and the answer carries the main line chosen.
    void mergeMainLineChoosesThePreviewAndTheAnswer()
    {
        Previews previews;
        WindowHarness h;
        h.open();
        auto answer = std::make_shared<std::optional<std::optional<PickChoice>>>();
        auto ended = std::make_shared<bool>(false);
        keep(h.host.choosePick(nullptr, mergeRequest(PickKind::Copy, u"main"_s, previews)), answer, ended);
        auto *dialog = h.waitForDialog<PickDialog>();
        QVERIFY(dialog);
        QCOMPARE(part<QLabel>(dialog, u"pickText"_s)->text(),
                 u"Коммит mmmmmmm «Merge feature/login» будет перенесён в ветку «main» новым коммитом."_s);
        auto *first = part<QRadioButton>(dialog, u"pickMainline1"_s);
        auto *second = part<QRadioButton>(dialog, u"pickMainline2"_s);
        QCOMPARE(first->text(), u"«Docs for the release» (aaaaaaa): ветка, в которую вливали"_s);
        QCOMPARE(second->text(), u"«Log in with a token» (bbbbbbb): влитая ветка"_s);
        QVERIFY(first->isChecked());
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QCOMPARE(previews.asked(), (QList<int>{1}));
        QCOMPARE(shownLines(dialog), (QStringList{u"Считаю…"_s}));
        PreviewRun *forFirst = previews.last();

        QTest::keyClick(first, Qt::Key_Down);
        QVERIFY(second->isChecked());
        QCOMPARE(previews.asked(), (QList<int>{1, 2}));
        deliver(previews.last(), PickPreviewLines{{u"Изменятся файлы (1): login.cpp"_s}, {}, true});
        QCOMPARE(shownLines(dialog), (QStringList{u"Изменятся файлы (1): login.cpp"_s}));
        // The first choice's answer arrives late and changes nothing.
        deliver(forFirst, PickPreviewLines{{u"Изменятся файлы (3): docs"_s}, {}, true});
        QCOMPARE(shownLines(dialog), (QStringList{u"Изменятся файлы (1): login.cpp"_s}));
        QCOMPARE(dialog->previewState(), u"ready"_s);

        click(dialog, u"pickConfirm"_s);
        QTRY_VERIFY(*ended);
        QVERIFY(answer->value());
        QCOMPARE(answer->value()->mainline, 2);
        QVERIFY(!answer->value()->setAside);
    }

    // What the preview says decides the main button: changes in the way block it until the box to
    // set them aside is checked (and the answer says so); a change already there blocks it; a
    // preview that fails says so and leaves it to the run. A commit with one parent has no main
    // line to choose.
    void previewDecidesTheMainButton()
    {
        Previews previews;
        WindowHarness h;
        h.open();
        const auto ask = [&](Answer<std::optional<PickChoice>> answer, std::shared_ptr<bool> ended) {
            keep(h.host.choosePick(nullptr, plainRequest(PickKind::Copy, previews)), answer, ended);
            return fresh<PickDialog>(h);
        };

        auto answer = std::make_shared<std::optional<std::optional<PickChoice>>>();
        auto ended = std::make_shared<bool>(false);
        PickDialog *dialog = ask(answer, ended);
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QRadioButton *>());
        QCOMPARE(previews.asked(), (QList<int>{0}));
        auto *run = part<QPushButton>(dialog, u"pickConfirm"_s);
        auto *setAside = part<QCheckBox>(dialog, u"pickSetAside"_s);
        QVERIFY(!setAside->isVisible());
        deliver(previews.last(), PickPreviewLines{{u"Изменятся файлы (1): a.txt"_s}, {u"a.txt"_s, u"notes/b.txt"_s}, true});
        QVERIFY(setAside->isVisible());
        QVERIFY(!setAside->isChecked());
        QVERIFY(!run->isEnabled());
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(!*ended);
        QStringList named;
        for (QLabel *label : part<QWidget>(dialog, u"pickInTheWayFiles"_s)->findChildren<QLabel *>())
            named.append(label->text());
        QCOMPARE(named, (QStringList{u"a.txt"_s, u"notes/b.txt"_s}));
        QTest::mouseClick(setAside, Qt::LeftButton);
        QVERIFY(run->isEnabled());
        QTest::mouseClick(setAside, Qt::LeftButton);
        QVERIFY(!run->isEnabled());
        setAside->click();
        click(dialog, u"pickConfirm"_s);
        QTRY_VERIFY(*ended);
        QVERIFY(answer->value());
        QCOMPARE(answer->value()->mainline, 0);
        QVERIFY(answer->value()->setAside);

        // The change is there already: nothing to run, and the lines say why.
        answer = std::make_shared<std::optional<std::optional<PickChoice>>>();
        ended = std::make_shared<bool>(false);
        dialog = ask(answer, ended);
        QVERIFY(dialog);
        deliver(previews.last(), PickPreviewLines{{u"Эти изменения уже есть в ветке."_s}, {u"a.txt"_s}, false});
        QVERIFY(!part<QPushButton>(dialog, u"pickConfirm"_s)->isEnabled());
        QVERIFY(!part<QCheckBox>(dialog, u"pickSetAside"_s)->isVisible());
        QCOMPARE(shownLines(dialog), (QStringList{u"Эти изменения уже есть в ветке."_s}));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(*ended);
        QVERIFY(!answer->value());

        // A preview that fails: a line says so, and the run may still be asked for.
        answer = std::make_shared<std::optional<std::optional<PickChoice>>>();
        ended = std::make_shared<bool>(false);
        dialog = ask(answer, ended);
        QVERIFY(dialog);
        deliver(previews.last(), std::nullopt);
        QTRY_COMPARE(dialog->previewState(), u"failed"_s);
        QCOMPARE(shownLines(dialog), (QStringList{u"Не удалось заранее узнать, что произойдёт."_s}));
        QVERIFY(part<QPushButton>(dialog, u"pickConfirm"_s)->isEnabled());
        QTest::keyClick(part<QPushButton>(dialog, u"pickConfirm"_s), Qt::Key_Return);
        QTRY_VERIFY(*ended);
        QVERIFY(answer->value());
        QCOMPARE(answer->value()->mainline, 0);
        QVERIFY(!answer->value()->setAside);
    }

    // Closed while its preview is worked out: cancelled, and the preview that arrives afterwards
    // touches nothing (the sanitizer would see it).
    void closingWhileAPreviewRuns()
    {
        Previews previews;
        WindowHarness h;
        h.open();
        auto answer = std::make_shared<std::optional<std::optional<PickChoice>>>();
        auto ended = std::make_shared<bool>(false);
        keep(h.host.choosePick(nullptr, mergeRequest(PickKind::Reverse, u"main"_s, previews)), answer, ended);
        auto *dialog = h.waitForDialog<PickDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->previewState(), u"pending"_s);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(*ended);
        QVERIFY(!answer->value());
        QTRY_VERIFY(!h.window->findChild<PickDialog *>());
        deliver(previews.last(), PickPreviewLines{{u"Изменятся файлы (1): a.txt"_s}, {u"a.txt"_s}, true});

        // The window itself goes while a dialog waits for its preview.
        answer = std::make_shared<std::optional<std::optional<PickChoice>>>();
        ended = std::make_shared<bool>(false);
        keep(h.host.choosePick(nullptr, plainRequest(PickKind::Copy, previews)), answer, ended);
        QVERIFY(fresh<PickDialog>(h));
        h.window.reset();
        QTRY_VERIFY(*ended);
        QVERIFY(!answer->value());
        deliver(previews.last(), PickPreviewLines{{u"Изменятся файлы (1): a.txt"_s}, {}, true});
    }

    // The journal, newest first: each usable entry has its own "Вернуться к этому моменту", which
    // answers that entry's id, by the mouse and by the keyboard (the arrows and Tab reach it,
    // Enter presses it); where the repository stands and an entry that cannot be used have no
    // button, and the reason is there for a screen reader too.
    void journalGoesBackToTheChosenEntry()
    {
        WindowHarness h;
        h.open();
        const auto open = [&](Answer<std::optional<QString>> answer, std::shared_ptr<bool> ended) {
            keep(h.host.showJournal(nullptr, journalRows()), answer, ended);
            return fresh<JournalDialog>(h);
        };
        auto answer = std::make_shared<std::optional<std::optional<QString>>>();
        auto ended = std::make_shared<bool>(false);
        JournalDialog *dialog = open(answer, ended);
        QVERIFY(dialog);

        // Rows newest first: e4 (here now), e3 (outside), e2 (cannot be used), e1.
        QStringList sentences;
        for (int row = 0; row < 4; ++row)
            sentences.append(part<QLabel>(part<QWidget>(dialog, u"journalRow%1"_s.arg(row)), u"journalSentence"_s)->text());
        QCOMPARE(sentences, (QStringList{u"Коммит «Fix the build»"_s, u"Ветка main перемещена"_s, u"Слияние ветки feature"_s,
                                         u"Переключение на ветку main"_s}));
        QWidget *current = part<QWidget>(dialog, u"journalRow0"_s);
        QCOMPARE(part<QLabel>(current, u"journalCurrent"_s)->text(), u"Сейчас здесь"_s);
        QCOMPARE(part<QLabel>(current, u"journalTime"_s)->text(), u"2024-05-03 14:40"_s);
        QVERIFY(current->findChildren<QPushButton *>().isEmpty());
        QCOMPARE(part<QLabel>(part<QWidget>(dialog, u"journalRow1"_s), u"journalOutside"_s)->text(), u"вне Tarnwick"_s);
        QWidget *gone = part<QWidget>(dialog, u"journalRow2"_s);
        for (QPushButton *button : gone->findChildren<QPushButton *>())
            QVERIFY(!button->isEnabled());
        QCOMPARE(part<QLabel>(gone, u"journalUnusable"_s)->text(), u"Коммит этого момента удалён сборкой мусора."_s);
        QVERIFY(QAccessible::queryAccessibleInterface(gone)->text(QAccessible::Description)
                    .contains(u"Коммит этого момента удалён сборкой мусора."_s));

        const QList<QPushButton *> &back = dialog->backButtons();
        QCOMPARE(back.size(), 2);
        for (QPushButton *button : back) {
            QCOMPARE(button->text(), u"Вернуться к этому моменту"_s);
            QCOMPARE(button->accessibleName(), u"Вернуться к этому моменту"_s);
            QVERIFY(button->focusPolicy() & Qt::TabFocus);
        }
        QVERIFY(back[1]->accessibleDescription().contains(u"Переключение на ветку main"_s));
        QTest::mouseClick(back[1], Qt::LeftButton);
        QTRY_VERIFY(*ended);
        QCOMPARE(answer->value(), std::optional<QString>(u"e1"_s));

        // By the keyboard: the newest usable entry has it first; Down and Tab move on, Up back.
        answer = std::make_shared<std::optional<std::optional<QString>>>();
        ended = std::make_shared<bool>(false);
        dialog = open(answer, ended);
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->focusWidget(), dialog->backButtons()[0]);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Down);
        QCOMPARE(dialog->focusWidget(), dialog->backButtons()[1]);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Up);
        QCOMPARE(dialog->focusWidget(), dialog->backButtons()[0]);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        QCOMPARE(dialog->focusWidget(), dialog->backButtons()[1]);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Up);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(*ended);
        QCOMPARE(answer->value(), std::optional<QString>(u"e3"_s));

        // Closed: no entry. And an empty journal says so.
        answer = std::make_shared<std::optional<std::optional<QString>>>();
        ended = std::make_shared<bool>(false);
        keep(h.host.showJournal(nullptr, {}), answer, ended);
        dialog = fresh<JournalDialog>(h);
        QVERIFY(dialog);
        QVERIFY(part<QLabel>(dialog, u"journalEmpty"_s)->isVisible());
        QVERIFY(dialog->backButtons().isEmpty());
        click(dialog, u"journalClose"_s);
        QTRY_VERIFY(*ended);
        QVERIFY(!answer->value());
    }

    // The commit's view offers copying and reversing only where the controller gives them; each
    // asks from the view, for its commit.
    void commitViewOffersTheActionsWhenGiven()
    {
        WindowHarness h;
        h.open();
        QList<std::pair<QObject *, QString>> copied;
        QList<std::pair<QObject *, QString>> reversed;
        CommitViewRequest request;
        request.hash = hashOf('c');
        request.details = []() -> QCoro::Task<CommitDetails> {
            CommitDetails details;
            details.hash = QString(40, u'c');
            details.message = u"Fix the build"_s;
            co_return details;
        };
        h.host.showCommit(nullptr, request);
        auto *dialog = h.waitForDialog<CommitViewDialog>();
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QPushButton *>(u"commitCopyToBranch"_s));
        QVERIFY(!dialog->findChild<QPushButton *>(u"commitReverse"_s));
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<CommitViewDialog *>());

        request.actions.copyToBranch = [&](QObject *from, QString hash) { copied.append({from, hash}); };
        request.actions.reverse = [&](QObject *from, QString hash) { reversed.append({from, hash}); };
        h.host.showCommit(nullptr, request);
        dialog = fresh<CommitViewDialog>(h);
        QVERIFY(dialog);
        QCOMPARE(part<QPushButton>(dialog, u"commitCopyToBranch"_s)->text(), u"Перенести в текущую ветку"_s);
        QCOMPARE(part<QPushButton>(dialog, u"commitReverse"_s)->text(), u"Создать обратный коммит"_s);
        click(dialog, u"commitCopyToBranch"_s);
        click(dialog, u"commitReverse"_s);
        QCOMPARE(copied, (QList<std::pair<QObject *, QString>>{{dialog, hashOf('c')}}));
        QCOMPARE(reversed, (QList<std::pair<QObject *, QString>>{{dialog, hashOf('c')}}));
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<CommitViewDialog *>());
    }

    // A row of the history has a menu (the right button, the Menu key, Shift+F10) with what the
    // row offers and, where given, copying and reversing its commit; the row's own keys stay.
    void historyRowMenuOffersTheActions()
    {
        WindowHarness h;
        h.open();
        QList<std::pair<QObject *, QString>> copied;
        QList<std::pair<QObject *, QString>> reversed;
        QStringList opened;
        HistoryRequest request;
        request.loadHistory = [](QObject *, std::shared_ptr<CommitLog> log, std::function<void()> grown) -> QCoro::Task<GitResult> {
            for (char c : {'a', 'b'})
                log->append((hashOf(c) + QChar(0) + u"Subject "_s + QChar::fromLatin1(c) + QChar(0) + u"Anna"_s + QChar(0)
                             + u"2024-05-01T10:00:00Z\n"_s)
                                .toUtf8());
            grown();
            co_return GitResult{};
        };
        request.openCommit = [&](QObject *, QString hash, QString) { opened.append(hash); };
        request.actions.copyToBranch = [&](QObject *from, QString hash) { copied.append({from, hash}); };
        request.actions.reverse = [&](QObject *from, QString hash) { reversed.append({from, hash}); };
        h.host.showHistory(nullptr, request);
        auto *dialog = h.waitForDialog<CommitHistoryDialog>();
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->face(), u"list"_s);
        QListView *list = dialog->list();
        const auto action = [&](const QString &name) {
            QMenu *menu = dialog->rowMenu();
            QAction *found = menu ? menu->findChild<QAction *>(name) : nullptr;
            if (!found)
                qWarning("no %s", qPrintable(name));
            return found;
        };
        // Chosen as a person does, so that the menu closes.
        const auto choose = [&](const QString &name) {
            QMenu *menu = dialog->rowMenu();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action(name)).center());
        };

        // The right button on the second row.
        const QRect second = list->visualRect(list->model()->index(1, 0));
        QContextMenuEvent byMouse(QContextMenuEvent::Mouse, second.center(), list->viewport()->mapToGlobal(second.center()));
        QApplication::sendEvent(list->viewport(), &byMouse);
        QTRY_VERIFY(dialog->rowMenu() && dialog->rowMenu()->isVisible());
        QCOMPARE(list->currentIndex().row(), 1);
        QStringList texts;
        for (QAction *action : dialog->rowMenu()->actions())
            if (!action->isSeparator())
                texts.append(action->text());
        QCOMPARE(texts, (QStringList{u"Показать изменения"_s, u"Откатить сюда"_s, u"Перенести в текущую ветку"_s,
                                     u"Создать обратный коммит"_s}));
        QVERIFY(!action(u"historyMenuRollback"_s)->isEnabled());
        choose(u"historyMenuCopy"_s);
        QCOMPARE(copied, (QList<std::pair<QObject *, QString>>{{dialog, hashOf('b')}}));
        QTRY_VERIFY(!dialog->rowMenu());

        // The keyboard's ways to the menu of the current row.
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(dialog->rowMenu() && dialog->rowMenu()->isVisible());
        choose(u"historyMenuReverse"_s);
        QCOMPARE(reversed, (QList<std::pair<QObject *, QString>>{{dialog, hashOf('a')}}));
        QTRY_VERIFY(!dialog->rowMenu());
        QTest::keyClick(list, Qt::Key_Menu);
        QTRY_VERIFY(dialog->rowMenu() && dialog->rowMenu()->isVisible());
        // The platform's own menu event for the same key opens no second one.
        QMenu *first = dialog->rowMenu();
        QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(10, 10), list->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(list, &byKey);
        QCOMPARE(dialog->rowMenu(), first);
        QCOMPARE(dialog->findChildren<QMenu *>().size(), 1);
        choose(u"historyMenuOpen"_s);
        QCOMPARE(opened, (QStringList{hashOf('a')}));
        QTRY_VERIFY(!dialog->rowMenu());

        // Enter still opens the commit.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened, (QStringList{hashOf('a'), hashOf('a')}));
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<CommitHistoryDialog *>());

        // Without the actions the menu keeps what the row offers, and no more.
        request.actions = {};
        h.host.showHistory(nullptr, request);
        dialog = fresh<CommitHistoryDialog>(h);
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->face(), u"list"_s);
        dialog->list()->setFocus();
        QTest::keyClick(dialog->list(), Qt::Key_Menu);
        QTRY_VERIFY(dialog->rowMenu() && dialog->rowMenu()->isVisible());
        QVERIFY(!dialog->rowMenu()->findChild<QAction *>(u"historyMenuCopy"_s));
        QVERIFY(!dialog->rowMenu()->findChild<QAction *>(u"historyMenuReverse"_s));
        dialog->rowMenu()->close();
        dialog->reject();
        QTRY_VERIFY(!h.window->findChild<CommitHistoryDialog *>());
    }

    // The exact names a person and a screen reader find, in Russian and in English, and no
    // Russian left on an English screen.
    void namesInBothLanguages_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("ru") << false;
        QTest::newRow("en") << true;
    }
    void namesInBothLanguages()
    {
        QFETCH(bool, english);
        const auto say = [english](const QString &russian, const QString &inEnglish) { return english ? inEnglish : russian; };
        Previews previews;
        WindowHarness h;
        h.system.language = english ? u"en"_s : u"ru"_s;
        h.open();
        QCOMPARE(AppLanguage::useEnglish, english);

        struct Kind {
            PickKind kind;
            QString branch;
            QString name;
        };
        const Kind kinds[] = {{PickKind::Copy, u"main"_s, say(u"Перенести в текущую ветку"_s, u"Copy to current branch"_s)},
                              {PickKind::Reverse, QString(), say(u"Создать обратный коммит"_s, u"Revert commit"_s)}};
        for (const Kind &kind : kinds) {
            auto answer = std::make_shared<std::optional<std::optional<PickChoice>>>();
            auto ended = std::make_shared<bool>(false);
            keep(h.host.choosePick(nullptr, mergeRequest(kind.kind, kind.branch, previews)), answer, ended);
            auto *dialog = fresh<PickDialog>(h);
            QVERIFY(dialog);
            deliver(previews.last(), PickPreviewLines{{u"Изменятся файлы (1): login.cpp"_s}, {u"login.cpp"_s}, true});
            QCOMPARE(dialog->windowTitle(), kind.name);
            QCOMPARE(part<QLabel>(dialog, u"pickDialogTitle"_s)->text(), kind.name);
            auto *run = part<QPushButton>(dialog, u"pickConfirm"_s);
            QCOMPARE(run->text(), kind.name);
            QCOMPARE(QAccessible::queryAccessibleInterface(run)->text(QAccessible::Name), kind.name);
            QCOMPARE(dialog->findChild<QLabel *>(u"pickDetached"_s) != nullptr, kind.branch.isEmpty());
            if (english)
                verifyEnglish(dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTRY_VERIFY(*ended);
        }

        auto answer = std::make_shared<std::optional<std::optional<QString>>>();
        auto ended = std::make_shared<bool>(false);
        QList<JournalRow> rows = journalRows();
        // The controller's sentences are its own Russian; here, ones with no Russian in them.
        for (JournalRow &row : rows) {
            row.sentence = u"git switch main"_s;
            if (!row.unusable.isEmpty())
                row.unusable = u"gc"_s;
        }
        keep(h.host.showJournal(nullptr, rows), answer, ended);
        auto *journal = fresh<JournalDialog>(h);
        QVERIFY(journal);
        const QString journalName = say(u"Журнал действий"_s, u"Action journal"_s);
        QCOMPARE(journal->windowTitle(), journalName);
        QCOMPARE(part<QLabel>(journal, u"journalDialogTitle"_s)->text(), journalName);
        const QString back = say(u"Вернуться к этому моменту"_s, u"Go back to this point"_s);
        QCOMPARE(journal->backButtons().first()->text(), back);
        QCOMPARE(QAccessible::queryAccessibleInterface(journal->backButtons().first())->text(QAccessible::Name), back);
        if (english)
            verifyEnglish(journal);
        QTest::keyClick(journal, Qt::Key_Escape);
        QTRY_VERIFY(*ended);
    }
};

QTEST_MAIN(ActionDialogsTest)
#include "tst_actiondialogs.moc"
