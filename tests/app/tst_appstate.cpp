/*
 * Tests the application-state controller against real git repositories built in a sandbox, with
 * scripted dialogs, a scripted system and an environment supplied by the harness. Each test first
 * prepares repositories, a settings file or PATH, then calls start, which passes those parts to a
 * new TarnwickAppState. Async calls are driven to completion with await. Work that initState fires
 * off is watched with QTRY macros and short waits. The cases cover startup, opening and picking
 * folders, the recent list, action outcomes, the one-action-at-a-time rule, deletion records,
 * following the system, and destruction mid-run.
 */
#include "app/TarnwickAppState.h"

#include "Await.h"
#include "GitPrinting.h"
#include "AppHarness.h"
#include "l10n/AppLanguage.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// The controller against real repositories, with scripted dialogs and system.
class AppStateTest : public QObject
{
    Q_OBJECT

    struct Harness : AppHarness {
        // Held by unique_ptr so a test can destroy the state early while the harness parts it was
        // given stay alive.
        std::unique_ptr<TarnwickAppState> state;

        TarnwickAppState &start()
        {
            // Replaces any earlier state. The dialogs, system and environment are passed as they
            // stand, so tests configure them before this call.
            state = std::make_unique<TarnwickAppState>(dialogs, system, environment);
            return *state;
        }
    };

    static QString lastPathSettings(const QString &path)
    {
        // Builds the smallest settings JSON that names one remembered repository.
        return u"{\"lastPath\":\"%1\"}"_s.arg(path);
    }

private Q_SLOTS:
    void startWithoutSettings()
    {
        Harness h;
        TarnwickAppState &state = h.start();
        // Without a settings file, nothing is reopened, no status is set and no guide appears.
        await(state.initializeApp());
        QVERIFY(!state.snapshot());
        QCOMPARE(state.status(), u""_s);
        QVERIFY(!state.busy());
        // Processing events lets any queued startup guide arrive before the test checks that there
        // is none.
        QCoreApplication::processEvents();
        QVERIFY(h.dialogs.startupGuides.isEmpty());
    }

    void startWithoutGit()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        h.writeSettings(lastPathSettings(repository.path()).toUtf8());
        // PATH names only a sandbox folder with no git in it, so git cannot be found.
        h.environment.insert(u"PATH"_s, h.sandbox.pathFor(u"no-git-here"_s));
        TarnwickAppState &state = h.start();

        // initState is not awaited here, unlike initializeApp, so the guide and status are polled
        // with QTRY.
        state.initState();
        QTRY_COMPARE(h.dialogs.startupGuides.size(), 1);
        // A guide with no value is the one shown for a missing git, as opposed to the SSH guide,
        // which carries a host.
        QCOMPARE(h.dialogs.startupGuides.first(), std::nullopt);
        QCOMPARE(state.status(), u"Git не установлен или не найден в PATH."_s);
        QVERIFY(state.statusIsError());
        QVERIFY(!state.snapshot()); // the remembered repository is not opened
        // Waiting a little longer proves the guide appears once and is not shown again by a later
        // step.
        QTest::qWait(50);
        QCOMPARE(h.dialogs.startupGuides.size(), 1);
    }

    void startWithRememberedFolderGone()
    {
        Harness h;
        const QString gone = h.sandbox.pathFor(u"gone"_s);
        h.writeSettings(lastPathSettings(gone).toUtf8());
        TarnwickAppState &state = h.start();
        // A remembered folder that no longer exists gives an error status but no startup guide.
        await(state.initializeApp());
        QVERIFY(!state.snapshot());
        QCOMPARE(state.status(), u"Папка не найдена: "_s + gone);
        QVERIFY(state.statusIsError());
        QTest::qWait(20);
        QVERIFY(h.dialogs.startupGuides.isEmpty());
    }

    void startWithFailingSshCheck()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.git({u"remote"_s, u"add"_s, u"origin"_s, u"git@git.example:team/app.git"_s});
        h.writeSettings(lastPathSettings(repository.path()).toUtf8());
        // A fake ssh placed first on PATH fails with a refused-key message, so the startup SSH
        // check fails without any network.
        h.sandbox.writeScript(u"bin/ssh"_s, u"echo 'git@git.example: Permission denied (publickey).' >&2; exit 255"_s);
        h.prependPath(h.sandbox.pathFor(u"bin"_s));
        TarnwickAppState &state = h.start();

        await(state.initializeApp());
        // The repository still opens; only the SSH check fails. The guide carries the host and
        // remote name taken from origin's URL, plus the failed result.
        QVERIFY(state.snapshot());
        QCOMPARE(state.snapshot()->path, repository.path());
        QCOMPARE(state.status(), u"Не удалось проверить SSH-доступ к git.example."_s);
        QVERIFY(state.statusIsError());
        QTRY_COMPARE(h.dialogs.startupGuides.size(), 1);
        QCOMPARE(h.dialogs.startupGuides.first()->host, u"git.example"_s);
        QCOMPARE(h.dialogs.startupGuides.first()->remote, u"origin"_s);
        QVERIFY(h.dialogs.startupGuides.first()->result.message().contains(u"Permission denied"_s));
    }

    void guideIsNotShownWithoutAWindow()
    {
        Harness h;
        // With no window attached, showStartupGuide shows nothing.
        h.dialogs.isAttached = false;
        TarnwickAppState &state = h.start();
        state.showStartupGuide(std::nullopt);
        QTest::qWait(20);
        QVERIFY(h.dialogs.startupGuides.isEmpty());
    }

    void openingBlankOrMissingPaths()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.start();
        QSignalSpy changes(&state, &TarnwickAppState::changed);

        // Empty and whitespace-only paths are ignored outright: no changed signal and no status.
        await(state.openRepository(u"   "_s));
        await(state.openRepository(u""_s));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(state.status(), u""_s);

        await(state.openRepository(repository.path()));
        const auto opened = state.snapshot();
        QVERIFY(opened);
        const QString missing = h.sandbox.pathFor(u"missing"_s);
        // The surrounding spaces are trimmed, so the error names the bare missing path.
        await(state.openRepository(u"  "_s + missing + u" "_s));
        QCOMPARE(state.status(), u"Папка не найдена: "_s + missing);
        QVERIFY(state.statusIsError());
        QCOMPARE(state.snapshot(), opened); // the open repository stays shown
        QVERIFY(!state.busy());
    }

    void recentRepositoriesAndSubfolders()
    {
        Harness h;
        TarnwickAppState &state = h.start();
        QStringList paths;
        // Nine repositories, opened oldest first, overflow the recent list by one.
        for (int i = 1; i <= 9; ++i) {
            const TestRepository repository = TestRepository::create(h.sandbox, u"repo%1"_s.arg(i));
            repository.commit(u"sub/a.txt"_s, "a\n");
            paths << repository.path();
        }
        for (const QString &path : paths)
            await(state.openRepository(path));
        QStringList newestFirst(paths.rbegin(), paths.rend());
        // The list is newest first and capped at eight, so repo1 drops out.
        QCOMPARE(state.settings().recentRepositories(), newestFirst.mid(0, 8));

        // A subfolder opens its repository, and the top level is what is remembered.
        await(state.openRepository(paths[4] + u"/sub"_s));
        // The subfolder resolves to its repository's top level. That path moves to the front
        // without being listed twice, and the list stays at eight.
        QCOMPARE(state.repositoryPath(), paths[4]);
        QCOMPARE(state.settings().recentRepositories().first(), paths[4]);
        QCOMPARE(state.settings().recentRepositories().count(paths[4]), 1);
        QCOMPARE(state.settings().recentRepositories().size(), 8);

        // ...and the settings file says the same.
        QFile file(h.sandbox.pathFor(u"home/.tarnwick/settings.json"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved lastPath is checked in the raw JSON text of the file.
        QVERIFY(file.readAll().contains("\"lastPath\":\"" + paths[4].toUtf8() + '"'));
    }

    void actionOutcomes()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.start();
        await(state.openRepository(repository.path()));

        repository.write(u"a.txt"_s, "changed\n");
        // `diff --quiet` fails with exit code 1 and prints nothing.
        await(state.workspace().runAction(u"Проверяю…"_s,
                              [](std::shared_ptr<GitService> git, QString path) { return git->git(path, {u"diff"_s, u"--quiet"_s}); },
                              u"Готово"_s));
        // A failing command that prints nothing gets a generic error message.
        QCOMPARE(state.status(), u"Команда завершилась с ошибкой."_s);
        QVERIFY(state.statusIsError());
        QVERIFY(!state.busy());

        await(state.workspace().runAction(u"Добавляю изменения…"_s, [](std::shared_ptr<GitService> git, QString path) { return git->stageAll(path); },
                              u"Изменения добавлены в индекс"_s));
        QCOMPARE(state.status(), u"Изменения добавлены в индекс"_s);
        QVERIFY(!state.statusIsError());
        // "M " means staged and not changed since in the work tree, which shows that the snapshot
        // was reloaded after staging.
        QCOMPARE(state.snapshot()->changes.first().status, u"M "_s); // reloaded after the action

        // Git's own message is shown for a failure.
        await(state.workspace().runAction(u"Переключаю ветку…"_s, [](std::shared_ptr<GitService> git, QString path) { return git->checkout(path, u"nope"_s); },
                              u"Ветка переключена"_s));
        // startsWith is used because git may print further lines after the first.
        QVERIFY(state.status().startsWith(u"fatal: invalid reference: nope"_s));
    }

    void successFollowedByFailingReload()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.start();
        await(state.openRepository(repository.path()));
        const auto before = state.snapshot();
        const QString moved = h.sandbox.pathFor(u"moved"_s);

        await(state.workspace().runAction(
            u"Работаю…"_s,
            [&](std::shared_ptr<GitService>, QString path) -> QCoro::Task<GitResult> {
                // Moving the repository away lets the action itself succeed while the reload that
                // follows fails.
                QDir().rename(path, moved);
                co_return GitResult{};
            },
            u"Готово"_s));
        // The success text and the reload failure are joined by a newline. The status becomes an
        // error, and the earlier snapshot stays shown.
        QCOMPARE(state.status(), u"Готово\nНе удалось обновить состояние репозитория: Папка не найдена: "_s
                                     + repository.path());
        QVERIFY(state.statusIsError());
        QCOMPARE(state.snapshot(), before);
        QVERIFY(!state.busy());
    }

    void oneActionAtATime()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.start();
        await(state.openRepository(repository.path()));

        int secondRuns = 0;
        // Started but not awaited: the task runs up to its sleep, so the state stays busy until
        // the task is awaited.
        QCoro::Task<Outcome> first = state.workspace().runAction(
            u"Первое…"_s,
            [](std::shared_ptr<GitService>, QString) -> QCoro::Task<GitResult> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(100));
                co_return GitResult{};
            },
            u"Первое готово"_s);
        QVERIFY(state.busy());
        QSignalSpy changes(&state, &TarnwickAppState::changed);
        // A second action while the first runs is dropped: its body never runs, changed is not
        // emitted, and the status keeps the first action's progress text.
        await(state.workspace().runAction(
            u"Второе…"_s,
            [&secondRuns](std::shared_ptr<GitService>, QString) -> QCoro::Task<GitResult> {
                ++secondRuns;
                co_return GitResult{};
            },
            u"Второе готово"_s));
        QCOMPARE(secondRuns, 0);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(state.status(), u"Первое…"_s);
        // Opening and picking are refused while it runs, too.
        await(state.openRepository(repository.path()));
        await(state.pickRepository());
        // No folder request means the picker never opened while busy.
        QCOMPARE(h.dialogs.folderRequests.size(), 0);

        // Awaiting lets the first action's sleep end and its success status land.
        await(std::move(first));
        QCOMPARE(state.status(), u"Первое готово"_s);
        QVERIFY(!state.busy());
    }

    void pickingAFolder()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.start();

        // A nullopt answer acts as a cancelled picker, so nothing opens.
        h.dialogs.folderAnswers = {std::nullopt};
        await(state.pickRepository());
        QCOMPARE(h.dialogs.folderRequests.size(), 1);
        QCOMPARE(h.dialogs.folderRequests[0].confirmText, u"Выбрать папку"_s);
        // With no repository open, the picker gets no start folder.
        QCOMPARE(h.dialogs.folderRequests[0].startFolder, std::nullopt);
        QVERIFY(!state.snapshot());

        h.dialogs.folderAnswers = {repository.path()};
        await(state.pickRepository());
        QCOMPARE(state.snapshot()->path, repository.path());

        // The picker starts in the open repository; English is asked for in English.
        AppLanguage::useEnglish = true;
        // The picker fails to open and reports its own error text. useEnglish is reset straight
        // after the call, and the stored status is compared in the Russian source text.
        h.dialogs.folderPickerFails = true;
        await(state.pickRepository());
        AppLanguage::useEnglish = false;
        // Index 2 is the third request, after the cancelled one and the successful one.
        QCOMPARE(h.dialogs.folderRequests[2].startFolder, repository.path());
        QCOMPARE(h.dialogs.folderRequests[2].confirmText, u"Choose folder"_s);
        QCOMPARE(state.status(), u"Не удалось открыть выбор папки: no folder picker on this display"_s);
        QVERIFY(state.statusIsError());
    }

    // Deletion records belong to the repository they were made in. A record of a repository nested
    // in the open one (or around it), or of a commit gc has pruned since, must not empty the graph.
    void graphRevisionsOfThisRepositoryOnly()
    {
        Harness h;
        const TestRepository outer = TestRepository::create(h.sandbox, u"outer"_s);
        const QString base = outer.commit(u"a.txt"_s, "1\n");
        // HEAD's tree lets commit-tree make a commit that no branch points at.
        const QString tree = outer.git({u"rev-parse"_s, u"HEAD^{tree}"_s}).trimmed();
        // The tip of a deleted branch that only the record still reaches.
        const QString deleted = outer.git({u"commit-tree"_s, tree, u"-p"_s, base, u"-m"_s, u"Deleted work"_s}).trimmed();
        const TestRepository inner = TestRepository::create(h.sandbox, u"outer/inner"_s);
        const QString innerTip = inner.commit(u"b.txt"_s, "2\n");
        // Hashes of objects the repository does not contain; the 64-character one is the record
        // the comments call SHA-256.
        const QString pruned(40, u'7');
        const QString sha256(64, u'e');
        // The symlink lets the test open the same repository under a second path.
        QVERIFY(QFile::link(outer.path(), h.sandbox.pathFor(u"link"_s)));

        const auto event = [](const QString &repository, const QString &hash) {
            return u"{\"repository\":\"%1\",\"branch\":\"b\",\"hash\":\"%2\",\"deletedAt\":\"x\"}"_s.arg(repository, hash);
        };
        // Five records: one for inner, and four for outer (by plain path, trailing-slash path and
        // link path, one of them with a missing hash).
        const QStringList events{event(inner.path(), innerTip), event(outer.path(), pruned),
                                 event(outer.path() + u"/"_s, deleted), event(h.sandbox.pathFor(u"link"_s), sha256),
                                 event(outer.path(), deleted)};
        h.writeSettings((u"{\"deletedBranches\":["_s + events.join(u',') + u"]}"_s).toUtf8());
        TarnwickAppState &state = h.start();
        await(state.settings().restoreSettings());
        QCOMPARE(state.workspace().deletedBranches().size(), 5); // the SHA-256 record is kept too

        // Records under outer's trailing-slash and link paths count as outer's, and inner's record
        // stays with inner. The deleted hash is recorded twice but listed once, so outer's four
        // records give three revisions.
        QCOMPARE(state.workspace().graphRevisionsForRepository(outer.path()), (QStringList{pruned, deleted, sha256}));
        QCOMPARE(state.workspace().graphRevisionsForRepository(inner.path()), QStringList{innerTip});

        // Opening outer by path, through the link, or as its "." path must give the same graph.
        for (const QString &opened : {outer.path(), h.sandbox.pathFor(u"link"_s), outer.filePath(u"."_s)}) {
            await(state.openRepository(opened));
            QVERIFY2(state.snapshot(), qPrintable(state.status()));
            QStringList shown;
            for (const GitGraphRow &row : state.snapshot()->graph)
                shown << row.hash;
            // Only the deleted tip and its parent are drawn. The inner tip and the unknown hashes
            // are left out, and the graph is not emptied.
            QCOMPARE(shown, (QStringList{deleted, base}));
            // An empty status shows that the unknown hashes raised no error.
            QCOMPARE(state.status(), u""_s);
        }
    }

    // A failed command of the load is said, not swallowed: a ref that points at nothing leaves the
    // history commands failing while the rest of the dashboard still opens.
    void failedLoadCommandIsShown()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "1\n");
        // The ref file is written straight into .git, so the ref names an object that does not
        // exist.
        repository.write(u".git/refs/heads/broken"_s, QByteArray(40, '7') + '\n');
        TarnwickAppState &state = h.start();
        await(state.openRepository(repository.path()));
        QVERIFY(state.snapshot());
        // The snapshot still opens and carries the problem; the status reports it as an error
        // naming the broken ref.
        QVERIFY(!state.snapshot()->loadProblem.isEmpty());
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().startsWith(u"Часть сведений о репозитории не прочитана: "_s), qPrintable(state.status()));
        QVERIFY2(state.status().contains(u"refs/heads/broken"_s), qPrintable(state.status()));
    }

    void followsTheSystem()
    {
        Harness h;
        TarnwickAppState &state = h.start();
        // After initState, the state follows the scripted system's theme and language.
        state.initState();
        QSignalSpy changes(&state, &TarnwickAppState::changed);
        h.system.setDark(true);
        QVERIFY(state.dark());
        h.system.setLanguage(u"en"_s);
        QVERIFY(state.english());
        QVERIFY(AppLanguage::useEnglish);
        // Two changes: one for dark, one for English.
        QCOMPARE(changes.count(), 2);
        h.system.setLanguage(u"de"_s);
        // A language other than English turns English off again.
        QVERIFY(!AppLanguage::useEnglish);
        state.dispose();
        h.system.setDark(false);
        QCOMPARE(changes.count(), 3);
        QTRY_VERIFY(!state.busy());
    }

    void destroyedWhileGitRuns()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        // All git runs are slowed, so opening the remembered repository is still in flight when
        // the state is destroyed.
        h.slowGit(u"0.3"_s);
        h.writeSettings(lastPathSettings(repository.path()).toUtf8());
        TarnwickAppState &state = h.start();
        int changesAfterDeath = 0;
        bool dead = false;
        QObject observer;
        // The observer counts only changed signals that arrive after the reset.
        connect(&state, &TarnwickAppState::changed, &observer, [&] { changesAfterDeath += dead ? 1 : 0; });

        state.initState();
        QTRY_VERIFY_WITH_TIMEOUT(state.busy(), 20000); // opening the remembered repository, through the slow git
        // The state is destroyed while its git runs are pending; their completions must emit
        // nothing and show no guide.
        h.state.reset();
        dead = true;
        QTest::qWait(1500); // every git run it started ends meanwhile
        QCOMPARE(changesAfterDeath, 0);
        QVERIFY(h.dialogs.startupGuides.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AppStateTest)
#include "tst_appstate.moc"
