/*
 * Drives the main window offscreen against real git repositories built in a sandbox, with the
 * scripted dialogs, system and settings that AppHarness provides. Harness adds a window that
 * open() builds, shows and waits on until it is no longer busy; child() and text() then find its
 * widgets by object name. Tests act either by clicking widgets or by awaiting the state's
 * coroutines directly, then compare widget texts, visibility, enabled states and the requests
 * recorded by the scripted dialogs. Some tests build a dialog alone or call static text helpers of
 * Sidebar and SummaryRow with hand-made snapshots, without any window. The expected texts are
 * Russian unless a test switches the system language to "en".
 */
#include "app/TarnwickAppState.h"
#include "dialogs/ForcePushDialog.h"
#include "dialogs/StartupSetupDialog.h"
#include "dialogs/WidgetDialogHost.h"
#include "l10n/AppLanguage.h"
#include "views/Dashboard.h"
#include "widgets/LocalizedText.h"
#include "views/NavTile.h"
#include "views/Sidebar.h"
#include "views/SummaryRow.h"
#include "views/TarnwickApp.h"
#include "widgets/Theme.h"

#include "Await.h"
#include "AppHarness.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// The window offscreen, against real repositories and the scripted dialogs and system.
class WindowTest : public QObject
{
    Q_OBJECT

    struct Harness : AppHarness {
        // Null until open() runs; child() and text() dereference it, so they need open() first.
        std::unique_ptr<TarnwickApp> window;

        // Each call builds a new window from the harness's system, dialogs and environment;
        // assigning to the unique_ptr destroys any earlier window.
        TarnwickApp &open()
        {
            window = std::make_unique<TarnwickApp>(system, dialogs, environment);
            // Sized before show so the first layout uses the initial size rather than whatever the
            // platform picks.
            window->resize(TarnwickApp::initialSize);
            window->show();
            // qWaitFor polls with QtTest's default timeout of five seconds; a window still busy
            // only triggers a warning, so the test goes on and its own checks report the failure.
            if (!QTest::qWaitFor([this] { return !window->state().busy(); }))
                qWarning("the window stayed busy after it opened");
            return *window;
        }
        // T defaults to QWidget so most lookups need no type; findChild searches all descendants
        // and gives null both for a missing name and for a widget of another type.
        template<typename T = QWidget>
        T *child(const QString &name) const
        {
            T *found = window->findChild<T *>(name);
            // Callers use the result directly, so this warning names the missing child just before
            // the test fails on it.
            if (!found)
                qWarning("no child named %s", qPrintable(name));
            return found;
        }
        QString text(const QString &name) const
        {
            auto *label = child<QLabel>(name);
            // A missing label yields an empty string, which then fails the caller's comparison.
            return label ? label->text() : QString();
        }
    };

    // branches counts the default branch too: the loop starts at 1, so branches = 3 adds b1 and
    // b2. changes writes that many untracked files new0…, so (3, 12) shows as "3 ветки · 12
    // изменений".
    static TestRepository repositoryWithChanges(const TestSandbox &sandbox, const QString &name, int branches,
                                                int changes)
    {
        TestRepository repository = TestRepository::create(sandbox, name);
        // The first commit must exist before the loop, since git branch needs a commit to point
        // at.
        repository.commit(u"a.txt"_s, "a\n");
        for (int i = 1; i < branches; ++i)
            repository.git({u"branch"_s, u"b%1"_s.arg(i)});
        for (int i = 0; i < changes; ++i)
            repository.write(u"new%1.txt"_s.arg(i), "x\n");
        return repository;
    }

private Q_SLOTS:
    // Runs after every test function, so an English flag left on by one test never leaks into the
    // next.
    void cleanup() { AppLanguage::useEnglish = false; }

    void startWithoutRepository()
    {
        Harness h;
        TarnwickApp &window = h.open();
        QCOMPARE(window.windowTitle(), u"Tarnwick"_s);
        QVERIFY(h.child(u"welcomePage"_s)->isVisible());
        QVERIFY(!h.child(u"welcomeStatus"_s)->isVisible());
        // Without a repository the repository entry is not the selected tile.
        QVERIFY(!h.child<NavTile>(u"navRepository"_s)->selected());
        QVERIFY(h.child(u"noProject"_s)->isVisible());
        QVERIFY(!h.child(u"currentProject"_s)->isVisible());
        QCOMPARE(h.text(u"recentEmpty"_s), u"Здесь появятся недавно открытые проекты."_s);
        QCOMPARE(h.child<QAbstractButton>(u"navSettings"_s)->accessibleName(), u"Настройки"_s);

        // Every entry opens its dialog without a repository; closing them changes nothing.
        for (const QString &entry : {u"navClone"_s, u"navSearch"_s, u"navSettings"_s, u"welcomeClone"_s}) {
            QVERIFY(h.child(entry)->isEnabled());
            QTest::mouseClick(h.child(entry), Qt::LeftButton);
        }
        // QTRY waits for the clicks to be handled; each clone request carries no URL, recorded as
        // nullopt.
        QTRY_COMPARE(h.dialogs.cloneDialogUrls.size(), 2);
        QCOMPARE(h.dialogs.cloneDialogUrls, (QList<std::optional<QString>>{std::nullopt, std::nullopt}));
        QCOMPARE(h.dialogs.projectSearches, 1);
        QCOMPARE(h.dialogs.settingsShown.size(), 1);
        // Closing the dialogs leaves the status empty and no progress shown.
        QCOMPARE(window.state().status(), u""_s);
        QVERIFY(!h.child(u"operationProgress"_s)->isVisible());
    }

    void openingFromTheWelcomeScreen()
    {
        Harness h;
        const TestRepository repository = repositoryWithChanges(h.sandbox, u"demo"_s, 3, 12);
        h.slowGit();
        TarnwickApp &window = h.open();
        // Queued answer: the folder dialog opened by welcomeChooseFolder returns this path.
        h.dialogs.folderAnswers = {repository.path()};

        auto *choose = h.child<QAbstractButton>(u"welcomeChooseFolder"_s);
        QTest::mouseClick(choose, Qt::LeftButton);
        // The open starts after the click is processed, so busy is polled rather than checked
        // once.
        QTRY_VERIFY(window.state().busy());
        QCOMPARE(choose->text(), u"Подключение…"_s);
        QVERIFY(!choose->isEnabled());
        QVERIFY(!h.child(u"welcomeClone"_s)->isEnabled());
        QCOMPARE(h.text(u"welcomeStatus"_s), u"Открываю репозиторий…"_s);
        // Unlike the welcome buttons, the navigation entries stay enabled while a repository
        // opens.
        for (const QString &entry : {u"navRepository"_s, u"navClone"_s, u"navSearch"_s, u"navSettings"_s})
            QVERIFY(h.child(entry)->isEnabled());

        // Built when the repository arrives.
        QTRY_VERIFY_WITH_TIMEOUT(window.dashboard() && window.dashboard()->isVisible(), 10000);
        // The dashboard appears only once the open has finished, so busy is already false here.
        QVERIFY(!window.state().busy());
        QVERIFY(h.child<NavTile>(u"navRepository"_s)->selected());
        QCOMPARE(h.text(u"currentProjectCounts"_s), u"3 ветки  ·  12 изменений"_s);
        QCOMPARE(h.text(u"summaryWorkingTreeValue"_s), u"12 файлов изменено"_s);
        // The repository was created locally with no remote, so its branch has no upstream.
        QCOMPARE(h.text(u"summarySyncValue"_s), u"Нет upstream"_s);
        QCOMPARE(h.child<LocalizedText>(u"repositoryName"_s)->shownText(), u"demo"_s);
        // A successful open clears the status: the strip keeps only "Журнал действий".
        QWidget *strip = window.dashboard()->findChild<QWidget *>(u"statusStrip"_s);
        // The status text is empty and its icon hidden; only the journal button remains in the
        // strip.
        QVERIFY(strip->findChild<QLabel *>(u"statusText"_s)->text().isEmpty());
        QVERIFY(!strip->findChild<QWidget *>(u"statusIcon"_s)->isVisible());
        QVERIFY(strip->findChild<QWidget *>(u"journalButton"_s)->isVisible());
    }

    void busyStatesAndTheStatusStrip()
    {
        Harness h;
        const TestRepository repository = repositoryWithChanges(h.sandbox, u"demo"_s, 1, 0);
        TarnwickApp &window = h.open();
        // Opens directly through the state, skipping the folder dialog.
        await(window.state().openRepository(repository.path()));
        // Every one of these must be disabled while an action runs.
        const QStringList actionButtons{u"graphButton"_s,  u"newBranchButton"_s, u"cloneButton"_s,
                                        u"refreshButton"_s, u"fetchButton"_s,    u"pullButton"_s,
                                        u"pushButton"_s,   u"summaryNewBranch"_s};
        QVERIFY(h.child(u"refreshButton"_s)->isEnabled());

        // Not awaited: the QCoro task starts at once and runs to its first co_await, the 150 ms
        // sleep, so the checks below see the action in progress.
        QCoro::Task<Outcome> action = window.state().workspace().runAction(
            u"Получаю обновления…"_s,
            [](std::shared_ptr<GitService>, QString) -> QCoro::Task<GitResult> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(150));
                // A nonzero exit code (128) with a fatal stderr message is what turns the strip to
                // its error form below.
                co_return GitResult{u""_s, u"fatal: unable to access 'https://example.invalid/': Could not resolve host"_s,
                                    128};
            },
            u"Обновления получены"_s);
        // The object name is the failure message, so a stray enabled button is named.
        for (const QString &name : actionButtons)
            QVERIFY2(!h.child(name)->isEnabled(), qPrintable(name));
        QVERIFY(h.child(u"statusStrip"_s)->isVisible());
        QVERIFY(h.child(u"statusProgress"_s)->isVisible());
        QVERIFY(!h.child(u"statusIcon"_s)->isVisible());
        QCOMPARE(h.text(u"statusText"_s), u"Получаю обновления…"_s);
        // While running, the strip's "strip" property is "info", the value its styling reads.
        QCOMPARE(h.child(u"statusStrip"_s)->property("strip").toString(), u"info"_s);

        // Awaiting lets the sleep end and the failed result reach the strip.
        await(std::move(action));
        QVERIFY(h.child(u"refreshButton"_s)->isEnabled());
        QVERIFY(!h.child(u"statusProgress"_s)->isVisible());
        QCOMPARE(h.child(u"statusStrip"_s)->property("strip").toString(), u"error"_s);
        QCOMPARE(h.child(u"statusIcon"_s)->accessibleName(), u"Ошибка"_s);
        auto *text = h.child<QLabel>(u"statusText"_s);
        QVERIFY(text->text().startsWith(u"fatal: unable to access"_s));
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);

        // A default GitResult is taken as success: the strip goes back to "info" with the "Готово"
        // icon.
        await(window.state().workspace().runAction(u"Добавляю изменения…"_s,
                                       [](std::shared_ptr<GitService>, QString) -> QCoro::Task<GitResult> { co_return GitResult{}; },
                                       u"Изменения отправлены"_s));
        QCOMPARE(h.child(u"statusStrip"_s)->property("strip").toString(), u"info"_s);
        QCOMPARE(h.child(u"statusIcon"_s)->accessibleName(), u"Готово"_s);
    }

    // The stop is offered once an operation has gone on for a moment, not as it starts; while git
    // writes files (a pull's checkout, held here by a smudge filter that waits for the test) it
    // stays, disabled, and says why.
    void stopWaitsWhileGitWrites()
    {
        Harness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository mine = TestRepository::clonePushed(h.sandbox, remote, u"mine"_s);
        const QString started = h.sandbox.pathFor(u"smudge.started"_s);
        const QString release = h.sandbox.pathFor(u"smudge.release"_s);
        // The smudge script touches the started file, then polls for the release file up to 600
        // times 0.05 s, about 30 seconds, and finally cats its input through unchanged.
        const QString filter = h.sandbox.writeScript(
            u"bin/smudge"_s,
            u"touch '%1'\nfor i in $(seq 600); do [ -e '%2' ] && break; sleep 0.05; done\ncat"_s.arg(started, release));
        // The filter is configured only in mine, so only mine's checkout runs it; the attribute
        // that selects it arrives with the pull, from the colleague's .gitattributes.
        mine.git({u"config"_s, u"filter.slow.smudge"_s, filter});
        const TestRepository colleague = TestRepository::clone(h.sandbox, remote.path(), u"colleague"_s);
        colleague.commit(u".gitattributes"_s, "*.dat filter=slow\n");
        colleague.commit(u"part.dat"_s, "part\n");
        colleague.git({u"push"_s, u"--quiet"_s});
        TarnwickApp &window = h.open();
        await(window.state().openRepository(mine.path()));
        auto *stop = window.dashboard()->findChild<QAbstractButton *>(u"operationCancel"_s);

        // Started without awaiting: busy is true at once, but the stop button is not offered at
        // the start.
        QCoro::Task<> pulling = window.state().sync().pull();
        QVERIFY(window.state().busy());
        QVERIFY(!stop->isVisible());
        // The started file means git is inside the checkout, blocked in the filter.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 20000);
        // The stop appears after a moment yet stays disabled, with the tooltip saying why.
        QTRY_VERIFY(stop->isVisible());
        QVERIFY(!stop->isEnabled());
        QCOMPARE(stop->toolTip(), u"Git дописывает файлы; остановить сейчас нельзя."_s);
        // Opening for write creates the release file; the temporary QFile closes at once and the
        // script's loop ends.
        QVERIFY(QFile(release).open(QIODevice::WriteOnly));
        await(std::move(pulling));
        QVERIFY(!stop->isVisible());
        QCOMPARE(h.text(u"statusText"_s), u"Ветка обновлена"_s);
        // After the pull mine points at the colleague's commit.
        QCOMPARE(mine.head(), colleague.head());
    }

    // A merge stopped by conflicts: the dashboard says so first, in the interface's language.
    void unfinishedMergeIsSaidFirst()
    {
        Harness h;
        const TestRepository repository = TestRepository::diverged(h.sandbox, u"repo"_s);
        // Merging side into the diverged branch stops on a conflict, so git exits nonzero.
        QVERIFY(repository.tryGit({u"merge"_s, u"side"_s}).exitCode != 0);
        // lastPath makes the window reopen this repository by itself when it opens.
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        // The snapshot arrives asynchronously after the automatic reopen.
        QTRY_VERIFY(window.state().snapshot());
        auto *note = h.child<QLabel>(u"unfinishedOperation"_s);
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->text(), u"Идёт слияние: 1 файл с конфликтом."_s);

        // The note follows a language change; Russian is restored so later checks read Russian
        // texts.
        h.system.setLanguage(u"en"_s);
        QTRY_COMPARE(note->text(), u"A merge is in progress: 1 file with conflicts."_s);
        h.system.setLanguage(u"ru"_s);

        // Aborted outside the window, so an explicit refresh is needed before the note hides.
        repository.git({u"merge"_s, u"--abort"_s});
        await(window.state().refresh());
        QVERIFY(!note->isVisible());
    }

    void recentEntries()
    {
        Harness h;
        // Both folders are named demo, so their labels match and only the tooltips' full paths
        // differ.
        const TestRepository first = repositoryWithChanges(h.sandbox, u"one/demo"_s, 1, 0);
        const TestRepository second = repositoryWithChanges(h.sandbox, u"two/demo"_s, 1, 0);
        TarnwickApp &window = h.open();
        await(window.state().openRepository(first.path()));
        await(window.state().openRepository(second.path()));

        auto *newest = h.child<NavTile>(u"recent0"_s);
        auto *older = h.child<NavTile>(u"recent1"_s);
        QCOMPARE(newest->label(), u"demo"_s);
        QCOMPARE(older->label(), u"demo"_s);
        QCOMPARE(newest->toolTip(), second.path()); // the tooltips tell them apart
        QCOMPARE(older->toolTip(), first.path());
        // The newest entry, recent0, is the repository opened last and is marked selected.
        QVERIFY(newest->selected());
        QVERIFY(!older->selected());

        // Reopening the older one moves it to the front: recent0 then holds it and is selected
        // again.
        QTest::mouseClick(older, Qt::LeftButton);
        QTRY_COMPARE(window.state().snapshot()->path, first.path());
        QTRY_VERIFY(h.child<NavTile>(u"recent0"_s)->selected());
    }

    void repositoryNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // A trailing separator is dropped, and both slash kinds are separators.
        QTest::newRow("back-slashes with a trailing one") << u"C:\\projects\\demo\\"_s << u"demo"_s;
        QTest::newRow("forward slashes") << u"C:/projects/demo"_s << u"demo"_s;
        // A path made only of separators has no last part and comes back whole.
        QTest::newRow("only slashes") << u"//\\"_s << u"//\\"_s;
        QTest::newRow("posix") << u"/home/ann/проект"_s << u"проект"_s;
    }
    void repositoryNames()
    {
        QFETCH(QString, path);
        QTEST(Sidebar::repositoryName(path), "name");
    }

    void summaryTexts_data()
    {
        QTest::addColumn<bool>("hasUpstream");
        QTest::addColumn<int>("ahead");
        QTest::addColumn<int>("behind");
        QTest::addColumn<QString>("sync");
        // The sync text is ahead, up arrow, two spaces, behind, down arrow.
        QTest::newRow("ahead and behind") << true << 2 << 5 << u"2↑  5↓"_s;
        QTest::newRow("in sync") << true << 0 << 0 << u"0↑  0↓"_s;
        // Without an upstream the counts are ignored, even a nonzero ahead.
        QTest::newRow("no upstream") << false << 3 << 0 << u"Нет upstream"_s;
    }
    void summaryTexts()
    {
        QFETCH(bool, hasUpstream);
        QFETCH(int, ahead);
        QFETCH(int, behind);
        RepositorySnapshot snapshot;
        snapshot.hasUpstream = hasUpstream;
        snapshot.ahead = ahead;
        snapshot.behind = behind;
        QTEST(SummaryRow::syncText(snapshot), "sync");
        // A snapshot with its default fields reads as clean.
        QCOMPARE(SummaryRow::workingTreeText(snapshot), u"Чисто"_s);
        // One change with status " M" gives the singular form "1 файл изменён".
        snapshot.changes = {GitChange{u"a"_s, u" M"_s}};
        snapshot.clean = false;
        QCOMPARE(SummaryRow::workingTreeText(snapshot), u"1 файл изменён"_s);
    }

    // The sentences the summary says for a state that needs the user, in both languages.
    void stateSentences_data()
    {
        QTest::addColumn<bool>("detached");
        QTest::addColumn<bool>("unfinished");
        QTest::addColumn<int>("ahead");
        QTest::addColumn<int>("behind");
        QTest::addColumn<QString>("russian");
        QTest::addColumn<QString>("english");
        QTest::newRow("diverged") << false << false << 1 << 2 << u"Ваша ветка и удалённая разошлись: у вас 1 коммит, там 2."_s
                                  << u"Your branch and the remote have diverged: you have 1 commit, it has 2."_s;
        QTest::newRow("diverged, many") << false << false << 5 << 1 << u"Ваша ветка и удалённая разошлись: у вас 5 коммитов, там 1."_s
                                        << u"Your branch and the remote have diverged: you have 5 commits, it has 1."_s;
        // Being only ahead needs no sentence.
        QTest::newRow("only ahead") << false << false << 3 << 0 << QString() << QString();
        // An unfinished operation is said alone: a rebase stops on a detached HEAD, a merge joins them.
        QTest::newRow("rebase stopped") << true << true << 0 << 0 << QString() << QString();
        // A merge stopped while also diverged still gives no sentence here: the unfinished
        // operation is said elsewhere.
        QTest::newRow("merge stopped") << false << true << 1 << 2 << QString() << QString();
        QTest::newRow("detached") << true << false << 0 << 0
                                  << u"Вы не на ветке: открыт коммит 1234567. Новые коммиты не войдут ни в одну ветку, пока вы не создадите её здесь."_s
                                  << u"You are not on a branch: commit 1234567 is checked out. New commits will belong to no branch until you create one here."_s;
    }
    void stateSentences()
    {
        QFETCH(bool, detached);
        QFETCH(bool, unfinished);
        QFETCH(int, ahead);
        QFETCH(int, behind);
        RepositorySnapshot snapshot;
        // Only a branch can have an upstream, so a detached snapshot has none.
        snapshot.hasUpstream = !detached;
        snapshot.detached = detached;
        // A detached snapshot stands for a stopped rebase, otherwise a stopped merge, as git
        // leaves them.
        if (unfinished)
            snapshot.unfinished = detached ? RepositorySnapshot::Unfinished::Rebase : RepositorySnapshot::Unfinished::Merge;
        snapshot.ahead = ahead;
        snapshot.behind = behind;
        // The detached sentence shows the first seven characters of this commit's hash, "1234567".
        snapshot.commits = {GitCommit{u"1234567890abcdef"_s, u"s"_s, u"a"_s, {}}};
        const QString sentence = SummaryRow::stateSentence(snapshot);
        QTEST(sentence, "russian");
        // localize with true gives the English form; an empty sentence is compared as empty
        // without being localized.
        QTEST(sentence.isEmpty() ? QString() : AppLanguage::localize(sentence, true), "english");
    }

    // On a detached HEAD the dashboard says so, and "Создать ветку здесь" makes a branch at HEAD.
    void detachedHeadOnTheDashboard()
    {
        Harness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        // Detaches at the current commit, leaving HEAD detached with no branch.
        repository.git({u"switch"_s, u"--quiet"_s, u"--detach"_s});
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot());
        auto *state = h.child<QLabel>(u"summaryState"_s);
        auto *button = h.child<QPushButton>(u"createBranchHereButton"_s);
        QVERIFY(state && state->isVisible() && button && button->isVisible());
        QVERIFY(state->text().startsWith(u"Вы не на ветке"_s));
        QCOMPARE(button->text(), u"Создать ветку здесь"_s);
        QCOMPARE(button->accessibleName(), u"Создать ветку здесь"_s);
        h.system.setLanguage(u"en"_s);
        QTRY_COMPARE(button->accessibleName(), u"Create branch here"_s);
        h.system.setLanguage(u"ru"_s);

        // Queued answer for the branch name dialog the button opens.
        h.dialogs.branchNameAnswers = {u"здесь"_s};
        button->click();
        // Both must hold: the action finished and the new branch is checked out.
        QTRY_VERIFY(!window.state().busy() && !window.state().snapshot()->detached);
        QCOMPARE(window.state().snapshot()->branch, u"здесь"_s);
        QVERIFY(!state->isVisible());
    }

    // A push the remote refused offers "Сначала получите их" in the status strip; clicking it
    // opens the choice of how to join the two branches.
    void rejectedPushOffersTheNextStep()
    {
        Harness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository mine = TestRepository::clonePushed(h.sandbox, remote, u"mine"_s);
        const TestRepository colleague = TestRepository::clone(h.sandbox, remote.path(), u"colleague"_s);
        // The colleague pushes first, and mine commits locally on top of the old tip, so mine's
        // push is refused.
        colleague.commit(u"b.txt"_s, "theirs\n");
        colleague.git({u"push"_s, u"--quiet"_s});
        mine.commit(u"c.txt"_s, "mine\n");
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(mine.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot());
        // The push completes with the refusal; the follow-up button appears afterwards.
        await(window.state().sync().push());
        auto *next = h.child<QPushButton>(u"followUpButton"_s);
        QTRY_VERIFY(next && next->isVisible());
        QCOMPARE(next->text(), u"Сначала получите их"_s);
        next->click();
        // divergedRequests records each time the choice of how to join branches was asked for.
        QTRY_COMPARE_WITH_TIMEOUT(h.dialogs.divergedRequests.size(), 1, 20000);
        QTRY_VERIFY(!window.state().busy());
        QVERIFY(!next->isVisible());
        auto *sentence = h.child<QLabel>(u"summaryState"_s);
        // Each side has one commit the other lacks: c.txt here, b.txt on the remote.
        QCOMPARE(sentence->text(), u"Ваша ветка и удалённая разошлись: у вас 1 коммит, там 1."_s);
        // The preview of a pull under the buttons once it is computed.
        auto *preview = h.child<QLabel>(u"syncPreview"_s);
        QTRY_VERIFY_WITH_TIMEOUT(preview->isVisible(), 10000);
        // The preview text is printed on failure since only its start is fixed.
        QVERIFY2(preview->text().startsWith(u"Pull: Придут коммиты с сервера (1)"_s), qPrintable(preview->text()));
    }

    void followsSystemLanguageAndTheme()
    {
        Harness h;
        const TestRepository repository = repositoryWithChanges(h.sandbox, u"demo"_s, 3, 12);
        TarnwickApp &window = h.open();
        await(window.state().openRepository(repository.path()));
        // With no preference and a light system the light palette applies.
        QCOMPARE(window.palette().color(QPalette::Window), Theme::lightTheme().window);

        h.system.setLanguage(u"en"_s);
        // The texts change as soon as the language is set, with no waiting; the English count uses
        // one space around the dot.
        QCOMPARE(h.text(u"currentProjectCounts"_s), u"3 branches · 12 changes"_s);
        QCOMPARE(h.child<QAbstractButton>(u"navSettings"_s)->accessibleName(), u"Settings"_s);
        QCOMPARE(h.child(u"refreshButton"_s)->toolTip(), u"Refresh (F5)"_s);
        QCOMPARE(h.text(u"summaryWorkingTreeValue"_s), u"12 files changed"_s);
        QCOMPARE(h.text(u"summarySyncValue"_s), u"No upstream branch"_s);
        QCOMPARE(h.child<QAbstractButton>(u"navClone"_s)->accessibleName(), u"Clone"_s);

        h.system.setDark(true);
        QCOMPARE(window.palette().color(QPalette::Window), Theme::darkTheme().window);
        // The dark theme also installs an application style sheet.
        QVERIFY(qApp->styleSheet().contains(u"background"_s));
    }

    void qtsOwnTextsFollowTheLanguage()
    {
        Harness h;
        h.open();
        // The text field's context menu, for example, comes from Qt's own translations.
        QVERIFY(QCoreApplication::translate("QLineEdit", "&Copy") != u"&Copy"_s);
        h.system.setLanguage(u"en"_s);
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), u"&Copy"_s);
    }

    void preferencesOverrideTheSystem()
    {
        Harness h;
        // Saved preferences pin light and Russian, so the system's switch to dark and English
        // below changes neither.
        h.writeSettings("{\"themePreference\":\"light\",\"languagePreference\":\"ru\"}");
        TarnwickApp &window = h.open();
        h.system.setDark(true);
        h.system.setLanguage(u"en"_s);
        QCOMPARE(window.palette().color(QPalette::Window), Theme::lightTheme().window);
        QCOMPARE(h.text(u"noProject"_s), u"Открой папку проекта или клонируй репозиторий."_s);
        QCOMPARE(h.child<QAbstractButton>(u"navSettings"_s)->accessibleName(), u"Настройки"_s);
    }

    void cardsFollowTheBreakpoint()
    {
        Harness h;
        const TestRepository repository = repositoryWithChanges(h.sandbox, u"demo"_s, 1, 0);
        TarnwickApp &window = h.open();
        await(window.state().openRepository(repository.path()));
        // At 1400 pixels wide the cards sit side by side; at the minimum size they stack; widening
        // again restores them.
        window.resize(1400, 900);
        QTRY_VERIFY(window.dashboard()->cardsSideBySide());
        window.resize(TarnwickApp::minimumSize);
        QTRY_VERIFY(!window.dashboard()->cardsSideBySide());
        window.resize(1400, 900);
        QTRY_VERIFY(window.dashboard()->cardsSideBySide());
    }

    void everyControlIsNamed()
    {
        Harness h;
        const TestRepository repository = repositoryWithChanges(h.sandbox, u"demo"_s, 1, 1);
        TarnwickApp &window = h.open();
        await(window.state().openRepository(repository.path()));
        // findChildren searches all descendants, so every button of the opened dashboard must
        // carry both an object name and an accessible name.
        for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
            QVERIFY2(!button->objectName().isEmpty(), qPrintable(button->text()));
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
        }
    }

    void startupGuideForms()
    {
        // Set explicitly because the dialogs here are built without a window.
        AppLanguage::useEnglish = false;
        const Theme &theme = Theme::lightTheme();
        // No SSH check result means git was not found.
        StartupSetupDialog missing(std::nullopt, theme);
        QVERIFY(missing.gitMissing());
        QCOMPARE(missing.findChild<QLabel *>(u"startupTitle"_s)->text(), u"Git не найден"_s);
        QCOMPARE(missing.findChild<QLabel *>(u"startupIcon"_s)->accessibleName(), u"Установка Git"_s);
        QStringList commands;
        // Four commands in order: the Windows download, then macOS, apt and dnf.
        for (int i = 0; i < 4; ++i)
            commands << missing.findChild<QLabel *>(u"installCommand%1"_s.arg(i))->text();
        QCOMPARE(commands, (QStringList{StartupSetupDialog::windowsDownloadAddress(), u"xcode-select --install"_s,
                                        u"sudo apt install git"_s, u"sudo dnf install git"_s}));
        QVERIFY(commands[0].endsWith(u"/download/win"_s));

        // Exit code 255 with empty stderr: there is no message to show, so no sshMessage label is
        // made.
        const GitSshCheck silent{u"origin"_s, u"git.example"_s, GitResult{u""_s, u""_s, 255}};
        StartupSetupDialog quiet(silent, theme);
        QVERIFY(!quiet.findChild<QLabel *>(u"sshMessage"_s));
        QCOMPARE(quiet.findChild<QLabel *>(u"startupTitle"_s)->text(), u"Проверьте SSH-подключение"_s);

        const GitSshCheck timedOut{u"my-remote"_s, u"git.example"_s,
                                   GitResult{u""_s, u"Проверка SSH превысила лимит времени в 12 секунд."_s, 124}};
        QWidget owner;
        owner.setLocale(QLocale(QLocale::English));
        // The English locale of the owner makes the intro and steps English, while the check's own
        // Russian message is shown unchanged.
        StartupSetupDialog ssh(timedOut, theme, &owner);
        QCOMPARE(ssh.findChild<QLabel *>(u"sshMessage"_s)->text(), u"Проверка SSH превысила лимит времени в 12 секунд."_s);
        QCOMPARE(ssh.findChild<QLabel *>(u"startupIntro"_s)->text(),
                 u"Could not verify access to remote “my-remote” over SSH (git.example). Check your internet "
                 "connection, SSH key, and repository permissions."_s);
        QCOMPARE(ssh.findChild<QLabel *>(u"step3"_s)->text(),
                 u"3. Test access with ssh -T git@git.example, then make sure the remote uses an SSH URL."_s);
        QCOMPARE(ssh.findChild<QLabel *>(u"keyCommand"_s)->text(), StartupSetupDialog::keyGenerationCommand());
    }

    void forcePushConfirmation()
    {
        // The title bar speaks the interface language whatever the system's is.
        QLocale::setDefault(QLocale(QLocale::English));
        ForcePushDialog dialog(u"feature/новая"_s, false);
        QLocale::setDefault(QLocale::c());
        // The title stays Russian despite the English default locale.
        QCOMPARE(dialog.windowTitle(), u"Удалённая ветка содержит более новые коммиты"_s);
        QVERIFY(dialog.findChild<QLabel *>(u"forcePushText"_s)->text().contains(u"«feature/новая»"_s));
        QVERIFY(dialog.findChild<QLabel *>(u"forcePushText"_s)->text().contains(u"--force-with-lease"_s));
        auto *keep = dialog.findChild<QPushButton *>(u"forcePushKeep"_s);
        // Enter triggers the default button, so it keeps the remote's history.
        QVERIFY(keep->isDefault()); // Enter never replaces the remote's history
        QCOMPARE(keep->text(), u"Оставить как есть"_s);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QAbstractButton *>(u"forcePushReplace"_s), Qt::LeftButton);
        // Clicking the replace button accepts the dialog.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // Built with true, the texts are English and start with the rollback sentence.
        ForcePushDialog english(u"main"_s, true);
        QCOMPARE(english.windowTitle(), u"The remote branch has newer commits"_s);
        QVERIFY(english.findChild<QLabel *>(u"forcePushText"_s)->text().startsWith(u"To publish the rollback"_s));
        english.show();
        // Escape rejects the dialog.
        QTest::keyClick(&english, Qt::Key_Escape);
        QCOMPARE(english.result(), int(QDialog::Rejected));
    }
};

// QTEST_MAIN creates the application and runs every private slot in order; the moc include is
// needed because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
