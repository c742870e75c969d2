/*
 * Tests cherry-pick and revert through GitService against real git in a throw-away repository.
 * Each test builds a small history and asks previewPick for a forecast, which must leave the
 * repository byte for byte unchanged. It then runs pickCommit and checks HEAD, the files, git's
 * unfinished-operation state and any saved work. Fixture bundles a sandbox, a repository inside it
 * and a service built from the sandbox's environment, with readers for file bytes, commit
 * messages, unmerged paths and refs under the left-work prefix. The cleanup slot waits for
 * background runs to settle after every test.
 */
#include "git/GitService.h"
#include "git/ProcessRun.h"

#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QDirIterator>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Registers PickKind with Qt's meta-type system, so QTest::addColumn<PickKind> and QFETCH can
// carry it in data rows.
Q_DECLARE_METATYPE(tarnwick::PickKind)

namespace {

using Unfinished = RepositorySnapshot::Unfinished;

// A file name git quotes in every listing that is not -z.
const QString oddName = u"\"кавычки\" и\nперевод.txt"_s;

// Members are constructed in declaration order. The sandbox therefore exists before the repository
// is created inside it and before the service takes its environment, so reordering the members
// would use an unbuilt sandbox.
struct Fixture {
    TestSandbox sandbox;
    TestRepository repo = TestRepository::create(sandbox, u"repo"_s);
    GitService service{sandbox.environment()};

    // Returns the file's bytes, or the marker "<missing>" when it cannot be opened, so a test can
    // compare a deleted file against that marker.
    QByteArray read(const QString &relative) const
    {
        QFile file(repo.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Full message body (%B) of one commit, HEAD by default. It is trimmed because git log ends
    // the body with a newline; after trimming, a one-line message compares equal to its subject.
    QString message(const QString &revision = u"HEAD"_s) const
    {
        return repo.git({u"log"_s, u"-1"_s, u"--format=%B"_s, revision}).trimmed();
    }
    // Asks GitService which operation the repository's .git folder shows as unfinished; tests
    // compare the answer with None, CherryPick or Revert.
    Unfinished unfinished() const { return GitService::unfinishedIn(repo.filePath(u".git"_s)); }
    QStringList unmerged() const
    {
        // Names of unmerged paths separated by NUL. The -z option keeps git from quoting names
        // such as oddName, and SkipEmptyParts drops the empty piece after the trailing NUL.
        return repo.git({u"diff"_s, u"--name-only"_s, u"--diff-filter=U"_s, u"-z"_s}).split(QChar(0), Qt::SkipEmptyParts);
    }
    // Refs of work saved under GitService::leftPrefix(), read through the service itself and
    // awaited. The tests expect exactly main's leftRef while put-aside work is held, and none once
    // it has come back.
    QStringList leftHere()
    {
        QStringList refs;
        for (const SavedWork &work : await(service.savedWork(repo.path(), GitService::leftPrefix())))
            refs.append(work.ref);
        return refs;
    }
    // Everything a reading run must leave alone: the index and the work tree byte for byte, what
    // git's status says (read without refreshing the index), the refs and the git folder's files.
    QStringList state() const
    {
        QStringList seen;
        QFile index(repo.filePath(u".git/index"_s));
        // The index is recorded as hex, so any change to its bytes alters the snapshot.
        seen.append(index.open(QIODevice::ReadOnly) ? QString::fromLatin1(index.readAll().toHex()) : u"<no index>"_s);
        // Walks every file under the repository, hidden ones included, so untracked and ignored
        // files count too. Files under /.git/ are skipped here and covered by the folder listing
        // below.
        QDirIterator files(repo.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!path.contains(u"/.git/"_s)) {
                QFile file(path);
                file.open(QIODevice::ReadOnly);
                seen.append(path + u'=' + QString::fromLatin1(file.readAll().toHex()));
            }
        }
        // Listing every untracked file and every ignored one individually means a file appearing
        // or disappearing anywhere shows up.
        seen.append(repo.git({u"--no-optional-locks"_s, u"status"_s, u"--porcelain=v1"_s, u"-z"_s,
                              u"--untracked-files=all"_s, u"--ignored"_s}));
        // Refs and the branch HEAD names form one entry, so either a moved branch or a switched
        // HEAD changes it.
        seen.append(repo.git({u"for-each-ref"_s}) + repo.git({u"symbolic-ref"_s, u"HEAD"_s}));
        // Top-level entries of .git: an operation that leaves CHERRY_PICK_HEAD, a lock file or any
        // new entry there changes this list.
        seen.append(QDir(repo.filePath(u".git"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        // Sorted so the comparison does not depend on the directory iterator's order.
        seen.sort();
        return seen;
    }
};

// Takes the list by value and returns it sorted, for order-independent comparison of the file
// lists the preview returns.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Copying a commit onto the current branch and reversing one, against real git: the preview from
// the object store alone, then the run.
class PickGitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and fails it if background runs do not settle within ten
    // seconds, so a run from one test does not carry into the next fixture.
    void cleanup() { QVERIFY(tarnwick::detail::settleRuns(std::chrono::seconds(10))); }

    // Three rows: a plain copy, a reverse on a file whose name git quotes, and a copy with the
    // user's own changes to put aside under main's left ref.
    void conflictsArePredictedAndStopThePick_data()
    {
        QTest::addColumn<PickKind>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("aside");
        QTest::newRow("copy") << PickKind::Copy << u"a.txt"_s << false;
        QTest::newRow("reverse, a name git quotes") << PickKind::Reverse << oddName << false;
        QTest::newRow("copy, the user's changes aside") << PickKind::Copy << u"a.txt"_s << true;
    }
    // The preview names the file that will conflict and touches nothing; the run stops in git's
    // unfinished cherry-pick or revert, where the conflicts card takes over, and changes put aside
    // stay aside while git is mid-operation.
    void conflictsArePredictedAndStopThePick()
    {
        QFETCH(PickKind, kind);
        QFETCH(QString, file);
        QFETCH(bool, aside);
        Fixture f;
        // u.txt is never touched by the picked commit, so the aside row can change it without it
        // standing in the commit's way.
        f.repo.commit(u"u.txt"_s, "u\n");
        f.repo.commit(file, "base\n", u"Base"_s);
        QString picked;
        // For a copy, side and main each change the file from Base differently, so copying Side
        // onto main clashes with Main. For a reverse, undoing X clashes with Y, which rewrote the
        // same line after it.
        if (kind == PickKind::Copy) {
            f.repo.git({u"switch"_s, u"-q"_s, u"-c"_s, u"side"_s});
            picked = f.repo.commit(file, "side\n", u"Side"_s);
            f.repo.git({u"switch"_s, u"-q"_s, u"main"_s});
            f.repo.commit(file, "main\n", u"Main"_s);
        } else {
            picked = f.repo.commit(file, "x\n", u"X"_s);
            f.repo.commit(file, "y\n", u"Y"_s);
        }
        // An unstaged change to a tracked file plus a new untracked file; both are to be put aside
        // before git starts.
        if (aside) {
            f.repo.write(u"u.txt"_s, "mine\n");
            f.repo.write(u"new.txt"_s, "new\n");
        }
        const QString head = f.repo.head();
        // The snapshot is taken before the preview, so comparing it again afterwards shows the
        // preview wrote nothing.
        const QStringList before = f.state();

        // Mainline 0 because the picked commit has a single parent.
        const PickPreview preview = await(f.service.previewPick(f.repo.path(), picked, kind, 0));
        QCOMPARE(preview.conflicts, PickPreview::Conflicts::Expected);
        QCOMPARE(preview.conflictFiles, QStringList{file});
        QCOMPARE(preview.files, QStringList{file});
        QVERIFY(!preview.nothingToDo);
        QVERIFY(preview.changesInTheWay.isEmpty());
        QCOMPARE(f.state(), before);

        // An empty left ref means there is nowhere to put changes aside; the aside row passes
        // main's ref instead.
        const QString left = aside ? GitService::leftRef(u"main"_s) : QString();
        const GitResult result = await(f.service.pickCommit(f.repo.path(), picked, kind, 0, left));
        // A conflicted pick reports failure with the service's stopped-on-conflicts sentence.
        // Git's own state still shows the cherry-pick or revert open with the one file unmerged,
        // and HEAD has not moved.
        QVERIFY(result.exitCode != 0);
        QVERIFY2(result.message().contains(u"остановился на конфликтах"_s), qPrintable(result.message()));
        QCOMPARE(f.unfinished(), kind == PickKind::Copy ? Unfinished::CherryPick : Unfinished::Revert);
        QCOMPARE(f.unmerged(), QStringList{file});
        QCOMPARE(f.repo.head(), head);
        // Put-aside work stays saved under main's ref while git is mid-operation: u.txt is back to
        // its committed bytes and new.txt is gone from the work tree.
        if (aside) {
            QVERIFY2(result.message().contains(u"отложены для ветки «main»"_s), qPrintable(result.message()));
            QCOMPARE(f.leftHere(), QStringList{left});
            QCOMPARE(f.read(u"u.txt"_s), QByteArray("u\n"));
            QVERIFY(!QFileInfo::exists(f.repo.filePath(u"new.txt"_s)));
        }
    }

    void cleanPickMakesANewCommit_data()
    {
        QTest::addColumn<PickKind>("kind");
        QTest::addColumn<QByteArray>("after");
        // Trace: main already has ONE (First) and FIVE (Last). A copy of side's Middle adds THREE;
        // a reverse of First turns ONE back to one and keeps FIVE. The changed lines are far
        // enough apart to merge cleanly.
        QTest::newRow("copy") << PickKind::Copy << QByteArray("ONE\ntwo\nTHREE\nfour\nFIVE\n");
        QTest::newRow("reverse") << PickKind::Reverse << QByteArray("one\ntwo\nthree\nfour\nFIVE\n");
    }
    // A copy keeps the commit's message; a reverse says which commit it reverses. Both are the
    // user's own commits, not the preview's throw-away identity.
    void cleanPickMakesANewCommit()
    {
        QFETCH(PickKind, kind);
        QFETCH(QByteArray, after);
        Fixture f;
        f.repo.commit(u"a.txt"_s, "one\ntwo\nthree\nfour\nfive\n", u"Base"_s);
        f.repo.git({u"branch"_s, u"side"_s});
        const QString first = f.repo.commit(u"a.txt"_s, "ONE\ntwo\nthree\nfour\nfive\n", u"First line"_s);
        f.repo.commit(u"a.txt"_s, "ONE\ntwo\nthree\nfour\nFIVE\n", u"Last line"_s);
        f.repo.git({u"switch"_s, u"-q"_s, u"side"_s});
        const QString second = f.repo.commit(u"a.txt"_s, "one\ntwo\nTHREE\nfour\nfive\n", u"Middle line"_s);
        f.repo.git({u"switch"_s, u"-q"_s, u"main"_s});
        // Copy takes Middle, which main lacks; reverse takes First, which main has. Both rows
        // therefore have something to do.
        const QString picked = kind == PickKind::Copy ? second : first;
        const QString head = f.repo.head();

        const PickPreview preview = await(f.service.previewPick(f.repo.path(), picked, kind, 0));
        QCOMPARE(preview.conflicts, PickPreview::Conflicts::None);
        QCOMPARE(preview.files, QStringList{u"a.txt"_s});
        QVERIFY(!preview.nothingToDo);

        const GitResult result = await(f.service.pickCommit(f.repo.path(), picked, kind, 0, QString()));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(f.read(u"a.txt"_s), after);
        // HEAD~1 equals the old head, so exactly one commit was added on top.
        QCOMPARE(f.repo.git({u"rev-parse"_s, u"HEAD~1"_s}).trimmed(), head);
        // Empty porcelain status means the pick left no staged or unstaged leftovers.
        QCOMPARE(f.repo.git({u"status"_s, u"--porcelain"_s}), QString());
        QCOMPARE(f.unfinished(), Unfinished::None);
        // Reads the new commit's committer name (%cn) and compares it with the sandbox's
        // configured user.
        QCOMPARE(f.repo.git({u"log"_s, u"-1"_s, u"--format=%cn"_s}).trimmed(), u"Tess Tester"_s);
        if (kind == PickKind::Copy)
            QCOMPARE(f.message(), u"Middle line"_s);
        else
            QCOMPARE(f.message(), u"Revert \"First line\"\n\nThis reverts commit "_s + first + u'.');
    }

    // Mainline 0 is refused because the picked commit is a merge, and mainline 3 because the merge
    // has only two parents.
    void mergeCommitByItsMainline_data()
    {
        QTest::addColumn<PickKind>("kind");
        QTest::addColumn<int>("mainline");
        QTest::addColumn<QString>("file"); // what the new commit changes; empty: refused
        QTest::newRow("copy, mainline 1") << PickKind::Copy << 1 << u"s.txt"_s;
        QTest::newRow("copy, mainline 2") << PickKind::Copy << 2 << u"m.txt"_s;
        QTest::newRow("reverse, mainline 1") << PickKind::Reverse << 1 << u"s.txt"_s;
        QTest::newRow("reverse, mainline 2") << PickKind::Reverse << 2 << u"m.txt"_s;
        QTest::newRow("copy, no mainline") << PickKind::Copy << 0 << QString();
        QTest::newRow("reverse, no such parent") << PickKind::Reverse << 3 << QString();
    }
    // Against its first parent a merge brings the side branch's files; against its second, the
    // main line's. A merge without a mainline, or with one it does not have, is refused untouched.
    void mergeCommitByItsMainline()
    {
        QFETCH(PickKind, kind);
        QFETCH(int, mainline);
        QFETCH(QString, file);
        Fixture f;
        f.repo.commit(u"a.txt"_s, "a\n", u"Base"_s);
        f.repo.git({u"branch"_s, u"target"_s});
        f.repo.git({u"switch"_s, u"-q"_s, u"-c"_s, u"side"_s});
        f.repo.commit(u"s.txt"_s, "s\n", u"Side"_s);
        f.repo.git({u"switch"_s, u"-q"_s, u"main"_s});
        f.repo.commit(u"m.txt"_s, "m\n", u"Main"_s);
        // The --no-ff merge has main's Main commit as parent 1 and side's Side commit as parent 2.
        // Against parent 1 the merge therefore adds s.txt; against parent 2 it adds m.txt.
        f.repo.git({u"merge"_s, u"--quiet"_s, u"--no-ff"_s, u"--no-edit"_s, u"side"_s});
        const QString merge = f.repo.head();
        // A copy runs from target, still at Base, which has neither s.txt nor m.txt; a reverse
        // stays on main, where the merge is HEAD.
        if (kind == PickKind::Copy)
            f.repo.git({u"switch"_s, u"-q"_s, u"target"_s});
        const QString head = f.repo.head();

        // Refused rows: the preview throws GitError and the run returns a non-empty message,
        // leaving HEAD and git's state as they were.
        if (file.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(GitError, await(f.service.previewPick(f.repo.path(), merge, kind, mainline)));
            const GitResult refused = await(f.service.pickCommit(f.repo.path(), merge, kind, mainline, QString()));
            QVERIFY(refused.exitCode != 0);
            QVERIFY2(!refused.message().isEmpty(), qPrintable(refused.message()));
            QCOMPARE(f.repo.head(), head);
            QCOMPARE(f.unfinished(), Unfinished::None);
            return;
        }
        const PickPreview preview = await(f.service.previewPick(f.repo.path(), merge, kind, mainline));
        QCOMPARE(preview.files, QStringList{file});
        QCOMPARE(preview.conflicts, PickPreview::Conflicts::None);

        const GitResult result = await(f.service.pickCommit(f.repo.path(), merge, kind, mainline, QString()));
        QVERIFY2(result.exitCode == 0, qPrintable(result.message()));
        QCOMPARE(f.repo.git({u"rev-parse"_s, u"HEAD~1"_s}).trimmed(), head);
        // other belongs to the merge's other parent. A copy onto target adds file while other
        // stays absent. A reverse on main deletes file and keeps other; for example, reverse with
        // mainline 1 removes s.txt and leaves m.txt.
        const QString other = file == u"s.txt" ? u"m.txt"_s : u"s.txt"_s;
        QCOMPARE(QFileInfo::exists(f.repo.filePath(file)), kind == PickKind::Copy);
        QCOMPARE(QFileInfo::exists(f.repo.filePath(other)), kind == PickKind::Reverse);
    }

    void rootCommit_data()
    {
        QTest::addColumn<PickKind>("kind");
        QTest::newRow("copy") << PickKind::Copy;
        QTest::newRow("reverse") << PickKind::Reverse;
    }
    // A commit without a parent is a change from the empty tree.
    void rootCommit()
    {
        QFETCH(PickKind, kind);
        Fixture f;
        const QString root = f.repo.commit(u"r.txt"_s, "root\n", u"Root"_s);
        f.repo.commit(u"b.txt"_s, "b\n");
        // For a copy, r.txt is removed first, so copying the root, a change from the empty tree,
        // has something to add back. A reverse of the root deletes r.txt from HEAD.
        if (kind == PickKind::Copy) {
            f.repo.git({u"rm"_s, u"-q"_s, u"r.txt"_s});
            f.repo.git({u"commit"_s, u"-q"_s, u"-m"_s, u"Drop r"_s});
        }

        const PickPreview preview = await(f.service.previewPick(f.repo.path(), root, kind, 0));
        QCOMPARE(preview.files, QStringList{u"r.txt"_s});
        QCOMPARE(preview.conflicts, PickPreview::Conflicts::None);
        QVERIFY(!preview.nothingToDo);

        const GitResult result = await(f.service.pickCommit(f.repo.path(), root, kind, 0, QString()));
        QVERIFY2(result.exitCode == 0, qPrintable(result.message()));
        // "<missing>" is read's marker for the deleted r.txt. b.txt, committed after the root, is
        // untouched either way.
        QCOMPARE(f.read(u"r.txt"_s), kind == PickKind::Copy ? QByteArray("root\n") : QByteArray("<missing>"));
        QCOMPARE(f.read(u"b.txt"_s), QByteArray("b\n"));
    }

    void nothingToDo_data()
    {
        QTest::addColumn<PickKind>("kind");
        QTest::addColumn<bool>("oldGit"); // merge-tree --write-tree missing: the preview cannot tell
        QTest::newRow("copy of a change already there") << PickKind::Copy << false;
        QTest::newRow("reverse of a change already undone") << PickKind::Reverse << false;
        QTest::newRow("copy, older git") << PickKind::Copy << true;
        QTest::newRow("reverse, older git") << PickKind::Reverse << true;
    }
    // An empty result is refused in a plain sentence and never leaves git waiting in an empty
    // cherry-pick, even where only git itself finds out.
    void nothingToDo()
    {
        QFETCH(PickKind, kind);
        QFETCH(bool, oldGit);
        Fixture f;
        // The picked change from a to b is already on main, so copying it again yields nothing.
        // For the reverse row, a revert is committed first, so reversing it again yields nothing
        // as well.
        f.repo.commit(u"a.txt"_s, "a\n", u"Base"_s);
        const QString picked = f.repo.commit(u"a.txt"_s, "b\n", u"Change"_s);
        if (kind == PickKind::Reverse)
            f.repo.git({u"revert"_s, u"--no-edit"_s, picked});
        f.repo.commit(u"c.txt"_s, "c\n");
        // An unstaged edit to a file the commit does not touch; it must survive the refused run,
        // as the final status check shows.
        f.repo.write(u"c.txt"_s, "mine\n");
        if (oldGit) {
            // Wraps the real git in a script that fails every merge-tree call with exit 129 and
            // passes everything else on. The preview then cannot compute a result, and git itself
            // has to discover that the pick is empty.
            f.service.gitExecutable = f.sandbox.writeScript(
                u"bin/git"_s, u"case \"$*\" in *merge-tree*) echo 'unknown option' >&2; exit 129;; esac\nexec '"_s
                                  + TestSandbox::realGit() + u"' \"$@\""_s);
        }
        const QString head = f.repo.head();

        const PickPreview preview = await(f.service.previewPick(f.repo.path(), picked, kind, 0));
        // With merge-tree, the preview sees the empty result; without it, the preview reports
        // Unknown conflicts and nothingToDo stays false.
        QCOMPARE(preview.nothingToDo, !oldGit);
        QCOMPARE(preview.conflicts, oldGit ? PickPreview::Conflicts::Unknown : PickPreview::Conflicts::None);

        const GitResult result = await(f.service.pickCommit(f.repo.path(), picked, kind, 0, QString()));
        // Refusal with the service's nothing-to-do sentence. HEAD is unchanged, no cherry-pick or
        // revert is left open, and the edit to c.txt is intact.
        QVERIFY(result.exitCode != 0);
        QVERIFY2(result.message().contains(u"нечего"_s), qPrintable(result.message()));
        QCOMPARE(f.repo.head(), head);
        QCOMPARE(f.unfinished(), Unfinished::None);
        QCOMPARE(f.repo.git({u"status"_s, u"--porcelain"_s}), u" M c.txt\n"_s);
        QCOMPARE(f.read(u"c.txt"_s), QByteArray("mine\n"));
    }

    // Every staged file stands in the way, and a changed or new file the commit touches; other
    // changes do not. The preview leaves all of them as they are; the run without a place to put
    // them aside is refused before git starts.
    void changesInTheWayAreListed()
    {
        Fixture f;
        const QString added = u"новый файл.txt"_s;
        f.repo.commit(oddName, "1\n2\n3\n4\n5\n");
        f.repo.commit(u"s.txt"_s, "s\n");
        f.repo.commit(u"u.txt"_s, "u\n");
        f.repo.git({u"switch"_s, u"-q"_s, u"-c"_s, u"side"_s});
        f.repo.write(added, "new\n");
        // The new file is staged on side, so the picked commit adds it together with its change to
        // oddName.
        f.repo.git({u"add"_s, u"--"_s, added});
        const QString picked = f.repo.commit(oddName, "ONE\n2\n3\n4\n5\n", u"Side"_s);
        f.repo.git({u"switch"_s, u"-q"_s, u"main"_s});
        f.repo.write(u"s.txt"_s, "staged\n");
        f.repo.git({u"add"_s, u"s.txt"_s});
        f.repo.write(oddName, "1\n2\n3\n4\nFIVE\n");
        f.repo.write(added, "mine\n");
        f.repo.write(u"u.txt"_s, "unrelated\n");
        f.repo.write(u"z.txt"_s, "unrelated\n");
        const QString head = f.repo.head();
        const QStringList before = f.state();

        const PickPreview preview = await(f.service.previewPick(f.repo.path(), picked, PickKind::Copy, 0));
        // The commit touches oddName and the new file. Staged s.txt also stands in the way, while
        // u.txt and z.txt do not.
        QCOMPARE(sorted(preview.files), sorted({oddName, added}));
        QCOMPARE(sorted(preview.changesInTheWay), sorted({oddName, added, u"s.txt"_s}));
        QCOMPARE(f.state(), before);

        // With no left ref, the run is refused. Its message begins with the service's
        // commit-or-put-aside sentence and names the new file, and the snapshot stays identical.
        const GitResult refused = await(f.service.pickCommit(f.repo.path(), picked, PickKind::Copy, 0, QString()));
        QVERIFY(refused.exitCode != 0);
        QVERIFY2(refused.message().startsWith(u"Сначала закоммитьте или отложите"_s), qPrintable(refused.message()));
        QVERIFY2(refused.message().contains(added), qPrintable(refused.message()));
        QCOMPARE(f.repo.head(), head);
        QCOMPARE(f.state(), before);
    }

    void changesPutAsideComeBack_data()
    {
        QTest::addColumn<QByteArray>("mine");  // the user's version of the file the commit changes
        QTest::addColumn<QByteArray>("after"); // empty: they come back with a conflict
        QTest::newRow("another line") << QByteArray("1\n2\n3\n4\nFIVE\n") << QByteArray("ONE\n2\n3\n4\nFIVE\n");
        QTest::newRow("the same line") << QByteArray("uno\n2\n3\n4\n5\n") << QByteArray();
    }
    // With a place to put them, the user's changes (staged, unstaged and new) go aside, the commit
    // is made, and they come back; where they clash with it, they stay listed on the branch.
    void changesPutAsideComeBack()
    {
        QFETCH(QByteArray, mine);
        QFETCH(QByteArray, after);
        Fixture f;
        f.repo.commit(oddName, "1\n2\n3\n4\n5\n");
        f.repo.commit(u"s.txt"_s, "s\n");
        f.repo.git({u"switch"_s, u"-q"_s, u"-c"_s, u"side"_s});
        const QString picked = f.repo.commit(oddName, "ONE\n2\n3\n4\n5\n", u"Side"_s);
        f.repo.git({u"switch"_s, u"-q"_s, u"main"_s});
        f.repo.write(u"s.txt"_s, "staged\n");
        f.repo.git({u"add"_s, u"s.txt"_s});
        f.repo.write(oddName, mine);
        f.repo.write(u"z.txt"_s, "new\n");
        const QString head = f.repo.head();
        const QString left = GitService::leftRef(u"main"_s);

        // The commit is made in both rows: HEAD~1 is the old head and no operation is left open,
        // even when bringing the changes back fails.
        const GitResult result = await(f.service.pickCommit(f.repo.path(), picked, PickKind::Copy, 0, left));
        QCOMPARE(f.repo.git({u"rev-parse"_s, u"HEAD~1"_s}).trimmed(), head);
        QCOMPARE(f.message(), u"Side"_s);
        QCOMPARE(f.unfinished(), Unfinished::None);
        // On a clash while restoring, the exit is non-zero and the message says the new commit was
        // made and names main. The saved work stays listed under main's left ref.
        if (after.isEmpty()) {
            QVERIFY(result.exitCode != 0);
            QVERIFY2(result.message().contains(u"Новый коммит создан"_s) && result.message().contains(u"«main»"_s),
                     qPrintable(result.message()));
            QCOMPARE(f.leftHere(), QStringList{left});
            return;
        }
        QVERIFY2(result.exitCode == 0, qPrintable(result.message()));
        QCOMPARE(f.read(oddName), after);
        QCOMPARE(f.read(u"z.txt"_s), QByteArray("new\n"));
        // The staged file comes back staged: only s.txt differs in the index. With the left ref
        // gone, nothing stays saved.
        QCOMPARE(f.repo.git({u"diff"_s, u"--cached"_s, u"--name-only"_s}), u"s.txt\n"_s);
        QCOMPARE(f.read(u"s.txt"_s), QByteArray("staged\n"));
        QVERIFY(f.leftHere().isEmpty());
    }

    void ignoredFileIsNeverOverwritten_data()
    {
        QTest::addColumn<bool>("aside");
        QTest::newRow("nothing to put aside") << false;
        QTest::newRow("changes put aside") << true;
    }
    // Git itself writes a commit's new file over an ignored one without a word: refused first, in
    // a plain sentence, with the changes put aside already back.
    void ignoredFileIsNeverOverwritten()
    {
        QFETCH(bool, aside);
        Fixture f;
        f.repo.commit(u"a.txt"_s, "a\n");
        f.repo.git({u"switch"_s, u"-q"_s, u"-c"_s, u"side"_s});
        const QString picked = f.repo.commit(u"build.log"_s, "from the commit\n", u"Add log"_s);
        f.repo.git({u"switch"_s, u"-q"_s, u"main"_s});
        // Excluded locally, so the user's own build.log is ignored rather than untracked.
        f.repo.write(u".git/info/exclude"_s, "build.log\n");
        f.repo.write(u"build.log"_s, "mine\n");
        // In the aside row, an unrelated change to a.txt is put aside first and must already be
        // back when the run is refused.
        if (aside)
            f.repo.write(u"a.txt"_s, "changed\n");
        const QString head = f.repo.head();

        const PickPreview preview = await(f.service.previewPick(f.repo.path(), picked, PickKind::Copy, 0));
        QCOMPARE(preview.files, QStringList{u"build.log"_s});
        const QString left = aside ? GitService::leftRef(u"main"_s) : QString();
        const GitResult result = await(f.service.pickCommit(f.repo.path(), picked, PickKind::Copy, 0, left));
        QVERIFY(result.exitCode != 0);
        // The refusal begins with the service's not-applied wording and ends with the file's name.
        // The ignored file keeps its bytes, HEAD has not moved, a.txt is as it was, and nothing
        // stays under main's ref.
        QVERIFY2(result.message().startsWith(u"Коммит не применён"_s) && result.message().endsWith(u"build.log"_s),
                 qPrintable(result.message()));
        QCOMPARE(f.read(u"build.log"_s), QByteArray("mine\n"));
        QCOMPARE(f.repo.head(), head);
        QCOMPARE(f.read(u"a.txt"_s), aside ? QByteArray("changed\n") : QByteArray("a\n"));
        QVERIFY(f.leftHere().isEmpty());
    }
};

// Generates main(), which runs the test class under QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(PickGitTest)
#include "tst_pickgit.moc"
