/*
 * Drives the controller's clone, project-search and settings flows end to end against real git.
 * Each test builds a Harness, whose scripted dialogs give queued answers and record what they were
 * shown, then starts or opens a TarnwickAppState. It awaits the flow's task and checks the status
 * text, busy and cancel flags, the open snapshot and the settings file on disk. slowGit and a
 * script named git placed first on PATH keep an operation running, so refusals while busy and
 * cancellation can be observed.
 */
#include "app/TarnwickAppState.h"
#include "l10n/AppLanguage.h"

#include "AppHarness.h"
#include "Await.h"
#include "GitPrinting.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Clone, project search and settings: the controller's window-level flows, with scripted dialogs
// and real git.
class WindowFlowsTest : public QObject
{
    Q_OBJECT

    struct Harness : ControllerHarness {
        // Members initialise in declaration order after the base class, so seededRemote can
        // already use the base's sandbox; each Harness gets its own remote.
        TestRepository remote = seededRemote();
        QString parent = sandbox.makeFolder(u"projects"_s);

        // The bare remote gets one commit on main, pushed through a throwaway working clone, so a
        // clone of it has a branch and a file; git names the clone folder "app" after the remote's
        // last path part without ".git", which is why the tests expect parent + "/app".
        TestRepository seededRemote()
        {
            TestRepository bare = TestRepository::createBare(sandbox, u"team/app.git"_s);
            TestRepository work = TestRepository::clone(sandbox, bare.path(), u"work"_s);
            work.commit(u"readme.md"_s, "app\n");
            work.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"main"_s});
            return bare;
        }

        // Builds a fresh state with no repository open from the harness's dialogs, system and
        // environment; environment and PATH changes must be made before this call, as
        // cloneProgressAndStop does.
        TarnwickAppState &start()
        {
            state = std::make_unique<TarnwickAppState>(dialogs, system, environment);
            return *state;
        }

        // Parses the settings file as JSON; an empty or invalid file yields an empty object, so
        // value() then gives an empty string.
        QJsonObject settings() const { return QJsonDocument::fromJson(readSettings()).object(); }
    };

    // Gone, or a zombie that nothing waits for any more.
    static bool ended(const QByteArray &pid)
    {
        // The process state in /proc/<pid>/stat follows the parenthesised command name, so ") Z"
        // marks a zombie; an unopenable file means the process is gone.
        QFile stat(u"/proc/%1/stat"_s.arg(QString::fromLatin1(pid)));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z");
    }

private Q_SLOTS:
    // The language flag is a global that showSettingsDialog sets; resetting it keeps the next test
    // from starting in English.
    void cleanup() { AppLanguage::useEnglish = false; }

    void cloneOpensTheNewRepository()
    {
        Harness h;
        const TestRepository earlier = TestRepository::create(h.sandbox, u"earlier"_s);
        earlier.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.open(earlier.path());
        h.dialogs.cloneAnswers = {CloneTarget{h.remote.path(), h.parent}};
        QStringList statuses;
        // Records each distinct status as it changes, collapsing repeats, so the first entry is
        // what was shown when the clone began.
        connect(&state, &TarnwickAppState::changed, this, [&] {
            if (statuses.isEmpty() || statuses.last() != state.status())
                statuses << state.status();
        });

        await(state.cloning().showCloneDialog(nullptr));
        const QString cloned = h.parent + u"/app"_s;
        QVERIFY(state.snapshot());
        QCOMPARE(state.snapshot()->path, cloned);
        QCOMPARE(state.status(), u"Репозиторий клонирован"_s);
        QVERIFY(!state.statusIsError());
        QVERIFY(!state.busy());
        QVERIFY(!state.canCancel());
        QCOMPARE(statuses.value(0), u"Клонирую репозиторий…"_s);
        // The new clone goes to the front of the recent list, ahead of the repository opened
        // earlier.
        QCOMPARE(state.settings().recentRepositories(), (QStringList{cloned, earlier.path()}));
        QCOMPARE(h.settings().value(u"lastPath"_s).toString(), cloned);
        // One null entry: the dialog was opened once, with no address filled in.
        QCOMPARE(h.dialogs.cloneDialogUrls, (QList<std::optional<QString>>{std::nullopt}));
    }

    void refusedCloneKeepsTheOpenRepository()
    {
        Harness h;
        const TestRepository earlier = TestRepository::create(h.sandbox, u"earlier"_s);
        earlier.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.open(earlier.path());
        // The target exists and is not empty: git refuses, and nothing in it is touched.
        h.sandbox.makeFolder(u"projects/app"_s);
        QFile kept(h.parent + u"/app/kept.txt"_s);
        QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("mine") == 4);
        kept.close();
        // Taken before the clone, to prove that a refused clone writes nothing.
        const QByteArray settingsBefore = h.readSettings();
        h.dialogs.cloneAnswers = {CloneTarget{h.remote.path(), h.parent}};

        await(state.cloning().showCloneDialog(nullptr));
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().contains(u"already exists"_s), qPrintable(state.status()));
        // No progress percentage may remain in the error text.
        QVERIFY(!state.status().contains(u'%'));
        QVERIFY(!state.busy());
        QCOMPARE(state.snapshot()->path, earlier.path());
        QVERIFY(QFile::exists(h.parent + u"/app/kept.txt"_s));
        QCOMPARE(h.readSettings(), settingsBefore);
    }

    void cloneRefusedOrNotStarted()
    {
        Harness h;
        TarnwickAppState &state = h.start();

        // The dialog cannot open.
        h.dialogs.cloneDialogFails = true;
        // The address is passed, but the scripted dialog fails first; the status carries the
        // dialog's own error text.
        await(state.cloning().showCloneDialog(nullptr, u"git@host:a.git"_s));
        QCOMPARE(state.status(), u"Не удалось открыть окно клонирования: no dialog on this display"_s);
        QVERIFY(state.statusIsError());
        h.dialogs.cloneDialogFails = false;

        // Cancelled: nothing happens.
        await(state.cloning().showCloneDialog(nullptr));
        QVERIFY(!state.busy());
        QVERIFY(!state.snapshot());

        // Another operation runs: the refusal in the normal colour, and no dialog.
        h.slowGit(u"0.5"_s);
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        auto opening = state.openRepository(repository.path());
        QVERIFY(state.busy());
        // Counted beforehand, to prove the refusal opened no clone dialog.
        const qsizetype dialogsBefore = h.dialogs.cloneDialogUrls.size();
        await(state.cloning().showCloneDialog(nullptr));
        QCOMPARE(state.status(), u"Дождитесь завершения текущей операции."_s);
        QVERIFY(!state.statusIsError());
        QCOMPARE(h.dialogs.cloneDialogUrls.size(), dialogsBefore);
        // The project search is refused silently.
        await(state.cloning().showProjectSearchDialog(nullptr));
        QCOMPARE(h.dialogs.projectSearches, 0);
        // Awaited so the open finishes before the harness and its sandbox are destroyed.
        await(std::move(opening));
    }

    void searchHandsTheAddressToTheCloneDialog()
    {
        Harness h;
        TarnwickAppState &state = h.start();
        const QString address = u"file://"_s + h.remote.path();

        // Chosen, then the clone dialog cancelled: nothing is cloned.
        h.dialogs.projectSearchAnswers = {address};
        await(state.cloning().showProjectSearchDialog(nullptr));
        // No clone answer is queued, so the clone dialog, given the search's address, returns as
        // cancelled.
        QCOMPARE(h.dialogs.cloneDialogUrls, (QList<std::optional<QString>>{address}));
        QVERIFY(!QFileInfo::exists(h.parent + u"/app"_s));

        // Chosen and confirmed with a folder: cloned and opened.
        h.dialogs.projectSearchAnswers = {address};
        h.dialogs.cloneAnswers = {CloneTarget{address, h.parent}};
        await(state.cloning().showProjectSearchDialog(nullptr));
        QVERIFY(state.snapshot());
        QCOMPARE(state.snapshot()->path, h.parent + u"/app"_s);

        // Closed without a choice: no clone dialog.
        await(state.cloning().showProjectSearchDialog(nullptr));
        // The third search returned nothing, so the clone dialog count stays at the two calls
        // above.
        QCOMPARE(h.dialogs.cloneDialogUrls.size(), 2);
    }

    // A stand-in git that reports progress for a clone and then waits until it is stopped.
    void cloneProgressAndStop()
    {
        Harness h;
        // For a clone, the script creates .git in its fifth argument and prints two progress lines
        // to stderr ending in carriage returns. It then starts a long background sleep and saves
        // that sleep's pid, so the test can check that stopping reaches git's children; every
        // other command runs the real git.
        h.sandbox.writeScript(u"stub/git"_s, uR"(if [ "$1" = clone ]; then
  mkdir -p "$5/.git"
  printf 'Cloning into...\nReceiving objects:  12%% (12/100)\r' >&2
  sleep 0.2
  printf 'Receiving objects:  45%% (45/100)\r' >&2
  sleep 600 &
  echo $! > "$PIDS/sleeper"
  wait
fi
exec '%1' "$@")"_s.arg(TestSandbox::realGit()));
        h.environment.insert(u"PIDS"_s, h.sandbox.makeFolder(u"pids"_s));
        h.prependPath(h.sandbox.pathFor(u"stub"_s));
        TarnwickAppState &state = h.start();
        // The address is never contacted, since the script answers the clone; its last part makes
        // the target folder "slow".
        h.dialogs.cloneAnswers = {CloneTarget{u"https://example.invalid/team/slow.git"_s, h.parent}};

        auto clone = state.cloning().showCloneDialog(nullptr);
        QVERIFY(state.busy());
        QVERIFY(state.canCancel());
        // Polls until the second progress line has been parsed.
        QTRY_COMPARE(state.progress(), std::optional<int>(45));
        QCOMPARE(state.status(), u"Получение объектов: 45 %"_s);
        QVERIFY(QFileInfo::exists(h.parent + u"/slow/.git"_s));

        // Stopping must remove the partly created target folder while keeping its parent.
        state.cancelOperation();
        await(std::move(clone));
        QCOMPARE(state.status(), u"Клонирование отменено."_s);
        QVERIFY(!state.statusIsError());
        QVERIFY(!state.busy());
        QVERIFY(!state.progress());
        QVERIFY(!state.canCancel());
        QVERIFY(!QFileInfo::exists(h.parent + u"/slow"_s));
        QVERIFY(QFileInfo(h.parent).isDir());
        // Git's own children went with it.
        QFile pid(h.sandbox.pathFor(u"pids/sleeper"_s));
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const QByteArray sleeper = pid.readAll().trimmed();
        // Polls because the sleeper may need a moment to end after git is stopped.
        QTRY_VERIFY(ended(sleeper));
        QVERIFY(!state.snapshot());
    }

    // Each row gives git's phase text and percent, with -1 meaning no count, and the expected
    // Russian text and its English localisation.
    void progressTexts_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("russian");
        QTest::addColumn<QString>("english");
        QTest::newRow("receiving") << u"Receiving objects"_s << 45 << u"Получение объектов: 45 %"_s
                                   << u"Receiving objects: 45%"_s;
        QTest::newRow("deltas") << u"Resolving deltas"_s << 100 << u"Обработка дельт: 100 %"_s << u"Resolving deltas: 100%"_s;
        QTest::newRow("checkout") << u"Updating files"_s << 0 << u"Извлечение файлов: 0 %"_s << u"Checking out files: 0%"_s;
        // A phase the table does not know keeps git's own words and gets only the percent
        // formatting.
        QTest::newRow("git's own language") << u"Objets reçus"_s << 3 << u"Objets reçus: 3 %"_s << u"Objets reçus: 3%"_s;
        // The server's phases and transfers too small to count: named, never a stuck 0 %.
        QTest::newRow("the server's, no count") << u"remote: Enumerating objects"_s << -1 << u"Перечисление объектов…"_s
                                                << u"Enumerating objects…"_s;
        QTest::newRow("writing") << u"Writing objects"_s << 60 << u"Отправка объектов: 60 %"_s << u"Writing objects: 60%"_s;
    }
    void progressTexts()
    {
        QFETCH(QString, phase);
        QFETCH(int, percent);
        // progressText yields the Russian form; localize with true turns that into the English
        // one.
        const QString text = Workspace::progressText({phase, percent});
        QTEST(text, "russian");
        QTEST(AppLanguage::localize(text, true), "english");
    }

    void settingsAppliedAtOnceAndSaved()
    {
        Harness h;
        // Light system in Russian; stored preferences start as "system".
        h.system.isDark = false;
        h.system.language = u"ru"_s;
        TarnwickAppState &state = h.start();
        // Restored first, so that the dialog is shown the stored preferences.
        await(state.settings().restoreSettings());
        QSignalSpy changes(&state, &TarnwickAppState::changed);

        // Cancelled: nothing changes and nothing is written.
        await(state.settings().showSettingsDialog(nullptr));
        QCOMPARE(h.dialogs.settingsShown.size(), 1);
        QCOMPARE(h.dialogs.settingsShown[0].current.themePreference, u"system"_s);
        QCOMPARE(h.dialogs.settingsShown[0].current.languagePreference, u"system"_s);
        QCOMPARE(h.dialogs.settingsShown[0].executablePath, QCoreApplication::applicationFilePath());
        QCOMPARE(changes.count(), 0);
        QVERIFY(h.readSettings().isEmpty());

        // Saved: one redraw in the new theme and language, then the file.
        h.dialogs.settingsAnswers = {SettingsChoice{u"dark"_s, u"en"_s}};
        await(state.settings().showSettingsDialog(nullptr));
        // Theme and language change together in a single changed signal.
        QCOMPARE(changes.count(), 1);
        QVERIFY(state.dark());
        QVERIFY(state.english());
        QVERIFY(AppLanguage::useEnglish);
        QCOMPARE(h.settings().value(u"themePreference"_s).toString(), u"dark"_s);
        QCOMPARE(h.settings().value(u"languagePreference"_s).toString(), u"en"_s);

        // The dialog is shown the saved choices; "system" follows the system again.
        h.dialogs.settingsAnswers = {SettingsChoice{u"system"_s, u"ru"_s}};
        await(state.settings().showSettingsDialog(nullptr));
        // Index 2 is the third dialog shown; it receives the choices saved by the second.
        QCOMPARE(h.dialogs.settingsShown[2].current.themePreference, u"dark"_s);
        QCOMPARE(h.dialogs.settingsShown[2].current.languagePreference, u"en"_s);
        QVERIFY(!state.dark());
        // With the theme preference back at "system", a system change to dark reaches the state at
        // once.
        h.system.setDark(true);
        QVERIFY(state.dark());
        QVERIFY(!state.english());
        QVERIFY(!AppLanguage::useEnglish);
        QCOMPARE(h.settings().value(u"themePreference"_s).toString(), u"system"_s);
        QCOMPARE(h.settings().value(u"languagePreference"_s).toString(), u"ru"_s);

        // While another operation runs, preferences can still change.
        h.slowGit(u"0.4"_s);
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        auto opening = state.openRepository(repository.path());
        QVERIFY(state.busy());
        h.dialogs.settingsAnswers = {SettingsChoice{u"light"_s, u"en"_s}};
        await(state.settings().showSettingsDialog(nullptr));
        QVERIFY(state.english());
        QVERIFY(!state.dark());
        await(std::move(opening));
    }
};

// The dialogs are scripted, so no widget application is needed.
QTEST_GUILESS_MAIN(WindowFlowsTest)
#include "tst_windowflows.moc"
