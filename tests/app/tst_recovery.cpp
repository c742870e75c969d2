#include "app/TarnwickAppState.h"
#include "app/DialogHost.h"
#include "git/GitService.h"

#include "AppHarness.h"
#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QDateTime>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Work put aside and brought back, conflicts file by file, the last commit, branch switches and
// the undo, against real repositories.
class RecoveryTest : public QObject
{
    Q_OBJECT

    static QByteArray read(const TestRepository &repository, const QString &relative)
    {
        QFile file(repository.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static QString status(const TestRepository &repository)
    {
        return repository.git({u"status"_s, u"--porcelain=v1"_s, u"--untracked-files=all"_s});
    }
    // A repository with a.txt and sub/b.txt committed, then a modified, a staged, a new and an
    // ignored file.
    static TestRepository withWork(const TestSandbox &sandbox)
    {
        TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u".gitignore"_s, "*.log\n");
        repository.commit(u"a.txt"_s, "a\n");
        repository.commit(u"sub/b.txt"_s, "b\n");
        repository.write(u"a.txt"_s, "a changed\n");
        repository.write(u"sub/b.txt"_s, "b staged\n");
        repository.git({u"add"_s, u"sub/b.txt"_s});
        repository.write(u"new *.txt"_s, "new\n");
        repository.write(u"debug.log"_s, "ignored\n");
        return repository;
    }

private Q_SLOTS:
    void putAsideAndRestoreEverything()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = withWork(sandbox);
        const QString before = status(repository);
        const QString stashList = repository.git({u"stash"_s, u"list"_s});

        const QString ref = GitService::discardedPrefix() + u"1"_s;
        const GitResult saved = await(git.putAside(repository.path(), {}, ref, u"Отменены изменения"_s));
        QCOMPARE(saved.exitCode, 0);
        QCOMPARE(status(repository), QString());
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("a\n"));
        QCOMPARE(read(repository, u"new *.txt"_s), QByteArray("<missing>"));
        QCOMPARE(read(repository, u"debug.log"_s), QByteArray("ignored\n")); // ignored files are never touched
        QCOMPARE(repository.git({u"stash"_s, u"list"_s}), stashList);         // the user's stash list as it was

        const QList<SavedWork> listed = await(git.savedWork(repository.path(), GitService::discardedPrefix()));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0].ref, ref);
        QCOMPARE(listed[0].branch, u"main"_s);
        QCOMPARE(listed[0].description, u"Отменены изменения"_s);
        QStringList files = listed[0].files;
        files.sort();
        QCOMPARE(files, (QStringList{u"a.txt"_s, u"new *.txt"_s, u"sub/b.txt"_s}));
        // Not history: neither the recent commits nor the graph show it.
        const RepositorySnapshot snapshot = await(git.load(repository.path()));
        QCOMPARE(snapshot.discardedCount, 1);
        for (const GitGraphRow &row : snapshot.graph)
            QVERIFY(row.hash != listed[0].commit);

        QCOMPARE(await(git.restoreSaved(repository.path(), ref)).exitCode, 0);
        QCOMPARE(status(repository), before);
        QCOMPARE(read(repository, u"sub/b.txt"_s), QByteArray("b staged\n"));
        QVERIFY(await(git.savedWork(repository.path(), GitService::discardedPrefix())).isEmpty());
    }

    void putAsideSomeFiles()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = withWork(sandbox);
        const QString ref = GitService::discardedPrefix() + u"2"_s;
        // A name that would be a pattern is only that file.
        QCOMPARE(await(git.putAside(repository.path(), {u"new *.txt"_s, u"sub/b.txt"_s}, ref, u"x"_s)).exitCode, 0);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("a changed\n"));
        QCOMPARE(read(repository, u"sub/b.txt"_s), QByteArray("b\n"));
        QCOMPARE(read(repository, u"new *.txt"_s), QByteArray("<missing>"));
        QCOMPARE(status(repository), u" M a.txt\n"_s);

        // A staged rename goes whole when its new name is discarded: nothing of it stays staged.
        repository.git({u"mv"_s, u"a.txt"_s, u"moved.txt"_s});
        QCOMPARE(await(git.putAside(repository.path(), {u"moved.txt"_s}, ref + u"-rename"_s, u"x"_s)).exitCode, 0);
        QCOMPARE(status(repository), QString());
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("a\n"));
        // Back as it was: the rename staged, the edit on top of it unstaged.
        QCOMPARE(await(git.restoreSaved(repository.path(), ref + u"-rename"_s)).exitCode, 0);
        QCOMPARE(status(repository), u"RM a.txt -> moved.txt\n"_s);
        QCOMPARE(read(repository, u"moved.txt"_s), QByteArray("a changed\n"));
        repository.git({u"mv"_s, u"moved.txt"_s, u"a.txt"_s});
        // A staged deletion alone.
        repository.git({u"rm"_s, u"-q"_s, u"sub/b.txt"_s});
        QCOMPARE(await(git.putAside(repository.path(), {u"sub/b.txt"_s}, ref + u"-deleted"_s, u"x"_s)).exitCode, 0);
        QCOMPARE(read(repository, u"sub/b.txt"_s), QByteArray("b\n"));
        QCOMPARE(await(git.restoreSaved(repository.path(), ref + u"-deleted"_s)).exitCode, 0);
        QCOMPARE(read(repository, u"sub/b.txt"_s), QByteArray("<missing>"));
        QCOMPARE(status(repository), u" M a.txt\nD  sub/b.txt\n"_s); // the deletion staged again
        repository.git({u"checkout"_s, u"HEAD"_s, u"--"_s, u"sub/b.txt"_s});

        // Brought back over a file changed since: refused, nothing written, still kept.
        repository.write(u"sub/b.txt"_s, "edited since\n");
        const GitResult refused = await(git.restoreSaved(repository.path(), ref));
        QVERIFY(refused.exitCode != 0);
        QCOMPARE(read(repository, u"sub/b.txt"_s), QByteArray("edited since\n"));
        QCOMPARE(read(repository, u"new *.txt"_s), QByteArray("<missing>"));
        QCOMPARE(await(git.savedWork(repository.path(), GitService::discardedPrefix())).size(), 1);

        // Nothing to put aside, a conflicted file, no commit yet: refused.
        const TestRepository empty = TestRepository::create(sandbox, u"empty"_s);
        empty.write(u"x.txt"_s, "x\n");
        QVERIFY(await(git.putAside(empty.path(), {}, ref, u"x"_s)).exitCode != 0);
        QCOMPARE(read(empty, u"x.txt"_s), QByteArray("x\n"));
        QVERIFY(await(git.putAside(repository.path(), {u"missing.txt"_s}, ref + u"b"_s, u"x"_s)).exitCode != 0);
    }

    void conflictsFileByFile_data()
    {
        QTest::addColumn<bool>("theirsDeletes");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("both changed, mine") << false << true << QByteArray("main\n");
        QTest::newRow("both changed, theirs") << false << false << QByteArray("side\n");
        QTest::newRow("they deleted, mine") << true << true << QByteArray("main\n");
        QTest::newRow("they deleted, theirs") << true << false << QByteArray("<missing>");
    }
    void conflictsFileByFile()
    {
        QFETCH(bool, theirsDeletes);
        QFETCH(bool, mine);
        QFETCH(QByteArray, expected);
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::diverged(sandbox, u"repo"_s);
        if (theirsDeletes) {
            repository.git({u"switch"_s, u"-q"_s, u"side"_s});
            repository.git({u"rm"_s, u"-q"_s, u"a.txt"_s});
            repository.git({u"commit"_s, u"-q"_s, u"-m"_s, u"gone"_s});
            repository.git({u"switch"_s, u"-q"_s, u"main"_s});
        }
        QVERIFY(repository.tryGit({u"merge"_s, u"side"_s}).exitCode != 0);
        RepositorySnapshot snapshot = await(git.load(repository.path()));
        QCOMPARE(snapshot.unfinished, RepositorySnapshot::Unfinished::Merge);
        const GitChange change = snapshot.changes.value(0);
        QVERIFY(change.conflicted());
        QCOMPARE(await(git.keepSide(repository.path(), change, mine)).exitCode, 0);
        QCOMPARE(read(repository, u"a.txt"_s), expected);
        snapshot = await(git.load(repository.path()));
        QVERIFY(std::none_of(snapshot.changes.begin(), snapshot.changes.end(),
                             [](const GitChange &c) { return c.conflicted(); }));
        // Finished with an edited message: one merge commit with two parents.
        QVERIFY(GitService::preparedMergeMessage(snapshot.gitFolder).startsWith(u"Merge branch 'side'"_s));
        QCOMPARE(await(git.finishUnfinished(repository.path(), snapshot.unfinished, u"Merged side\n\n# note"_s)).exitCode, 0);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s|%P"_s}).section(u'|', 0, 0), u"Merged side"_s);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%P"_s}).trimmed().split(u' ').size(), 2);
        QCOMPARE(await(git.load(repository.path())).unfinished, RepositorySnapshot::Unfinished::None);
    }

    void abortAndContinue()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        // Aborting a merge puts the branch back as it was.
        const TestRepository merging = TestRepository::diverged(sandbox, u"merging"_s);
        const QString head = merging.head();
        QVERIFY(merging.tryGit({u"merge"_s, u"side"_s}).exitCode != 0);
        QCOMPARE(await(git.abortUnfinished(merging.path(), RepositorySnapshot::Unfinished::Merge)).exitCode, 0);
        QCOMPARE(merging.head(), head);
        QCOMPARE(read(merging, u"a.txt"_s), QByteArray("main\n"));
        QCOMPARE(await(git.load(merging.path())).unfinished, RepositorySnapshot::Unfinished::None);

        // A rebase goes on after the file is marked resolved, whatever editor the user has set.
        const TestRepository rebasing = TestRepository::diverged(sandbox, u"rebasing"_s);
        rebasing.git({u"config"_s, u"core.editor"_s, u"false"_s});
        QVERIFY(rebasing.tryGit({u"rebase"_s, u"side"_s}).exitCode != 0);
        RepositorySnapshot snapshot = await(git.load(rebasing.path()));
        QCOMPARE(snapshot.unfinished, RepositorySnapshot::Unfinished::Rebase);
        // Finishing while conflicted is git's refusal, and changes nothing.
        QVERIFY(await(git.finishUnfinished(rebasing.path(), snapshot.unfinished, QString())).exitCode != 0);
        rebasing.write(u"a.txt"_s, "both\n");
        QCOMPARE(await(git.markResolved(rebasing.path(), u"a.txt"_s)).exitCode, 0);
        QCOMPARE(await(git.finishUnfinished(rebasing.path(), snapshot.unfinished, QString())).exitCode, 0);
        QCOMPARE(await(git.load(rebasing.path())).unfinished, RepositorySnapshot::Unfinished::None);
        QCOMPARE(rebasing.git({u"show"_s, u"HEAD:a.txt"_s}), u"both\n"_s);
    }

    void lastCommit()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository remote = TestRepository::createBare(sandbox, u"remote.git"_s);
        const TestRepository repository = TestRepository::clonePushed(sandbox, remote, u"repo"_s);
        const QString pushed = repository.head();
        // Already on the remote: refused.
        GitResult undone = await(git.undoLastCommit(repository.path()));
        QVERIFY(undone.exitCode != 0);
        QVERIFY2(undone.message().contains(u"уже отправлен"_s), qPrintable(undone.message()));
        QCOMPARE(repository.head(), pushed);

        repository.commit(u"c.txt"_s, "c\n", u"Add c\n\nWith a body"_s);
        QCOMPARE(await(git.lastCommitPublished(repository.path())).standardOutput, QString());
        undone = await(git.undoLastCommit(repository.path()));
        QCOMPARE(undone.exitCode, 0);
        QCOMPARE(undone.standardOutput, u"Add c\n\nWith a body"_s);
        QCOMPARE(repository.head(), pushed);
        QCOMPARE(status(repository), u"A  c.txt\n"_s);

        // Amended with the staged file and a new message.
        QCOMPARE(await(git.amendLastCommit(repository.path(), u"First, with c"_s)).exitCode, 0);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s}).trimmed(), u"First, with c"_s);
        QCOMPARE(repository.git({u"rev-list"_s, u"--count"_s, u"HEAD"_s}).trimmed(), u"1"_s);
        QCOMPARE(await(git.lastCommitPublished(repository.path())).standardOutput, QString());

        // A merge commit: refused.
        const TestRepository merged = TestRepository::diverged(sandbox, u"merged"_s);
        merged.git({u"merge"_s, u"-q"_s, u"-s"_s, u"ours"_s, u"side"_s, u"-m"_s, u"m"_s});
        QVERIFY(await(git.undoLastCommit(merged.path())).message().contains(u"слияние"_s));
    }

    void switchingExplains()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = TestRepository::diverged(sandbox, u"repo"_s);
        repository.git({u"switch"_s, u"-q"_s, u"side"_s});
        repository.commit(u"config.env"_s, "tracked on side\n");
        repository.git({u"switch"_s, u"-q"_s, u"main"_s});
        repository.write(u".git/info/exclude"_s, "*.env\n");

        // An ignored file the branch tracks would be replaced silently by git: refused.
        repository.write(u"config.env"_s, "my secret\n");
        GitResult result = await(git.switchBranch(repository.path(), u"side"_s));
        QVERIFY2(result.message().contains(u"config.env"_s), qPrintable(result.message()));
        QCOMPARE(read(repository, u"config.env"_s), QByteArray("my secret\n"));
        QFile::remove(repository.filePath(u"config.env"_s));

        // A change git cannot carry: said in plain words, with the file.
        repository.write(u"a.txt"_s, "mine\n");
        result = await(git.switchBranch(repository.path(), u"side"_s));
        QVERIFY(result.exitCode != 0);
        QVERIFY2(result.message().contains(u"нельзя перенести"_s) && result.message().contains(u"a.txt"_s),
                 qPrintable(result.message()));
        QCOMPARE(repository.git({u"branch"_s, u"--show-current"_s}).trimmed(), u"main"_s);

        // Left here instead: put aside under the branch's own ref, offered back on return.
        QCOMPARE(await(git.putAside(repository.path(), {}, GitService::leftRef(u"main"_s), u"left"_s)).exitCode, 0);
        QCOMPARE(await(git.switchBranch(repository.path(), u"side"_s)).exitCode, 0);
        QVERIFY(await(git.load(repository.path())).leftHere.isEmpty());
        QCOMPARE(await(git.switchBranch(repository.path(), u"main"_s)).exitCode, 0);
        const RepositorySnapshot back = await(git.load(repository.path()));
        QCOMPARE(back.leftHere, GitService::leftRef(u"main"_s));
        QCOMPARE(await(git.restoreSaved(repository.path(), back.leftHere)).exitCode, 0);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("mine\n"));
    }

    void undoPutsEverythingBack()
    {
        TestSandbox sandbox;
        GitService git(sandbox.environment());
        const TestRepository repository = withWork(sandbox);
        const std::optional<WorkState> before = await(git.captureState(repository.path()));
        QVERIFY(before);
        const QString statusBefore = status(repository);

        // A commit of the staged file, undone: the branch, the index and the work tree as before.
        QCOMPARE(await(git.commit(repository.path(), u"b"_s)).exitCode, 0);
        const std::optional<WorkState> after = await(git.captureState(repository.path()));
        QVERIFY(after && !after->sameAs(*before));
        QCOMPARE(await(git.restoreState(repository.path(), *before, *after)).exitCode, 0);
        QCOMPARE(repository.head(), before->head);
        QCOMPARE(status(repository), statusBefore);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("a changed\n"));
        QCOMPARE(read(repository, u"debug.log"_s), QByteArray("ignored\n"));
        // The copy saved before the reset replaced nothing of what was there: not left in the list.
        QVERIFY(await(git.savedWork(repository.path(), GitService::discardedPrefix())).isEmpty());

        // Anything changed since the action: refused, nothing touched.
        QCOMPARE(await(git.commit(repository.path(), u"b"_s)).exitCode, 0);
        const std::optional<WorkState> committed = await(git.captureState(repository.path()));
        repository.write(u"a.txt"_s, "edited after\n");
        const GitResult refused = await(git.restoreState(repository.path(), *before, *committed));
        QVERIFY(refused.exitCode != 0);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("edited after\n"));
        QVERIFY(repository.head() != before->head);

        // A switch, undone: back on the branch it left.
        const TestRepository switching = TestRepository::diverged(sandbox, u"switching"_s);
        const std::optional<WorkState> onMain = await(git.captureState(switching.path()));
        QCOMPARE(await(git.switchBranch(switching.path(), u"side"_s)).exitCode, 0);
        const std::optional<WorkState> onSide = await(git.captureState(switching.path()));
        QCOMPARE(await(git.restoreState(switching.path(), *onMain, *onSide)).exitCode, 0);
        QCOMPARE(switching.git({u"branch"_s, u"--show-current"_s}).trimmed(), u"main"_s);
        QCOMPARE(read(switching, u"a.txt"_s), QByteArray("main\n"));
        QCOMPARE(switching.git({u"rev-parse"_s, u"side"_s}), onSide->head + u'\n');
    }

    // Through the controller: a merge that stops, its files chosen one way and another, finished.
    void conflictsThroughTheController()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::diverged(h.sandbox, u"repo"_s);
        repository.git({u"switch"_s, u"-q"_s, u"side"_s});
        repository.commit(u"tool.sh"_s, "echo side\n");
        repository.git({u"switch"_s, u"-q"_s, u"main"_s});
        repository.commit(u"tool.sh"_s, "echo main\n");
        QFile::setPermissions(repository.filePath(u"tool.sh"_s),
                              QFile::permissions(repository.filePath(u"tool.sh"_s)) | QFile::ExeOwner);
        repository.git({u"commit"_s, u"-q"_s, u"-a"_s, u"-m"_s, u"exec"_s});
        TarnwickAppState &state = h.open(repository.path());
        h.dialogs.mergeAnswers = {u"side"_s};
        await(state.branches().showMergeDialog());
        QVERIFY2(state.snapshot()->unfinished == RepositorySnapshot::Unfinished::Merge, qPrintable(state.status()));
        QVERIFY(!state.recovery().canUndo()); // it stopped half-way: abort is the way back
        const auto conflicted = [&state](const QString &path) {
            return *firstOrNull(state.snapshot()->changes, [&](const GitChange &c) { return c.path == path; });
        };

        // Marking a file that still has its markers is asked about; a no changes nothing.
        await(state.conflicts().markResolved(nullptr, conflicted(u"a.txt"_s)));
        QCOMPARE(h.dialogs.confirmations.size(), 1);
        QCOMPARE(h.dialogs.confirmations[0].objectName, u"markersDialog"_s);
        QVERIFY(conflicted(u"a.txt"_s).conflicted());

        // The conflict view: their block written to the file, then marked without a question.
        h.dialogs.conflictAnswers = {QList<ConflictText::Choice>{ConflictText::Choice::Theirs}};
        await(state.conflicts().resolveInView(conflicted(u"a.txt"_s)));
        QCOMPARE(h.dialogs.conflictRequests.size(), 1);
        QCOMPARE(h.dialogs.conflictRequests[0].text.blockCount(), 1);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("side\n"));
        await(state.conflicts().markResolved(nullptr, conflicted(u"a.txt"_s)));
        QCOMPARE(h.dialogs.confirmations.size(), 1);
        QVERIFY(!conflicted(u"a.txt"_s).conflicted());

        // An executable is opened as text in the user's editor, never handed to the system to open.
        const QString editor = h.sandbox.writeScript(u"bin/gui-edit"_s, u"exit 0"_s);
        repository.git({u"config"_s, u"core.editor"_s, editor});
        await(state.conflicts().openInEditor(conflicted(u"tool.sh"_s)));
        QCOMPARE(h.system.started, (QList<QStringList>{{editor, repository.filePath(u"tool.sh"_s)}}));
        QVERIFY(h.system.opened.isEmpty());

        // Finish is refused while a file is conflicted; then asks for the message.
        await(state.conflicts().finishUnfinished());
        QVERIFY(state.statusIsError());
        QVERIFY(h.dialogs.messageRequests.isEmpty());
        await(state.conflicts().keepConflictSide(conflicted(u"tool.sh"_s), true));
        QCOMPARE(read(repository, u"tool.sh"_s), QByteArray("echo main\n"));
        h.dialogs.messageAnswers = {u"Merge side, theirs for a.txt"_s};
        await(state.conflicts().finishUnfinished());
        QCOMPARE(h.dialogs.messageRequests.size(), 1);
        QVERIFY(h.dialogs.messageRequests[0].message.startsWith(u"Merge branch 'side'"_s));
        QVERIFY(!h.dialogs.messageRequests[0].message.contains(u'#'));
        QCOMPARE(state.snapshot()->unfinished, RepositorySnapshot::Unfinished::None);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s}).trimmed(), u"Merge side, theirs for a.txt"_s);

        // Another merge, aborted after the question: the branch is where it was.
        repository.git({u"reset"_s, u"-q"_s, u"--hard"_s, u"HEAD~1"_s});
        await(state.refresh());
        const QString head = repository.head();
        h.dialogs.mergeAnswers = {u"side"_s};
        await(state.branches().showMergeDialog());
        QCOMPARE(state.snapshot()->unfinished, RepositorySnapshot::Unfinished::Merge);
        h.dialogs.confirmAnswers = {true};
        await(state.conflicts().abortUnfinished(nullptr));
        QCOMPARE(h.dialogs.confirmations.last().objectName, u"abortDialog"_s);
        QCOMPARE(state.snapshot()->unfinished, RepositorySnapshot::Unfinished::None);
        QCOMPARE(repository.head(), head);
    }

    void discardAndBringBack()
    {
        ControllerHarness h;
        const TestRepository repository = withWork(h.sandbox);
        TarnwickAppState &state = h.open(repository.path());
        const QString before = status(repository);

        // Dismissed: nothing goes. The question names every file.
        await(state.changes().discardChanges(nullptr, {}));
        QCOMPARE(h.dialogs.confirmations.size(), 1);
        QCOMPARE(h.dialogs.confirmations[0].items.size(), 3);
        QCOMPARE(status(repository), before);

        // One file, then undone at once.
        h.dialogs.confirmAnswers = {true};
        await(state.changes().discardChanges(nullptr, {GitChange{u"a.txt"_s, u" M"_s}}));
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("a\n"));
        QCOMPARE(state.snapshot()->discardedCount, 1);
        QVERIFY(state.recovery().canUndo());
        await(state.recovery().undo());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(status(repository), before);
        QVERIFY(!state.recovery().canUndo());

        // Everything, then brought back from the list by a controller started afresh.
        h.dialogs.confirmAnswers = {true};
        await(state.changes().discardChanges(nullptr, {}));
        QCOMPARE(status(repository), QString());
        ControllerHarness again;
        TarnwickAppState &restarted = again.open(repository.path());
        again.dialogs.discardedAnswers = {0};
        await(restarted.recovery().showDiscarded());
        QCOMPARE(again.dialogs.discardedShown.size(), 1);
        QCOMPARE(again.dialogs.discardedShown[0].size(), 1);
        QCOMPARE(status(repository), before);
        QCOMPARE(restarted.snapshot()->discardedCount, 0);
    }

    // What the list keeps and what a discard may take, through the controller: an earlier version's
    // entry moved into the store when the repository opens, everything refused during a merge while
    // one file is not, and an entry deleted for good only after a question.
    void discardRulesThroughTheController()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::diverged(h.sandbox, u"repo"_s);
        repository.commit(u"other.txt"_s, "o\n");
        repository.write(u"other.txt"_s, "discarded by an earlier version\n");
        const QString old = repository.git({u"stash"_s, u"create"_s}).trimmed();
        repository.git({u"checkout"_s, u"--"_s, u"other.txt"_s});
        repository.git({u"update-ref"_s,
                        GitService::discardedPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch() - 60000), old});
        TarnwickAppState &state = h.open(repository.path());
        QCOMPARE(repository.git({u"for-each-ref"_s, u"refs/tarnwick/"_s}), QString());
        QCOMPARE(state.snapshot()->discardedCount, 1);

        QVERIFY(repository.tryGit({u"merge"_s, u"side"_s}).exitCode != 0);
        repository.write(u"a.txt"_s, "resolved\n");
        repository.git({u"add"_s, u"a.txt"_s});
        repository.write(u"other.txt"_s, "edited\n");
        await(state.refresh());
        await(state.changes().discardChanges(nullptr, {}));
        QVERIFY(state.statusIsError());
        QVERIFY(h.dialogs.confirmations.isEmpty());
        QVERIFY(QFileInfo::exists(repository.filePath(u".git/MERGE_HEAD"_s)));
        QCOMPARE(read(repository, u"other.txt"_s), QByteArray("edited\n"));
        h.dialogs.confirmAnswers = {true};
        await(state.changes().discardChanges(nullptr, {GitChange{u"other.txt"_s, u" M"_s}}));
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QVERIFY(h.dialogs.confirmations[0].text.contains(u"на этом компьютере на 90 дней"_s));
        QCOMPARE(read(repository, u"other.txt"_s), QByteArray("o\n"));
        QCOMPARE(status(repository), u"M  a.txt\n"_s);
        QVERIFY(QFileInfo::exists(repository.filePath(u".git/MERGE_HEAD"_s)));
        QCOMPARE(state.snapshot()->discardedCount, 2);

        // Delete for good: dismissed, the entry stays; confirmed, it goes.
        h.dialogs.discardedAnswers = {-1};
        h.dialogs.confirmAnswers = {false};
        await(state.recovery().showDiscarded());
        QCOMPARE(h.dialogs.confirmations.last().objectName, u"discardedDeleteDialog"_s);
        QCOMPARE(h.dialogs.confirmations.last().items, QStringList{u"other.txt"_s});
        QCOMPARE(state.snapshot()->discardedCount, 2);
        h.dialogs.discardedAnswers = {-1};
        h.dialogs.confirmAnswers = {true};
        await(state.recovery().showDiscarded());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(state.snapshot()->discardedCount, 1);
    }

    void switchingWithChanges()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::diverged(h.sandbox, u"repo"_s);
        repository.write(u"a.txt"_s, "mine\n");
        repository.write(u"notes.txt"_s, "new\n");
        TarnwickAppState &state = h.open(repository.path());
        const auto branch = [&repository] { return repository.git({u"branch"_s, u"--show-current"_s}).trimmed(); };

        // Brought: git cannot (a.txt differs there), said in plain words, nothing moves.
        h.dialogs.switchAnswers = {SwitchChoice::Bring};
        await(state.branches().switchBranch(u"side"_s));
        QCOMPARE(h.dialogs.switchRequests.size(), 1);
        QCOMPARE(h.dialogs.switchRequests[0].to, u"side"_s);
        QVERIFY2(state.status().contains(u"нельзя перенести"_s), qPrintable(state.status()));
        QCOMPARE(branch(), u"main"_s);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("mine\n"));

        // Left here: switched with a clean tree; undone, back with the changes.
        h.dialogs.switchAnswers = {SwitchChoice::Leave};
        await(state.branches().switchBranch(u"side"_s));
        QCOMPARE(branch(), u"side"_s);
        QCOMPARE(status(repository), QString());
        QVERIFY(state.recovery().canUndo());
        await(state.recovery().undo());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(branch(), u"main"_s);
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("mine\n"));
        QCOMPARE(read(repository, u"notes.txt"_s), QByteArray("new\n"));
        QVERIFY(state.snapshot()->leftHere.isEmpty());

        // Left again; a clean switch back asks nothing and offers the changes left there.
        h.dialogs.switchAnswers = {SwitchChoice::Leave};
        await(state.branches().switchBranch(u"side"_s));
        await(state.branches().switchBranch(u"main"_s));
        QCOMPARE(h.dialogs.switchRequests.size(), 3);
        QCOMPARE(state.snapshot()->leftHere, GitService::leftRef(u"main"_s));
        await(state.recovery().restoreLeftChanges());
        QCOMPARE(read(repository, u"a.txt"_s), QByteArray("mine\n"));
        QVERIFY(state.snapshot()->leftHere.isEmpty());
    }

    void commitsTakenBack()
    {
        ControllerHarness h;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository repository = TestRepository::clonePushed(h.sandbox, remote, u"repo"_s);
        const QString pushed = repository.head();
        repository.write(u"c.txt"_s, "c\n");
        repository.git({u"add"_s, u"c.txt"_s});
        TarnwickAppState &state = h.open(repository.path());

        // A commit, undone by the one undo: staged again, the branch where it was.
        state.changes().setCommitMessage(u"Add c"_s);
        await(state.changes().commit());
        QCOMPARE(state.recovery().undoLabel(), u"коммит"_s);
        await(state.recovery().undo());
        QCOMPARE(repository.head(), pushed);
        QCOMPARE(status(repository), u"A  c.txt\n"_s);

        // Committed again, then an edit: the undo only moves the branch back, so the edit stays and
        // the committed change is staged again.
        state.changes().setCommitMessage(u"Add c"_s);
        await(state.changes().commit());
        repository.write(u"c.txt"_s, "edited\n");
        await(state.recovery().undo());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(repository.head(), pushed);
        QCOMPARE(read(repository, u"c.txt"_s), QByteArray("edited\n"));
        QCOMPARE(status(repository), u"AM c.txt\n"_s);
        repository.git({u"checkout"_s, u"c.txt"_s});
        // A commit made meanwhile outside: refused, nothing moves.
        state.changes().setCommitMessage(u"Add c"_s);
        await(state.changes().commit());
        const QString committed = repository.commit(u"e.txt"_s, "e\n");
        await(state.recovery().undo());
        QVERIFY(state.statusIsError());
        QCOMPARE(repository.head(), committed);
        repository.git({u"reset"_s, u"-q"_s, u"--soft"_s, u"HEAD~2"_s});
        repository.git({u"rm"_s, u"-q"_s, u"--cached"_s, u"e.txt"_s});
        QFile::remove(repository.filePath(u"e.txt"_s));
        await(state.refresh());
        state.changes().setCommitMessage(u"Add c"_s);
        await(state.changes().commit());

        // Undo last commit: the message back in the field, the change staged.
        await(state.changes().undoLastCommit());
        QCOMPARE(state.changes().commitMessage(), u"Add c"_s);
        QCOMPARE(repository.head(), pushed);
        QCOMPARE(state.recovery().undoLabel(), u"отмену последнего коммита"_s);

        // Amend of a pushed commit warns; the answer is the new message, the staged file joins it.
        h.dialogs.messageAnswers = {u"First, with c"_s};
        await(state.changes().amendLastCommit());
        QCOMPARE(h.dialogs.messageRequests.size(), 1);
        QVERIFY(!h.dialogs.messageRequests[0].warning.isEmpty());
        QCOMPARE(h.dialogs.messageRequests[0].message, u"Add c"_s); // the field's text
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%s"_s}).trimmed(), u"First, with c"_s);
        QCOMPARE(repository.git({u"show"_s, u"--format="_s, u"--name-only"_s, u"HEAD"_s}).trimmed(), u"a.txt\nc.txt"_s);
        QCOMPARE(state.changes().commitMessage(), QString());
        await(state.recovery().undo());
        QCOMPARE(repository.head(), pushed);

        // A push cannot be undone: said, not offered.
        repository.commit(u"d.txt"_s, "d\n");
        await(state.refresh());
        await(state.sync().push());
        QVERIFY(!state.recovery().canUndo());
        await(state.recovery().undo());
        QVERIFY(state.status().contains(u"отменить нельзя"_s));
    }

    // Parts of a file from the diff view, through the controller: a hunk staged and unstaged, a stale
    // view refused, a hunk discarded and brought back, lines of a new file, a binary file whole only.
    void partsOfAFile()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        QByteArray original;
        for (int i = 1; i <= 20; ++i)
            original += "line " + QByteArray::number(i) + "\n";
        repository.commit(u"f.txt"_s, original);
        repository.commit(u"logo.bin"_s, QByteArray("\0\1\2", 3));
        QByteArray edited = original;
        edited.replace("line 2\n", "line two\n").replace("line 18\n", "line eighteen\n");
        repository.write(u"f.txt"_s, edited);
        repository.write(u"logo.bin"_s, QByteArray("\0\1\3", 3));
        repository.write(u"n.txt"_s, "a\nb\nc\n");
        TarnwickAppState &state = h.open(repository.path());
        const auto changeOf = [&state](const QString &path) {
            return *firstOrNull(state.snapshot()->changes, [&](const GitChange &c) { return c.path == path; });
        };
        const auto stagingOf = [&](const QString &path) {
            await(state.changes().showFileDiff(nullptr, changeOf(path)));
            return h.dialogs.diffsShown.last().staging;
        };
        const auto changesOf = [](const RawDiff &side, int hunk) {
            const FileDiffHunks hunks = *FileDiffHunks::parse(side.bytes);
            return hunks.wholeHunk(hunk);
        };
        using Direction = FileDiffHunks::Direction;

        std::shared_ptr<PartialStaging> staging = stagingOf(u"f.txt"_s);
        QVERIFY(staging);
        QVERIFY(staging->sides.wholeFileOnly.isEmpty());
        QCOMPARE(FileDiffHunks::parse(staging->sides.unstaged.bytes)->hunks.size(), 2);
        PartialOutcome outcome = await(staging->apply(Direction::Stage, changesOf(staging->sides.unstaged, 0),
                                                      staging->sides.unstaged.bytes));
        QVERIFY2(!outcome.error, qPrintable(outcome.message));
        QByteArray expected = original;
        expected.replace("line 2\n", "line two\n");
        QCOMPARE(repository.git({u"show"_s, u":f.txt"_s}).toUtf8(), expected);
        QCOMPARE(read(repository, u"f.txt"_s), edited);
        QCOMPARE(changeOf(u"f.txt"_s).status, u"MM"_s);
        QCOMPARE(FileDiffHunks::parse(outcome.sides.staged.bytes)->hunks.size(), 1);

        // Unstaged again from the staged side.
        outcome = await(staging->apply(Direction::Unstage, changesOf(outcome.sides.staged, 0), outcome.sides.staged.bytes));
        QVERIFY2(!outcome.error, qPrintable(outcome.message));
        QCOMPARE(repository.git({u"show"_s, u":f.txt"_s}).toUtf8(), original);

        // The file changed after the view was drawn: refused, nothing staged, the new state given.
        const QByteArray stale = outcome.sides.unstaged.bytes;
        repository.write(u"f.txt"_s, edited + "line 21\n");
        outcome = await(staging->apply(Direction::Stage, changesOf(outcome.sides.unstaged, 0), stale));
        QVERIFY(outcome.error);
        QVERIFY2(outcome.message.contains(u"изменился"_s), qPrintable(outcome.message));
        QCOMPARE(repository.git({u"show"_s, u":f.txt"_s}).toUtf8(), original);
        QVERIFY(outcome.sides.unstaged.bytes != stale);
        repository.write(u"f.txt"_s, edited);

        // A hunk discarded is kept among the discarded, and comes back with the undo.
        staging = stagingOf(u"f.txt"_s);
        outcome = await(staging->apply(Direction::Discard, changesOf(staging->sides.unstaged, 1), staging->sides.unstaged.bytes));
        QVERIFY2(!outcome.error, qPrintable(outcome.message));
        QByteArray discarded = edited;
        discarded.replace("line eighteen\n", "line 18\n");
        QCOMPARE(read(repository, u"f.txt"_s), discarded);
        QCOMPARE(state.snapshot()->discardedCount, 1);
        QVERIFY(state.recovery().canUndo());
        await(state.recovery().undo());
        QVERIFY2(!state.statusIsError(), qPrintable(state.status()));
        QCOMPARE(read(repository, u"f.txt"_s), edited);

        // A new file: its second line staged alone; the file itself untouched.
        staging = stagingOf(u"n.txt"_s);
        QVERIFY(staging->sides.untracked);
        FileDiffHunks::Selection second{{0, 1}};
        outcome = await(staging->apply(Direction::Stage, second, staging->sides.unstaged.bytes));
        QVERIFY2(!outcome.error, qPrintable(outcome.message));
        QCOMPARE(repository.git({u"show"_s, u":n.txt"_s}), u"b\n"_s);
        QCOMPARE(read(repository, u"n.txt"_s), QByteArray("a\nb\nc\n"));

        // A binary file: the whole file only, and why; staged whole from the view.
        staging = stagingOf(u"logo.bin"_s);
        QCOMPARE(staging->sides.wholeFileOnly, u"бинарный файл"_s);
        outcome = await(staging->whole(true));
        QVERIFY2(!outcome.error, qPrintable(outcome.message));
        QCOMPARE(changeOf(u"logo.bin"_s).status, u"M "_s);
        QVERIFY(outcome.sides.unstaged.bytes.isEmpty() && !outcome.sides.staged.bytes.isEmpty());
    }

    void deletedBranchComesBack()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.git({u"branch"_s, u"done"_s});
        TarnwickAppState &state = h.open(repository.path());
        h.dialogs.deleteAnswers = {true};
        await(state.branches().confirmDeleteBranch(nullptr, u"done"_s));
        QCOMPARE(state.workspace().deletedBranches().size(), 1);
        QCOMPARE(state.recovery().undoLabel(), u"удаление ветки"_s);
        await(state.recovery().undo());
        QCOMPARE(repository.git({u"rev-parse"_s, u"done"_s}).trimmed(), repository.head());
        QVERIFY(state.workspace().deletedBranches().isEmpty());
    }
};

QTEST_GUILESS_MAIN(RecoveryTest)
#include "tst_recovery.moc"
