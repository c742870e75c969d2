/*
 * Tests how the desktop app fits among other programs: keyboard shortcuts and their tooltips,
 * refreshing when the user returns to the window, resolving a folder given on the command line,
 * folders dropped on the window, and handing a folder from a second running copy to the first.
 * Most tests build a Harness, which seeds a bare remote and a pushed clone, opens a TarnwickApp on
 * them and waits until the window is active. The process tests instead start the built executable
 * on the offscreen platform and watch its exit code, output and settings file.
 */
#include "app/InstanceChannel.h"
#include "app/TarnwickAppState.h"
#include "l10n/AppLanguage.h"
#include "views/Dashboard.h"
#include "views/TarnwickApp.h"

#include "AppHarness.h"
#include "Await.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Tarnwick among the user's other programs: the folder argument, one running instance, refresh on
// return, the keyboard shortcuts and folders dropped on the window.
class DesktopTest : public QObject
{
    Q_OBJECT

    struct Harness : AppHarness {
        // Declared first but left empty until open() is called, so the repositories below are set
        // up before any window exists.
        std::unique_ptr<TarnwickApp> window;
        // Must stay above repository: members are initialised in declaration order, and seeded()
        // pushes to this remote's path.
        TestRepository remote = TestRepository::createBare(sandbox, u"remote.git"_s);
        // A clone of the remote with one commit already pushed to main, so push and pull have an
        // upstream to work against.
        TestRepository repository = seeded();

        // Clones the remote, commits a.txt and pushes with -u so that main tracks origin/main.
        TestRepository seeded()
        {
            TestRepository clone = TestRepository::clone(sandbox, remote.path(), u"repo"_s);
            clone.commit(u"a.txt"_s, "a\n");
            clone.git({u"push"_s, u"--quiet"_s, u"-u"_s, u"origin"_s, u"main"_s});
            return clone;
        }

        // Replaces any earlier window, shows it and, when asked, waits for the repository to load.
        // It then waits for the window to become active so key presses reach its shortcuts. If
        // activation times out it only logs a warning and the test goes on.
        TarnwickApp &open(bool withRepository = true)
        {
            window = std::make_unique<TarnwickApp>(system, dialogs, environment);
            window->show();
            if (withRepository)
                await(window->state().openRepository(repository.path()));
            window->activateWindow();
            if (!QTest::qWaitFor([this] { return window->isActiveWindow(); }))
                qWarning("the window did not become active");
            return *window;
        }

        template<typename T = QWidget>
        T *child(const QString &name) const { return window->findChild<T *>(name); }
    };

    // QTest::keyClick takes the key and the modifiers separately, so the combination is split
    // here.
    static void press(QWidget *target, QKeyCombination keys)
    {
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
    }

private Q_SLOTS:
    // Runs after each test function and resets the static language flag, so English chosen in one
    // test does not carry into the next.
    void cleanup() { AppLanguage::useEnglish = false; }

    void shortcutsTriggerTheirOperations()
    {
        Harness h;
        TarnwickApp &window = h.open();
        TarnwickAppState &state = window.state();

        // F5 reloads: a file changed outside shows up.
        h.repository.write(u"a.txt"_s, "changed\n");
        // F5 reloads from disk, so the changed a.txt must show up among the snapshot's changes
        // before the staging step below.
        press(&window, QKeyCombination(Qt::Key_F5));
        QTRY_VERIFY(!state.snapshot()->changes.isEmpty());
        QTRY_VERIFY(!state.busy());

        // Ctrl+Enter commits from the commit message field.
        await(state.changes().stageAll());
        auto *message = h.child<QLineEdit>(u"commitMessage"_s);
        QVERIFY(message);
        message->setFocus();
        QTest::keyClicks(message, u"From the keyboard"_s);
        press(message, QKeyCombination(Qt::CTRL | Qt::Key_Return));
        // The status is in Russian because the harness does not choose English.
        QTRY_COMPARE(state.status(), u"Коммит создан"_s);
        QCOMPARE(h.repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s}).trimmed(), u"From the keyboard"_s);

        // Ctrl+Shift+P pushes; Ctrl+Shift+L pulls.
        press(&window, QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
        // Push is done once the remote's main names the same commit as the local head.
        QTRY_VERIFY(!state.busy() && h.remote.git({u"rev-parse"_s, u"main"_s}).trimmed() == h.repository.head());
        const QString statusAfterPush = state.status();
        press(&window, QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
        // The remote already matches after the push, so a changed status is the only sign that the
        // pull ran. The error check below then proves it succeeded.
        QTRY_VERIFY(state.status() != statusAfterPush);
        QTRY_VERIFY(!state.busy());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));

        // Ctrl+O opens the folder picker, Ctrl+, the settings.
        press(&window, QKeyCombination(Qt::CTRL | Qt::Key_O));
        // The fake dialogs record requests instead of opening them, so each shortcut should add
        // exactly one entry.
        QTRY_COMPARE(h.dialogs.folderRequests.size(), 1);
        press(&window, QKeyCombination(Qt::CTRL | Qt::Key_Comma));
        QTRY_COMPARE(h.dialogs.settingsShown.size(), 1);
    }

    // Each row gives the expected tooltips in the fixed order of the button names looped over
    // below, once per language.
    void shortcutsInTooltips_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QStringList>("tips"); // refresh, push, pull, commit, settings, folder entry
        QTest::newRow("ru") << false
                            << QStringList{u"Обновить (F5)"_s, u"Push (Ctrl+Shift+P)"_s, u"Pull (Ctrl+Shift+L)"_s,
                                           u"Создать коммит (Ctrl+Enter)"_s, u"Настройки (Ctrl+,)"_s,
                                           u"Репозиторий (Ctrl+O)"_s};
        QTest::newRow("en") << true
                            << QStringList{u"Refresh (F5)"_s, u"Push (Ctrl+Shift+P)"_s, u"Pull (Ctrl+Shift+L)"_s,
                                           u"Create commit (Ctrl+Enter)"_s, u"Settings (Ctrl+,)"_s,
                                           u"Repository (Ctrl+O)"_s};
    }
    void shortcutsInTooltips()
    {
        QFETCH(bool, english);
        Harness h;
        // The language is set on the fake system before open(), because the labels are fixed when
        // the window is built.
        h.system.language = english ? u"en"_s : u"ru"_s;
        TarnwickApp &window = h.open();
        QStringList tips;
        for (const QString &name : {u"refreshButton"_s, u"pushButton"_s, u"pullButton"_s, u"commitButton"_s,
                                    u"navSettings"_s, u"navRepository"_s})
            tips << h.child(name)->toolTip();
        QTEST(tips, "tips");
        // The accessible name is the bare label without the shortcut in brackets.
        QCOMPARE(h.child(u"refreshButton"_s)->accessibleName(), english ? u"Refresh"_s : u"Обновить"_s);
        Q_UNUSED(window);
    }

    void refreshOnReturn()
    {
        Harness h;
        TarnwickApp &window = h.open();
        TarnwickAppState &state = window.state();
        // Fetches first so the status already holds its final text, and later checks can show that
        // a quiet refresh leaves it alone.
        await(state.sync().fetch());
        const QString status = state.status();
        state.changes().setCommitMessage(u"половина мысли"_s);
        // Counts each changed signal, which stands for one redraw of the window.
        QSignalSpy changes(&state, &TarnwickAppState::changed);

        // Nothing changed outside: nothing new is drawn.
        await(state.refreshOnActivation());
        // With nothing changed on disk, a refresh on activation must not emit changed.
        QCOMPARE(changes.count(), 0);

        // A file changed: one redraw, the status and the message untouched, no busy state.
        h.repository.write(u"b.txt"_s, "new\n");
        // One new untracked file gives exactly one change and one signal. The commit message typed
        // earlier and the status stay as they were.
        await(state.refreshOnActivation());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(state.snapshot()->changes.size(), 1);
        QCOMPARE(state.status(), status);
        QCOMPARE(state.changes().commitMessage(), u"половина мысли"_s);

        // Through the window: away to another program and back reloads once.
        h.repository.write(u"c.txt"_s, "new\n");
        // Only a switch from inactive to active counts as a return, so both states are emitted in
        // order.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(state.snapshot()->changes.size(), 2);
        // Active again without having been away: nothing.
        const int before = changes.count();
        h.repository.write(u"d.txt"_s, "new\n");
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        // The test waits a fixed time because it checks that nothing happens, and QTRY cannot wait
        // for an absence.
        QTest::qWait(300);
        QCOMPARE(changes.count(), before);

        // While an operation runs, nothing is reloaded on its own.
        h.slowGit(u"0.5"_s);
        // The window is rebuilt with slow git so an operation is still running while the
        // activation refresh is tried.
        window.close();
        h.window.reset();
        TarnwickApp &slow = h.open(false);
        await(slow.state().openRepository(h.repository.path()));
        // The refresh is not awaited, so the state stays busy while the activation refresh runs.
        auto running = slow.state().refresh();
        QVERIFY(slow.state().busy());
        const auto shown = slow.state().snapshot();
        h.repository.write(u"e.txt"_s, "new\n");
        await(slow.state().refreshOnActivation());
        // The snapshot pointer itself must be unchanged: the refresh on activation skipped its
        // work instead of replacing the snapshot.
        QCOMPARE(slow.state().snapshot(), shown);
        // The running refresh is awaited so it finishes before the harness and its folders are
        // destroyed.
        await(std::move(running));
    }

    // Each argument is resolved against the same working folder. A dot gives that folder, and ".."
    // with a trailing slash is cleaned into a sibling path.
    void folderArguments_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("folder");
        QTest::newRow("dot") << u"."_s << u"/home/ann/src"_s;
        QTest::newRow("relative") << u"app"_s << u"/home/ann/src/app"_s;
        QTest::newRow("up and trailing slash") << u"../other/"_s << u"/home/ann/other"_s;
        QTest::newRow("absolute") << u"/srv/git/app"_s << u"/srv/git/app"_s;
    }
    void folderArguments()
    {
        QFETCH(QString, argument);
        // absoluteFolder is a static helper, so this test needs no window or repository.
        QTEST(InstanceChannel::absoluteFolder(argument, u"/home/ann/src"_s), "folder");
    }

    // The folder named at start opens instead of the last one and is remembered; one that is no
    // repository leaves the welcome screen with the loader's message.
    void folderNamedAtStart()
    {
        Harness h;
        const TestRepository other = TestRepository::create(h.sandbox, u"other"_s);
        other.commit(u"o.txt"_s, "o\n");
        // The settings point lastPath at the seeded repository, so opening the other folder shows
        // that a folder named at start wins over the last one.
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(h.repository.path()).toUtf8());
        {
            // This window lives in its own block, so it is destroyed before the loop builds new
            // ones.
            TarnwickApp window(h.system, h.dialogs, h.environment);
            window.state().requestOpen(other.path());
            QTRY_VERIFY(window.state().snapshot() && !window.state().busy());
            QCOMPARE(window.state().snapshot()->path, other.path());
            QCOMPARE(window.state().settings().recentRepositories().value(0), other.path());
        }
        // The first folder exists but is not a repository, and the second does not exist. Both
        // must leave no snapshot and an error in the status.
        for (const QString &folder : {h.sandbox.makeFolder(u"plain"_s), h.sandbox.pathFor(u"missing"_s)}) {
            // Settings are emptied each time so no last path gets opened in place of the folder
            // under test.
            h.writeSettings("{}");
            TarnwickApp window(h.system, h.dialogs, h.environment);
            // The window is shown because isVisible on the welcome status label below is only true
            // inside a shown window.
            window.show();
            window.state().requestOpen(folder);
            QTRY_VERIFY(window.state().statusIsError() && !window.state().busy());
            QVERIFY(!window.state().snapshot());
            QVERIFY(window.findChild<QWidget *>(u"welcomeStatus"_s)->isVisible());
            QVERIFY2(!window.state().status().isEmpty(), qPrintable(folder));
        }
    }

    void droppedFolderOpens()
    {
        Harness h;
        // Opened without a repository, so a snapshot can only appear through the drop.
        TarnwickApp &window = h.open(false);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(h.repository.path())});
        // Qt delivers a drop only after the enter event was accepted, so the enter is sent and
        // checked first.
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        QTRY_VERIFY(window.state().snapshot());
        QCOMPARE(window.state().snapshot()->path, h.repository.path());

        // A file is not taken.
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(h.repository.filePath(u"a.txt"_s))});
        QDragEnterEvent refused(QPoint(400, 300), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        // The acceptance flag is cleared first, so an accepted event afterwards could only come
        // from the window.
        refused.setAccepted(false);
        QApplication::sendEvent(&window, &refused);
        QVERIFY(!refused.isAccepted());
    }

    // Two real starts of the program: the second hands its folder over and ends at once.
    void secondStartHandsItsFolderOver()
    {
        AppHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"handed"_s);
        repository.commit(u"a.txt"_s, "a\n");
        QProcessEnvironment environment = h.environment;
        // The offscreen platform lets the real executable run without a display.
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

        QProcess first;
        first.setProcessEnvironment(environment);
        // The first copy starts with no folder, and the test waits for it to create its instance
        // file under the sandbox home.
        first.start(QStringLiteral(TARNWICK_EXECUTABLE), {});
        QVERIFY(first.waitForStarted());
        // The instance file showing up means the first copy is ready to receive, so the second
        // start can only hand over.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(h.sandbox.pathFor(u"home/.tarnwick/instance"_s)), 15000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(h.sandbox.path());
        // The relative name is resolved against the sandbox working folder into the repository's
        // absolute path before it is handed over.
        second.start(QStringLiteral(TARNWICK_EXECUTABLE), {u"handed"_s});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        // The first copy opening the folder is seen through its settings file, which comes to
        // contain the repository path.
        QTRY_VERIFY_WITH_TIMEOUT(h.readSettings().contains(repository.path().toUtf8()), 15000);
        QCOMPARE(first.state(), QProcess::Running);
        // The first copy keeps running on its own, so it is terminated to end the test.
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }

    void helpAndVersion()
    {
        AppHarness h;
        QProcessEnvironment environment = h.environment;
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // Both options must print to standard output and exit with 0. Help names the folder
        // argument, and version prints the program name and number.
        for (const QString &option : {u"--version"_s, u"--help"_s}) {
            QProcess program;
            program.setProcessEnvironment(environment);
            program.start(QStringLiteral(TARNWICK_EXECUTABLE), {option});
            QVERIFY(program.waitForFinished(10000));
            QCOMPARE(program.exitCode(), 0);
            const QString output = QString::fromUtf8(program.readAllStandardOutput());
            QVERIFY2(output.contains(option == u"--help" ? u"[folder]"_s : u"Tarnwick 0.2.1"_s), qPrintable(output));
        }
    }
};

// QTEST_MAIN builds the application object that these widget tests need.
QTEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
