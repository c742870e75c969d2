/*
 * Drives the branches, tags and activity cards and the branch, tag, merge, publish and history
 * dialogs as Qt Test slots. Each card gets its actions as lambdas that count calls or record
 * branch names, is fed RepositorySnapshot objects through render, and is checked by finding child
 * widgets by object name. History dialogs get a loader that wraps slowLog, a QCoro task that
 * sleeps briefly and then fills or fails the CommitLog, so each dialog is seen moving from its
 * loading face to list, empty or failed. AppLanguage::useEnglish is a shared static flag that some
 * tests set, which is why cleanup resets it after every slot.
 */
#include "dialogs/BranchDialogs.h"
#include "dialogs/CommitHistoryDialog.h"
#include "git/CommitLog.h"
#include "l10n/AppLanguage.h"
#include "views/ActivityCard.h"
#include "views/BranchesCard.h"
#include "views/TagsCard.h"
#include "widgets/Theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QCoro/QCoroTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;

// The branches, tags and activity cards and the branch dialogs, offscreen, from hand-made snapshots.
class CardsTest : public QObject
{
    Q_OBJECT

    static std::shared_ptr<RepositorySnapshot> snapshot()
    {
        // Base snapshot with only the current branch name set; every test starts here and fills in
        // just the branches, tags or commits it needs, leaving the rest default-constructed.
        auto result = std::make_shared<RepositorySnapshot>();
        result->branch = u"main"_s;
        return result;
    }

    static QByteArray logLine(const QString &hash, const QString &subject, const QString &date)
    {
        // Builds one record of raw log output as the history dialog reads it: hash, subject,
        // author and date separated by NUL characters and ended by a newline, in UTF-8. An empty
        // date leaves the author's NUL directly before the newline.
        return (hash + QChar(0) + subject + QChar(0) + u"Анна"_s + QChar(0) + date + u'\n').toUtf8();
    }

    template<typename T>
    static QList<T *> visible(QWidget &parent, const QString &name)
    {
        // findChildren returns every descendant with the name, hidden ones included; isVisibleTo
        // keeps only those that would show when the parent is shown, which does not depend on the
        // window being exposed.
        QList<T *> shown;
        for (T *child : parent.findChildren<T *>(name))
            if (child->isVisibleTo(&parent))
                shown.append(child);
        return shown;
    }

private Q_SLOTS:
    // Runs after every test slot; the flag is static, so a test that switches to English would
    // otherwise leave later tests in English.
    void cleanup() { AppLanguage::useEnglish = false; }

    void branchesCardBusyRules()
    {
        int merges = 0, graphs = 0;
        QStringList switched, removed;
        // The lambdas fill the card's action aggregate by position; switch and remove record the
        // branch name so clicks can be compared by content, while merge and graph only count
        // calls.
        BranchesCard card({[] {}, [&] { ++merges; }, [&](const QString &b) { switched << b; },
                           [&](QObject *, const QString &b) { removed << b; }, [&](QObject *) { ++graphs; }});
        auto only = snapshot();
        only->branches = {{u"main"_s, true, false, {}}};
        // The second argument is the busy flag; false lets the card enable everything the branch
        // state allows.
        card.render(only, false, Theme::lightTheme());
        card.show();
        QCOMPARE(visible<QPushButton>(card, u"branchChipName"_s).size(), 1);
        QPushButton *current = visible<QPushButton>(card, u"branchChipName"_s).first();
        QToolButton *currentDelete = visible<QToolButton>(card, u"branchChipDelete"_s).first();
        // With only the current branch present, its own chip can neither be switched to nor
        // deleted, and the delete tooltip says why.
        QVERIFY(!current->isEnabled());
        QVERIFY(!currentDelete->isEnabled());
        QCOMPARE(currentDelete->toolTip(), u"Нельзя удалить активную ветку"_s);
        QVERIFY(!card.findChild<QWidget *>(u"remoteChips"_s)->isVisibleTo(&card)); // no remotes, no space

        auto several = snapshot();
        // The second field marks the current branch and the third a remote one, so origin/main is
        // not turned into a chip and only two names are expected.
        several->branches = {{u"main"_s, true, false, {}}, {u"feature"_s, false, false, {}}, {u"origin/main"_s, false, true, {}}};
        several->remotes = {u"origin · git@example.com:team/app.git"_s};
        card.render(several, false, Theme::lightTheme());
        QList<QPushButton *> names = visible<QPushButton>(card, u"branchChipName"_s);
        QCOMPARE(names.size(), 2); // remote branches are not chips
        // Chips follow the snapshot's order, so index 0 is main and index 1 is feature.
        QPushButton *feature = names[1];
        QCOMPARE(feature->text(), u"feature"_s);
        QToolButton *featureDelete = visible<QToolButton>(card, u"branchChipDelete"_s)[1];
        QCOMPARE(featureDelete->toolTip(), u"Удалить ветку feature"_s);
        QTest::mouseClick(feature, Qt::LeftButton);
        QTest::mouseClick(featureDelete, Qt::LeftButton);
        // One click on the name and one on the delete button each pass the chip's branch name to
        // their action exactly once.
        QCOMPARE(switched, QStringList{u"feature"_s});
        QCOMPARE(removed, QStringList{u"feature"_s});
        // One remoteChip is made for the single entry in remotes.
        QCOMPARE(visible<QWidget>(card, u"remoteChip"_s).size(), 1);

        // Busy: everything that changes the repository waits; the graph still opens.
        card.render(several, true, Theme::lightTheme());
        // The pointers taken before this render still point at the live chips, because a render
        // with the same branches reuses them; the busy flag alone disables them.
        QVERIFY(!feature->isEnabled());
        QVERIFY(!featureDelete->isEnabled());
        QVERIFY(!card.findChild<QAbstractButton *>(u"mergeBranchButton"_s)->isEnabled());
        QVERIFY(!card.findChild<QAbstractButton *>(u"createBranchButton"_s)->isEnabled());
        QAbstractButton *graph = card.findChild<QAbstractButton *>(u"branchGraphButton"_s);
        QVERIFY(graph->isEnabled());
        QTest::mouseClick(graph, Qt::LeftButton);
        // The graph button stays usable while busy and fires its action once; merge was never
        // clicked, so its counter must still be zero.
        QCOMPARE(graphs, 1);
        QCOMPARE(merges, 0);

        auto none = snapshot();
        card.render(none, false, Theme::lightTheme());
        // An empty branch list shows the noBranches label instead of chips.
        QVERIFY(card.findChild<QLabel *>(u"noBranches"_s)->isVisibleTo(&card));
    }

    // Hundreds of branches: the first chips come with the first frame, the rest in later turns of
    // the event loop, all in the snapshot's order; a reload or a switch keeps the chips it can.
    void branchesCardManyBranches()
    {
        QStringList switched;
        // Only the switch action is given; the other slots are left as empty std::function
        // objects.
        BranchesCard card({{}, {}, [&](const QString &b) { switched << b; }, {}, {}});
        // Makes 150 branches named prefix plus index, marking the one at current as the
        // checked-out branch; for example many("b", 120) marks b120.
        const auto many = [&](const QString &prefix, int current) {
            auto result = snapshot();
            for (int i = 0; i < 150; ++i)
                result->branches.append({prefix + QString::number(i), i == current, false, {}});
            return result;
        };
        // Reads the text of every chip name button in the card's child order, visible or not, so
        // it also shows how many chips exist.
        const auto names = [&] {
            QStringList shown;
            for (QPushButton *name : card.findChildren<QPushButton *>(u"branchChipName"_s))
                shown << name->text();
            return shown;
        };
        QStringList expected;
        for (int i = 0; i < 150; ++i)
            expected << u"b%1"_s.arg(i);

        card.show();
        // This list is replaced before the event loop runs, so any batches of old chips still
        // pending must be dropped rather than added later.
        card.render(many(u"old"_s, 0), false, Theme::lightTheme());
        // Replaced before its chips are all made: nothing of the old list is left or still to come.
        card.render(many(u"b"_s, 0), false, Theme::lightTheme());
        // Straight after render, with no turn of the event loop yet, only the first batch of chips
        // exists.
        QCOMPARE(names().size(), BranchesCard::firstChipBatch);
        // Going busy while later batches are still pending; the loop below checks that chips made
        // afterwards come out disabled as well.
        card.render(many(u"b"_s, 0), true, Theme::lightTheme()); // busy while chips are still made
        // QTRY_COMPARE spins the event loop until all 150 names are present and in snapshot order,
        // or the timeout is hit.
        QTRY_COMPARE(names(), expected);
        for (QPushButton *name : card.findChildren<QPushButton *>(u"branchChipName"_s))
            QVERIFY2(!name->isEnabled(), qPrintable(name->text()));

        // A reload with the same branches, then a switch to b120: the chips stay, two change.
        const QList<QPushButton *> before = card.findChildren<QPushButton *>(u"branchChipName"_s);
        card.render(many(u"b"_s, 0), false, Theme::lightTheme());
        card.render(many(u"b"_s, 120), false, Theme::lightTheme());
        const QList<QPushButton *> after = card.findChildren<QPushButton *>(u"branchChipName"_s);
        QCOMPARE(after, before);
        const auto deleteOf = [](QPushButton *name) {
            return name->parentWidget()->findChild<QToolButton *>(u"branchChipDelete"_s);
        };
        QPushButton *b0 = after[0], *b120 = after[120];
        // After the switch to b120, b0 becomes a plain enabled chip and b120 the disabled current
        // one, visible in the chip frame's "chip" property and in the delete tooltips.
        QVERIFY(b0->isEnabled() && !b120->isEnabled());
        QCOMPARE(b0->parentWidget()->property("chip").toString(), u"plain"_s);
        QCOMPARE(b120->parentWidget()->property("chip").toString(), u"current"_s);
        QCOMPARE(deleteOf(b0)->toolTip(), u"Удалить ветку b0"_s);
        QCOMPARE(deleteOf(b120)->toolTip(), u"Нельзя удалить активную ветку"_s);
        QTest::mouseClick(b0, Qt::LeftButton);
        QCOMPARE(switched, QStringList{u"b0"_s});

        // A name with "&" is shown and switched to as it is.
        auto ampersand = snapshot();
        ampersand->branches = {{u"main"_s, true, false, {}}, {u"fix&test"_s, false, false, {}}};
        card.render(ampersand, false, Theme::lightTheme());
        // value(1) gives null instead of asserting when fewer than two chips exist, so the QVERIFY
        // below reports it cleanly.
        QPushButton *fix = card.findChildren<QPushButton *>(u"branchChipName"_s).value(1);
        QVERIFY(fix);
        // QPushButton treats "&" as a mnemonic marker; the accessible name keeps the raw branch
        // name, and an empty shortcut shows that no mnemonic was registered.
        QCOMPARE(fix->accessibleName(), u"fix&test"_s);
        QVERIFY(fix->shortcut().isEmpty());
        QTest::mouseClick(fix, Qt::LeftButton);
        QCOMPARE(switched.last(), u"fix&test"_s);

        // A new long list is drawn with its first chips before any more are made.
        struct ChipsAtPaint : QObject {
            std::function<qsizetype()> count;
            qsizetype chips = -1;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && chips < 0)
                    chips = count();
                return false;
            }
        } painted;
        painted.count = [&] { return names().size(); };
        card.installEventFilter(&painted);
        card.render(many(u"c"_s, 0), false, Theme::lightTheme());
        QTRY_VERIFY(painted.chips >= 0);
        // The first paint sees exactly one batch of chips, so later batches are made only after
        // the first frame.
        QCOMPARE(painted.chips, BranchesCard::firstChipBatch);
        QTRY_COMPARE(names().size(), 150);
        card.removeEventFilter(&painted);

        // A branch more, sorted first: every chip made stays and shows the branch now in its place.
        const QList<QPushButton *> made = card.findChildren<QPushButton *>(u"branchChipName"_s);
        auto more = many(u"c"_s, 0);
        // Prepending shifts every branch down one place: the 150 existing chips are relabelled in
        // place and one new chip is added at the end.
        more->branches.prepend({u"a&b"_s, false, false, {}});
        card.render(more, false, Theme::lightTheme());
        // The button text doubles the ampersand so Qt shows a literal "&" instead of a mnemonic;
        // the tooltip checked below keeps a single "&".
        QStringList moreNames{u"a&&b"_s};
        for (int i = 0; i < 150; ++i)
            moreNames << u"c%1"_s.arg(i);
        QTRY_COMPARE(names(), moreNames);
        const QList<QPushButton *> reused = card.findChildren<QPushButton *>(u"branchChipName"_s);
        // The first 150 chips are the same objects as before; reused[150] is the new one and now
        // shows c149.
        QCOMPARE(reused.mid(0, 150), made);
        // reused[1] now shows c0, the current branch, and is disabled; reused[0] shows the added
        // a&b.
        QVERIFY(reused[0]->isEnabled() && !reused[1]->isEnabled());
        QCOMPARE(reused[0]->parentWidget()->property("chip").toString(), u"plain"_s);
        QCOMPARE(reused[1]->parentWidget()->property("chip").toString(), u"current"_s);
        QCOMPARE(deleteOf(reused[0])->toolTip(), u"Удалить ветку a&b"_s);
        QCOMPARE(deleteOf(reused[150])->toolTip(), u"Удалить ветку c149"_s);
        QTest::mouseClick(reused[2], Qt::LeftButton);
        QCOMPARE(switched.last(), u"c1"_s);

        // The keyboard stays on its branch when the chips shift under it, and leaves a chip whose
        // branch went.
        QApplication::setActiveWindow(&card);
        // reused[6] shows c5, since more has a&b at 0 and c0 at 1.
        reused[6]->setFocus();
        QVERIFY(reused[6]->hasFocus());
        // Copies the snapshot so that prepending a0 does not change more.
        auto shifted = std::make_shared<RepositorySnapshot>(*more);
        shifted->branches.prepend({u"a0"_s, false, false, {}});
        card.render(shifted, false, Theme::lightTheme());
        // With a0 prepended, c5 moves to index 7, and focus follows its branch from reused[6] to
        // reused[7].
        QCOMPARE(reused[7]->text(), u"c5"_s);
        QVERIFY(reused[7]->hasFocus());
        deleteOf(reused[7])->setFocus();
        // Removing index 7 drops c5 itself; the chip showing it now shows c6, and because the
        // focused branch is gone, focus is cleared instead of left on another branch.
        auto without = std::make_shared<RepositorySnapshot>(*shifted);
        without->branches.removeAt(7);
        card.render(without, false, Theme::lightTheme());
        QCOMPARE(reused[7]->text(), u"c6"_s);
        QCOMPARE(QApplication::focusWidget(), nullptr);

        // Fewer branches, busy: the chips left over go, the rest show the new state.
        auto fewer = snapshot();
        fewer->branches = {{u"main"_s, true, false, {}}, {u"x"_s, false, false, {}}};
        // A shorter list, rendered busy, keeps the first two chips and takes the leftover chip
        // frames out of the card as soon as render returns, without waiting for the event loop.
        card.render(fewer, true, Theme::lightTheme());
        QCOMPARE(names(), (QStringList{u"main"_s, u"x"_s}));
        QCOMPARE(card.findChildren<QPushButton *>(u"branchChipName"_s), made.mid(0, 2));
        QCOMPARE(card.findChildren<QFrame *>(u"branchChip"_s).size(), 2);
        // made[1] now shows x and is disabled because the render was busy.
        QVERIFY(!made[1]->isEnabled());
    }

    void tagsCardShowsTwelve()
    {
        TagsCard card({[] {}, [] {}});
        auto tags = snapshot();
        // Thirteen tags: the card shows twelve chips and the label counts the rest, 13 - 12 = 1.
        for (int i = 13; i > 0; --i)
            tags->tags.append({u"v1.%1.0"_s.arg(i), u"abc%1"_s.arg(i)});
        card.render(tags, false, Theme::lightTheme());
        card.show();
        QCOMPARE(visible<QWidget>(card, u"tagChip"_s).size(), 12);
        QCOMPARE(card.findChild<QLabel *>(u"moreTags"_s)->text(), u"И ещё 1 тег"_s);
        AppLanguage::useEnglish = true;
        // Changing the locale with the English flag set retranslates the label without another
        // render.
        card.setLocale(QLocale(QLocale::English));
        QCOMPARE(card.findChild<QLabel *>(u"moreTags"_s)->text(), u"And 1 more tag"_s);
        QVERIFY(card.findChild<QAbstractButton *>(u"publishTagButton"_s)->isEnabled());
        // Busy disables both publishing and creating tags.
        card.render(tags, true, Theme::lightTheme());
        QVERIFY(!card.findChild<QAbstractButton *>(u"publishTagButton"_s)->isEnabled());
        QVERIFY(!card.findChild<QAbstractButton *>(u"createTagButton"_s)->isEnabled());

        // A snapshot with no tags shows noTags and hides the moreTags label.
        card.render(snapshot(), false, Theme::lightTheme());
        QVERIFY(card.findChild<QLabel *>(u"noTags"_s)->isVisibleTo(&card));
        QVERIFY(!card.findChild<QLabel *>(u"moreTags"_s)->isVisibleTo(&card));
    }

    void activityCardFourCommits()
    {
        int opened = 0;
        // The only action opens the full history and receives a QObject pointer, counted here.
        ActivityCard card({[&](QObject *) { ++opened; }});
        card.show();
        auto four = snapshot();
        for (int i = 0; i < 4; ++i)
            four->commits.append({u"abc%1def"_s.arg(i), u"Коммит %1"_s.arg(i), u"Анна"_s, QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC)});
        four->commits[3].date.reset();
        card.render(four, Theme::lightTheme());
        QCOMPARE(visible<QWidget>(card, u"activityRow"_s).size(), 4);
        QVERIFY(!card.findChild<QAbstractButton *>(u"moreHistoryButton"_s)->isVisibleTo(&card));
        const QList<QLabel *> details = visible<QLabel>(card, u"activityDetail"_s);
        // The detail line joins hash, author and date with " · ", the date given without a time
        // part; a missing date leaves an empty last part after the separator.
        QCOMPARE(details[0]->text(), u"abc0def · Анна · 2024-05-01"_s);
        QCOMPARE(details[3]->text(), u"abc3def · Анна · "_s);

        auto five = std::make_shared<RepositorySnapshot>(*four);
        five->commits.append({u"abc4def"_s, u"Ещё один"_s, u"Анна"_s, std::nullopt});
        card.render(five, Theme::lightTheme());
        // A fifth commit still leaves four rows, and once there are more commits than rows the
        // more-history button appears.
        QCOMPARE(visible<QWidget>(card, u"activityRow"_s).size(), 4);
        QAbstractButton *more = card.findChild<QAbstractButton *>(u"moreHistoryButton"_s);
        QVERIFY(more->isVisibleTo(&card));
        QTest::mouseClick(more, Qt::LeftButton);
        QCOMPARE(opened, 1);

        card.render(snapshot(), Theme::lightTheme());
        QVERIFY(card.findChild<QLabel *>(u"noCommits"_s)->isVisibleTo(&card));
    }

    void newBranchDialog()
    {
        NewBranchDialog dialog;
        dialog.show();
        auto *field = dialog.findChild<QLineEdit *>(u"branchName"_s);
        QCOMPARE(field->placeholderText(), u"feature/my-change"_s);
        // A name made only of spaces is rejected: the dialog stays open and shows the error.
        QTest::keyClicks(field, u"   "_s);
        QTest::mouseClick(dialog.findChild<QAbstractButton *>(u"newBranchCreate"_s), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel *>(u"branchNameError"_s)->text(), u"Введите название ветки"_s);
        // These keys are added after the spaces already typed, so the field holds "   fix/x  " and
        // name() returns it trimmed to "fix/x".
        QTest::keyClicks(field, u"fix/x  "_s);
        QTest::keyClick(field, Qt::Key_Return); // Enter does what "Создать" does
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.name(), u"fix/x"_s);

        // The error stays Russian in the English interface.
        AppLanguage::useEnglish = true;
        NewBranchDialog english;
        english.setLocale(QLocale(QLocale::English));
        english.show();
        // submit() runs the same check as the create button; the empty field gets the Russian
        // error although the title follows the English flag.
        english.submit();
        QCOMPARE(english.findChild<QLabel *>(u"branchNameError"_s)->text(), u"Введите название ветки"_s);
        QCOMPARE(english.windowTitle(), u"New branch"_s);
    }

    void createTagDialog()
    {
        CreateTagDialog dialog(u"main"_s);
        dialog.show();
        auto *error = dialog.findChild<QLabel *>(u"tagNameError"_s);
        // The error label stays hidden until a submit is tried.
        QVERIFY(!error->isVisible()); // nothing is checked while typing
        QTest::mouseClick(dialog.findChild<QAbstractButton *>(u"createTagConfirm"_s), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), u"Укажите версию, например v1.0.0"_s);
        QCOMPARE(dialog.findChild<QLabel *>(u"tagWhere"_s)->text(), u"Тег будет создан на текущем коммите (main)."_s);
        // Leading and trailing spaces are trimmed from the tag name.
        QTest::keyClicks(dialog.findChild<QLineEdit *>(u"tagName"_s), u" v2.0.0 "_s);
        QTest::mouseClick(dialog.findChild<QAbstractButton *>(u"createTagConfirm"_s), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.tag().name, u"v2.0.0"_s);
        QCOMPARE(dialog.tag().message, u"v2.0.0"_s); // a blank description gives the name
    }

    void mergeAndPublishDialogs()
    {
        // The third field is false here, which makes the dialog show mergeWarning and disable
        // confirming; the clean dialog below, built with true, creates no warning label at all.
        MergeDialog merge({{u"alt"_s, u"feature"_s}, u"main"_s, false});
        merge.show();
        auto *sentence = merge.findChild<QLabel *>(u"mergeSentence"_s);
        QCOMPARE(sentence->text(), u"Ветка «alt» будет влита в «main»."_s);
        // Changing the selected branch rewrites the sentence at once.
        merge.findChild<QComboBox *>(u"mergeBranch"_s)->setCurrentIndex(1);
        QCOMPARE(sentence->text(), u"Ветка «feature» будет влита в «main»."_s);
        QVERIFY(merge.findChild<QLabel *>(u"mergeWarning"_s)->isVisible());
        QVERIFY(!merge.findChild<QAbstractButton *>(u"mergeConfirm"_s)->isEnabled());
        MergeDialog clean({{u"feature"_s}, u"main"_s, true});
        QVERIFY(!clean.findChild<QLabel *>(u"mergeWarning"_s));
        QVERIFY(clean.findChild<QAbstractButton *>(u"mergeConfirm"_s)->isEnabled());

        // The remote passed in the last field is selected by default even though it is not first
        // in the list; the tag defaults to the first one.
        PublishTagDialog publish({{u"v2"_s, u"v1"_s}, {u"upstream"_s, u"origin"_s}, u"origin"_s});
        QCOMPARE(publish.selection().tag, u"v2"_s);
        QCOMPARE(publish.selection().remote, u"origin"_s);
    }

    void historyDialogFaces()
    {
        const Theme &theme = Theme::lightTheme();
        // The coroutine takes its data by value: the dialog may go (and its request with it) first.
        const auto loader = [](QByteArray output, bool fail) {
            return [output, fail](QObject *, std::shared_ptr<CommitLog> log, std::function<void()> grown) {
                return slowLog(output, fail, std::move(log), std::move(grown));
            };
        };
        QList<GitCommit> chosen;
        const QString hash(40, u'a');
        // The bool is true here, so rows can be chosen and no historyWarning exists; the none and
        // dirty requests below pass false.
        HistoryRequest request{loader(logLine(hash, u"Первый"_s, u"2024-05-01T10:00:00Z"_s)
                                          + logLine(QString(40, u'b'), u"Без даты"_s, QString()),
                                      false),
                               true, [&](GitCommit commit) { chosen << commit; }};
        CommitHistoryDialog dialog(request, theme);
        dialog.show();
        // slowLog is still sleeping, so the dialog shows its loading face until the event loop
        // lets it finish.
        QCOMPARE(dialog.face(), u"loading"_s);
        QTRY_COMPARE(dialog.face(), u"list"_s);
        QListView *list = dialog.list();
        QCOMPARE(list->model()->rowCount(), 2);
        // Role Qt::UserRole + 2 holds the detail line; the commit without a date ends with a bare
        // separator.
        QCOMPARE(list->model()->index(0, 0).data(Qt::UserRole + 2).toString(), hash + u" · Анна · 2024-05-01"_s);
        QCOMPARE(list->model()->index(1, 0).data(Qt::UserRole + 2).toString(), QString(40, u'b') + u" · Анна · "_s);
        QVERIFY(!dialog.findChild<QLabel *>(u"historyWarning"_s));
        // No search behind it: no field that would search nothing.
        QVERIFY(!dialog.findChild<QLineEdit *>(u"historySearch"_s)->isVisibleTo(&dialog));
        const QRect row = list->visualRect(list->model()->index(0, 0));
        // The click point comes from the same buttonRect helper the delegate uses, so the test
        // follows its layout.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          HistoryDelegateButton(row, list->fontMetrics()).center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().hash, hash);
        QVERIFY(dialog.isVisible()); // the controller closes it, once confirmed

        HistoryRequest failing{loader({}, true), true, {}};
        CommitHistoryDialog failed(failing, theme);
        failed.show();
        QTRY_COMPARE(failed.face(), u"failed"_s);
        // The failure label puts the stderr text from the GitResult after a fixed prefix.
        QCOMPARE(failed.findChild<QLabel *>(u"historyFailure"_s)->text(), u"Не удалось загрузить историю: fatal: bad revision"_s);

        HistoryRequest none{loader({}, false), false, [&](GitCommit commit) { chosen << commit; }};
        CommitHistoryDialog empty(none, theme);
        empty.show();
        // Empty output with no failure leads to the empty face, and with false the warning label
        // is shown.
        QTRY_COMPARE(empty.face(), u"empty"_s);
        QVERIFY(empty.findChild<QLabel *>(u"historyWarning"_s)->isVisible());

        // With uncommitted changes the rows offer nothing.
        HistoryRequest dirty{loader(logLine(hash, u"Первый"_s, QString()), false), false, [&](GitCommit c) { chosen << c; }};
        CommitHistoryDialog blocked(dirty, theme);
        blocked.show();
        QTRY_COMPARE(blocked.face(), u"list"_s);
        const QRect blockedRow = blocked.list()->visualRect(blocked.list()->model()->index(0, 0));
        QTest::mouseClick(blocked.list()->viewport(), Qt::LeftButton, {},
                          HistoryDelegateButton(blockedRow, blocked.list()->fontMetrics()).center());
        // With the flag false the row button ignores the click, so chosen still holds only the
        // first commit.
        QCOMPARE(chosen.size(), 1);

        // Closed while loading: the result is dropped and nothing is touched.
        auto closing = std::make_unique<CommitHistoryDialog>(request, theme);
        closing->show();
        closing.reset();
        QTest::qWait(60);
    }

private:
    // Sleeps 20 ms so the dialog is seen loading first. On failure it returns exit code 128 with
    // the stderr text and leaves the log alone; otherwise it appends the whole output, finishes
    // the log and calls grown if one was given.
    static QCoro::Task<GitResult> slowLog(QByteArray output, bool fail, std::shared_ptr<CommitLog> log,
                                          std::function<void()> grown)
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (fail)
            co_return GitResult{QString(), u"fatal: bad revision"_s, 128};
        log->append(output);
        log->finish();
        if (grown)
            grown();
        co_return GitResult{};
    }
    static QRect HistoryDelegateButton(const QRect &row, const QFontMetrics &metrics);
};

#include "dialogs/CommitHistoryList.h"

// Forwards to HistoryDelegate::buttonRect so tests click where the delegate draws the row button.
QRect CardsTest::HistoryDelegateButton(const QRect &row, const QFontMetrics &metrics)
{
    return HistoryDelegate::buttonRect(row, metrics);
}

// Creates the application and runs each private slot in turn; the moc include is needed because
// the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(CardsTest)
#include "tst_cards.moc"
