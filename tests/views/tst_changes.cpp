/*
 * Checks the changes card, its list model and delegate, and the file diff dialog. Most tests build
 * a ChangesCard whose actions store every call in a Calls struct, render snapshots made from
 * GitChange lists, then check labels, enabled states and which actions fired. Two tests start the
 * full TarnwickApp on a real TestRepository through AppHarness, wait for the asynchronous
 * openRepository with await, and ask git itself what got staged. The diff tests build
 * FileDiffDialog straight from GitFileDiff values and check sections, truncation notices, sizing
 * and per-line colours.
 */
#include "app/TarnwickAppState.h"
#include "AppHarness.h"
#include "dialogs/FileDiffDialog.h"
#include "l10n/AppLanguage.h"
#include "views/ChangesCard.h"
#include "views/ChangesDelegate.h"
#include "views/ChangesModel.h"
#include "views/Dashboard.h"
#include "views/TarnwickApp.h"
#include "widgets/Theme.h"

#include "Await.h"
#include "ScriptedHost.h"
#include "TestRepository.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// The changes card and the diff view, offscreen.
class ChangesTest : public QObject
{
    Q_OBJECT

    struct Calls {
        int stageAll = 0, unstageAll = 0, commit = 0;
        // Each toggle keeps the change together with the staged state the card asked for.
        QList<std::pair<GitChange, bool>> toggles;
        QList<GitChange> diffs;
        QString message;
    };

    static ChangesCard::Actions recording(Calls &calls)
    {
        // Actions are filled by position: stage all, unstage all, toggle, open diff, commit and
        // message edited. Every lambda captures calls by reference, so the Calls object must
        // outlive the card.
        return {[&] { ++calls.stageAll; },
                [&] { ++calls.unstageAll; },
                [&](const GitChange &change, bool stage) { calls.toggles.append({change, stage}); },
                [&](const GitChange &change) { calls.diffs.append(change); },
                [&] { ++calls.commit; },
                [&](const QString &text) { calls.message = text; }};
    }

    static std::shared_ptr<const RepositorySnapshot> snapshotOf(QList<GitChange> changes)
    {
        auto snapshot = std::make_shared<RepositorySnapshot>();
        // clean is taken from the list before it is moved out, since after the move changes would
        // read as empty.
        snapshot->clean = changes.isEmpty();
        snapshot->changes = std::move(changes);
        return snapshot;
    }

    template<typename T = QWidget>
    static T *child(QWidget &parent, const QString &name)
    {
        return parent.findChild<T *>(name);
    }

    static QColor lineColour(QPlainTextEdit *view, int line)
    {
        // Reads the foreground of a block's first format range, as the highlighter set it; a block
        // without formats gives an invalid QColor.
        const QTextBlock block = view->document()->findBlockByNumber(line);
        const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
        return formats.isEmpty() ? QColor() : formats.first().format.foreground().color();
    }

private Q_SLOTS:
    void cleanup() { AppLanguage::useEnglish = false; }

    void emptyState()
    {
        Calls calls;
        ChangesCard card(recording(calls));
        // The arguments are snapshot, busy flag, current commit message and theme.
        card.render(snapshotOf({}), false, QString(), Theme::lightTheme());
        card.show();
        QVERIFY(child(card, u"changesClean"_s)->isVisible());
        QCOMPARE(child<QLabel>(card, u"changesCleanText"_s)->text(), u"Рабочая копия чистая"_s);
        for (const QString &name : {u"stageAllButton"_s, u"stagedCounter"_s, u"commitMessage"_s, u"commitButton"_s})
            QVERIFY2(!child(card, name)->isVisible(), qPrintable(name));
    }

    void countsAndEnabledStates()
    {
        Calls calls;
        ChangesCard card(recording(calls));
        card.show();
        card.render(snapshotOf({{u"a.txt"_s, u"M "_s}, {u"b.txt"_s, u" M"_s}, {u"c.txt"_s, u"??"_s}}), false, QString(),
                    Theme::lightTheme());
        QCOMPARE(child<QLabel>(card, u"stagedCounter"_s)->text(), u"В индексе: 1 из 3"_s);
        QVERIFY(child(card, u"unstageAllButton"_s)->isEnabled());
        QVERIFY(child(card, u"commitButton"_s)->isEnabled());
        QVERIFY(child(card, u"stageAllButton"_s)->isEnabled());

        card.render(snapshotOf({{u"a.txt"_s, u" M"_s}, {u"b.txt"_s, u" M"_s}, {u"c.txt"_s, u"??"_s}}), false, QString(),
                    Theme::lightTheme());
        // With nothing staged, unstaging everything and committing are both disabled.
        QCOMPARE(child<QLabel>(card, u"stagedCounter"_s)->text(), u"В индексе: 0 из 3"_s);
        QVERIFY(!child(card, u"unstageAllButton"_s)->isEnabled());
        QVERIFY(!child(card, u"commitButton"_s)->isEnabled());

        // Every file already staged: "stage all" stays available.
        const auto allStaged = snapshotOf({{u"a.txt"_s, u"M "_s}, {u"r.txt"_s, u"R "_s}});
        card.render(allStaged, false, QString(), Theme::lightTheme());
        QVERIFY(child(card, u"stageAllButton"_s)->isEnabled());

        // While busy everything that acts is disabled, but the message can still be typed.
        card.render(allStaged, true, QString(), Theme::lightTheme());
        for (const QString &name : {u"stageAllButton"_s, u"unstageAllButton"_s, u"commitButton"_s})
            QVERIFY2(!child(card, name)->isEnabled(), qPrintable(name));
        auto *field = child<QLineEdit>(card, u"commitMessage"_s);
        QVERIFY(field->isEnabled() && !field->isReadOnly());
        QListView *list = card.list();
        // A checkbox click while busy is swallowed and reaches no action.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          ChangesDelegate::checkBoxRect(list->visualRect(list->model()->index(0, 0))).center());
        QVERIFY(calls.toggles.isEmpty());

        AppLanguage::useEnglish = true;
        card.setLocale(QLocale(QLocale::English));
        // A fresh render after the locale change gives the English counter and placeholder.
        card.render(allStaged, false, QString(), Theme::lightTheme());
        QCOMPARE(child<QLabel>(card, u"stagedCounter"_s)->text(), u"Staged: 2 of 2"_s);
        QCOMPARE(field->placeholderText(), u"Commit message"_s);
    }

    void rowsForwardClicksAndKeys()
    {
        Calls calls;
        ChangesCard card(recording(calls));
        // A fixed size gives the rows real visual rects to click in.
        card.resize(600, 400);
        card.show();
        card.render(snapshotOf({{u"both.txt"_s, u"MM"_s}, {u"new file.txt"_s, u"??"_s}}), false, QString(),
                    Theme::darkTheme());
        QListView *list = card.list();
        const QModelIndex first = list->model()->index(0, 0);
        const QModelIndex second = list->model()->index(1, 0);
        // "MM" has a change in the index, so its box shows ticked.
        QVERIFY(first.data(ChangesModel::StagedRole).toBool()); // "MM" is ticked
        QCOMPARE(second.data(ChangesModel::StatusRole).toString(), u"??"_s);

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          ChangesDelegate::checkBoxRect(list->visualRect(first)).center());
        QCOMPARE(calls.toggles.size(), 1);
        QCOMPARE(calls.toggles[0].first.path, u"both.txt"_s);
        QCOMPARE(calls.toggles[0].second, false); // unticking takes it out of the index

        // A click on the row outside the checkbox opens the diff instead of toggling.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
        QCOMPARE(calls.diffs.size(), 1);
        QCOMPARE(calls.diffs[0].path, u"new file.txt"_s);

        list->setFocus();
        list->setCurrentIndex(second);
        // Space toggles the current row; the untracked file is asked to be staged, so the flag is
        // true.
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(calls.toggles.last(), (std::pair<GitChange, bool>{GitChange{u"new file.txt"_s, u"??"_s}, true}));
    }

    void reloadKeepsTheScrollPosition()
    {
        Calls calls;
        ChangesCard card(recording(calls));
        card.show();
        QList<GitChange> many;
        for (int i = 0; i < 200; ++i)
            many.append({u"file%1.txt"_s.arg(i), u" M"_s});
        card.render(snapshotOf(many), false, QString(), Theme::lightTheme());
        QScrollBar *bar = card.list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const int position = bar->value();
        // Only one status changes, as after staging one file; the scroll position must survive the
        // reload.
        many[0].status = u"M "_s; // a reload after staging one file
        card.render(snapshotOf(many), false, QString(), Theme::lightTheme());
        // Lets queued layout work run before the position is compared.
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), position);
        QCOMPARE(card.list()->model()->rowCount(), 200);
    }

    void commitFieldKeepsTextAndFocus()
    {
        Calls calls;
        ChangesCard card(recording(calls));
        card.show();
        // Focus is only reported inside the active window.
        QApplication::setActiveWindow(&card);
        const auto snapshot = snapshotOf({{u"a.txt"_s, u" M"_s}});
        card.render(snapshot, false, QString(), Theme::lightTheme());
        auto *field = child<QLineEdit>(card, u"commitMessage"_s);
        field->setFocus();
        QTest::keyClicks(field, u"Fix"_s);
        // A non-ASCII character is sent as key text with Key_unknown, since there is no Qt key
        // code for it; the message action receives the whole text.
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, u"ё"_s, Qt::NoModifier);
        QCOMPARE(calls.message, u"Fixё"_s);
        // Rendering busy with the stored message leaves the text and the focus in the field
        // untouched.
        card.render(snapshotOf({{u"a.txt"_s, u" M"_s}}), true, calls.message, Theme::lightTheme());
        QCOMPARE(field->text(), u"Fixё"_s);
        QVERIFY(field->hasFocus());
        // Enter asks for a commit even with nothing staged; the controller decides.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(calls.commit, 1);
    }

    void tickingStagesForReal()
    {
        AppHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.write(u"a.txt"_s, "changed\n");
        TarnwickApp window(h.system, h.dialogs, h.environment);
        window.show();
        // await blocks until the asynchronous open has loaded the repository and filled the list.
        await(window.state().openRepository(repository.path()));
        QListView *list = window.dashboard()->changesCard()->list();
        const QModelIndex row = list->model()->index(0, 0);
        QVERIFY(!row.data(ChangesModel::StagedRole).toBool());

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ChangesDelegate::checkBoxRect(list->visualRect(row)).center());
        // Staging runs asynchronously; the status message signals that it finished and the reload
        // happened.
        QTRY_COMPARE(window.state().status(), u"Файл добавлен в индекс"_s);
        QVERIFY(list->model()->index(0, 0).data(ChangesModel::StagedRole).toBool());
        // git diff --cached --name-only lists exactly the staged files, confirming the tick
        // reached the repository.
        QCOMPARE(repository.git({u"diff"_s, u"--cached"_s, u"--name-only"_s}).trimmed(), u"a.txt"_s);
    }

    void keyboardKeepsItsRowAcrossReloads()
    {
        AppHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        // Three committed files, each then changed, so all three show as unstaged rows.
        for (const QString &name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}) {
            repository.commit(name, "one\n");
            repository.write(name, "two\n");
        }
        TarnwickApp window(h.system, h.dialogs, h.environment);
        window.show();
        await(window.state().openRepository(repository.path()));
        QListView *list = window.dashboard()->changesCard()->list();
        list->setFocus();
        list->setCurrentIndex(list->model()->index(1, 0));
        const auto staged = [&] { return repository.git({u"diff"_s, u"--cached"_s, u"--name-only"_s}).trimmed(); };

        QTest::keyClick(list, Qt::Key_Space);
        QTRY_COMPARE(window.state().status(), u"Файл добавлен в индекс"_s);
        // Waiting until no longer busy ensures the reload after staging is done before the current
        // row is checked.
        QTRY_VERIFY(!window.state().busy());
        QCOMPARE(staged(), u"b.txt"_s);
        QCOMPARE(list->currentIndex().data().toString(), u"b.txt"_s);
        // The next Space acts on the same file: it is unstaged again.
        QTest::keyClick(list, Qt::Key_Space);
        QTRY_COMPARE(window.state().status(), u"Файл убран из индекса"_s);
        QTRY_VERIFY(!window.state().busy());
        QCOMPARE(staged(), u""_s);
        // After unstaging, the keyboard stays on row 1, the same file.
        QCOMPARE(list->currentIndex().row(), 1);
    }

    void diffIsBoundedAndSizedToItsContent()
    {
        const Theme &theme = Theme::lightTheme();
        // GitFileDiff holds staged text, unstaged text and a new-file flag, as the --cached hint
        // later confirms for the first field.
        FileDiffDialog small(u"a.txt"_s, GitFileDiff{u""_s, u"@@ -1 +1 @@\n-a\n+b"_s, false}, theme);
        const QSize smallArea = small.findChild<QWidget *>(u"diffScroll"_s)->size();
        // A one-line change gets a scroll area smaller than contentSize on both axes.
        QVERIFY2(smallArea.width() < FileDiffDialog::contentSize.width() && smallArea.height() < 300,
                 qPrintable(u"%1x%2"_s.arg(smallArea.width()).arg(smallArea.height())));

        // One line of five million characters plus 30000 short lines: the view keeps 20000 lines
        // and cuts long lines to 1000 characters, staying under two million characters.
        QString huge = u"@@ -1,30000 +1,30000 @@\n+"_s + QString(5'000'000, u'x') + u'\n';
        for (int i = 0; i < 30000; ++i)
            huge += u"+line %1\n"_s.arg(i);
        FileDiffDialog large(u"gen.js"_s, GitFileDiff{u""_s, huge, false}, theme);
        const QSize largeArea = large.findChild<QWidget *>(u"diffScroll"_s)->size();
        QCOMPARE(largeArea.width(), FileDiffDialog::contentSize.width());
        QVERIFY(largeArea.height() > FileDiffDialog::contentSize.height() - 60);
        const QString shown = large.sectionViews().first()->toPlainText();
        QVERIFY(shown.size() < 2'000'000);
        QVERIFY(shown.contains(u"… diff сокращён, показано строк: 20000 из 30003."_s));
        QVERIFY(shown.contains(u"… длинные строки обрезаны до 1000 символов."_s));
        QVERIFY(shown.endsWith(u"Полностью: git diff -- \"gen.js\"\n"_s));
        // Lines git wrote past what was kept count toward the whole.
        GitFileDiff partly{u""_s, huge, false};
        // Omitted lines are added to the total in the notice: 30003 + 70000 = 100003.
        partly.unstagedOmittedLines = 70000;
        FileDiffDialog kept(u"gen.js"_s, partly, theme);
        QVERIFY(kept.sectionViews().first()->toPlainText().contains(u"… diff сокращён, показано строк: 20000 из 100003."_s));

        AppLanguage::useEnglish = true;
        FileDiffDialog english(u"gen.js"_s, GitFileDiff{huge, u""_s, false}, theme);
        const QString englishText = english.sectionViews().first()->toPlainText();
        QVERIFY(englishText.contains(u"… diff shortened, lines shown: 20000 of 30003."_s));
        // Staged text gets the --cached form of the full-diff hint; unstaged text above gets none.
        QVERIFY(englishText.endsWith(u"In full: git diff --cached -- \"gen.js\"\n"_s));
        // With the English flag, the Russian folder heading in the text is shown in English, and a
        // trailing newline is added.
        FileDiffDialog folder(u"docs/"_s, GitFileDiff{u""_s, u"Новая папка. Файлы в ней:\n+docs/a.md"_s, true}, theme);
        QCOMPARE(folder.sectionViews().first()->toPlainText(), u"New folder. Files in it:\n+docs/a.md\n"_s);
    }

    void diffSections()
    {
        const Theme &theme = Theme::lightTheme();
        // Whitespace-only staged text makes no section, so only the unstaged section appears.
        FileDiffDialog onlyUnstaged(u"a.txt"_s, GitFileDiff{u"  \n"_s, u"@@ -1 +1 @@\n-a\n+b\n"_s, false}, theme);
        QCOMPARE(onlyUnstaged.sectionViews().size(), 1);
        QCOMPARE(onlyUnstaged.findChild<QLabel *>(u"diffSectionTitle0"_s)->text(), u"Незакоммиченные изменения"_s);

        // With both texts blank there are no sections and a message says no changes were found.
        FileDiffDialog nothing(u"a.txt"_s, GitFileDiff{u""_s, u" "_s, false}, theme);
        QVERIFY(nothing.sectionViews().isEmpty());
        QCOMPARE(nothing.findChild<QLabel *>(u"diffEmpty"_s)->text(), u"Изменения для этого файла не найдены."_s);

        // A new file with no text still gets one section titled as a new file.
        FileDiffDialog newFile(u"n.txt"_s, GitFileDiff{u""_s, u""_s, true}, theme);
        QCOMPARE(newFile.findChild<QLabel *>(u"diffSectionTitle0"_s)->text(), u"Новый файл"_s);
    }

    // Every colour check runs once with the light theme and once with the dark one.
    void diffLineColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void diffLineColours()
    {
        QFETCH(bool, dark);
        const Theme &theme = Theme::forBrightness(dark);
        const QString text = u"diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1,2 +1,2 @@\n context\n-old\n+new\n"
                             "… предпросмотр ограничен 1000 строками"_s;
        FileDiffDialog dialog(u"x"_s, GitFileDiff{u""_s, text, false}, theme);
        dialog.show();
        QPlainTextEdit *view = dialog.sectionViews().first();
        // Highlighting may only be applied after layout, so QTRY waits until the first block has
        // formats.
        QTRY_VERIFY(view->document()->firstBlock().layout()->formats().size() > 0);
        QCOMPARE(view->toPlainText(), text + u"\n"_s);
        QCOMPARE(lineColour(view, 0), theme.diffPlain);
        QCOMPARE(lineColour(view, 1), theme.diffPlain); // "---" header
        QCOMPARE(lineColour(view, 2), theme.diffPlain); // "+++" header
        // The hunk header line is drawn in the theme's primary colour.
        QCOMPARE(lineColour(view, 3), theme.primary);
        QCOMPARE(lineColour(view, 4), theme.diffPlain);
        QCOMPARE(lineColour(view, 5), theme.diffRemoved);
        QCOMPARE(lineColour(view, 6), theme.diffAdded);
        QCOMPARE(lineColour(view, 7), theme.diffPlain); // the notice is never green
        QCOMPARE(theme.diffAdded, dark ? QColor(0x51, 0xd6, 0xa5) : QColor(0x18, 0x75, 0x3c));
        // The diff stays selectable with the mouse so text can be copied.
        QVERIFY(view->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
};

// Runs every private slot of ChangesTest; the moc include serves the Q_OBJECT class in this .cpp.
QTEST_MAIN(ChangesTest)
#include "tst_changes.moc"
