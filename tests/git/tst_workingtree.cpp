/*
 * Exercises the GitService working-tree operations against throwaway repositories that each test
 * builds in its own TestSandbox: staging and unstaging, committing, per-file diffs, and previews
 * of untracked files and folders. Most tests create a repository, prepare files through
 * TestRepository's direct git calls, then drive a GitService built from the sandbox environment
 * and check the results. The results come from awaiting its asynchronous calls, or from reloading
 * the change snapshot through the changes helper. DiffCollector is also fed raw diff bytes
 * directly, to check that cutting the input into chunks does not change what it keeps.
 */
#include "git/GitService.h"

#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Staging, commit and file diffs against real repositories.
class WorkingTreeTest : public QObject
{
    Q_OBJECT

    static QList<GitChange> changes(GitService &service, const TestRepository &repository)
    {
        // Reloads the whole snapshot on every call, so each comparison sees the index and working
        // tree as they are after the preceding await.
        return await(service.load(repository.path())).changes;
    }

private Q_SLOTS:
    void stagedAndUntrackedFlags_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("staged");
        QTest::addColumn<bool>("untracked");
        QTest::newRow("MM") << u"MM"_s << true << false;
        QTest::newRow("M ") << u"M "_s << true << false;
        QTest::newRow(" M") << u" M"_s << false << false;
        QTest::newRow("??") << u"??"_s << false << true;
        QTest::newRow("R ") << u"R "_s << true << false;
        QTest::newRow("A ") << u"A "_s << true << false;
    }
    void stagedAndUntrackedFlags()
    {
        QFETCH(QString, status);
        const GitChange change{u"f"_s, status};
        QTEST(change.staged(), "staged");
        QTEST(change.untracked(), "untracked");
    }

    void stageAndUnstageUnusualNames_data()
    {
        QTest::addColumn<bool>("withCommit");
        QTest::newRow("with a commit") << true;
        QTest::newRow("without commits") << false;
    }
    // The "without commits" row also checks that hasHead reports false, so every stage and unstage
    // below runs in a repository with no HEAD commit.
    void stageAndUnstageUnusualNames()
    {
        QFETCH(bool, withCommit);
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        if (withCommit)
            repository.commit(u"base.txt"_s, "base\n");
        GitService service(sandbox.environment());
        QCOMPARE(await(service.hasHead(repository.path())), withCommit);

        const QStringList names{u"with space.txt"_s, u"папка/файл.txt"_s};
        for (const QString &name : names)
            repository.write(name, "content\n");

        // Each path as the snapshot holds it goes back to git and stages exactly that file.
        for (const GitChange &change : changes(service, repository)) {
            // A wholly untracked directory comes back from the snapshot collapsed to "папка/", so
            // the file inside it is staged by its full path instead.
            if (change.path == u"папка/"_s)
                QCOMPARE(await(service.stageFile(repository.path(), u"папка/файл.txt"_s)).exitCode, 0);
            else
                QCOMPARE(await(service.stageFile(repository.path(), change.path)).exitCode, 0);
        }
        // Once its file is staged, the folder is no longer collapsed: both entries appear as
        // added, and the non-ASCII path is compared literally, unquoted and unescaped.
        QCOMPARE(changes(service, repository),
                 (QList<GitChange>{{u"with space.txt"_s, u"A "_s}, {u"папка/файл.txt"_s, u"A "_s}}));

        QCOMPARE(await(service.unstageFile(repository.path(), u"папка/файл.txt"_s)).exitCode, 0);
        // Unstaging the only file in the folder makes git collapse it back into a single untracked
        // folder entry.
        QCOMPARE(changes(service, repository),
                 (QList<GitChange>{{u"with space.txt"_s, u"A "_s}, {u"папка/"_s, u"??"_s}}));
        // A path that is not in the index unstages without complaint.
        QCOMPARE(await(service.unstageFile(repository.path(), u"папка/файл.txt"_s)).exitCode, 0);

        // Unstaging everything, then staging and unstaging all again, must end with both new files
        // untracked. base.txt is committed and unchanged, so it never shows in the list.
        QCOMPARE(await(service.unstageAll(repository.path())).exitCode, 0);
        QCOMPARE(await(service.stageAll(repository.path())).exitCode, 0);
        QCOMPARE(await(service.unstageAll(repository.path())).exitCode, 0);
        QCOMPARE(changes(service, repository),
                 (QList<GitChange>{{u"with space.txt"_s, u"??"_s}, {u"папка/"_s, u"??"_s}}));
        // Unstaging never touches the files themselves.
        for (const QString &name : names)
            QVERIFY(QFile::exists(repository.filePath(name)));
        if (withCommit)
            QVERIFY(QFile::exists(repository.filePath(u"base.txt"_s)));
    }

    // Names that git would read as patterns are only ever the one file.
    void patternLikeNamesAreFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("star") << u"*.txt"_s;
        QTest::newRow("brackets") << u"[ab].txt"_s;
        QTest::newRow("question mark") << u"?.txt"_s;
        QTest::newRow("magic glob") << u":(glob)*.txt"_s;
        QTest::newRow("magic short form") << u":!a.txt"_s;
        QTest::newRow("leading hyphen") << u"-a.txt"_s;
    }
    // Every row commits a.txt, b.txt and the odd name, then modifies all three, so a pathspec that
    // matched more than one file would show up as extra staged entries. For example, "*.txt" would
    // otherwise catch a.txt and b.txt.
    void patternLikeNamesAreFiles()
    {
        QFETCH(QString, name);
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        for (const QString &file : {u"a.txt"_s, u"b.txt"_s, name})
            repository.commit(file, "one\n");
        for (const QString &file : {u"a.txt"_s, u"b.txt"_s, name})
            repository.write(file, "two\n");
        GitService service(sandbox.environment());
        const auto stagedNames = [&] {
            QStringList staged;
            for (const GitChange &change : changes(service, repository))
                if (change.staged())
                    staged.append(change.path);
            return staged;
        };

        QCOMPARE(await(service.stageFile(repository.path(), name)).exitCode, 0);
        QCOMPARE(stagedNames(), QStringList{name});

        QCOMPARE(await(service.stageFile(repository.path(), u"a.txt"_s)).exitCode, 0);
        // Unstaging the pattern-like name must leave a.txt staged, even for names such as "*.txt"
        // that would also match a.txt.
        QCOMPARE(await(service.unstageFile(repository.path(), name)).exitCode, 0);
        QCOMPARE(stagedNames(), QStringList{u"a.txt"_s});

        QCOMPARE(await(service.stageFile(repository.path(), name)).exitCode, 0);
        // The staged diff must hold exactly one file section, for this name. The working tree
        // matches the index again, so the unstaged diff is empty.
        const GitFileDiff diff = await(service.diffFile(repository.path(), GitChange{name, u"M "_s}));
        QVERIFY2(diff.stagedDiff.contains(u"+++ b/"_s + name), qPrintable(diff.stagedDiff));
        QCOMPARE(diff.stagedDiff.count(u"diff --git"_s), 1);
        QCOMPARE(diff.unstagedDiff, QString());
    }


    void commit()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        GitService service(sandbox.environment());
        // A fresh repository has nothing staged, so the commit must fail with a non-empty message
        // instead of an empty exit code only.
        const GitResult nothing = await(service.commit(repository.path(), u"Пусто"_s));
        QVERIFY(nothing.exitCode != 0);
        QVERIFY(!nothing.message().isEmpty());

        repository.write(u"a.txt"_s, "a\n");
        await(service.stageAll(repository.path()));
        // Quotes, $HOME and a blank line between subject and body must reach git verbatim. log's
        // %B ends with a newline, hence the trimmed comparison.
        const QString message = u"Первый коммит: \"кавычки\" и $HOME\n\nТело"_s;
        QCOMPARE(await(service.commit(repository.path(), message)).exitCode, 0);
        QCOMPARE(repository.git({u"log"_s, u"-1"_s, u"--format=%B"_s}).trimmed(), message);
    }

    void diffOfTrackedFiles()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.commit(u"staged.txt"_s, "one\n");
        repository.commit(u"unstaged.txt"_s, "one\n");
        repository.commit(u"both.txt"_s, "one\n");
        repository.write(u"staged.txt"_s, "two\n");
        repository.write(u"both.txt"_s, "two\n");
        // After this add, both.txt has "two" in the index and gets "three" in the working tree, so
        // it carries a separate staged and unstaged change.
        repository.git({u"add"_s, u"staged.txt"_s, u"both.txt"_s});
        repository.write(u"unstaged.txt"_s, "two\n");
        repository.write(u"both.txt"_s, "three\n");
        GitService service(sandbox.environment());

        const GitFileDiff staged = await(service.diffFile(repository.path(), {u"staged.txt"_s, u"M "_s}));
        QVERIFY(staged.stagedDiff.contains(u"-one\n+two\n"_s));
        QCOMPARE(staged.unstagedDiff, u""_s);
        QVERIFY(!staged.untracked);

        const GitFileDiff unstaged = await(service.diffFile(repository.path(), {u"unstaged.txt"_s, u" M"_s}));
        QCOMPARE(unstaged.stagedDiff, u""_s);
        QVERIFY(unstaged.unstagedDiff.startsWith(u"diff --git a/unstaged.txt b/unstaged.txt\n"_s));

        const GitFileDiff both = await(service.diffFile(repository.path(), {u"both.txt"_s, u"MM"_s}));
        QVERIFY(both.stagedDiff.contains(u"-one\n+two\n"_s));
        QVERIFY(both.unstagedDiff.contains(u"-two\n+three\n"_s));

        repository.write(u"new file.txt"_s, "hello\n");
        const GitFileDiff untracked = await(service.diffFile(repository.path(), {u"new file.txt"_s, u"??"_s}));
        // The untracked diff is built from the file content. "hello\n" splits on the newline into
        // "hello" and an empty last piece, hence "+1,2" and a final bare "+".
        QCOMPARE(untracked, (GitFileDiff{u""_s, u"--- /dev/null\n+++ b/new file.txt\n@@ -0,0 +1,2 @@\n+hello\n+"_s, true}));
    }

    // A change to a huge generated file: the start of git's output is kept (long lines cut), the
    // rest only counted, whatever pieces it arrives in.
    void diffOfAHugeFileIsKeptInPart()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        QByteArray before;
        // The diff turns this first line into "++" followed by 10000 'y', which is longer than a
        // kept line may be, so it checks the cut. Both versions have 40000 more lines, so every
        // line changes.
        QByteArray after = "+" + QByteArray(10000, 'y') + "\n";
        for (int i = 0; i < 40000; ++i) {
            before += "a " + QByteArray::number(i) + '\n';
            after += "b " + QByteArray::number(i) + '\n';
        }
        repository.commit(u"gen.txt"_s, before);
        repository.write(u"gen.txt"_s, after);
        GitService service(sandbox.environment());

        const GitFileDiff diff = await(service.diffFile(repository.path(), {u"gen.txt"_s, u" M"_s}));
        const QString whole = repository.git({u"diff"_s, u"--"_s, u"gen.txt"_s});
        const QStringList kept = diff.unstagedDiff.split(u'\n');
        // The kept text ends with a newline, so splitting gives keptDiffLines lines plus one empty
        // tail. That same tail is in the whole-diff split too, which keeps the sum in the next
        // check exact.
        QCOMPARE(kept.size() - 1, GitService::keptDiffLines);
        QCOMPARE(kept.size() + diff.unstagedOmittedLines, whole.split(u'\n').size());
        const QStringList wholeLines = whole.split(u'\n');
        for (qsizetype i = 0; i < GitService::keptDiffLines; ++i) {
            // The content is ASCII, so cutting the QString to keptDiffLineBytes characters equals
            // cutting bytes.
            const QString expected = wholeLines[i].left(GitService::keptDiffLineBytes);
            QVERIFY2(kept[i] == expected, qPrintable(u"line %1"_s.arg(i)));
        }

        // Cut anywhere, git's output gives the same.
        const QByteArray bytes = whole.toUtf8();
        // Piece sizes of 1 byte, 4095 bytes and 64 KiB split lines, and the long line, at
        // different points. The collector must still match the service's result.
        for (const qsizetype piece : {qsizetype(1), qsizetype(4095), qsizetype(65536)}) {
            DiffCollector collector;
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                collector.append(bytes.mid(at, piece));
            QCOMPARE(collector.text(), diff.unstagedDiff);
            QCOMPARE(collector.omittedLines(), diff.unstagedOmittedLines);
        }
        // Under the limits everything is kept as it was written, a last line without its end too.
        DiffCollector small;
        // The first chunk ends inside a line and the last has no line end. Both must be joined and
        // kept as written.
        small.append("@@ -1 +1 @@\n-a");
        small.append("\n+b");
        QCOMPARE(small.text(), u"@@ -1 +1 @@\n-a\n+b"_s);
        QCOMPARE(small.omittedLines(), 0);
    }

    void diffFailure()
    {
        TestSandbox sandbox;
        const QString plain = sandbox.makeFolder(u"plain"_s);
        GitService service(sandbox.environment());
        try {
            // Outside a repository, git diff falls back to comparing paths outside git, which
            // rejects --cached. The staged run's error is the one surfaced as GitError.
            await(service.diffFile(plain, {u"a.txt"_s, u" M"_s}));
            QFAIL("a diff outside a repository must fail");
        } catch (const GitError &error) {
            // Both runs fail there; the staged run's failure is the one reported.
            QVERIFY2(error.message().startsWith(u"error: unknown option `cached'"_s), qPrintable(error.message()));
        }
    }

    void untrackedPreview_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<int>("plusLines");
        QTest::addColumn<bool>("limitLine");

        QByteArray thousand;
        for (int i = 1; i <= 1000; ++i)
            thousand += "line " + QByteArray::number(i) + '\n';
        // 1000 newline-ended lines split into 1001 pieces, so the header counts 1001. Only 1000
        // "+" lines are shown, followed by the limit notice as the last line.
        QTest::newRow("1000 lines and a final break")
            << thousand << u"--- /dev/null\n+++ b/dir/new.txt\n@@ -0,0 +1,1001 @@\n+line 1\n"_s << 1000 << true;
        QTest::newRow("999 lines") << thousand.left(thousand.indexOf("line 1000"))
                                   << u"--- /dev/null\n+++ b/dir/new.txt\n@@ -0,0 +1,1000 @@\n"_s << 1000 << false;
        QTest::newRow("empty") << QByteArray() << u"--- /dev/null\n+++ b/dir/new.txt\n@@ -0,0 +1,1 @@\n+"_s << 1
                               << false;
        QTest::newRow("carriage returns kept") << QByteArray("a\r\nb")
                                               << u"--- /dev/null\n+++ b/dir/new.txt\n@@ -0,0 +1,2 @@\n+a\r\n+b"_s << 2
                                               << false;
        // A NUL byte alone does not make a file binary. Only bytes that are not valid UTF-8 do, as
        // in the next row.
        QTest::newRow("NUL in valid UTF-8 is text") << QByteArray("a\0b", 3) << u"--- /dev/null"_s << 1 << false;
        QTest::newRow("invalid UTF-8 is binary") << QByteArray("\x89PNG\r\n\x1a\n\xff", 9)
                                                 << u"Бинарный файл — текстовый diff недоступен."_s << 0 << false;
        // 1048576 bytes of one line are still previewed as text. One byte more yields the size
        // message and no "+" lines.
        QTest::newRow("exactly 1 MiB is read") << QByteArray(1048576, 'x') << u"--- /dev/null"_s << 1 << false;
        QTest::newRow("one byte more is not")
            << QByteArray(1048577, 'x')
            << u"Файл больше 1 МБ. Для безопасности предпросмотр большого нового файла отключён."_s << 0 << false;
    }
    void untrackedPreview()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expectedStart);
        QFETCH(int, plusLines);
        QFETCH(bool, limitLine);
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        repository.write(u"dir/new.txt"_s, content);
        GitService service(sandbox.environment());

        // untrackedFileDiff is called directly and returns at once, with no await.
        const QString preview = service.untrackedFileDiff(repository.path(), u"dir/new.txt"_s);
        QVERIFY2(preview.startsWith(expectedStart), qPrintable(preview.left(200)));
        const QStringList lines = preview.split(u'\n');
        // Counts content lines only. The "+++ b/" header is excluded, and the limit notice starts
        // with "…", so it is not counted.
        const qsizetype plus = std::count_if(lines.begin(), lines.end(),
                                             [](const QString &l) { return l.startsWith(u'+') && !l.startsWith(u"+++"_s); });
        QCOMPARE(plus, plusLines);
        QCOMPARE(lines.last() == u"… предпросмотр ограничен 1000 строками"_s, limitLine);
    }

    void untrackedFileGone()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        GitService service(sandbox.environment());
        const GitFileDiff diff = await(service.diffFile(repository.path(), {u"vanished.txt"_s, u"??"_s}));
        // A vanished untracked path gives an explanatory message in unstagedDiff with untracked
        // set, not a GitError.
        QCOMPARE(diff, (GitFileDiff{u""_s, u"Файл уже перемещён или удалён."_s, true}));
    }

    void untrackedFolderListsItsFiles()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        // The ignore rule is committed, so the snapshot lists only the untracked folder and the
        // folder listing leaves debug.log out.
        repository.commit(u".gitignore"_s, "*.log\n");
        repository.write(u"папка/b.txt"_s, "x\n");
        repository.write(u"папка/вложенная/a.txt"_s, "x\n");
        repository.write(u"папка/debug.log"_s, "ignored\n");
        GitService service(sandbox.environment());
        QCOMPARE(changes(service, repository), (QList<GitChange>{{u"папка/"_s, u"??"_s}}));
        const GitFileDiff diff = await(service.diffFile(repository.path(), {u"папка/"_s, u"??"_s}));
        QVERIFY(diff.untracked);
        // The listing shows each file under the folder, nested ones included, by full path with a
        // "+" prefix, below a heading line.
        QCOMPARE(diff.unstagedDiff, u"Новая папка. Файлы в ней:\n+папка/b.txt\n+папка/вложенная/a.txt"_s);

        // A big folder lists a bounded number of its files and counts the rest.
        for (int i = 0; i < 510; ++i)
            repository.write(u"big/f%1.txt"_s.arg(i, 3, 10, QChar(u'0')), "x\n");
        // 510 files: the heading, 500 listed names and one line counting the remaining 10.
        const QStringList lines = await(service.diffFile(repository.path(), {u"big/"_s, u"??"_s})).unstagedDiff.split(u'\n');
        QCOMPARE(lines.size(), 1 + 500 + 1);
        QCOMPARE(lines.last(), u"… и ещё 10"_s);
    }
};

// Runs the tests under a core application without a GUI. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(WorkingTreeTest)
#include "tst_workingtree.moc"
