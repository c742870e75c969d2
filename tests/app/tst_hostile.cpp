#include "app/TarnwickAppState.h"

#include "AppHarness.h"
#include "Await.h"
#include "GitPrinting.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Repositories as people really have them, through the controller with real git: names that
// look like patterns or options, names with line breaks, a lock left by a crashed tool, a folder
// that goes away, a path through a symbolic link.
class HostileTest : public QObject
{
    Q_OBJECT

    static const GitChange *changeNamed(const TarnwickAppState &state, const QString &path)
    {
        for (const GitChange &change : state.snapshot()->changes)
            if (change.path == path)
                return &change;
        return nullptr;
    }

private Q_SLOTS:
    void unusualNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a pattern beside its match") << u"*.txt"_s;
        QTest::newRow("brackets") << u"[ab].txt"_s;
        QTest::newRow("a leading colon") << u":x"_s;
        QTest::newRow("an option") << u"-n"_s;
        QTest::newRow("a line break") << u"two\nlines.txt"_s;
        QTest::newRow("a tab, a quote, Cyrillic") << u"таб\tи \"кавычки\".txt"_s;
    }
    // Each can be shown, staged, diffed and unstaged, and only it: a.txt and b.txt never move.
    void unusualNames()
    {
        QFETCH(QString, name);
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"seed.txt"_s, "seed\n");
        for (const QString &other : {u"a.txt"_s, u"b.txt"_s})
            repository.write(other, "other\n");
        repository.write(name, "mine\n");
        TarnwickAppState &state = h.open(repository.path());
        const GitChange *change = changeNamed(state, name);
        QVERIFY2(change, qPrintable(name));
        QCOMPARE(change->status, u"??"_s);

        await(state.changes().showFileDiff(nullptr, *change));
        QCOMPARE(h.dialogs.diffsShown.size(), 1);
        QVERIFY(h.dialogs.diffsShown[0].diff.unstagedDiff.contains(u"+mine"_s));

        await(state.changes().toggleFileStage(*change, true));
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(changeNamed(state, name)->status, u"A "_s);
        QCOMPARE(changeNamed(state, u"a.txt"_s)->status, u"??"_s);
        QCOMPARE(changeNamed(state, u"b.txt"_s)->status, u"??"_s);

        await(state.changes().showFileDiff(nullptr, *changeNamed(state, name)));
        QVERIFY(h.dialogs.diffsShown.last().diff.stagedDiff.contains(u"+mine"_s));

        await(state.changes().toggleFileStage(*changeNamed(state, name), false));
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(changeNamed(state, name)->status, u"??"_s);
    }

    // Git's own porcelain refuses branch, tag and remote names that begin with "-"; its plumbing
    // (or another tool) makes them, and a repository can hold them. Each stays a name.
    void namesThatLookLikeOptions()
    {
        ControllerHarness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        const QString first = repository.commit(u"a.txt"_s, "a\n");
        repository.git({u"update-ref"_s, u"refs/heads/-x"_s, u"HEAD"_s});
        repository.git({u"switch"_s, u"--"_s, u"-x"_s});
        const QString onX = repository.commit(u"x.txt"_s, "x\n");
        repository.git({u"switch"_s, u"main"_s});
        repository.git({u"update-ref"_s, u"refs/tags/-t"_s, u"HEAD"_s});
        repository.git({u"remote"_s, u"add"_s, u"origin"_s, remote.path()});
        // Read as an option, this name makes "git ls-remote" run "touch pwned" against origin.
        repository.git({u"config"_s, u"remote.--upload-pack=touch pwned.url"_s, u"ssh://127.0.0.1:9/none"_s});
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());

        h.state = std::make_unique<TarnwickAppState>(h.dialogs, h.system, h.environment);
        TarnwickAppState &state = *h.state;
        await(state.initializeApp());
        QVERIFY2(state.statusIsError(), qPrintable(state.status())); // the SSH check failed
        QTRY_COMPARE(h.dialogs.startupGuides.size(), 1);
        QCOMPARE(h.dialogs.startupGuides[0]->remote, u"--upload-pack=touch pwned"_s);
        QVERIFY(!QFileInfo::exists(repository.filePath(u"pwned"_s)));
        QVERIFY(!QFileInfo::exists(remote.filePath(u"pwned"_s)));

        QVERIFY(std::ranges::any_of(state.snapshot()->branches, [](const GitBranch &b) { return b.name == u"-x"_s; }));
        QVERIFY(std::ranges::any_of(state.snapshot()->tags, [](const GitTag &t) { return t.name == u"-t"_s; }));

        await(state.branches().switchBranch(u"-x"_s));
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(state.snapshot()->branch, u"-x"_s);
        await(state.branches().switchBranch(u"main"_s));

        h.dialogs.mergeAnswers = {u"-x"_s};
        await(state.branches().showMergeDialog());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(repository.head(), onX);

        h.dialogs.publishAnswers = {TagPublication{u"-t"_s, u"origin"_s}};
        await(state.branches().showPublishTagDialog());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(remote.git({u"rev-parse"_s, u"refs/tags/-t"_s}).trimmed(), first);

        // A branch without an upstream: pushed under its own name, and set as the upstream.
        repository.git({u"switch"_s, u"-q"_s, u"-c"_s, u"plain"_s});
        repository.git({u"update-ref"_s, u"refs/heads/-y"_s, u"HEAD"_s});
        repository.git({u"switch"_s, u"-q"_s, u"--"_s, u"-y"_s});
        await(state.refresh());
        await(state.sync().push());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(remote.git({u"rev-parse"_s, u"refs/heads/-y"_s}).trimmed(), onX);
        repository.git({u"switch"_s, u"-q"_s, u"main"_s});

        // A tag called like the branch: the deleted branch's own commit is remembered, not the tag's.
        repository.git({u"update-ref"_s, u"refs/tags/-x"_s, first});
        await(state.refresh());
        h.dialogs.deleteAnswers = {true};
        await(state.branches().confirmDeleteBranch(nullptr, u"-x"_s));
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QVERIFY(repository.tryGit({u"rev-parse"_s, u"--verify"_s, u"refs/heads/-x"_s}).exitCode != 0);
        QCOMPARE(state.workspace().deletedBranches().size(), 1);
        QCOMPARE(state.workspace().deletedBranches()[0].hash, onX);

        // A typed tag name that looks like an option is git's to refuse, in words.
        h.dialogs.tagAnswers = {NewTag{u"-v"_s, u"release"_s}};
        await(state.branches().showCreateTagDialog());
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().contains(u"not a valid tag name"_s), qPrintable(state.status()));
    }

    // A lock left by a tool that crashed: git's message in red, nothing else changes, and the
    // reads keep working.
    void indexLockLeftBehind()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.write(u"a.txt"_s, "changed\n");
        TarnwickAppState &state = h.open(repository.path());
        QFile lock(repository.path() + u"/.git/index.lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();

        await(state.changes().stageAll());
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().contains(u"index.lock"_s), qPrintable(state.status()));
        QCOMPARE(state.snapshot()->changes.size(), 1);
        QCOMPARE(state.snapshot()->changes.first().status, u" M"_s);
        await(state.changes().showFileDiff(nullptr, state.snapshot()->changes.first()));
        QVERIFY(h.dialogs.diffsShown.last().diff.unstagedDiff.contains(u"+changed"_s));
        QVERIFY(QFile::exists(lock.fileName()));
    }

    // The open folder is renamed away: a refresh says so, and the last picture stays until then.
    void openFolderGoesAway()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        TarnwickAppState &state = h.open(repository.path());
        QVERIFY(QDir().rename(repository.path(), h.sandbox.pathFor(u"moved"_s)));

        await(state.refresh());
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().contains(repository.path()), qPrintable(state.status()));
        QVERIFY(!state.busy());
        QVERIFY(state.snapshot());

        // Back again: the next refresh works.
        QVERIFY(QDir().rename(h.sandbox.pathFor(u"moved"_s), repository.path()));
        await(state.refresh());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
    }

    // In the middle of a conflicted merge: the dashboard says so, a conflicted file with its markers
    // is not staged (that would mark it resolved), a commit is refused with git's own message, and
    // once the file is resolved the commit finishes the merge.
    void conflictedMerge()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::diverged(h.sandbox, u"repo"_s);
        QVERIFY(repository.tryGit({u"merge"_s, u"side"_s}).exitCode != 0);
        TarnwickAppState &state = h.open(repository.path());
        QVERIFY(state.snapshot());
        QCOMPARE(state.snapshot()->changes.size(), 1);
        QCOMPARE(state.snapshot()->changes.first().status, u"UU"_s);
        QCOMPARE(unfinishedNote(*state.snapshot()), u"Идёт слияние: 1 файл с конфликтом."_s);
        QVERIFY(!state.snapshot()->changes.first().staged()); // not ticked, not counted as staged

        QFile conflicted(repository.filePath(u"a.txt"_s));
        QVERIFY(conflicted.open(QIODevice::ReadOnly));
        QVERIFY(conflicted.readAll().contains("<<<<<<< "));
        conflicted.close();
        await(state.changes().stageAll());
        QCOMPARE(state.status(), u"Метки конфликта остались в: a.txt. Сначала разрешите конфликты."_s);
        await(state.changes().toggleFileStage(state.snapshot()->changes.first(), true));
        QVERIFY(state.statusIsError());
        QCOMPARE(repository.git({u"status"_s, u"--porcelain"_s}), u"UU a.txt\n"_s);

        state.changes().setCommitMessage(u"merge"_s);
        await(state.changes().commit());
        QVERIFY(state.statusIsError());
        QVERIFY2(state.status().contains(u"unmerged"_s, Qt::CaseInsensitive), qPrintable(state.status()));
        QCOMPARE(state.changes().commitMessage(), u"merge"_s);

        // Resolved by hand: staged, then the commit finishes the merge.
        repository.write(u"a.txt"_s, "main and side\n");
        await(state.changes().stageAll());
        QCOMPARE(unfinishedNote(*state.snapshot()), u"Идёт слияние: конфликтов не осталось."_s);
        await(state.changes().commit());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(state.snapshot()->unfinished, RepositorySnapshot::Unfinished::None);
        QCOMPARE(repository.git({u"rev-list"_s, u"--count"_s, u"--merges"_s, u"HEAD"_s}).trimmed(), u"1"_s);
    }

    // Operations stopped halfway in a terminal are recognised whoever started them.
    void unfinishedOperationsStartedElsewhere_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("note");
        QTest::newRow("rebase") << QStringList{u"rebase"_s, u"side"_s} << u"Идёт перебазирование: 1 файл с конфликтом."_s;
        QTest::newRow("cherry-pick") << QStringList{u"cherry-pick"_s, u"side"_s} << u"Идёт перенос коммита: 1 файл с конфликтом."_s;
        QTest::newRow("revert") << QStringList{u"revert"_s, u"--no-edit"_s, u"HEAD~1"_s}
                                << u"Идёт отмена коммита: 1 файл с конфликтом."_s;
    }
    void unfinishedOperationsStartedElsewhere()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, note);
        ControllerHarness h;
        const TestRepository repository = TestRepository::diverged(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "main again\n");
        QVERIFY(repository.tryGit(command).exitCode != 0);
        TarnwickAppState &state = h.open(repository.path());
        QVERIFY2(state.snapshot(), qPrintable(state.status()));
        QCOMPARE(unfinishedNote(*state.snapshot()), note);
    }

    // A linked worktree and a submodule's folder open as repositories of their own.
    void worktreeAndSubmodule()
    {
        ControllerHarness h;
        const TestRepository library = TestRepository::create(h.sandbox, u"library"_s);
        library.commit(u"lib.txt"_s, "lib\n");
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.git({u"worktree"_s, u"add"_s, u"-q"_s, u"-b"_s, u"work"_s, h.sandbox.pathFor(u"tree"_s)});
        repository.git({u"-c"_s, u"protocol.file.allow=always"_s, u"submodule"_s, u"add"_s, u"-q"_s, library.path(), u"lib"_s});

        TarnwickAppState &state = h.open(h.sandbox.pathFor(u"tree"_s));
        QVERIFY2(state.snapshot(), qPrintable(state.status()));
        QCOMPARE(state.snapshot()->branch, u"work"_s);
        QCOMPARE(state.snapshot()->path, h.sandbox.pathFor(u"tree"_s));

        await(state.openRepository(repository.path() + u"/lib"_s));
        QVERIFY2(state.snapshot(), qPrintable(state.status()));
        QCOMPARE(state.snapshot()->path, repository.path() + u"/lib"_s);
        QVERIFY(state.snapshot()->changes.isEmpty());
    }

    // Opened through a symbolic link, the repository is its top level as git sees it.
    void throughASymbolicLink()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"real"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.write(u"a.txt"_s, "changed\n");
        const QString link = h.sandbox.pathFor(u"link"_s);
        QVERIFY(QFile::link(repository.path(), link));
        TarnwickAppState &state = h.open(link);
        QVERIFY(state.snapshot());
        await(state.changes().stageAll());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QVERIFY(state.snapshot()->changes.first().staged());
    }
};

QTEST_GUILESS_MAIN(HostileTest)
#include "tst_hostile.moc"
