/*
 * Exercises the settings file end to end. Each test writes raw bytes to the settings path in a
 * Harness sandbox, builds a TarnwickAppState, awaits restoreSettings, then checks both what the
 * state reports and the exact bytes left on disk. A file that settings::decode accepts must stay
 * byte-identical after a load. One it rejects must reappear whole as a settings.json.unreadable-*
 * sibling in home/.tarnwick. Further tests cover the folder fallback order, interrupted and
 * truncated writes, unwritable or blocked paths, and a DeletedBranchEvent round trip through its
 * JSON form.
 */
#include "platform/AtomicFile.h"
#include "app/SettingsDocument.h"
#include "app/TarnwickAppState.h"

#include "Await.h"
#include "AppHarness.h"

#include <QScopeGuard>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// The settings file, on disk, with HOME and USERPROFILE pointed into temporary folders.
class SettingsTest : public QObject
{
    Q_OBJECT

    struct Harness : AppHarness {
        // Builds a fresh state on the harness's dialogs, system and environment and blocks until
        // its settings restore finishes, so callers see the file as loaded. Returning a unique_ptr
        // lets a test end one state before it builds the next from the same file.
        std::unique_ptr<TarnwickAppState> restored()
        {
            auto state = std::make_unique<TarnwickAppState>(dialogs, system, environment);
            await(state->settings().restoreSettings());
            return state;
        }
    };

    // A function-local static, built once and shared by every test: 40 lowercase hex characters.
    // Tests make invalid hashes from it by cutting it to 39 characters or upper-casing it, and
    // restore must reject both.
    static const QString &hash()
    {
        static const QString value = u"0123456789abcdef0123456789abcdef01234567"_s;
        return value;
    }

    // Collects the files that a failed load moved aside, matched by the settings.json.unreadable-*
    // pattern among plain files only. Tests expect none after a readable load and exactly one
    // after an unreadable one.
    static QStringList unreadableFiles(const Harness &h)
    {
        const QDir folder(h.sandbox.pathFor(u"home/.tarnwick"_s));
        QStringList files;
        for (const QString &name : folder.entryList({u"settings.json.unreadable-*"_s}, QDir::Files))
            files << folder.filePath(name);
        return files;
    }

private Q_SLOTS:
    // Pins the exact saved layout: keys in the fixed order themePreference, languagePreference,
    // lastPath, recentRepositories, deletedBranches, with no whitespace, non-ASCII written
    // unescaped, and the unknown extra key inside the event dropped. No explicit save is awaited,
    // so opening the repository is what rewrites the file.
    void writtenDocumentIsExact()
    {
        Harness h;
        // A non-ASCII folder name checks that the path is written as raw UTF-8 in both lastPath
        // and the recent list.
        const TestRepository repository = TestRepository::create(h.sandbox, u"проект"_s);
        repository.commit(u"a.txt"_s, "a\n");
        h.writeSettings("{\"themePreference\":\"dark\",\"languagePreference\":\"ru\",\"recentRepositories\":[\"C:\\\\old\"],"
                        "\"deletedBranches\":[{\"repository\":\"C:\\\\old\",\"branch\":\"фича\",\"hash\":\""
                        + hash().toUtf8() + "\",\"deletedAt\":\"2024-05-01T12:30:00.123\",\"extra\":1}]}");
        auto state = h.restored();
        await(state->openRepository(repository.path()));

        // After the open, lastPath is the repository, which is placed ahead of the older entry in
        // recentRepositories; the preferences and the single event keep their values.
        const QByteArray expected = "{\"themePreference\":\"dark\",\"languagePreference\":\"ru\",\"lastPath\":\""
            + repository.path().toUtf8() + "\",\"recentRepositories\":[\"" + repository.path().toUtf8()
            + "\",\"C:\\\\old\"],\"deletedBranches\":[{\"repository\":\"C:\\\\old\",\"branch\":\"фича\",\"hash\":\""
            + hash().toUtf8() + "\",\"deletedAt\":\"2024-05-01T12:30:00.123\"}]}";
        QCOMPARE(h.readSettings(), expected);
    }

    // With no file at all, restore uses defaults. The save then writes system for both
    // preferences, an explicit null lastPath and empty arrays, and a state restored from that
    // output has no repository and no snapshot after initializeApp.
    void savingWithoutRepository()
    {
        Harness h;
        {
            auto state = h.restored();
            await(state->settings().saveSettings());
        }
        QCOMPARE(h.readSettings(), QByteArray("{\"themePreference\":\"system\",\"languagePreference\":\"system\","
                                              "\"lastPath\":null,\"recentRepositories\":[],\"deletedBranches\":[]}"));
        auto next = h.restored();
        QCOMPARE(next->repositoryPath(), u""_s);
        await(next->initializeApp());
        QVERIFY(!next->snapshot());
    }

    // The folder is chosen in this order: HOME, then USERPROFILE when HOME is missing, then the
    // current working folder when both are missing. Each time, the .tarnwick folder exists once
    // settingsFile has been awaited.
    void applicationFolderFallbacks()
    {
        Harness h;
        h.environment.remove(u"HOME"_s);
        const QString profile = h.sandbox.makeFolder(u"profile"_s);
        h.environment.insert(u"USERPROFILE"_s, profile);
        auto fromProfile = std::make_unique<TarnwickAppState>(h.dialogs, h.system, h.environment);
        QCOMPARE(await(fromProfile->settings().settingsFile()), profile + u"/.tarnwick/settings.json"_s);
        QVERIFY(QFileInfo(profile + u"/.tarnwick"_s).isDir());

        h.environment.remove(u"USERPROFILE"_s);
        const QString working = h.sandbox.makeFolder(u"working"_s);
        const QString previous = QDir::currentPath();
        QDir::setCurrent(working);
        auto fromWorkingFolder = std::make_unique<TarnwickAppState>(h.dialogs, h.system, h.environment);
        const QString file = await(fromWorkingFolder->settings().settingsFile());
        // Restored before any check runs, because a failing QCOMPARE returns from the test and
        // would otherwise leave the whole process in the sandbox folder.
        QDir::setCurrent(previous);
        QCOMPARE(file, working + u"/.tarnwick/settings.json"_s);
        QVERIFY(QFileInfo(working + u"/.tarnwick"_s).isDir());
    }

    // Each row holds raw file bytes and the expected results of restoring them: both preferences
    // coded as -1/0/1, the recent list, the number of deleted-branch events kept, and the
    // repository path that ends up open.
    void restoreRules_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("dark");    // -1 none, 0 false, 1 true
        QTest::addColumn<int>("english"); // likewise
        QTest::addColumn<QStringList>("recent");
        QTest::addColumn<int>("events");
        QTest::addColumn<QString>("repositoryPath");

        // A numeric themePreference reads as unset while languagePreference and the recent list
        // still load. An array lastPath and an object deletedBranches are ignored the same way, so
        // no path opens and no events are kept.
        QTest::newRow("wrong type costs only its key")
            << QByteArray("{\"themePreference\":3,\"languagePreference\":\"en\",\"recentRepositories\":[\"/a\"],"
                          "\"lastPath\":[],\"deletedBranches\":{}}")
            << -1 << 1 << QStringList{u"/a"_s} << 0 << u""_s;
        // An unrecognised theme name falls back to the older boolean dark key, so dark true gives
        // 1.
        QTest::newRow("unknown theme falls back to dark")
            << QByteArray("{\"themePreference\":\"blue\",\"dark\":true,\"languagePreference\":\"en\"}") << 1 << 1
            << QStringList{} << 0 << u""_s;
        // Without dark, the theme stays unset. The unknown language name falls back to the older
        // english key, and its value false gives 0.
        QTest::newRow("unknown theme without dark")
            << QByteArray("{\"themePreference\":\"blue\",\"languagePreference\":\"xx\",\"english\":false}") << -1 << 0
            << QStringList{} << 0 << u""_s;
        // A recognised name takes precedence over the older key: light gives 0 despite dark true,
        // and system gives unset despite english true.
        QTest::newRow("named preferences win over the old keys")
            << QByteArray("{\"themePreference\":\"light\",\"dark\":true,\"languagePreference\":\"system\",\"english\":true}")
            << 0 << -1 << QStringList{} << 0 << u""_s;
        // Numbers, null, empty strings and all-blank strings are dropped. The entries that remain
        // are not trimmed, so " /a " keeps its spaces.
        QTest::newRow("bad recent entries dropped, others untrimmed")
            << QByteArray("{\"recentRepositories\":[1,\"\",\"  \",\" /a \",null,\"/b\"]}") << -1 << -1
            << QStringList{u" /a "_s, u"/b"_s} << 0 << u""_s;
        // Nine listed entries plus lastPath would make ten. /new goes first and the list is cut to
        // its first 8, which drops /8 and /9.
        QTest::newRow("last path goes to the front, list cut to 8")
            << QByteArray("{\"lastPath\":\"/new\",\"recentRepositories\":[\"/1\",\"/2\",\"/3\",\"/4\",\"/5\",\"/6\",\"/7\","
                          "\"/8\",\"/9\"]}")
            << -1 << -1 << QStringList{u"/new"_s, u"/1"_s, u"/2"_s, u"/3"_s, u"/4"_s, u"/5"_s, u"/6"_s, u"/7"_s} << 0
            << u"/new"_s;
        // No duplicate is kept: /2 leaves its old place and goes ahead of /1.
        QTest::newRow("last path already listed moves to the front")
            << QByteArray("{\"lastPath\":\"/2\",\"recentRepositories\":[\"/1\",\"/2\"]}") << -1 << -1
            << QStringList{u"/2"_s, u"/1"_s} << 0 << u"/2"_s;
        // Null values behave exactly like absent keys, leaving every value at its default.
        QTest::newRow("nulls are missing keys")
            << QByteArray("{\"themePreference\":null,\"lastPath\":null,\"deletedBranches\":null}") << -1 << -1
            << QStringList{} << 0 << u""_s;
        // Five entries, and only the first is valid. The 39-character hash, the upper-case hash,
        // the numeric branch and the bare string are each rejected on their own, so events is 1. A
        // deletedAt of "t" is accepted.
        QTest::newRow("bad events dropped one by one")
            << ("{\"deletedBranches\":[{\"repository\":\"/r\",\"branch\":\"b\",\"hash\":\"" + hash().toUtf8()
                + "\",\"deletedAt\":\"t\"},{\"repository\":\"/r\",\"branch\":\"b\",\"hash\":\"" + hash().left(39).toUtf8()
                + "\",\"deletedAt\":\"t\"},{\"repository\":\"/r\",\"branch\":\"b\",\"hash\":\"" + hash().toUpper().toUtf8()
                + "\",\"deletedAt\":\"t\"},{\"repository\":\"/r\",\"branch\":2,\"hash\":\"" + hash().toUtf8()
                + "\",\"deletedAt\":\"t\"},\"text\"]}")
            << -1 << -1 << QStringList{} << 1 << u""_s;
        // These last three rows cannot be read as a JSON object at all, so every value reads as
        // default.
        QTest::newRow("not an object") << QByteArray("[1,2]") << -1 << -1 << QStringList{} << 0 << u""_s;
        QTest::newRow("not JSON") << QByteArray("{\"themePreference\":\"dark\"") << -1 << -1 << QStringList{} << 0
                                  << u""_s;
        // The \xff byte is not valid UTF-8, so one bad byte inside a string rejects an otherwise
        // complete document.
        QTest::newRow("not UTF-8") << QByteArray("{\"themePreference\":\"dark\",\"lastPath\":\"\xff\"}") << -1 << -1
                                   << QStringList{} << 0 << u""_s;
    }
    // Checks each restored value, then uses the app's own decoder to decide what the file on disk
    // must look like. Decodable input must be byte-identical. Undecodable input must be gone from
    // the settings path and found whole in the single moved-aside file.
    void restoreRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, dark);
        QFETCH(int, english);
        QFETCH(QStringList, recent);
        QFETCH(int, events);
        QFETCH(QString, repositoryPath);
        Harness h;
        h.writeSettings(json);
        const auto state = h.restored();
        // Maps optional<bool> onto the table's coding, so one int column can express unset, false
        // and true.
        const auto asInt = [](std::optional<bool> value) { return value ? int(*value) : -1; };
        QCOMPARE(asInt(state->settings().darkPreference()), dark);
        QCOMPARE(asInt(state->settings().englishPreference()), english);
        QCOMPARE(state->settings().recentRepositories(), recent);
        QCOMPARE(state->workspace().deletedBranches().size(), events);
        QCOMPARE(state->repositoryPath(), repositoryPath);
        // Reading never changes the file; one that cannot be read at all is moved aside whole, so
        // that no later save can overwrite it.
        const QStringList aside = unreadableFiles(h);
        if (settings::decode(json)) {
            QCOMPARE(h.readSettings(), json);
            QVERIFY(aside.isEmpty());
        } else {
            QVERIFY(!QFile::exists(h.settingsPath()));
            QCOMPARE(aside.size(), 1);
            QFile kept(aside.first());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), json);
        }
    }

    // The network silence limit: read when it is a whole number of seconds in range, written only
    // when it is not the default.
    void silenceLimitSetting()
    {
        // 30 is accepted. 5 is out of range and the string "30" is not a whole number, so both
        // fall back to 120 seconds, as the missing key does.
        const QList<std::pair<QByteArray, int>> cases{{"{\"networkSilenceSeconds\":30}", 30},
                                                      {"{\"networkSilenceSeconds\":5}", 120},
                                                      {"{\"networkSilenceSeconds\":\"30\"}", 120},
                                                      {"{}", 120}};
        for (const auto &[json, seconds] : cases) {
            Harness h;
            h.writeSettings(json);
            auto state = h.restored();
            QCOMPARE(state->workspace().silenceLimit(), std::chrono::milliseconds(std::chrono::seconds(seconds)));
            // In the 5 and "30" rows the original bytes contain the key, so the check after the
            // save passes only if the file was really rewritten. Changing the last and recent
            // repositories gives the save something new to write.
            state->settings().setLastRepository(QString());
            state->settings().rememberRepository(u"/changed"_s);
            await(state->settings().saveSettings());
            QCOMPARE(h.readSettings().contains("networkSilenceSeconds"), seconds != 120);
        }
    }

    // A value of the wrong type, as a hand edit leaves it: that key reads as its default, the rest
    // of the file survives, the user is told once, and the file is not rewritten by opening the
    // repository it names or by a reload.
    void handEditedValueKeepsTheRest()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        const QByteArray json = "{\"themePreference\":\"dark\",\"lastPath\":\"" + repository.path().toUtf8()
            + "\",\"recentRepositories\":[\"" + repository.path().toUtf8() + "\",\"/srv/другой\"],"
              "\"deletedBranches\":[{\"repository\":\"/srv/другой\",\"branch\":\"фича\",\"hash\":\""
            + hash().toUtf8() + "\",\"deletedAt\":\"t\"}],\"writeCommitGraph\":\"false\"}";
        h.writeSettings(json);
        TarnwickAppState state(h.dialogs, h.system, h.environment);
        await(state.initializeApp());
        QVERIFY(state.snapshot());
        QCOMPARE(state.workspace().deletedBranches().size(), 1);
        QCOMPARE(state.settings().recentRepositories(), (QStringList{repository.path(), u"/srv/другой"_s}));
        QCOMPARE(state.settings().darkPreference(), std::optional<bool>(true));
        // The bad value reads as its default, and the check shows that default leaves the graph
        // keeper enabled.
        QVERIFY(state.workspace().graphKeeper().enabled());
        QCOMPARE(state.status(),
                 u"Неверные значения в файле настроек заменены значениями по умолчанию: writeCommitGraph"_s);
        QVERIFY(state.statusIsError());
        // initializeApp opened lastPath and refresh reloads it, yet the file must still equal the
        // original bytes, bad value included.
        await(state.refresh());
        QCOMPARE(h.readSettings(), json);

        // Something remembered changes: the whole state is written, the rest intact.
        repository.git({u"branch"_s, u"old"_s});
        // One yes answer is queued for the delete confirmation. Deleting the branch records a
        // second event, which is the change that makes the state save.
        h.dialogs.deleteAnswers = {true};
        await(state.branches().confirmDeleteBranch(nullptr, u"old"_s));
        // Checked through decode rather than byte-wise: the second event, the same recent list and
        // the dark preference must all be in the rewritten file.
        const auto written = settings::decode(h.readSettings());
        QVERIFY(written);
        QCOMPARE(written->deletedBranches.size(), 2);
        QCOMPARE(written->recentRepositories, state.settings().recentRepositories());
        QCOMPARE(written->darkPreference, std::optional<bool>(true));
    }

    void interruptedSaveKeepsTheOldFile()
    {
        Harness h;
        const QByteArray old = "{\"recentRepositories\":[\"/kept\"]}";
        h.writeSettings(old);
        const bool written = [&] {
            try {
                // The callback given to writeFileAtomically throws. The surrounding lambda turns
                // either a false return or that exception into false.
                return writeFileAtomically(h.settingsPath(), "{\"recentRepositories\":[]}",
                                           [] { throw std::runtime_error("power cut"); });
            } catch (const std::runtime_error &) {
                return false;
            }
        }();
        QVERIFY(!written);
        QCOMPARE(h.readSettings(), old);
        // Only settings.json is listed, so no other plain file from the aborted write remains
        // beside it.
        QCOMPARE(QDir(h.sandbox.pathFor(u"home/.tarnwick"_s)).entryList(QDir::Files), QStringList{u"settings.json"_s});
        QCOMPARE(h.restored()->settings().recentRepositories(), QStringList{u"/kept"_s});
    }

    // A file cut off anywhere (a crash of another program, a full disk, an edit by hand): every
    // load falls back without crashing, what the file held is never lost (a cut that still parses
    // is kept where it is, one that does not is moved aside whole), and the next save is whole.
    void truncatedAtEveryByte()
    {
        Harness h;
        const QByteArray whole = "{\"themePreference\":\"dark\",\"languagePreference\":\"en\",\"lastPath\":\"/home/ann/app\","
                                 "\"recentRepositories\":[\"/home/ann/app\",\"/srv/проект\"],\"deletedBranches\":[{\"repository\":"
                                 "\"/home/ann/app\",\"branch\":\"фича\",\"hash\":\"" + hash().toUtf8()
            + "\",\"deletedAt\":\"2024-05-01T12:30:00.123\"}]}";
        // length runs from 0 (an empty file) up to the full size inclusive, so the last pass
        // restores and saves the intact document.
        for (qsizetype length = 0; length <= whole.size(); ++length) {
            const QByteArray cut = whole.left(length);
            // One harness serves every length, and each pass overwrites the file the previous save
            // wrote.
            h.writeSettings(cut);
            auto state = h.restored();
            const QStringList aside = unreadableFiles(h);
            if (aside.isEmpty()) {
                QCOMPARE(h.readSettings(), cut);
            } else {
                QFile kept(aside.first());
                QVERIFY(kept.open(QIODevice::ReadOnly));
                QCOMPARE(kept.readAll(), cut);
                // Removing the moved-aside copy keeps at most one such file, so the next pass's
                // first() is its own.
                QVERIFY(kept.remove());
            }
            // Whatever was loaded, the save must produce a file that decode accepts. The failing
            // length is printed with the check.
            await(state->settings().saveSettings());
            QVERIFY2(settings::decode(h.readSettings()).has_value(), qPrintable(QString::number(length)));
        }
        QCOMPARE(h.restored()->workspace().deletedBranches().size(), 1); // the whole file, restored and saved, lost nothing
    }

    void failedSaveIsSilent()
    {
        Harness h;
        // A folder where the file should be: the write fails, nothing is reported or changed.
        h.sandbox.makeFolder(u"home/.tarnwick/settings.json"_s);
        // Restore finds a folder, not a file, at the settings path. The state is still built and
        // its save is attempted.
        auto state = h.restored();
        await(state->settings().saveSettings());
        QCOMPARE(state->status(), u""_s);
        QVERIFY(QFileInfo(h.settingsPath()).isDir());
    }

#ifdef Q_OS_UNIX
    // A folder nobody may write to: the settings are kept as they were, nothing is left beside
    // them, the window goes on working, and once the folder is writable the next save is whole.
    void readOnlyFolderKeepsTheFile()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        const QByteArray before = "{\"themePreference\":\"dark\",\"lastPath\":null}";
        h.writeSettings(before);
        const QString folder = h.sandbox.pathFor(u"home/.tarnwick"_s);
        // Permissions do not stop root; an immutable folder does (where the file system has it).
        const bool root = geteuid() == 0;
        // lock(true) sets the immutable flag with chattr when running as root, and otherwise
        // removes write permission from the folder. lock(false) reverses either one, and both
        // report whether they succeeded.
        const auto lock = [&](bool on) {
            return root ? runCommand(h.environment, folder, u"chattr"_s, {on ? u"+i"_s : u"-i"_s, folder}).exitCode == 0
                        : QFile::setPermissions(folder, on ? QFile::ReadOwner | QFile::ExeOwner
                                                           : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        if (!lock(true))
            QSKIP("this file system cannot make a folder read-only for root");
        // The guard unlocks on any early return so the sandbox can still be removed. It is
        // dismissed once the test has unlocked the folder itself.
        auto unlock = qScopeGuard([&] { lock(false); });

        auto state = h.restored();
        // Opening a repository saves lastPath, as the first test shows. Here that save fails, no
        // error status is set, and the snapshot still loads.
        await(state->openRepository(repository.path()));
        QVERIFY(state->snapshot());
        QVERIFY2(!state->statusIsError(), qPrintable(state->status()));
        QCOMPARE(h.readSettings(), before);
        // Hidden files are included, so a leftover temporary file whose name starts with a dot
        // would also fail this check.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"settings.json"_s});

        lock(false);
        unlock.dismiss();
        // Once the folder is writable again, lastPath from the earlier open and the dark
        // preference from the original file both reach disk.
        await(state->settings().saveSettings());
        const std::optional<settings::SettingsDocument> saved = settings::decode(h.readSettings());
        QVERIFY(saved);
        QCOMPARE(saved->lastPath, std::optional<QString>(repository.path()));
        QCOMPARE(saved->darkPreference, std::optional<bool>(true));
    }
#endif

    void eventRoundTrip()
    {
        // timestamp keeps milliseconds padded to three digits, so 7 ms is written as .007.
        const DeletedBranchEvent event{u"C:\\a"_s, u"ветка"_s, hash(), DeletedBranchEvent::timestamp(QDateTime(
                                                                          QDate(2024, 5, 1), QTime(12, 30, 0, 7)))};
        QCOMPARE(event.deletedAt, u"2024-05-01T12:30:00.007"_s);
        // dump writes keys in insertion order with no spaces and escapes the single backslash of
        // the path as two in the JSON text.
        QCOMPARE(QByteArray::fromStdString(event.toJson().dump()),
                 QByteArray("{\"repository\":\"C:\\\\a\",\"branch\":\"ветка\",\"hash\":\"") + hash().toUtf8()
                     + "\",\"deletedAt\":\"2024-05-01T12:30:00.007\"}");
        QCOMPARE(DeletedBranchEvent::fromJson(event.toJson()), event);
        // A JSON string is not an object, so fromJson returns nullopt instead of an event.
        QCOMPARE(DeletedBranchEvent::fromJson(nlohmann::ordered_json("text")), std::nullopt);
    }
};

// Runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
