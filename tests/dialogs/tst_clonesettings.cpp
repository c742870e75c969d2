/*
 * Drives the clone-repository and settings dialogs inside a real application window built by
 * WindowHarness, by clicking and typing as a person would. The tests check field validation, the
 * Qt folder picker, the values handed back to a caller, translated texts, accessible names, where
 * documentation links go and what the settings file holds. The helpers part, text and click find
 * widgets by object name anywhere under a dialog. UrlCatcher takes the place of the platform
 * opener once QDesktopServices is pointed at it. AppLanguage::useEnglish is static and shared, so
 * cleanup sets it back to false after every test function.
 */
#include "app/TarnwickAppState.h"
#include "dialogs/CloneRepositoryDialog.h"
#include "dialogs/SettingsDialog.h"
#include "l10n/AppLanguage.h"
#include "widgets/Theme.h"

#include "Await.h"
#include "WindowHarness.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Where the platform's URL opener would have sent a link.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Every URL handed to open, in arrival order, so a test can compare the whole list at once.
    QList<QUrl> opened;

public Q_SLOTS:
    // This must remain a slot with this signature, because QDesktopServices::setUrlHandler calls
    // it by the method name "open".
    void open(const QUrl &url) { opened.append(url); }
};

// The clone and settings dialogs through the window's own dialog layer, clicked and typed into.
class CloneSettingsTest : public QObject
{
    Q_OBJECT

    template<typename T = QWidget>
    static T *part(QObject *dialog, const QString &name)
    {
        // findChild searches recursively and returns the first match, so widgets nested inside
        // layouts or sub-widgets are found as well.
        T *found = dialog->findChild<T *>(name);
        // A null result is returned to callers that dereference it directly, so the warning is
        // what names the widget that was not found.
        if (!found)
            qWarning("no %s", qPrintable(name));
        return found;
    }

    // The name must belong to a QLabel, since part<QLabel> gives null for any other widget type.
    static QString text(QObject *dialog, const QString &name) { return part<QLabel>(dialog, name)->text(); }
    static void click(QObject *dialog, const QString &name)
    {
        // QTest clicks the centre of the button, so the button must be shown for the press to
        // reach it.
        QTest::mouseClick(part<QAbstractButton>(dialog, name), Qt::LeftButton);
    }

    // What a screen reader says for each control a person can reach with the keyboard.
    static void verifyNamed(QWidget *dialog)
    {
        // Walks every descendant, not only direct children, so controls inside group boxes and
        // layouts are checked too.
        for (QWidget *widget : dialog->findChildren<QWidget *>()) {
            // Only widgets that can take focus and are shown inside the dialog must carry a name,
            // so hidden error labels and plain labels are skipped.
            if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(dialog))
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            // On failure the widget's objectName is reported, which identifies the control that is
            // silent to a screen reader.
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(widget->objectName()));
        }
    }

public:
    // QTEST_MAIN calls initMain before it creates the application. Turning native dialogs off
    // makes QFileDialog a Qt widget whose name field and button box the tests can find and type
    // into.
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

private Q_SLOTS:
    // Runs after each test function, including failed ones, so English left on by
    // cloneDialogAnswers cannot leak into the next test.
    void cleanup() { AppLanguage::useEnglish = false; }

    void cloneThroughTheDialog()
    {
        // Sets up a bare remote with a clone pushed into it, so the remote has commits, and a
        // "projects" folder that will serve as the clone's parent.
        WindowHarness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"team/app.git"_s);
        TestRepository::clonePushed(h.sandbox, remote, u"work"_s);
        const QString parent = h.sandbox.makeFolder(u"projects"_s);
        TarnwickApp &window = h.open();

        QTest::mouseClick(window.findChild<QAbstractButton *>(u"navClone"_s), Qt::LeftButton);
        auto *dialog = h.waitForDialog<CloneRepositoryDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"Клонировать репозиторий"_s);
        auto *url = part<QLineEdit>(dialog, u"cloneUrl"_s);
        auto *folder = part<QLineEdit>(dialog, u"cloneDestination"_s);
        // Focus arrives after the dialog is shown, through the event loop, so this waits rather
        // than checking once.
        QTRY_VERIFY(url->hasFocus());
        QVERIFY(folder->isReadOnly());
        QCOMPARE(folder->placeholderText(), u"Выберите папку назначения"_s);
        verifyNamed(dialog);

        // Both fields are checked on every press; blank counts as empty.
        QTest::keyClicks(url, u"   "_s);
        click(dialog, u"cloneConfirm"_s);
        QVERIFY(part(dialog, u"cloneUrlError"_s)->isVisible());
        QCOMPARE(text(dialog, u"cloneUrlError"_s), u"Укажите HTTPS или SSH URL репозитория"_s);
        QVERIFY(part(dialog, u"cloneDestinationError"_s)->isVisible());
        QCOMPARE(text(dialog, u"cloneDestinationError"_s), u"Выберите папку, в которую клонировать проект"_s);

        // A cancelled picker leaves the field and its error as they were.
        click(dialog, u"clonePickFolder"_s);
        auto *picker = h.waitForDialog<QFileDialog>();
        QVERIFY(picker);
        // The picker is parented to the clone dialog, so Escape closes only the picker. The
        // window's recursive findChild still sees the picker while it is open.
        QCOMPARE(picker->parent(), dialog);
        QTest::keyClick(picker, Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<QFileDialog *>());
        QCOMPARE(folder->text(), u""_s);
        QVERIFY(part(dialog, u"cloneDestinationError"_s)->isVisible());

        click(dialog, u"clonePickFolder"_s);
        picker = h.waitForDialog<QFileDialog>();
        QVERIFY(picker);
        // The picker starts in the sandbox, and typing "projects" before Open chooses that
        // subfolder. It is the same path that makeFolder returned as parent.
        picker->setDirectory(h.sandbox.path());
        QTest::keyClicks(part<QLineEdit>(picker, u"fileNameEdit"_s), u"projects"_s);
        QAbstractButton *choose = picker->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
        QCOMPARE(choose->text(), u"Выбрать папку"_s);
        QTest::mouseClick(choose, Qt::LeftButton);
        // The chosen folder reaches the field after the picker closes, through the event loop, so
        // this waits for the text to appear.
        QTRY_COMPARE(folder->text(), parent);
        QVERIFY(!part(dialog, u"cloneDestinationError"_s)->isVisible());

        // Typing does not clear the address error; Enter in the field submits, trimmed.
        url->setFocus();
        QTest::keyClicks(url, u"file://"_s + remote.path() + u"  "_s);
        QVERIFY(part(dialog, u"cloneUrlError"_s)->isVisible());
        QTest::keyClick(url, Qt::Key_Return);
        QTRY_VERIFY(!window.findChild<CloneRepositoryDialog *>());
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());
        // The clone is placed in a folder named after the last part of the remote path without
        // ".git": "team/app.git" under parent gives parent + "/app".
        QCOMPARE(window.state().snapshot()->path, parent + u"/app"_s);
        QCOMPARE(window.state().status(), u"Репозиторий клонирован"_s);
    }

    void cloneDialogAnswers()
    {
        WindowHarness h;
        TarnwickApp &window = h.open();
        // The outer optional stays empty until the dialog answers. An empty inner optional means
        // the dialog was cancelled, and a filled one holds the chosen target.
        std::optional<std::optional<CloneTarget>> answer;
        // The coroutine is started and its task is dropped. It resets answer first, so each
        // QTRY_VERIFY on answer waits for the current dialog's reply and not the previous one.
        const auto ask = [&](std::optional<QString> initialUrl) -> QCoro::Task<> {
            answer.reset();
            answer = co_await h.host.askCloneTarget(&window, std::move(initialUrl));
        };

        // With an address: it is filled in and focused, so the first press misses only the folder.
        ask(u"git@github.com:team/app.git"_s);
        auto *dialog = h.waitForDialog<CloneRepositoryDialog>();
        QVERIFY(dialog);
        auto *url = part<QLineEdit>(dialog, u"cloneUrl"_s);
        QCOMPARE(url->text(), u"git@github.com:team/app.git"_s);
        QTRY_VERIFY(url->hasFocus());
        click(dialog, u"cloneConfirm"_s);
        // Only the folder error appears, because the given address is not blank.
        QVERIFY(!part(dialog, u"cloneUrlError"_s)->isVisible());
        QVERIFY(part(dialog, u"cloneDestinationError"_s)->isVisible());
        // "Отмена" gives nothing, whatever the fields hold.
        part<QLineEdit>(dialog, u"cloneDestination"_s)->setText(u"/tmp"_s);
        click(dialog, u"cloneDialogCancel"_s);
        QTRY_VERIFY(answer.has_value());
        QVERIFY(!answer->has_value());

        // Both values come back trimmed.
        ask(u"  https://example.org/team/app.git \t"_s);
        dialog = h.waitForDialog<CloneRepositoryDialog>();
        part<QLineEdit>(dialog, u"cloneDestination"_s)->setText(u"  /srv/src  "_s);
        click(dialog, u"cloneConfirm"_s);
        QTRY_VERIFY(answer.has_value());
        QVERIFY(answer->has_value());
        QCOMPARE((*answer)->address, u"https://example.org/team/app.git"_s);
        QCOMPARE((*answer)->parentFolder, u"/srv/src"_s);

        // English: labels and buttons in English, "URL Git" and the field errors as written.
        AppLanguage::useEnglish = true;
        ask(std::nullopt);
        dialog = h.waitForDialog<CloneRepositoryDialog>();
        QCOMPARE(dialog->windowTitle(), u"Clone repository"_s);
        QCOMPARE(part(dialog, u"cloneUrl"_s)->accessibleName(), u"URL Git"_s);
        QCOMPARE(part(dialog, u"cloneDestination"_s)->accessibleName(), u"Parent folder"_s);
        QCOMPARE(part<QLineEdit>(dialog, u"cloneDestination"_s)->placeholderText(), u"Choose a destination folder"_s);
        QCOMPARE(part(dialog, u"clonePickFolder"_s)->toolTip(), u"Choose folder"_s);
        QCOMPARE(part<QPushButton>(dialog, u"cloneConfirm"_s)->text(), u"Clone"_s);
        QCOMPARE(part<QPushButton>(dialog, u"cloneDialogCancel"_s)->text(), u"Cancel"_s);
        click(dialog, u"cloneConfirm"_s);
        // The error texts are compared with the same strings as in the Russian run.
        QCOMPARE(text(dialog, u"cloneUrlError"_s), u"Укажите HTTPS или SSH URL репозитория"_s);
        QCOMPARE(text(dialog, u"cloneDestinationError"_s), u"Выберите папку, в которую клонировать проект"_s);
        // Escape rejects the dialog, which ends the pending ask with an empty inner optional.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(answer.has_value());
        QVERIFY(!answer->has_value());
    }

    // A picker that cannot open: its failure under the folder field, which keeps its text.
    void pickerFailureShownUnderTheField()
    {
        // A bare widget serves as parent, with no harness, so the dialog here is built directly
        // with a picker of the test's own.
        QWidget window;
        window.show();
        // The arguments are: no initial address, a picker coroutine, the light theme, and the
        // window as parent, which owns and later deletes the dialog.
        auto *dialog = new CloneRepositoryDialog(
            std::nullopt,
            [](QWidget *) -> QCoro::Task<std::optional<QString>> {
                // The exception comes out of the picker task when the dialog awaits it. The
                // co_return only makes the lambda a coroutine and is never reached.
                throw std::runtime_error("no picker on this display");
                co_return std::nullopt;
            },
            Theme::forBrightness(false), &window);
        dialog->show();
        auto *folder = part<QLineEdit>(dialog, u"cloneDestination"_s);
        folder->setText(u"/kept"_s);
        click(dialog, u"clonePickFolder"_s);
        QTRY_VERIFY(part(dialog, u"cloneDestinationError"_s)->isVisible());
        // The shown error is a fixed prefix followed by the exception's what() text.
        QCOMPARE(text(dialog, u"cloneDestinationError"_s), u"Не удалось выбрать папку: no picker on this display"_s);
        QCOMPARE(folder->text(), u"/kept"_s);
    }

    void settingsThroughTheDialog()
    {
        WindowHarness h;
        QList<QUrl> opened;
        // Replacing host.openUrl captures each link locally, so the platform opener is never used
        // for these clicks.
        h.host.openUrl = [&](const QUrl &url) { opened.append(url); };
        TarnwickApp &window = h.open();
        // Raw bytes of the settings file, kept so the cancel case can be checked as a
        // byte-for-byte match.
        const QByteArray settingsBefore = h.readSettings();

        QTest::mouseClick(window.findChild<QAbstractButton *>(u"navSettings"_s), Qt::LeftButton);
        auto *dialog = h.waitForDialog<SettingsDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"Настройки"_s);
        auto *language = part<QComboBox>(dialog, u"settingsLanguage"_s);
        auto *theme = part<QComboBox>(dialog, u"settingsTheme"_s);
        QCOMPARE(language->currentText(), u"По системе"_s);
        QCOMPARE(theme->currentText(), u"По системе"_s);
        auto *location = part<QLabel>(dialog, u"settingsLocation"_s);
        // The location label shows the running executable's path, and it can be selected with the
        // mouse so it can be copied.
        QCOMPARE(location->text(), QCoreApplication::applicationFilePath());
        QVERIFY(location->textInteractionFlags() & Qt::TextSelectableByMouse);
        verifyNamed(dialog);

        // The language choice turns the dialog's texts at once, before anything is saved.
        language->setFocus();
        // The language list is ordered system, Russian, English. Two Down presses move from index
        // 0 to index 2, English, and the texts change before anything is saved.
        QTest::keyClick(language, Qt::Key_Down);
        QTest::keyClick(language, Qt::Key_Down);
        QCOMPARE(language->currentText(), u"English"_s);
        QCOMPARE(dialog->windowTitle(), u"Settings"_s);
        QCOMPARE(text(dialog, u"settingsDialogTitle"_s), u"Settings"_s);
        QCOMPARE(text(dialog, u"settingsLanguageHeading"_s), u"Language"_s);
        QCOMPARE(text(dialog, u"settingsThemeHeading"_s), u"Theme"_s);
        QCOMPARE(text(dialog, u"settingsLocationHeading"_s), u"Application location"_s);
        QCOMPARE(text(dialog, u"settingsLinksHeading"_s), u"Documentation"_s);
        QCOMPARE(theme->itemText(2), u"Dark"_s);
        QCOMPARE(part<QPushButton>(dialog, u"settingsSave"_s)->text(), u"Save"_s);
        QCOMPARE(part<QPushButton>(dialog, u"settingsDialogCancel"_s)->text(), u"Cancel"_s);
        QCOMPARE(part(dialog, u"settingsRules"_s)->accessibleName(), u"User guide"_s);

        // A link opens its page in the dialog's language; the dialog stays.
        click(dialog, u"settingsRules"_s);
        // The link's lang parameter follows the choice in the dialog, "en" here, even though the
        // window itself is still Russian.
        QCOMPARE(opened, (QList<QUrl>{QUrl(u"https://tarnwick.app/rules.html?lang=en"_s)}));
        QVERIFY(dialog->isVisible());

        // Cancelled: the interface and the settings file as they were.
        click(dialog, u"settingsDialogCancel"_s);
        QTRY_VERIFY(!window.findChild<SettingsDialog *>());
        QVERIFY(!window.state().english());
        // After a cancel, the settings file must be identical, byte for byte, to what it was
        // before the dialog opened.
        QCOMPARE(h.readSettings(), settingsBefore);

        // Saved: the window switches at once and the file holds the choices.
        QTest::mouseClick(window.findChild<QAbstractButton *>(u"navSettings"_s), Qt::LeftButton);
        dialog = h.waitForDialog<SettingsDialog>();
        // Index 2 is English in the language list and "Dark" in the theme list, as checked through
        // the itemText call above.
        part<QComboBox>(dialog, u"settingsLanguage"_s)->setCurrentIndex(2);
        part<QComboBox>(dialog, u"settingsTheme"_s)->setCurrentIndex(2);
        click(dialog, u"settingsSave"_s);
        QTRY_VERIFY(window.state().english());
        QVERIFY(window.state().dark());
        QCOMPARE(window.locale().language(), QLocale::English);
        // The themes are compared by address, so forBrightness(true) must hand out one shared
        // instance for the dark theme.
        QCOMPARE(&window.theme(), &Theme::forBrightness(true));
        const QJsonObject saved = QJsonDocument::fromJson(h.readSettings()).object();
        // The saved choices appear as string values under these two JSON keys.
        QCOMPARE(saved.value(u"languagePreference"_s).toString(), u"en"_s);
        QCOMPARE(saved.value(u"themePreference"_s).toString(), u"dark"_s);

        // The window in English, the choice "ru": Russian texts, while the links the table knows
        // read in English and "Обратная связь" stays.
        QTest::mouseClick(window.findChild<QAbstractButton *>(u"navSettings"_s), Qt::LeftButton);
        dialog = h.waitForDialog<SettingsDialog>();
        QCOMPARE(dialog->windowTitle(), u"Settings"_s);
        part<QComboBox>(dialog, u"settingsLanguage"_s)->setCurrentIndex(1);
        QCOMPARE(text(dialog, u"settingsLanguageHeading"_s), u"Язык"_s);
        QCOMPARE(part<QPushButton>(dialog, u"settingsSave"_s)->text(), u"Сохранить"_s);
        QCOMPARE(part(dialog, u"settingsRules"_s)->accessibleName(), u"User guide"_s);
        QCOMPARE(part(dialog, u"settingsTerms"_s)->accessibleName(), u"Terms of service"_s);
        QCOMPARE(part(dialog, u"settingsPrivacy"_s)->accessibleName(), u"Privacy policy"_s);
        QCOMPARE(part(dialog, u"settingsFeedback"_s)->accessibleName(), u"Обратная связь"_s);
        click(dialog, u"settingsFeedback"_s);
        // The feedback link carries lang=ru from the dialog's choice, while the other known links
        // are still named in English.
        QCOMPARE(opened.last(), QUrl(u"https://tarnwick.app/feedback.html?lang=ru"_s));
        // "system" follows the window's locale, English now.
        part<QComboBox>(dialog, u"settingsLanguage"_s)->setCurrentIndex(0);
        QCOMPARE(part<QComboBox>(dialog, u"settingsLanguage"_s)->currentText(), u"System default"_s);

        // Escape cancels, so the window stays English even though the dialog was showing Russian.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<SettingsDialog *>());
        QVERIFY(window.state().english());

        // Without a stand-in, the link goes to the platform's URL opener.
        h.host.openUrl = {};
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(u"https"_s, &catcher, "open");
        QTest::mouseClick(window.findChild<QAbstractButton *>(u"navSettings"_s), Qt::LeftButton);
        dialog = h.waitForDialog<SettingsDialog>();
        click(dialog, u"settingsPrivacy"_s);
        // The handler is removed before the comparison. A failing QCOMPARE returns at once, and
        // the catcher would otherwise be destroyed while still registered.
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QCOMPARE(catcher.opened, (QList<QUrl>{QUrl(u"https://tarnwick.app/privacy.html?lang=en"_s)}));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<SettingsDialog *>());
    }
};

// Creates the application, calls initMain before that, and runs every private slot as a test
// function.
QTEST_MAIN(CloneSettingsTest)
#include "tst_clonesettings.moc"
