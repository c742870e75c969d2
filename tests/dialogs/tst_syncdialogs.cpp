#include "dialogs/BranchDialogs.h"
#include "dialogs/RecoveryDialogs.h"
#include "dialogs/SyncDialogs.h"
#include "l10n/AppLanguage.h"

#include "DialogParts.h"
#include "WindowHarness.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QCoro/QCoroSignal>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;
using namespace tarnwick::test::dialogparts;

namespace {

// Where a host's answer arrives. Shared with the waiting coroutine, so that a dialog answered
// after a failed check has ended the test writes into something that still exists.
template<typename T>
using Answer = std::shared_ptr<std::optional<T>>;

template<typename T>
Answer<T> answerOf()
{
    return std::make_shared<std::optional<T>>();
}

// A plain function, not a lambda: its parameters live in the coroutine frame.
template<typename T>
QCoro::Task<> keep(QCoro::Task<T> task, Answer<T> answer)
{
    *answer = co_await task;
}

} // namespace

// Holds back the preview of one branch until the test lets it through, so that the order in
// which previews arrive is the test's to choose.
class Gate : public QObject
{
    Q_OBJECT

public:
    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

namespace {

// How many previews have been worked out to the end, so that a test knows a late one has arrived.
int finishedPreviews = 0;

QCoro::Task<QStringList> gatedPreview(QPointer<Gate> gate, QString candidate)
{
    if (gate)
        co_await qCoro(gate.data(), &Gate::opened);
    ++finishedPreviews;
    co_return QStringList{u"Придут коммиты из «"_s + candidate + u"»"_s, u"Конфликтов не будет"_s};
}

} // namespace

// The dialogs of pulling a diverged branch, of a detached HEAD, and the previews of a merge, a
// switch and a rollback, through the window's own dialog layer: real widgets over a shown window,
// answered by clicks and keys as a person would.
class SyncDialogsTest : public QObject
{
    Q_OBJECT

    // The texts of the lines named `name`, in order, shown or not.
    static QStringList lines(QObject *dialog, const QString &name)
    {
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>(name))
            texts.append(label->text());
        return texts;
    }

    // Every text the dialog shows, for a check that none is left in Russian.
    static QStringList shownTexts(QWidget *dialog)
    {
        QStringList texts{dialog->windowTitle()};
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->isVisibleTo(dialog))
                texts.append(label->text());
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(dialog))
                texts << button->text() << button->accessibleName() << button->accessibleDescription();
        for (QComboBox *combo : dialog->findChildren<QComboBox *>())
            for (int i = 0; i < combo->count(); ++i)
                texts.append(combo->itemText(i));
        return texts;
    }

    static void verifyEnglish(QWidget *dialog)
    {
        static const QRegularExpression cyrillic(u"\\p{Cyrillic}"_s);
        for (const QString &text : shownTexts(dialog))
            QVERIFY2(!text.contains(cyrillic), qPrintable(dialog->objectName() + u": "_s + text));
    }

    static void verifyChoiceButton(QDialog *dialog, const QString &name, const QString &text)
    {
        auto *button = part<QPushButton>(dialog, name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->text(), text);
        QCOMPARE(button->accessibleName(), text);
        // What it does, said beside it and to a screen reader.
        auto *meaning = part<QLabel>(dialog, name + u"Meaning"_s);
        QVERIFY(meaning && meaning->isVisible() && !meaning->text().isEmpty());
        QCOMPARE(button->accessibleDescription(), meaning->text());
    }

public:
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

private Q_SLOTS:
    void cleanup() { AppLanguage::useEnglish = false; }

    // Merge or rebase: the way the configuration prefers is focused and taken by Enter, either can
    // be clicked, the choice is remembered only when asked, and every dismissal is a cancel.
    void divergedPullOffersBothWays_data()
    {
        QTest::addColumn<PullWay>("preferred");
        QTest::addColumn<bool>("dark");
        QTest::newRow("merge preferred, light") << PullWay::Merge << false;
        QTest::newRow("rebase preferred, dark") << PullWay::Rebase << true;
    }
    void divergedPullOffersBothWays()
    {
        QFETCH(PullWay, preferred);
        QFETCH(bool, dark);
        WindowHarness h;
        h.system.isDark = dark;
        TarnwickApp &window = h.open();
        const auto answer = answerOf<std::optional<DivergedPullChoice>>();
        const QStringList preview{u"Придут 2 коммита из «origin/main»"_s, u"Конфликтов не будет"_s};
        const auto ask = [&] {
            answer->reset();
            keep(h.host.chooseDivergedPull(DivergedPullRequest{u"main"_s, u"origin/main"_s, 1, 2, preferred, preview}),
                 answer);
            return fresh<DivergedPullDialog>(h);
        };
        const QString preferredName = preferred == PullWay::Merge ? u"divergedPullMerge"_s : u"divergedPullRebase"_s;
        const QString otherName = preferred == PullWay::Merge ? u"divergedPullRebase"_s : u"divergedPullMerge"_s;
        const PullWay other = preferred == PullWay::Merge ? PullWay::Rebase : PullWay::Merge;

        DivergedPullDialog *dialog = ask();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), u"divergedPullDialog"_s);
        QCOMPARE(dialog->windowTitle(), u"Ветки разошлись"_s);
        QCOMPARE(part<QLabel>(dialog, u"divergedPullText"_s)->text(),
                 u"Ваша ветка «main» и «origin/main» разошлись: у вас 1 новый коммит, там 2 новых."_s);
        verifyChoiceButton(dialog, u"divergedPullMerge"_s, u"Слить"_s);
        verifyChoiceButton(dialog, u"divergedPullRebase"_s, u"Перебазировать"_s);
        QCOMPARE(lines(dialog, u"divergedPullPreviewLine"_s), preview);
        QVERIFY(part<QLabel>(dialog, u"divergedPullPreviewCaption"_s)->isVisible());
        auto *remember = part<QCheckBox>(dialog, u"divergedPullRemember"_s);
        QCOMPARE(remember->text(), u"Запомнить выбор для этого репозитория"_s);
        QVERIFY(!remember->isChecked());
        // Its box shows the dialog's own surface, not a white square in the dark theme.
        QStyleOptionButton option;
        option.initFrom(remember);
        const QRect box = remember->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, remember);
        const QImage picture = dialog->grab(QRect(remember->mapTo(dialog, box.topLeft()), box.size())).toImage();
        QCOMPARE(picture.pixelColor(picture.rect().center()).lightnessF() < 0.3, dark);
        auto *first = part<QPushButton>(dialog, preferredName);
        QVERIFY(first->isDefault());
        QVERIFY(!part<QPushButton>(dialog, otherName)->isDefault());
        QTRY_COMPARE(dialog->focusWidget(), first);
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        QCOMPARE(answer->value()->way, preferred);
        QCOMPARE(answer->value()->remember, false);

        // The other way, remembered.
        dialog = ask();
        QVERIFY(dialog);
        QTest::mouseClick(part<QCheckBox>(dialog, u"divergedPullRemember"_s), Qt::LeftButton);
        click(dialog, otherName);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        QCOMPARE(answer->value()->way, other);
        QCOMPARE(answer->value()->remember, true);

        // "Отмена", Escape and a click on the window around it answer none, even with the box ticked.
        const QList<std::function<void(DivergedPullDialog *)>> dismissals{
            [](DivergedPullDialog *d) { click(d, u"divergedPullDialogCancel"_s); },
            [](DivergedPullDialog *d) { QTest::keyClick(d, Qt::Key_Escape); },
            [&](DivergedPullDialog *) {
                QWidget *scrim = window.findChild<QWidget *>(u"dialogScrim"_s);
                QVERIFY(scrim && scrim->isVisible());
                QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
            },
        };
        for (const auto &dismiss : dismissals) {
            dialog = ask();
            QVERIFY(dialog);
            part<QCheckBox>(dialog, u"divergedPullRemember"_s)->setChecked(true);
            dismiss(dialog);
            QTRY_VERIFY(answer->has_value());
            QVERIFY(!answer->value().has_value());
        }
    }

    // A commit on a detached HEAD, and a move away from commits nothing holds: making a branch is
    // the default, going on takes a click, and a dismissal is a cancel.
    void detachedStepOffersABranchFirst()
    {
        WindowHarness h;
        h.open();
        const auto answer = answerOf<std::optional<DetachedChoice>>();
        const auto ask = [&](DetachedRequest request) {
            answer->reset();
            keep(h.host.chooseDetachedStep(std::move(request)), answer);
            return fresh<DetachedDialog>(h);
        };
        const DetachedRequest commit{DetachedRequest::Step::Commit, 0, {}, {}};
        const DetachedRequest leave{DetachedRequest::Step::Leave, 7,
                                    {u"Fix the SSH check"_s, u"Add the graph"_s, u"Try a new layout"_s}, u"main"_s};

        DetachedDialog *dialog = ask(commit);
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), u"detachedDialog"_s);
        QCOMPARE(dialog->windowTitle(), u"Вы не на ветке"_s);
        QVERIFY(part<QLabel>(dialog, u"detachedText"_s)->text().contains(u"не будет принадлежать ни одной ветке"_s));
        verifyChoiceButton(dialog, u"detachedCreateBranch"_s, u"Создать ветку здесь"_s);
        verifyChoiceButton(dialog, u"detachedGoOn"_s, u"Всё равно закоммитить"_s);
        QVERIFY(part<QPushButton>(dialog, u"detachedCreateBranch"_s)->isDefault());
        QTRY_COMPARE(dialog->focusWidget(), part<QWidget>(dialog, u"detachedCreateBranch"_s));
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(answer->value(), DetachedChoice::CreateBranch);

        dialog = ask(commit);
        QVERIFY(dialog);
        click(dialog, u"detachedGoOn"_s);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(answer->value(), DetachedChoice::GoOn);

        // Leaving: the count of all, the first subjects as they are, the rest counted.
        dialog = ask(leave);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"Коммиты без ветки"_s);
        QCOMPARE(part<QLabel>(dialog, u"detachedText"_s)->text(), u"7 коммитов не принадлежат ни одной ветке или тегу:"_s);
        QCOMPARE(lines(part(dialog, u"detachedCommits"_s), QString()),
                 (QStringList{u"Fix the SSH check"_s, u"Add the graph"_s, u"Try a new layout"_s, u"… и ещё 4"_s}));
        QCOMPARE(part<QLabel>(dialog, u"detachedAfter"_s)->text(),
                 u"После перехода на «main» их можно будет найти только по хешу."_s);
        verifyChoiceButton(dialog, u"detachedGoOn"_s, u"Всё равно уйти"_s);
        QVERIFY(part<QPushButton>(dialog, u"detachedCreateBranch"_s)->isDefault());
        click(dialog, u"detachedGoOn"_s);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(answer->value(), DetachedChoice::GoOn);

        dialog = ask(leave);
        QVERIFY(dialog);
        click(dialog, u"detachedCreateBranch"_s);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(answer->value(), DetachedChoice::CreateBranch);

        dialog = ask(leave);
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());

        dialog = ask(commit);
        QVERIFY(dialog);
        click(dialog, u"detachedDialogCancel"_s);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());
    }

    // The merge dialog lists the local branches, then the remote-tracking ones under a caption that
    // cannot be chosen; the preview follows the selection, and one that arrives late for an earlier
    // selection, or after the dialog closed, is dropped.
    void mergePreviewFollowsTheSelection()
    {
        WindowHarness h;
        h.open();
        QHash<QString, QPointer<Gate>> gates;
        std::vector<std::unique_ptr<Gate>> owned;
        QStringList asked;
        for (const QString &name : {u"feature"_s, u"origin/main"_s, u"origin/feature"_s}) {
            owned.push_back(std::make_unique<Gate>());
            gates.insert(name, owned.back().get());
        }
        MergeRequest request{{u"feature"_s}, u"main"_s, true, {u"origin/main"_s, u"origin/feature"_s}};
        request.preview = [&gates, &asked](QString candidate) {
            asked.append(candidate);
            return gatedPreview(gates.value(candidate), candidate);
        };
        const auto answer = answerOf<std::optional<QString>>();
        const auto ask = [&](MergeRequest r) {
            answer->reset();
            keep(h.host.chooseMergeBranch(std::move(r)), answer);
            return fresh<MergeDialog>(h);
        };
        const auto previewShown = [](MergeDialog *dialog) {
            QWidget *preview = part(dialog, u"mergePreview"_s);
            return preview->isVisible() ? lines(preview, u"mergePreviewLine"_s) : QStringList();
        };

        MergeDialog *dialog = ask(request);
        QVERIFY(dialog);
        auto *branches = part<QComboBox>(dialog, u"mergeBranch"_s);
        QCOMPARE(branches->accessibleName(), u"Влить ветку"_s);
        QCOMPARE(branches->count(), 4);
        QCOMPARE(branches->itemText(1), u"Удалённые ветки"_s);
        QVERIFY(!branches->model()->index(1, 0).flags().testFlag(Qt::ItemIsEnabled));
        QCOMPARE(branches->currentText(), u"feature"_s);
        QCOMPARE(previewShown(dialog), QStringList{u"Считаю…"_s});
        QCOMPARE(asked, QStringList{u"feature"_s});

        // Down from the last local branch passes the caption by.
        branches->setFocus();
        QTest::keyClick(branches, Qt::Key_Down);
        QCOMPARE(branches->currentText(), u"origin/main"_s);
        QCOMPARE(part<QLabel>(dialog, u"mergeSentence"_s)->text(), u"Ветка «origin/main» будет влита в «main»."_s);
        branches->setCurrentIndex(3);
        QCOMPARE(asked, (QStringList{u"feature"_s, u"origin/main"_s, u"origin/feature"_s}));
        QCOMPARE(previewShown(dialog), QStringList{u"Считаю…"_s});

        // The newest selection's preview arrives first; the earlier ones, later, change nothing.
        const QStringList latest{u"Придут коммиты из «origin/feature»"_s, u"Конфликтов не будет"_s};
        gates.value(u"origin/feature"_s)->open();
        QTRY_COMPARE(previewShown(dialog), latest);
        finishedPreviews = 0;
        gates.value(u"feature"_s)->open();
        gates.value(u"origin/main"_s)->open();
        QTRY_COMPARE(finishedPreviews, 2);
        QCOMPARE(previewShown(dialog), latest);
        QCOMPARE(part<QLabel>(dialog, u"mergePreviewCaption"_s)->text(), u"Что произойдёт"_s);
        click(dialog, u"mergeConfirm"_s);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(answer->value(), u"origin/feature"_s);

        // Only remote-tracking branches: the first of them is selected, never the caption; the
        // dialog closes while its preview is still being worked out, which then arrives into nothing.
        owned.push_back(std::make_unique<Gate>());
        gates.insert(u"origin/main"_s, owned.back().get());
        request.candidates.clear();
        dialog = ask(request);
        QVERIFY(dialog);
        QCOMPARE(dialog->selection(), u"origin/main"_s);
        QVERIFY(part<QPushButton>(dialog, u"mergeConfirm"_s)->isEnabled());
        QCOMPARE(previewShown(dialog), QStringList{u"Считаю…"_s});
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());
        QTRY_VERIFY(!h.window->findChild<MergeDialog *>());
        finishedPreviews = 0;
        gates.value(u"origin/main"_s)->open();
        QTRY_COMPARE(finishedPreviews, 1);

        // No preview to tell (none asked for, or none known): no caption, nothing in its place.
        request.preview = [](QString) -> QCoro::Task<QStringList> { co_return QStringList(); };
        dialog = ask(request);
        QVERIFY(dialog);
        QTRY_VERIFY(!part(dialog, u"mergePreview"_s)->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(answer->has_value());
    }

    // The switch and the rollback show what they will do under their question, line by line.
    void switchAndRollbackShowTheirPreview()
    {
        WindowHarness h;
        TarnwickApp &window = h.open();
        const QStringList preview{u"Уйдут 2 коммита"_s, u"Изменятся 3 файла"_s};

        const auto switched = answerOf<std::optional<SwitchChoice>>();
        SwitchRequest request{u"main"_s, u"feature"_s, {u"a.txt"_s}, preview};
        keep(h.host.chooseSwitch(request), switched);
        SwitchDialog *switchDialog = fresh<SwitchDialog>(h);
        QVERIFY(switchDialog);
        QCOMPARE(lines(switchDialog, u"switchPreviewLine"_s), preview);
        QVERIFY(part(switchDialog, u"switchPreview"_s)->isVisible());
        click(switchDialog, u"switchBring"_s);
        QTRY_VERIFY(switched->has_value());
        QCOMPARE(switched->value(), SwitchChoice::Bring);

        const auto rolledBack = answerOf<bool>();
        keep(h.host.confirmRollback(&window, u"main"_s, u"1a2b3c4"_s, u"Add the graph"_s, preview), rolledBack);
        ConfirmDialog *rollback = fresh<ConfirmDialog>(h);
        QVERIFY(rollback);
        QCOMPARE(rollback->objectName(), u"rollbackDialog"_s);
        QVERIFY(part<QLabel>(rollback, u"rollbackDialogText"_s)->text().startsWith(
            u"Ветка «main» будет перемещена к коммиту 1a2b3c4 — Add the graph."_s));
        QCOMPARE(lines(rollback, u"rollbackDialogPreviewLine"_s), preview);
        QVERIFY(part(rollback, u"rollbackDialogPreview"_s)->isVisible());
        // Still a question whose safe answer is Enter's.
        QTest::keyClick(rollback, Qt::Key_Return);
        QTRY_VERIFY(rolledBack->has_value());
        QCOMPARE(rolledBack->value(), false);
    }

    // In English: the choices carry exactly their English names, seen and spoken, and no text of
    // the new dialogs is left in Russian (the preview lines are localized as well).
    void englishNamesAndTexts()
    {
        WindowHarness h;
        h.system.language = u"en"_s;
        h.open();
        QVERIFY(AppLanguage::useEnglish);
        // A line the table knows, standing for a preview line the controller writes.
        const QStringList preview{u"Чисто"_s};

        const auto pulled = answerOf<std::optional<DivergedPullChoice>>();
        keep(h.host.chooseDivergedPull(DivergedPullRequest{u"main"_s, u"origin/main"_s, 3, 1, PullWay::Rebase, preview}),
             pulled);
        DivergedPullDialog *pull = fresh<DivergedPullDialog>(h);
        QVERIFY(pull);
        verifyChoiceButton(pull, u"divergedPullMerge"_s, u"Merge"_s);
        verifyChoiceButton(pull, u"divergedPullRebase"_s, u"Rebase"_s);
        QCOMPARE(part<QLabel>(pull, u"divergedPullText"_s)->text(),
                 u"Your branch “main” and “origin/main” have diverged: 3 new commits here, 1 there."_s);
        QCOMPARE(lines(pull, u"divergedPullPreviewLine"_s), QStringList{u"Clean"_s});
        verifyEnglish(pull);
        QTest::keyClick(pull, Qt::Key_Escape);
        QTRY_VERIFY(pulled->has_value());

        const auto detached = answerOf<std::optional<DetachedChoice>>();
        for (const DetachedRequest &request :
             {DetachedRequest{DetachedRequest::Step::Commit, 0, {}, {}},
              DetachedRequest{DetachedRequest::Step::Leave, 1, {u"Try a new layout"_s}, u"main"_s},
              DetachedRequest{DetachedRequest::Step::Leave, 2, {u"Try a new layout"_s, u"Add the graph"_s}, u"1a2b3c4"_s}}) {
            detached->reset();
            keep(h.host.chooseDetachedStep(request), detached);
            DetachedDialog *dialog = fresh<DetachedDialog>(h);
            QVERIFY(dialog);
            verifyChoiceButton(dialog, u"detachedCreateBranch"_s, u"Create branch here"_s);
            verifyEnglish(dialog);
            if (request.commits == 1) {
                QCOMPARE(part<QLabel>(dialog, u"detachedText"_s)->text(), u"1 commit belongs to no branch or tag:"_s);
                QCOMPARE(part<QLabel>(dialog, u"detachedAfter"_s)->text(),
                         u"Once you move to “main”, it can only be found by its hash."_s);
            }
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTRY_VERIFY(detached->has_value());
        }

        const auto merged = answerOf<std::optional<QString>>();
        MergeRequest request{{u"feature"_s}, u"main"_s, false, {u"origin/feature"_s}};
        Gate gate;
        request.preview = [&gate](QString candidate) { return gatedPreview(&gate, candidate); };
        keep(h.host.chooseMergeBranch(request), merged);
        MergeDialog *merge = fresh<MergeDialog>(h);
        QVERIFY(merge);
        QCOMPARE(part<QComboBox>(merge, u"mergeBranch"_s)->itemText(1), u"Remote branches"_s);
        QCOMPARE(part<QLabel>(merge, u"mergePreviewCaption"_s)->text(), u"What will happen"_s);
        QCOMPARE(lines(merge, u"mergePreviewLine"_s), QStringList{u"Working it out…"_s});
        verifyEnglish(merge);
        QTest::keyClick(merge, Qt::Key_Escape);
        QTRY_VERIFY(merged->has_value());
        finishedPreviews = 0;
        gate.open();
        QTRY_COMPARE(finishedPreviews, 1);
    }
};

QTEST_MAIN(SyncDialogsTest)
#include "tst_syncdialogs.moc"
