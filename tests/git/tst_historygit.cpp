/*
 * Tests of git history reading, run against real repositories built in a temporary sandbox: commit
 * details and per-file diffs, merges, a file's history across a rename, blame, history search,
 * stopping a search, streamed history order, the CommitLog row store and recent-commit parsing.
 * Each git test builds its own TestRepository, drives GitService through coroutine tasks and waits
 * on them with await. Streaming calls take an owner QObject and a callback that gathers the pieces
 * as they arrive. cleanup runs after every test and requires all outstanding runs to settle. Some
 * tests replace the git executable with a wrapper script, either to slow it down or to record
 * process ids.
 */
#include "git/CommitLog.h"
#include "git/GitService.h"
#include "git/HistoryParsers.h"
#include "git/ProcessRun.h"
#include "git/SnapshotParsers.h"

#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// A commit made at exactly `date`, whatever the fixture's clock says (several in one second).
QString commitAt(const TestSandbox &sandbox, const TestRepository &repository, const QStringList &arguments,
                 const QString &date = u"2024-05-01T12:00:00+03:00"_s)
{
    // Starts from the sandbox environment and sets both git date variables, so the author and
    // committer timestamps equal the given string even when several commits land in the same
    // second.
    QProcessEnvironment environment = sandbox.environment();
    environment.insert(u"GIT_AUTHOR_DATE"_s, date);
    environment.insert(u"GIT_COMMITTER_DATE"_s, date);
    // Runs the real git binary in the repository with this environment. The arguments are a full
    // git command line, such as commit or merge.
    const CommandOutput made = runCommand(environment, repository.path(), TestSandbox::realGit(), arguments);
    // A failed git command ends the test through FixtureError, which carries git's standard error
    // as its message.
    if (made.exitCode != 0)
        throw FixtureError(made.standardError.toStdString());
    // Returns the repository's head as the fixture reports it after the command.
    return repository.head();
}

// Finds a changed file by its new path with a linear scan. The pointer points into details.files,
// so it is only valid while that CommitDetails lives. Null means no entry has that path; the tests
// dereference the result directly.
const CommitFileChange *fileAt(const CommitDetails &details, const QString &path)
{
    for (const CommitFileChange &change : details.files)
        if (change.path == path)
            return &change;
    return nullptr;
}

// Every row below all of its children.
bool childrenFirst(const QStringList &hashes, const QHash<QString, QStringList> &parents)
{
    // For each row, every parent must sit at a larger index. indexOf gives -1 for a parent missing
    // from the list, and -1 is below every row, so a missing parent also fails. Example: with rows
    // {b, a} and a's parent b, row 1 finds b at 0, 0 < 1, so the result is false; the order {a, b}
    // passes.
    for (qsizetype row = 0; row < hashes.size(); ++row)
        for (const QString &parent : parents.value(hashes[row]))
            if (hashes.indexOf(parent) < row)
                return false;
    return true;
}

} // namespace

// Each private slot is a QtTest test function. The tests that need git build their own sandbox and
// repository, so no state is shared between them.
class HistoryGitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls cleanup after every test function. settleRuns waits up to ten seconds for
    // outstanding runs, and the current test fails if it returns false, so a run left behind is
    // reported against the test that started it.
    void cleanup() { QVERIFY(tarnwick::detail::settleRuns(std::chrono::seconds(10))); }

    // Two commits cover every kind of change at once. The root adds f.txt with six lines, b.bin
    // and other.txt. The second renames f.txt to a name with a space while appending a line,
    // changes the binary, adds a file with a hard name and edits other.txt. Refs of several kinds
    // then point at the second commit.
    void commitDetailsAndFileDiffs()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        // A newline, double quotes and non-ASCII letters in one name, so git has to quote and
        // escape the path in its output.
        const QString odd = u"new\nline \"q\" ёж.txt"_s;
        repository.write(u"f.txt"_s, "a\nb\nc\nd\ne\nf\n");
        // The length argument keeps the embedded zero bytes, which make git treat the file as
        // binary.
        repository.write(u"b.bin"_s, QByteArray("\0\1bin", 5));
        repository.git({u"add"_s, u"."_s});
        // The root commit also takes f.txt and b.bin, staged above; the root checks further down
        // expect three files.
        const QString root = repository.commit(u"other.txt"_s, "o\n", u"Первый"_s);
        repository.git({u"mv"_s, u"f.txt"_s, u"g h.txt"_s});
        // Appending one line keeps the content close enough for git to pair f.txt with g h.txt as
        // a rename: one line added, none removed.
        repository.write(u"g h.txt"_s, "a\nb\nc\nd\ne\nf\ng\n");
        repository.write(u"b.bin"_s, QByteArray("\0\2bin", 5));
        repository.write(odd, "x\ny\n");
        repository.git({u"add"_s, u"-A"_s});
        const QString second = repository.commit(u"other.txt"_s, "o\np\n", u"Второй\n\nТело сообщения\n"_s);
        repository.git({u"tag"_s, u"-a"_s, u"v1"_s, u"-m"_s, u"t"_s});
        repository.git({u"branch"_s, u"feature"_s});
        // A remote-tracking branch, a symbolic origin/HEAD and a ref under refs/tarnwick all name
        // the second commit. Of these, only origin/main appears among the branches below, next to
        // the local feature and main.
        repository.git({u"update-ref"_s, u"refs/remotes/origin/main"_s, second});
        repository.git({u"symbolic-ref"_s, u"refs/remotes/origin/HEAD"_s, u"refs/remotes/origin/main"_s});
        repository.git({u"update-ref"_s, u"refs/tarnwick/left/main"_s, second});
        GitService service(sandbox.environment());

        // Asked by annotated tag name, the service resolves it to the commit, whose hash is
        // checked next.
        const CommitDetails details = await(service.commitDetails(repository.path(), u"v1"_s));
        QCOMPARE(details.hash, second);
        QCOMPARE(details.message, u"Второй\n\nТело сообщения\n"_s);
        QCOMPARE(details.parents.size(), 1);
        QCOMPARE(details.parents[0].hash, root);
        QCOMPARE(details.parents[0].subject, u"Первый"_s);
        QVERIFY(details.parents[0].date.has_value());
        QCOMPARE(details.branches, (QStringList{u"feature"_s, u"main"_s, u"origin/main"_s}));
        QCOMPARE(details.tags, QStringList{u"v1"_s});
        // The second commit is where HEAD points, so head is set; for the root it is not.
        QVERIFY(details.head);
        // The date keeps the commit's own UTC offset of three hours rather than being converted.
        QCOMPARE(details.date->offsetFromUtc(), 3 * 3600);
        QCOMPARE(details.files.size(), 4);
        // The fields read as new path, old path, status letter, lines added and lines removed; the
        // rename counts its one appended line.
        QCOMPARE(*fileAt(details, u"g h.txt"_s), (CommitFileChange{u"g h.txt"_s, u"f.txt"_s, u'R', 1, 0}));
        // A binary change has no line counts, so both are -1.
        QCOMPARE(*fileAt(details, u"b.bin"_s), (CommitFileChange{u"b.bin"_s, QString(), u'M', -1, -1}));
        QCOMPARE(*fileAt(details, odd), (CommitFileChange{odd, QString(), u'A', 2, 0}));
        // other.txt went from one line to two: one added, none removed.
        QCOMPARE(*fileAt(details, u"other.txt"_s), (CommitFileChange{u"other.txt"_s, QString(), u'M', 1, 0}));

        // A root commit: every file against nothing.
        const CommitDetails first = await(service.commitDetails(repository.path(), root));
        QVERIFY(first.parents.isEmpty());
        QVERIFY(!first.head);
        QCOMPARE(first.files.size(), 3);
        // f.txt counts all six of its lines as added.
        QCOMPARE(*fileAt(first, u"f.txt"_s), (CommitFileChange{u"f.txt"_s, QString(), u'A', 6, 0}));

        // The renamed file's diff reads as a rename, not a deletion and a new file.
        const CommitFileDiff renamed = await(service.commitFileDiff(repository.path(), second, *fileAt(details, u"g h.txt"_s)));
        QVERIFY(renamed.hunks.has_value());
        QVERIFY(renamed.hunks->renamed);
        QCOMPARE(renamed.hunks->oldPath, u"f.txt"_s);
        QCOMPARE(renamed.hunks->hunks.size(), 1);
        QCOMPARE(renamed.hunks->hunks[0].lines.last().text, QByteArray("g\n"));
        // For the binary entry the diff reports binary and carries no hunks.
        const CommitFileDiff binary = await(service.commitFileDiff(repository.path(), second, *fileAt(details, u"b.bin"_s)));
        QVERIFY(binary.binary);
        QVERIFY(!binary.hunks);
        // A root commit's file parses as a new file, its one hunk holding all six added lines.
        const CommitFileDiff rooted = await(service.commitFileDiff(repository.path(), root, *fileAt(first, u"f.txt"_s)));
        QVERIFY(rooted.hunks && rooted.hunks->newFile);
        QCOMPARE(rooted.hunks->hunks[0].lines.size(), 6);
        // A name that looks like a pattern is only that file.
        const CommitFileDiff oddDiff = await(service.commitFileDiff(repository.path(), second, *fileAt(details, odd)));
        // The raw diff bytes hold the added y line of the oddly named file.
        QVERIFY(oddDiff.diff.bytes.contains("+y\n"));

        // An unknown revision throws GitError. The test compares the message text exactly, so any
        // change to the service's wording breaks it.
        bool failed = false;
        try {
            await(service.commitDetails(repository.path(), u"no-such-thing"_s));
        } catch (const GitError &error) {
            failed = QString::fromStdString(error.what()) == u"Коммит не найден в репозитории."_s;
        }
        QVERIFY(failed);
    }

    // A merge commit is compared with its first parent only. main's tip is that parent, so the
    // merge's only change is side.txt, which came from the side branch.
    void mergeAgainstItsFirstParent()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "1\n");
        repository.git({u"checkout"_s, u"-q"_s, u"-b"_s, u"side"_s});
        repository.commit(u"side.txt"_s, "s\n");
        repository.git({u"checkout"_s, u"-q"_s, u"main"_s});
        const QString mainTip = repository.commit(u"main.txt"_s, "m\n", u"На main"_s);
        // --no-ff forces a real merge commit, giving HEAD two parents.
        repository.git({u"merge"_s, u"-q"_s, u"--no-ff"_s, u"side"_s, u"-m"_s, u"Слияние"_s});
        GitService service(sandbox.environment());
        const CommitDetails merge = await(service.commitDetails(repository.path(), u"HEAD"_s));
        QVERIFY(merge.merge());
        QCOMPARE(merge.parents[0].hash, mainTip);
        QCOMPARE(merge.parents[0].subject, u"На main"_s);
        QCOMPARE(merge.files, (QList<CommitFileChange>{{u"side.txt"_s, QString(), u'A', 1, 0}}));
    }

    // A file is created, left alone for one commit, renamed to a name containing an asterisk and
    // edited twice. A decoy file that the asterisk would match as a wildcard is committed last.
    void fileStoryAcrossARename()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        const QString made = repository.commit(u"old name.txt"_s, "one\ntwo\nthree\nfour\n");
        repository.commit(u"unrelated.txt"_s, "u\n");
        repository.git({u"mv"_s, u"old name.txt"_s, u"new*name.txt"_s});
        // The rename and the first edit land in one commit, which the history must report as R.
        const QString moved = repository.commit(u"new*name.txt"_s, "one\ntwo\nthree\nfour\nfive\n");
        const QString changed = repository.commit(u"new*name.txt"_s, "zero\none\ntwo\nthree\nfour\nfive\n");
        repository.write(u"newXname.txt"_s, "decoy\n"); // matched by the pattern, were it one
        repository.git({u"add"_s, u"."_s});
        repository.commit(u"newXname.txt"_s, "decoy 2\n");
        GitService service(sandbox.environment());
        QObject owner;
        QList<FileHistoryEntry> entries;
        // Entries arrive in pieces through the callback; owner is the QObject the run is tied to.
        const GitResult result = await(service.fileHistory(repository.path(), u"new*name.txt"_s, &owner,
                                                           [&](QList<FileHistoryEntry> piece) { entries += piece; }));
        QCOMPARE(result.exitCode, 0);
        // Three entries, newest first. The unrelated commit and the decoy's commit are absent, and
        // the history follows the rename back to the old name.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].commit.hash, changed);
        QCOMPARE(entries[0].path, u"new*name.txt"_s);
        QCOMPARE(entries[0].status, u'M');
        QCOMPARE(entries[1].commit.hash, moved);
        QCOMPARE(entries[1].status, u'R');
        QCOMPARE(entries[2].commit.hash, made);
        QCOMPARE(entries[2].path, u"old name.txt"_s);
        QCOMPARE(entries[2].status, u'A');

        // Read in pieces of any size, the same entries come.
        history::FileStoryReader whole;
        // Runs git directly with the service's own history arguments. --literal-pathspecs makes
        // the asterisk an ordinary character, so the output is the same text the service parsed.
        const QByteArray output = runCommand(sandbox.environment(), repository.path(), TestSandbox::realGit(),
                                             QStringList{u"--literal-pathspecs"_s} + history::fileHistoryArguments(u"new*name.txt"_s))
                                      .standardOutput.toUtf8();
        // Sizes 1, 7 and 64 cut the output at arbitrary bytes, inside records and inside multibyte
        // UTF-8 characters. take must hold a partial record until the rest arrives, and finish
        // yields whatever is left at the end.
        for (qsizetype size : {1, 7, 64}) {
            history::FileStoryReader reader;
            QList<FileHistoryEntry> read;
            for (qsizetype at = 0; at < output.size(); at += size)
                read += reader.take(output.mid(at, size));
            read += reader.finish();
            QCOMPARE(read, entries);
        }
    }

    // Three commits of a.txt. The first writes four lines, the second changes line two and appends
    // a fifth, and the third only adds a trailing space to line one.
    void blameLines()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        const QString first = repository.commit(u"a.txt"_s, "one\ntwo\nthree\nfour\n", u"Начало"_s);
        const QString second = repository.commit(u"a.txt"_s, "one\nTWO\nthree\nfour\nfive\n", u"Правка"_s);
        const QString format = repository.commit(u"a.txt"_s, "one \nTWO\nthree\nfour\nfive\n", u"Пробелы"_s);
        GitService service(sandbox.environment());
        QObject owner;
        // Runs blame and gathers every piece, then sorts by line number so the checks do not
        // depend on the order the pieces arrive in. A failed run becomes a FixtureError.
        const auto blameOf = [&](const QString &revision, int firstScreen) {
            QList<BlameLine> lines;
            const GitResult result = await(service.blame(repository.path(), u"a.txt"_s, revision, &owner,
                                                         [&](QList<BlameLine> piece) { lines += piece; }, firstScreen));
            if (result.exitCode != 0)
                throw FixtureError(result.message().toStdString());
            std::sort(lines.begin(), lines.end(), [](const BlameLine &a, const BlameLine &b) { return a.line < b.line; });
            return lines;
        };
        // A first screen shorter than the file, and one longer: every line once.
        for (int firstScreen : {2, 80, 0}) {
            const QList<BlameLine> lines = blameOf(second, firstScreen);
            QCOMPARE(lines.size(), 5);
            QStringList hashes;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QCOMPARE(lines[i].line, int(i + 1));
                hashes << lines[i].hash;
            }
            // Lines two and five came from the second commit, the rest from the first.
            QCOMPARE(hashes, (QStringList{first, second, first, first, second}));
            QCOMPARE(lines[1].text, u"TWO"_s);
            QCOMPARE(lines[1].summary, u"Правка"_s);
            QCOMPARE(lines[0].summary, u"Начало"_s);
            QCOMPARE(lines[0].path, u"a.txt"_s);
            QVERIFY(lines[0].date.has_value());
        }
        // An empty revision blames the work tree, where line one last changed in the whitespace
        // commit.
        QCOMPARE(blameOf(QString(), 80)[0].hash, format);

        // The repository's list of revisions to pass over is honoured.
        repository.write(u".ignore-revs"_s, format.toUtf8() + "\n");
        repository.git({u"config"_s, u"blame.ignoreRevsFile"_s, u".ignore-revs"_s});
        QCOMPARE(blameOf(QString(), 80)[0].hash, first);
        // A list the repository names but does not have (yet) is left out, not a failure.
        repository.git({u"config"_s, u"--add"_s, u"blame.ignoreRevsFile"_s, u"missing-revs"_s});
        QCOMPARE(blameOf(QString(), 80)[0].hash, first);
        // With only the missing file named, nothing is ignored and line one belongs to the
        // whitespace commit again.
        repository.git({u"config"_s, u"--unset-all"_s, u"blame.ignoreRevsFile"_s});
        repository.git({u"config"_s, u"blame.ignoreRevsFile"_s, u"missing-revs"_s});
        QCOMPARE(blameOf(QString(), 80)[0].hash, format);
        repository.git({u"config"_s, u"blame.ignoreRevsFile"_s, u".ignore-revs"_s});

        // The work tree: an uncommitted line comes with a zero hash.
        repository.write(u"a.txt"_s, "one \nTWO\nnew\nthree\nfour\nfive\n");
        const QList<BlameLine> work = blameOf(QString(), 80);
        QCOMPARE(work.size(), 6);
        QVERIFY(work[2].uncommitted());
        QCOMPARE(work[2].text, u"new"_s);
        QVERIFY(!work[3].uncommitted());
        QCOMPARE(work[3].line, 4);
        // Line four of the work tree was line three in its commit.
        QCOMPARE(work[3].originalLine, 3);
    }

    // Three commits on main, then one on a side branch that HEAD does not reach. Each query checks
    // which commits match and which part of the commit matched.
    void searchFindsEachCommitOnce()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        const QString fix = repository.commit(u"docs/readme.md"_s, "hello\n", u"Исправлена ОШИБКА в a.c"_s);
        const QString other = repository.commit(u"src/abc.txt"_s, "needle here\n", u"Добавлен abc"_s);
        repository.commit(u"src/abc.txt"_s, "nothing\n", u"Убрано"_s);
        repository.git({u"checkout"_s, u"-q"_s, u"-b"_s, u"side"_s});
        const QString elsewhere = repository.commit(u"x.txt"_s, "x\n", u"ошибка не в HEAD"_s);
        repository.git({u"checkout"_s, u"-q"_s, u"main"_s});
        GitService service(sandbox.environment());
        // Runs a search and reduces each match to the first seven characters of its hash, a colon
        // and the number of the part that matched, which keeps the comparisons short.
        const auto searchFor = [&](const QString &text, bool inContent) {
            QObject owner;
            QList<SearchMatch> matches;
            const GitResult result = await(service.searchHistory(repository.path(), HistorySearch{text, inContent}, &owner,
                                                                 [&](QList<SearchMatch> piece) { matches += piece; }));
            if (result.exitCode != 0)
                throw FixtureError(result.message().toStdString());
            QStringList found;
            for (const SearchMatch &match : matches)
                found << match.commit.hash.left(7) + u':' + QString::number(int(match.where));
            return found;
        };
        // Builds the same string for an expected match.
        const auto is = [](const QString &hash, SearchMatch::Where where) {
            return hash.left(7) + u':' + QString::number(int(where));
        };
        using W = SearchMatch::Where;
        // Case-insensitive words, in any order, never a pattern ("a.c" is not "abc").
        QCOMPARE(searchFor(u"ошибка исправлена"_s, false), QStringList{is(fix, W::Message)});
        // The dot is literal: it matches the a.c in the first commit's message and not abc.
        QCOMPARE(searchFor(u"a.c"_s, false), QStringList{is(fix, W::Message)});
        QCOMPARE(searchFor(u"tess TESTER"_s, false).size(), 3); // the fixture's author, every commit of HEAD
        // Both commits that touched src/abc.txt match on the path.
        QCOMPARE(searchFor(u"src/abc.txt"_s, false).size(), 2);
        // docs matches only the first commit, through its path.
        QCOMPARE(searchFor(u"docs"_s, false), QStringList{is(fix, W::Path)});
        // An eight-character hash prefix finds that commit as a hash match.
        QCOMPARE(searchFor(other.left(8), false), QStringList{is(other, W::Hash)});
        // A commit reachable only from the side branch is not found, even by its hash.
        QCOMPARE(searchFor(elsewhere.left(8), false), QStringList());
        // Without content search, text that appears only in file contents matches nothing.
        QCOMPARE(searchFor(u"needle"_s, false), QStringList());
        QCOMPARE(searchFor(u"needle"_s, true).size(), 2); // added, then removed
    }

    // A wrapper script replaces git. It appends its process id to a file, sleeps thirty seconds
    // and then replaces itself with the real git, so every run is still waiting when the search is
    // stopped.
    void stoppedSearchEndsEveryRun()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "1\n");
        const QString pids = sandbox.pathFor(u"pids"_s);
        // exec keeps the process id, so the recorded id is also that of the git process that
        // follows.
        sandbox.writeScript(u"slow/git"_s, u"echo $$ >> '%1'; sleep 30; exec '%2' \"$@\""_s.arg(pids, TestSandbox::realGit()));
        GitService service(sandbox.environment());
        service.gitExecutable = sandbox.pathFor(u"slow/git"_s);
        // The owner is held in a unique_ptr so it can be destroyed while the search is still
        // running.
        auto owner = std::make_unique<QObject>();
        int calls = 0;
        QCoro::Task<GitResult> run = service.searchHistory(repository.path(), HistorySearch{u"abcdef"_s, true}, owner.get(),
                                                           [&](QList<SearchMatch>) { ++calls; });
        // The hash lookup first, then the four walks.
        QTRY_VERIFY(QFile::exists(pids));
        // Destroying the owner stops the search.
        owner.reset();
        const GitResult stopped = await(std::move(run));
        // The stopped task finishes with the service's cancelled exit code, and no matches are
        // delivered.
        QCOMPARE(stopped.exitCode, GitService::cancelledExitCode);
        QCOMPARE(calls, 0);
        QFile file(pids);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Every recorded process must be gone. The split leaves an empty piece after the last
        // newline, which is skipped.
        for (const QByteArray &pid : file.readAll().split('\n'))
            if (!pid.isEmpty())
                QTRY_VERIFY(!processAlive(pid.toLongLong()));
    }

    // Five commits made in the same second: base, s1 and s2 on side, m1 on main, then a merge.
    // With equal dates, time alone cannot separate parents from children.
    void streamedHistoryPutsChildrenFirst()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        const QStringList commit{u"commit"_s, u"-q"_s, u"--allow-empty"_s, u"-m"_s};
        commitAt(sandbox, repository, commit + QStringList{u"base"_s});
        repository.git({u"checkout"_s, u"-q"_s, u"-b"_s, u"side"_s});
        commitAt(sandbox, repository, commit + QStringList{u"s1"_s});
        commitAt(sandbox, repository, commit + QStringList{u"s2"_s});
        repository.git({u"checkout"_s, u"-q"_s, u"main"_s});
        commitAt(sandbox, repository, commit + QStringList{u"m1"_s});
        commitAt(sandbox, repository, {u"merge"_s, u"-q"_s, u"--no-ff"_s, u"side"_s, u"-m"_s, u"merge"_s});
        QHash<QString, QStringList> parents;
        // git log prints each hash followed by its parents' hashes. The map and the printed order
        // are the reference for the checks that follow.
        const QString listed = repository.git({u"log"_s, u"--format=%H %P"_s});
        QStringList dateOrder;
        for (const QString &line : listed.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
            parents.insert(parts[0], parts.mid(1));
            dateOrder << parts[0];
        }
        QVERIFY(!childrenFirst(dateOrder, parents)); // git's date order has a parent above its child here

        GitService service(sandbox.environment());
        QObject owner;
        // The log is shared so the service can fill it and the test can read it afterward; grown
        // counts the notifications that rows were added.
        auto log = std::make_shared<CommitLog>();
        int grown = 0;
        QCOMPARE(await(service.streamHistory(repository.path(), log, &owner, [&] { ++grown; })).exitCode, 0);
        QVERIFY(grown > 0);
        QStringList rows;
        // hash(row) and commit(row).hash must agree for every row.
        for (qsizetype row = 0; row < log->size(); ++row) {
            rows << log->hash(row);
            QCOMPARE(log->commit(row).hash, rows.last());
        }
        QCOMPARE(rows.size(), 5);
        QVERIFY(childrenFirst(rows, parents));
        // The rows are the same five commits as git's log, in an order where every child comes
        // before its parents.
        QCOMPARE(QSet<QString>(rows.begin(), rows.end()), QSet<QString>(dateOrder.begin(), dateOrder.end()));

        // The newest commits of the dashboard likewise.
        const QList<GitCommit> newest = snapshot::parseRecentCommits(
            runCommand(sandbox.environment(), repository.path(), TestSandbox::realGit(), snapshot::recentCommitArguments())
                .standardOutput);
        QCOMPARE(newest.size(), 5);
        QStringList shortRows;
        // Recent commits carry seven-character hashes, so the stream's rows are cut to match.
        for (const QString &row : rows)
            shortRows << row.left(7);
        QStringList shown;
        for (const GitCommit &c : newest)
            shown << c.hash;
        // The commit that git's log put fifth must come before the one it put fourth, so the
        // dashboard list also reverses that pair relative to date order.
        QVERIFY(shown.indexOf(shortRows[rows.indexOf(dateOrder[4])]) < shown.indexOf(shortRows[rows.indexOf(dateOrder[3])]));
    }

    // Rows sealed in blocks, across any number of pieces: every field comes back exactly.
    void commitLogKeepsEveryRow()
    {
        // Five thousand records in the format the log reads: hash, subject, author and date
        // separated by zero characters, one record per line.
        QByteArray output;
        QList<GitCommit> expected;
        const QString authors[] = {u"Анна"_s, u"Ben"_s, u"Chloé"_s};
        const QString offsets[] = {u"+03:00"_s, u"-05:30"_s, u"+00:00"_s};
        for (int i = 0; i < 5000; ++i) {
            // The SHA-1 of the row number gives each row a distinct 40-character hex hash.
            const QString hash = QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha1).toHex());
            // Dates go back and forth, some rows have none.
            const QDateTime base(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
            // Rows with i % 97 == 5 (5, 102, 199, ...) have no date. Otherwise the time is base
            // plus 37 s per row, minus 1000 s when i % 3 == 1 and 2000 s when i % 3 == 2; row 1,
            // for example, is 963 s before base. The UTC clock text then gets one of three
            // offsets.
            const QString date = i % 97 == 5 ? QString()
                : base.addSecs(qint64(i) * 37 - (i % 3) * 1000).toOffsetFromUtc(0).toString(u"yyyy-MM-ddTHH:mm:ss"_s)
                    + offsets[i % 3];
            // Every eleventh row, starting at 0, has an empty subject.
            const QString subject = i % 11 == 0 ? QString() : u"Изменение №%1"_s.arg(i);
            output += (QStringList{hash, subject, authors[i % 3], date}.join(QChar(u'\0')) + u'\n').toUtf8();
            // The expected commit is what parseCommits makes of the same record, so the test
            // checks that CommitLog gives back exactly what the parser would. value(0) yields a
            // default commit if nothing parses.
            expected.append(snapshot::parseCommits(QStringList{hash, subject, authors[i % 3], date}.join(QChar(u'\0'))).value(0));
        }
        // The piece sizes split records and multibyte characters at changing places. finish must
        // be called after the last piece.
        for (qsizetype piece : {1000, 4093}) {
            CommitLog log;
            for (qsizetype at = 0; at < output.size(); at += piece)
                log.append(output.mid(at, piece));
            log.finish();
            QCOMPARE(log.size(), expected.size());
            for (qsizetype row = 0; row < expected.size(); ++row) {
                const GitCommit commit = log.commit(row);
                QCOMPARE(commit, expected[row]);
                QCOMPARE(log.hash(row), expected[row].hash);
                // QDateTime equality compares instants, so the offset is checked separately.
                if (commit.date)
                    QCOMPARE(commit.date->offsetFromUtc(), expected[row].date->offsetFromUtc());
            }
            // The stored form takes fewer bytes than the text it was built from.
            QVERIFY(log.byteSize() < output.size());
        }
    }

    // Six records whose parent links form two chains, a to b to f and c to d to e to f. The parser
    // must put children before parents and keep only five.
    void recentCommitsChildrenFirst()
    {
        // Builds one record: the hash, a subject of s plus the hash's first letter, author A, a
        // fixed date and the parent hash, all zero-separated.
        const auto line = [](const QString &hash, const QString &parents) {
            return QStringList{hash, u"s"_s + hash.left(1), u"A"_s, u"2024-05-01T12:00:00+03:00"_s, parents}.join(QChar(u'\0'))
                + u'\n';
        };
        const QString a(40, u'a'), b(40, u'b'), c(40, u'c'), d(40, u'd'), e(40, u'e'), f(40, u'f');
        // b is a's parent but came first; f, the oldest, is one too many.
        const QString output = line(b, f) + line(a, b) + line(c, d) + line(d, e) + line(e, f) + line(f, QString());
        QStringList order;
        for (const GitCommit &commit : snapshot::parseRecentCommits(output))
            order << commit.hash;
        // Output hashes are cut to seven characters; a moves above its parent b, and f is dropped.
        QCOMPARE(order, (QStringList{a.left(7), b.left(7), c.left(7), d.left(7), e.left(7)}));
    }

    // A wrapper sleeps 1.3 s before running git, and the slow-walk sink records the folder of each
    // walk it is told about. Both a streamed history and a file history report the repository path
    // once.
    void slowWalksAreTold()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"a.txt"_s, "1\n");
        sandbox.writeScript(u"slow/git"_s, u"sleep 1.3; exec '%1' \"$@\""_s.arg(TestSandbox::realGit()));
        GitService service(sandbox.environment());
        service.gitExecutable = sandbox.pathFor(u"slow/git"_s);
        QStringList told;
        service.setSlowWalkSink([&](const QString &folder) { told << folder; });
        QObject owner;
        // An empty callback is accepted; only the exit code and the sink's record matter here.
        QCOMPARE(await(service.streamHistory(repository.path(), std::make_shared<CommitLog>(), &owner, {})).exitCode, 0);
        QCOMPARE(await(service.fileHistory(repository.path(), u"a.txt"_s, &owner, {})).exitCode, 0);
        QCOMPARE(told, (QStringList{repository.path(), repository.path()}));
    }
};

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(HistoryGitTest)
#include "tst_historygit.moc"
