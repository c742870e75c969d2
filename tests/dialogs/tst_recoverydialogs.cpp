/*
 * Drives the recovery dialogs (a yes/no confirmation, the switch with uncommitted changes, a
 * commit-message editor, the list of discarded work and the conflict resolver) through a shown
 * window from `WindowHarness`. Each test builds an `ask` helper that clears a shared answer slot,
 * starts one of `h.host`'s asking coroutines with `keep`, and picks up the dialog that appears
 * with `fresh`. The test then acts on named parts with clicks and keys, and waits with
 * `QTRY_VERIFY` until the slot is filled. `cleanup` resets the global English flag after each
 * test, so only `englishButtonNames` sees English texts.
 */
#include "dialogs/ConflictDialog.h"
#include "dialogs/DiscardedDialog.h"
#include "dialogs/RecoveryDialogs.h"
#include "l10n/AppLanguage.h"

#include "DialogParts.h"
#include "WindowHarness.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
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

// Returns an empty slot. The `ask` helpers reset it before every question, so `has_value()`
// becomes true only once that question has been answered.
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

// Builds a piece of saved work with a fixed hash, time and message, so entries differ only in the
// ref, branch and file names the tests check. An empty branch is what the list shows as "detached
// HEAD".
SavedWork saved(const QString &ref, const QString &branch, const QStringList &files)
{
    return {ref, u"0123456789abcdef0123456789abcdef01234567"_s, QDateTime(QDate(2024, 5, 3), QTime(14, 7)), branch,
            u"Незакоммиченные изменения"_s, files};
}

} // namespace

// The recovery dialogs through the window's own dialog layer: real widgets over a shown window,
// answered by clicks and keys as a person would.
class RecoveryDialogsTest : public QObject
{
    Q_OBJECT

    static QStringList names(int count)
    {
        // Builds `count` plain paths, e.g. `names(3)` gives src/file0.txt, src/file1.txt and
        // src/file2.txt, so the "… и ещё N" counts can be worked out from `count`.
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << u"src/file%1.txt"_s.arg(i);
        return files;
    }

public:
    // QtTest calls `initMain` before it creates the application, so the attribute is already set
    // when any dialog opens. Dialogs then stay Qt widgets that `findChild`, clicks and keys can
    // reach.
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

private Q_SLOTS:
    // Runs after every test function. `englishButtonNames` switches the process-wide flag on by
    // opening a window with an English system language, and this resets it so later tests compare
    // Russian texts.
    void cleanup() { AppLanguage::useEnglish = false; }

    void confirmAnswersOnlyAnExplicitYes()
    {
        WindowHarness h;
        TarnwickApp &window = h.open();
        const auto answer = answerOf<bool>();
        // Resets first, or a `QTRY_VERIFY` would pass on the previous question's answer. `keep`
        // runs the host's task and stores its result, and `fresh` returns the dialog that the call
        // put over the window.
        const auto ask = [&](bool destructive) {
            answer->reset();
            keep(h.host.confirm(&window, Confirmation{u"discardDialog"_s, u"Удалить ветку?"_s, u"Текст"_s, names(20),
                                                      u"Удалить"_s, destructive}),
                 answer);
            return fresh<ConfirmationDialog>(h);
        };

        ConfirmationDialog *dialog = ask(true);
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), u"discardDialog"_s);
        QCOMPARE(dialog->windowTitle(), u"Удалить ветку?"_s);
        auto *confirm = part<QPushButton>(dialog, u"discardDialogConfirm"_s);
        QCOMPARE(confirm->text(), u"Удалить"_s);
        QCOMPARE(confirm->property("role").toString(), u"error"_s);
        // A long list shows its first names and a count of the rest.
        QCOMPARE(part<QLabel>(dialog, u"discardDialogItemsMore"_s)->text(), u"… и ещё 8"_s);
        // The 12 shown names plus the "… и ещё 8" line make 13 labels inside the items part.
        QCOMPARE(part(dialog, u"discardDialogItems"_s)->findChildren<QLabel *>().size(), 13);
        // Enter presses "Отмена" when the yes destroys something.
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, false);

        dialog = ask(true);
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, false);

        dialog = ask(true);
        QVERIFY(dialog);
        click(dialog, u"discardDialogCancel"_s);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, false);

        dialog = ask(true);
        QVERIFY(dialog);
        click(dialog, u"discardDialogConfirm"_s);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, true);

        // A question that destroys nothing: Enter is the yes, and the button keeps its usual colour.
        dialog = ask(false);
        QVERIFY(dialog);
        QVERIFY(part(dialog, u"discardDialogConfirm"_s)->property("role").toString().isEmpty());
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, true);
    }

    void switchBringsLeavesOrCancels()
    {
        WindowHarness h;
        h.open();
        // The outer optional marks that an answer arrived, and the inner one is empty when the
        // dialog was cancelled rather than answered with Bring or Leave.
        const auto answer = answerOf<std::optional<SwitchChoice>>();
        const auto ask = [&] {
            answer->reset();
            keep(h.host.chooseSwitch(SwitchRequest{u"main"_s, u"feature/login"_s, names(11)}), answer);
            return fresh<SwitchDialog>(h);
        };

        SwitchDialog *dialog = ask();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), u"switchDialog"_s);
        QCOMPARE(part<QLabel>(dialog, u"switchText"_s)->text(),
                 u"На ветке «main» есть незакоммиченные изменения (11 файлов)."_s);
        // 11 files: the dialog lists 8 and counts the other 3.
        QCOMPARE(part<QLabel>(dialog, u"switchFilesMore"_s)->text(), u"… и ещё 3"_s);
        QCOMPARE(part<QPushButton>(dialog, u"switchBring"_s)->text(), u"Перенести изменения"_s);
        QCOMPARE(part<QPushButton>(dialog, u"switchLeave"_s)->text(), u"Оставить изменения здесь"_s);
        QVERIFY(part<QLabel>(dialog, u"switchBringMeaning"_s)->text().contains(u"«feature/login»"_s));
        QVERIFY(part<QLabel>(dialog, u"switchLeaveMeaning"_s)->text().contains(u"«main»"_s));
        click(dialog, u"switchBring"_s);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, SwitchChoice::Bring);

        dialog = ask();
        QVERIFY(dialog);
        click(dialog, u"switchLeave"_s);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, SwitchChoice::Leave);

        // Enter brings the changes along: the filled button is the default.
        dialog = ask();
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, SwitchChoice::Bring);

        dialog = ask();
        QVERIFY(dialog);
        click(dialog, u"switchDialogCancel"_s);
        QTRY_VERIFY(answer->has_value());
        // Cancel is told apart from a choice by an empty inner optional, not by a missing answer.
        QVERIFY(!answer->value().has_value());

        dialog = ask();
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());
    }

    void messageIsEditedAndTrimmed()
    {
        WindowHarness h;
        h.open();
        const auto answer = answerOf<std::optional<QString>>();
        const auto ask = [&](MessageRequest request) {
            answer->reset();
            keep(h.host.askMessage(std::move(request)), answer);
            return fresh<MessageDialog>(h);
        };
        // The fields in order are the object-name prefix, title, text, starting message, warning
        // and button text, and the prefix names every part looked up below.
        const MessageRequest amend{u"amendDialog"_s, u"Изменить последний коммит"_s, u"Текст"_s, u"Первая строка"_s,
                                   u"Коммит уже отправлен"_s, u"Изменить"_s};

        MessageDialog *dialog = ask(amend);
        QVERIFY(dialog);
        auto *field = part<QPlainTextEdit>(dialog, u"amendDialogMessage"_s);
        auto *confirm = part<QPushButton>(dialog, u"amendDialogConfirm"_s);
        QCOMPARE(field->toPlainText(), u"Первая строка"_s);
        QCOMPARE(part<QLabel>(dialog, u"amendDialogWarning"_s)->text(), u"Коммит уже отправлен"_s);
        QCOMPARE(confirm->text(), u"Изменить"_s);
        QVERIFY(confirm->isEnabled());
        // Blank is not a message.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QVERIFY(!confirm->isEnabled());
        QTest::keyClicks(field, u"  "_s);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!confirm->isEnabled());
        // Enter makes a new line; the blank lines around the message are left out of it.
        QTest::keyClicks(field, u"Fix"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClicks(field, u"  body"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(confirm->isEnabled());
        // Return in the field only made new lines, so nothing has been answered until the click.
        QVERIFY(!answer->has_value());
        click(dialog, u"amendDialogConfirm"_s);
        QTRY_VERIFY(answer->has_value());
        // `value_or` turns a cancel into "(none)", so a wrong outcome shows as a readable
        // mismatch.
        QCOMPARE(answer->value().value_or(u"(none)"_s), u"Fix\n\n  body"_s);

        // Ctrl+Enter confirms from the field; Escape cancels.
        dialog = ask(amend);
        QVERIFY(dialog);
        field = part<QPlainTextEdit>(dialog, u"amendDialogMessage"_s);
        // Waits until the field really has the focus, so the Ctrl+Return reaches the field as a
        // person's key press would.
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(answer->value().value_or(u"(none)"_s), u"Первая строка"_s);
        dialog = ask(amend);
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());

        // Where an empty message is allowed, blank is an answer; no warning, no warning line.
        MessageRequest empty{u"mergeMessageDialog"_s, u"Завершить слияние"_s, QString(), u"\n \n"_s, QString(),
                             u"Завершить"_s, true};
        dialog = ask(empty);
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QLabel *>(u"mergeMessageDialogWarning"_s));
        click(dialog, u"mergeMessageDialogConfirm"_s);
        QTRY_VERIFY(answer->has_value());
        // An empty `QString` here is an answer: a cancel would have given "(none)" through
        // `value_or`.
        QCOMPARE(answer->value().value_or(u"(none)"_s), QString());
    }

    void discardedEntryIsRestored()
    {
        WindowHarness h;
        h.open();
        const auto answer = answerOf<std::optional<DiscardedChoice>>();
        // Given newest first (3, 2, 1). The middle entry has no branch and five files, and the
        // last has four files.
        const QList<SavedWork> entries{saved(u"refs/tarnwick/discarded/3"_s, u"main"_s, {u"a.txt"_s}),
                                       saved(u"refs/tarnwick/discarded/2"_s, QString(), names(5)),
                                       saved(u"refs/tarnwick/discarded/1"_s, u"feature"_s, names(4))};
        const auto ask = [&](QList<SavedWork> shown) {
            answer->reset();
            keep(h.host.chooseDiscarded(std::move(shown)), answer);
            return fresh<DiscardedDialog>(h);
        };
        // The centre of a row in the viewport's coordinates, which is where `QTest` mouse events
        // on `list->viewport()` land.
        const auto rowCentre = [](QListWidget *list, int row) { return list->visualItemRect(list->item(row)).center(); };

        DiscardedDialog *dialog = ask(entries);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"Недавно отменённые"_s);
        auto *list = part<QListWidget>(dialog, u"discardedList"_s);
        QCOMPARE(list->count(), 3);
        // Newest first as given; a detached HEAD is named so; past three files, a count.
        QVERIFY(list->item(0)->text().contains(u"main"_s));
        QVERIFY(list->item(1)->text().contains(u"detached HEAD"_s));
        // Five files: three names, then "… и ещё 2" for the rest.
        QVERIFY2(list->item(1)->text().endsWith(u"src/file0.txt, src/file1.txt, src/file2.txt … и ещё 2"_s),
                 qPrintable(list->item(1)->text()));
        QVERIFY(list->item(2)->text().endsWith(u"src/file3.txt"_s)); // four fit: no "… и ещё 1"
        auto *restore = part<QPushButton>(dialog, u"discardedRestore"_s);
        QCOMPARE(restore->text(), u"Вернуть"_s);
        // The newest is chosen as the list opens: Enter restores it at once.
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(restore->isEnabled());
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value());
        QCOMPARE(answer->value()->ref, u"refs/tarnwick/discarded/3"_s);
        QVERIFY(!answer->value()->forget);

        dialog = ask(entries);
        list = part<QListWidget>(dialog, u"discardedList"_s);
        // Selecting the second row before pressing a button checks that the answer follows the
        // selection, not the row preselected on opening.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 1));
        QCOMPARE(part<QPushButton>(dialog, u"discardedDelete"_s)->text(), u"Удалить навсегда"_s);
        click(dialog, u"discardedDelete"_s);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value());
        QCOMPARE(answer->value()->ref, u"refs/tarnwick/discarded/2"_s);
        QVERIFY(answer->value()->forget);

        dialog = ask(entries);
        list = part<QListWidget>(dialog, u"discardedList"_s);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 1));
        click(dialog, u"discardedRestore"_s);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value());
        QCOMPARE(answer->value()->ref, u"refs/tarnwick/discarded/2"_s);
        QVERIFY(!answer->value()->forget);

        dialog = ask(entries);
        QVERIFY(dialog);
        list = part<QListWidget>(dialog, u"discardedList"_s);
        // A double click as the system delivers it: a click, then the second press as a double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 2));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 2));
        QTRY_VERIFY(answer->has_value());
        QCOMPARE((answer->value() ? answer->value()->ref : u"(none)"_s), u"refs/tarnwick/discarded/1"_s);

        // From the keyboard: the list has the focus on the newest entry; Space selects it, Enter restores.
        dialog = ask(entries);
        QVERIFY(dialog);
        list = part<QListWidget>(dialog, u"discardedList"_s);
        QTRY_VERIFY(list->hasFocus());
        // Space selects the focused newest entry, and Return then restores it (ref .../3, not
        // deleted).
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE((answer->value() ? answer->value()->ref : u"(none)"_s), u"refs/tarnwick/discarded/3"_s);

        dialog = ask(entries);
        QVERIFY(dialog);
        list = part<QListWidget>(dialog, u"discardedList"_s);
        // Closing returns no choice even with a row selected.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 0));
        click(dialog, u"discardedClose"_s);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());

        // Nothing put aside: a plain line and only "Закрыть".
        dialog = ask({});
        QVERIFY(dialog);
        QCOMPARE(part<QLabel>(dialog, u"discardedEmpty"_s)->text(), u"Отменённых изменений пока нет."_s);
        QVERIFY(!dialog->findChild<QListWidget *>());
        QVERIFY(!dialog->findChild<QPushButton *>(u"discardedRestore"_s));
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());
    }

    void conflictChoicesComeBackInOrder()
    {
        WindowHarness h;
        h.open();
        // Three conflict blocks: the first has a theirs side with a byte that is not UTF-8 on its
        // own, the second has an empty theirs side, and the third carries a base section between
        // the markers.
        const std::optional<ConflictText> text = ConflictText::parse(
            "top\n<<<<<<< HEAD\nm1\n=======\ncaf\xe9\n>>>>>>> side\nmid\n<<<<<<< HEAD\nm2\n=======\n>>>>>>> side\n"
            "<<<<<<< HEAD\nm3\n||||||| base\nb3\n=======\nt3\n>>>>>>> side\n"_ba);
        QVERIFY(text && text->blockCount() == 3);
        // One choice per block, in block order, or none if the file is not written.
        const auto answer = answerOf<std::optional<QList<ConflictText::Choice>>>();
        const auto ask = [&] {
            answer->reset();
            keep(h.host.resolveConflict(ConflictRequest{u"src/notes.txt"_s, *text}), answer);
            return fresh<ConflictDialog>(h);
        };
        using Choice = ConflictText::Choice;

        ConflictDialog *dialog = ask();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"src/notes.txt"_s);
        // Git's bytes shown as text: what is not UTF-8 shows as a replacement mark.
        QCOMPARE(part<QPlainTextEdit>(dialog, u"conflictBlock1TheirsText"_s)->toPlainText(), u"caf\uFFFD"_s);
        QCOMPARE(part<QPlainTextEdit>(dialog, u"conflictBlock2TheirsText"_s)->toPlainText(), QString());
        QCOMPARE(part(dialog, u"conflictBlock2Theirs"_s)->accessibleName(), u"Блок 2: их версия"_s);
        QCOMPARE(part<QPushButton>(dialog, u"conflictBlock2Both"_s)->text(), u"Обе"_s);
        auto *write = part<QPushButton>(dialog, u"conflictWrite"_s);
        QCOMPARE(write->text(), u"Записать файл"_s);
        // Writing stays disabled until each of the three blocks has a choice.
        QVERIFY(!write->isEnabled());
        // From the keyboard: the first choice has the focus, Space takes it.
        QTRY_VERIFY(part(dialog, u"conflictBlock1Mine"_s)->hasFocus());
        // Sends Space to the widget that actually holds the focus, which the line above checked is
        // block 1's "Mine".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(part<QPushButton>(dialog, u"conflictBlock1Mine"_s)->isChecked());
        click(dialog, u"conflictBlock3Both"_s);
        // Two blocks chosen out of three, so writing is still disabled.
        QVERIFY(!write->isEnabled());
        click(dialog, u"conflictBlock2Theirs"_s);
        QVERIFY(write->isEnabled());
        // A block's choices are exclusive: the last one counts.
        click(dialog, u"conflictBlock1Theirs"_s);
        QVERIFY(!part<QPushButton>(dialog, u"conflictBlock1Mine"_s)->isChecked());
        click(dialog, u"conflictWrite"_s);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(answer->value().has_value());
        // Block order, not click order: block 1 ends as Theirs because the later click replaced
        // Mine, block 2 is Theirs, block 3 is Both.
        QCOMPARE(*answer->value(), (QList<Choice>{Choice::Theirs, Choice::Theirs, Choice::Both}));

        // Closed without writing, whatever was chosen.
        dialog = ask();
        QVERIFY(dialog);
        // Every block has a choice, and a cancel still answers none.
        for (const QString &name : {u"conflictBlock1Mine"_s, u"conflictBlock2Mine"_s, u"conflictBlock3Mine"_s})
            click(dialog, name);
        click(dialog, u"conflictDialogCancel"_s);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());
        dialog = ask();
        QVERIFY(dialog);
        click(dialog, u"conflictClose"_s);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());
        dialog = ask();
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!answer->value().has_value());
    }

    // In English, the choices carry exactly their English names, seen and spoken.
    void englishButtonNames()
    {
        WindowHarness h;
        // Set before `open`, since opening the window is what turns `AppLanguage::useEnglish` on,
        // as checked next.
        h.system.language = u"en"_s;
        h.open();
        QVERIFY(AppLanguage::useEnglish);
        // Checks that the visible text and the name a screen reader speaks are the same English
        // words.
        const auto named = [](QWidget *dialog, const QString &name, const QString &text) {
            auto *button = dialog->findChild<QAbstractButton *>(name);
            QVERIFY2(button, qPrintable(name));
            QCOMPARE(button->text(), text);
            QCOMPARE(button->accessibleName(), text);
        };

        const auto switched = answerOf<std::optional<SwitchChoice>>();
        keep(h.host.chooseSwitch(SwitchRequest{u"main"_s, u"feature"_s, names(2)}), switched);
        SwitchDialog *switchDialog = fresh<SwitchDialog>(h);
        QVERIFY(switchDialog);
        named(switchDialog, u"switchBring"_s, u"Bring my changes"_s);
        named(switchDialog, u"switchLeave"_s, u"Leave my changes here"_s);
        QCOMPARE(part<QLabel>(switchDialog, u"switchText"_s)->text(), u"Branch “main” has uncommitted changes (2 files)."_s);
        QTest::keyClick(switchDialog, Qt::Key_Escape);
        // Waits for the dismissal's answer before the next request, so the next `fresh` finds the
        // new dialog.
        QTRY_VERIFY(switched->has_value());

        const auto restored = answerOf<std::optional<DiscardedChoice>>();
        keep(h.host.chooseDiscarded({saved(u"refs/tarnwick/discarded/1"_s, u"main"_s, names(1))}), restored);
        DiscardedDialog *discarded = fresh<DiscardedDialog>(h);
        QVERIFY(discarded);
        QCOMPARE(discarded->windowTitle(), u"Recently discarded"_s);
        named(discarded, u"discardedRestore"_s, u"Restore"_s);
        QTest::keyClick(discarded, Qt::Key_Escape);
        QTRY_VERIFY(restored->has_value());

        const auto resolved = answerOf<std::optional<QList<ConflictText::Choice>>>();
        const auto text = ConflictText::parse("<<<<<<< HEAD\nm\n=======\nt\n>>>>>>> side\n"_ba);
        QVERIFY(text);
        keep(h.host.resolveConflict(ConflictRequest{u"a.txt"_s, *text}), resolved);
        ConflictDialog *conflict = fresh<ConflictDialog>(h);
        QVERIFY(conflict);
        named(conflict, u"conflictWrite"_s, u"Write file"_s);
        QCOMPARE(part<QPushButton>(conflict, u"conflictBlock1Mine"_s)->text(), u"Mine"_s);
        QCOMPARE(part<QPushButton>(conflict, u"conflictBlock1Theirs"_s)->text(), u"Theirs"_s);
        QCOMPARE(part<QPushButton>(conflict, u"conflictBlock1Both"_s)->text(), u"Both"_s);
        // Spoken names of block buttons carry their block number before the choice name.
        QCOMPARE(part(conflict, u"conflictBlock1Both"_s)->accessibleName(), u"Block 1: Both"_s);
        QTest::keyClick(conflict, Qt::Key_Escape);
        QTRY_VERIFY(resolved->has_value());
    }
};

// `QTEST_MAIN` builds the application and runs each private slot as a test. The moc include is
// needed because the `Q_OBJECT` class lives in this .cpp.
QTEST_MAIN(RecoveryDialogsTest)
#include "tst_recoverydialogs.moc"
