/*
 * Tests that GitService::load builds a correct RepositorySnapshot from real git repositories made
 * in a TestSandbox. The snapshot's branches, tags, commits, graph rows, remotes, working-tree
 * changes and load errors are all checked. Each test sets up its own sandbox and repository
 * through TestRepository helpers, then runs the coroutine to completion with await. The static
 * helpers wrap the service: load builds a fresh GitService for each call, loadError turns a thrown
 * GitError into its message, and graphHashes flattens graph rows into their full hashes. One test
 * compares the raw index file before and after the reads to prove that loading writes nothing.
 */
#include "git/GitService.h"

#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QtTest>
#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// GitService::load against real repositories.
class SnapshotLoadTest : public QObject
{
    Q_OBJECT

    static RepositorySnapshot load(const TestSandbox &sandbox, const QString &folder, QStringList extra = {})
    {
        // A fresh service for each call, built from the sandbox environment so git runs with the
        // sandbox's settings.
        GitService service(sandbox.environment());
        // extra is passed through as additional revisions for the graph, which extraGraphRevisions
        // and sha256Repository exercise.
        return await(service.load(folder, std::move(extra)));
    }

    // Returns the GitError's message, or the marker "<no error>" when load succeeds, so a QCOMPARE
    // against an expected message prints the unexpected success plainly.
    static QString loadError(const TestSandbox &sandbox, const QString &folder)
    {
        GitService service(sandbox.environment());
        try {
            await(service.load(folder));
        } catch (const GitError &error) {
            return error.message();
        }
        return u"<no error>"_s;
    }

    // Keeps the graph's row order, so the expected lists read newest first, e.g. {second, first}.
    static QStringList graphHashes(const RepositorySnapshot &snapshot)
    {
        QStringList hashes;
        for (const GitGraphRow &row : snapshot.graph)
            hashes << row.hash;
        return hashes;
    }

private Q_SLOTS:
    // Reading never writes: a stale index is not refreshed into the file (git would take
    // index.lock for that), and a lock held by someone else changes nothing for the reads.
    void readsTakeNoIndexLock()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        repository.commit(u"b.txt"_s, "b\n");
        const QString index = repository.path() + u"/.git/index"_s;
        // Same content, a new time: git status would refresh the index's record of it.
        QFile touched(repository.filePath(u"a.txt"_s));
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // Only the modification time moves while the content stays the same, so a refresh would
        // rewrite the index's stat record without any real change.
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        touched.close();
        // The whole file is kept as bytes, so any rewrite of the index, even one that leaves the
        // same entries, makes the comparison below fail.
        const QByteArray before = [&] { QFile f(index); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QTest::qWait(20);

        GitService service(sandbox.environment());
        const RepositorySnapshot snapshot = await(service.load(repository.path()));
        // The touched file still counts as unchanged because its content matches the index.
        QVERIFY(snapshot.changes.isEmpty());
        (void)await(service.loadHistory(repository.path()));
        const QByteArray after = [&] { QFile f(index); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QCOMPARE(after, before);

        // An empty index.lock stands for another process holding the lock; a git command that
        // tried to take it would fail while it exists.
        QFile lock(index + u".lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        repository.write(u"b.txt"_s, "changed\n");
        const RepositorySnapshot locked = await(service.load(repository.path()));
        QCOMPARE(locked.changes.size(), 1);
        // Both the status read and the diff must succeed while the lock is held, and the unstaged
        // diff must show the new line.
        const GitFileDiff diff = await(service.diffFile(repository.path(), locked.changes.first()));
        QVERIFY(diff.unstagedDiff.contains(u"+changed"_s));
        // The lock file survives, so the service neither took it over nor removed it.
        QVERIFY(QFile::exists(index + u".lock"_s));
    }

    void repositoryWithoutCommits()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"empty"_s);
        repository.write(u"notes.txt"_s, "hello\n");

        const RepositorySnapshot snapshot = load(sandbox, repository.path());
        QCOMPARE(snapshot.path, repository.path());
        QCOMPARE(snapshot.name, u"empty"_s);
        QVERIFY(snapshot.branches.isEmpty());
        // With no commits there is no branch list, and the current branch is reported as "HEAD".
        QCOMPARE(snapshot.branch, u"HEAD"_s);
        QVERIFY(!snapshot.detached);
        QVERIFY(!snapshot.hasUpstream);
        QVERIFY(snapshot.commits.isEmpty());
        QVERIFY(snapshot.graph.isEmpty());
        QCOMPARE(snapshot.changes, (QList<GitChange>{{u"notes.txt"_s, u"??"_s}}));
        QVERIFY(!snapshot.clean);
    }

    void branchesCommitsTagsAndGraph()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        const QString first = repository.commit(u"a.txt"_s, "1\n", u"First"_s);
        repository.git({u"tag"_s, u"v1.2"_s});
        // v1.2 is lightweight and v1.10 is annotated, and both point at the first commit; feature
        // also stays at that commit.
        repository.git({u"tag"_s, u"-a"_s, u"v1.10"_s, u"-m"_s, u"Release 1.10"_s});
        repository.git({u"branch"_s, u"feature"_s});
        const QString second = repository.commit(u"a.txt"_s, "2\n", u"Second"_s);

        const RepositorySnapshot snapshot = load(sandbox, repository.path());
        QCOMPARE(snapshot.branch, u"main"_s);
        QVERIFY(!snapshot.detached);
        QCOMPARE(snapshot.branches.size(), 2);
        QCOMPARE(snapshot.branches[0], (GitBranch{u"feature"_s, false, false, std::nullopt}));
        // Branches come sorted by name; the two entries differ only in the second field, which is
        // true for main, the branch checked out.
        QCOMPARE(snapshot.branches[1], (GitBranch{u"main"_s, true, false, std::nullopt}));
        QVERIFY(snapshot.clean);
        QCOMPARE(snapshot.commits.size(), 2);
        // Commit entries carry the 7-character abbreviation, while graph rows carry full hashes
        // (see graphHashes below).
        QCOMPARE(snapshot.commits[0].hash, second.left(7));
        QCOMPARE(snapshot.commits[0].subject, u"Second"_s);
        QCOMPARE(snapshot.commits[0].author, u"Tess Tester"_s);
        QVERIFY(snapshot.commits[0].date.has_value());
        QCOMPARE(snapshot.tags.size(), 2);
        QCOMPARE(snapshot.tags[0].name, u"v1.10"_s); // version order, not text order
        // For the annotated tag the hash belongs to the tag object, not the commit. Comparing
        // against a prefix of the same length keeps the check independent of how long the service
        // abbreviates.
        QVERIFY(snapshot.tags[0].hash != first.left(snapshot.tags[0].hash.size())); // the tag object
        QCOMPARE(snapshot.tags[1], (GitTag{u"v1.2"_s, first.left(snapshot.tags[1].hash.size())}));
        QCOMPARE(graphHashes(snapshot), (QStringList{second, first}));
        QCOMPARE(snapshot.graph[0].parents, QStringList{first});
        // Refs are kept as the decoration text git prints.
        QCOMPARE(snapshot.graph[0].refs, u"(HEAD -> main)"_s);
        QVERIFY(snapshot.graph[1].refs.contains(u"tag: v1.2"_s));
    }

    void detachedHead()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        const QString first = repository.commit(u"a.txt"_s, "1\n");
        repository.commit(u"a.txt"_s, "2\n");
        repository.git({u"checkout"_s, u"--quiet"_s, first});

        const RepositorySnapshot snapshot = load(sandbox, repository.path());
        // The label embeds the 7-character abbreviation of the checked-out commit.
        QCOMPARE(snapshot.branch, u"(HEAD detached at %1)"_s.arg(first.left(7)));
        QVERIFY(snapshot.detached);
        QVERIFY(!snapshot.hasUpstream);
    }

    void aheadAndBehindOfUpstream()
    {
        TestSandbox sandbox;
        const TestRepository remote = TestRepository::createBare(sandbox, u"remote.git"_s);
        const TestRepository seed = TestRepository::clone(sandbox, remote.path(), u"seed"_s);
        seed.commit(u"a.txt"_s, "base\n");
        seed.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"main"_s});

        // mine is cloned after the base commit was pushed, so both histories share it.
        const TestRepository mine = TestRepository::clone(sandbox, remote.path(), u"mine"_s);
        seed.commit(u"b.txt"_s, "theirs\n");
        seed.git({u"push"_s, u"--quiet"_s, u"origin"_s, u"main"_s});
        mine.commit(u"c.txt"_s, "one\n");
        mine.commit(u"c.txt"_s, "two\n");
        // After fetch, origin/main holds seed's one extra commit and main holds two of its own: 2
        // ahead, 1 behind.
        mine.git({u"fetch"_s, u"--quiet"_s});

        const RepositorySnapshot snapshot = load(sandbox, mine.path());
        QCOMPARE(snapshot.ahead, 2);
        QCOMPARE(snapshot.behind, 1);
        QVERIFY(snapshot.hasUpstream);
        QCOMPARE(snapshot.branches[0].upstream, u"origin/main"_s);
        // Each remote entry reads "name · address".
        QCOMPARE(snapshot.remotes, QStringList{u"origin · "_s + remote.path()});
        QCOMPARE(snapshot.remoteNames, QStringList{u"origin"_s});
        // The commit list covers the fetched upstream commit as well: base, the b.txt commit and
        // the two c.txt commits make 4.
        QVERIFY(snapshot.commits.size() == 4);
    }

    void unusualFileNames()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"old name.txt"_s, "content\n");
        repository.git({u"mv"_s, u"old name.txt"_s, u"new name.txt"_s});
        repository.write(u"файл.txt"_s, "привет\n");
        repository.write(u"dir/quote\"and\ttab.txt"_s, "x\n");

        const RepositorySnapshot snapshot = load(sandbox, repository.path());
        // git mv stages a rename ("R "), the untracked folder collapses to "dir/", and the
        // Cyrillic name comes back as plain text rather than git's quoted escapes.
        QCOMPARE(snapshot.changes, (QList<GitChange>{{u"new name.txt"_s, u"R "_s},
                                                     {u"dir/"_s, u"??"_s},
                                                     {u"файл.txt"_s, u"??"_s}}));

        // The unquoted path is what git itself accepts back.
        repository.git({u"add"_s, u"--"_s, u"dir/quote\"and\ttab.txt"_s});
        const RepositorySnapshot staged = load(sandbox, repository.path());
        // Once staged, the name with a quote and a tab appears unescaped, with status "A ".
        QVERIFY(staged.changes.contains(GitChange{u"dir/quote\"and\ttab.txt"_s, u"A "_s}));
    }

    void remotesWithTwoAddresses()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.git({u"remote"_s, u"add"_s, u"origin"_s, u"https://example.invalid/a.git"_s});
        // A second address: git lists it for push only, and push lines are not remotes.
        repository.git({u"config"_s, u"--add"_s, u"remote.origin.url"_s, u"git@example.invalid:b.git"_s});
        repository.git({u"remote"_s, u"add"_s, u"backup"_s, u"/srv/my backup.git"_s});

        const RepositorySnapshot snapshot = load(sandbox, repository.path());
        // Remotes come sorted by name, the address containing a space stays intact, and origin's
        // second address adds no entry.
        QCOMPARE(snapshot.remotes,
                 (QStringList{u"backup · /srv/my backup.git"_s, u"origin · https://example.invalid/a.git"_s}));
        QCOMPARE(snapshot.remoteNames, (QStringList{u"backup"_s, u"origin"_s}));
    }

    void extraGraphRevisions()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        const QString base = repository.commit(u"a.txt"_s, "1\n");
        // A commit that no ref and no reflog reaches, as a deleted branch's tip is once expired.
        const QString tree = repository.git({u"rev-parse"_s, u"HEAD^{tree}"_s}).trimmed();
        const QString orphan =
            repository.git({u"commit-tree"_s, tree, u"-p"_s, base, u"-m"_s, u"Deleted work"_s}).trimmed();

        QVERIFY(!graphHashes(load(sandbox, repository.path())).contains(orphan));
        // Given its full hash, the orphan enters the graph ahead of its parent.
        QCOMPARE(graphHashes(load(sandbox, repository.path(), {orphan})), (QStringList{orphan, base}));
        // An abbreviation, uppercase hex, a ref name and an option are all left out, so only full
        // lowercase hashes are accepted and no extra value can turn into a git option.
        for (const QString &rejected : {orphan.left(7), orphan.toUpper(), u"main"_s, u"--all"_s})
            QCOMPARE(graphHashes(load(sandbox, repository.path(), {rejected})), QStringList{base});
        // A well-formed hash of nothing (a commit gc has pruned) is passed over: the graph stays whole.
        const RepositorySnapshot withPruned = load(sandbox, repository.path(), {QString(40, u'0'), orphan});
        QCOMPARE(graphHashes(withPruned), (QStringList{orphan, base}));
        // An empty loadProblem means the skipped revision raised no reported problem.
        QCOMPARE(withPruned.loadProblem, u""_s);
    }

    // A repository in the SHA-256 format: 64-digit names in the graph, and a remembered 64-digit
    // commit still reaches the graph.
    void sha256Repository()
    {
        TestSandbox sandbox;
        const QString folder = sandbox.makeFolder(u"sha256"_s);
        // Runs the real git in the folder and fails the test with git's stderr on a non-zero exit;
        // returns the trimmed stdout.
        const auto git = [&](const QStringList &arguments) {
            const CommandOutput output = runCommand(sandbox.environment(), folder, TestSandbox::realGit(), arguments);
            if (output.exitCode != 0)
                QTest::qFail(qPrintable(output.standardError), __FILE__, __LINE__);
            return output.standardOutput.trimmed();
        };
        // --object-format=sha256 gives 64-digit object names, which the check on first confirms.
        git({u"init"_s, u"-q"_s, u"--object-format=sha256"_s, u"-b"_s, u"main"_s});
        git({u"commit"_s, u"-q"_s, u"--allow-empty"_s, u"-m"_s, u"first"_s});
        const QString first = git({u"rev-parse"_s, u"HEAD"_s});
        const QString tree = git({u"rev-parse"_s, u"HEAD^{tree}"_s});
        const QString orphan = git({u"commit-tree"_s, tree, u"-p"_s, first, u"-m"_s, u"Deleted work"_s});
        QCOMPARE(first.size(), 64);

        const RepositorySnapshot snapshot = load(sandbox, folder, {orphan});
        QCOMPARE(graphHashes(snapshot), (QStringList{orphan, first}));
        // The last row is the root commit, so it has no parents.
        QCOMPARE(snapshot.graph.last().parents, QStringList{});
        QCOMPARE(snapshot.loadProblem, u""_s);
    }

    void subfolderGivesTopLevel()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"my project"_s);
        repository.commit(u"src/deep/a.txt"_s, "x\n");

        // Loading from a nested folder resolves to the top level, and the name comes from the top
        // folder, space included.
        const RepositorySnapshot snapshot = load(sandbox, repository.filePath(u"src/deep"_s));
        QCOMPARE(snapshot.path, repository.path());
        QCOMPARE(snapshot.name, u"my project"_s);
        // A trailing slash on the path still yields the folder's name.
        QCOMPARE(load(sandbox, repository.path() + u"/"_s).name, u"my project"_s);
    }

    void failures()
    {
        TestSandbox sandbox;
        const QString missing = sandbox.pathFor(u"missing"_s);
        // A missing folder gives a fixed localized message with the path appended.
        QCOMPARE(loadError(sandbox, missing), u"Папка не найдена: "_s + missing);

        const QString plain = sandbox.makeFolder(u"plain"_s);
        // The message carries git's own wording; QVERIFY2 prints it when the check fails.
        QVERIFY2(loadError(sandbox, plain).contains(u"not a git repository"_s), qPrintable(loadError(sandbox, plain)));

        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        // The .git folder itself gets its own localized message instead of git's text.
        QCOMPARE(loadError(sandbox, repository.filePath(u".git"_s)),
                 u"Выбранная папка не находится внутри Git-репозитория."_s);

        // PATH points at a folder that does not exist and gitExecutable points inside it, so no
        // git can be started; the only requirement is a non-empty message.
        QProcessEnvironment noGit = sandbox.environment();
        noGit.insert(u"PATH"_s, sandbox.pathFor(u"nowhere"_s));
        GitService service(noGit);
        service.gitExecutable = sandbox.pathFor(u"nowhere/git"_s);
        try {
            await(service.load(repository.path()));
            QFAIL("a load without git must fail");
        } catch (const GitError &error) {
            QVERIFY(!error.message().isEmpty());
        }
    }

    void subjectThatIsNotUtf8()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.write(u"a.txt"_s, "x\n");
        // The message file sits outside the working tree, so it never shows up as a change; its
        // bytes are not valid UTF-8.
        repository.write(u"../message.txt"_s, "Gr\xfc\xdf" "e aus K\xf6ln\n");
        repository.git({u"add"_s, u"a.txt"_s});
        repository.git({u"-c"_s, u"i18n.commitEncoding=ISO-8859-1"_s, u"commit"_s, u"--quiet"_s, u"-F"_s,
                        sandbox.pathFor(u"message.txt"_s)});
        // Stop git from re-encoding the subject, so the raw Latin-1 bytes reach the loader.
        repository.git({u"config"_s, u"i18n.logOutputEncoding"_s, u"ISO-8859-1"_s});

        const RepositorySnapshot snapshot = load(sandbox, repository.path());
        QCOMPARE(snapshot.commits.size(), 1);
        // Invalid bytes become replacement characters instead of failing the load, and the rest of
        // the subject survives.
        QVERIFY2(snapshot.commits[0].subject.contains(QChar::ReplacementCharacter),
                 qPrintable(snapshot.commits[0].subject));
        QVERIFY(snapshot.commits[0].subject.endsWith(u"e aus K\uFFFDln"_s));
        // The graph still gets its row despite the undecodable subject.
        QCOMPARE(snapshot.graph.size(), 1);
    }
};

// Runs every slot in declaration order under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(SnapshotLoadTest)
#include "tst_snapshotload.moc"
