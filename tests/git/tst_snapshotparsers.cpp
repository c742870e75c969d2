#include "git/GitPathQuoting.h"
#include "git/GitResult.h"
#include "git/GitService.h"
#include "git/SnapshotParsers.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;

// Git's output as literal text, one row per case.
class SnapshotParsersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resultMessage_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank stderr falls back to stdout") << u" done \n"_s << u"  \n \n"_s << u"done"_s;
        QTest::newRow("stderr wins") << u"out"_s << u"\nfatal: bad\n"_s << u"fatal: bad"_s;
        QTest::newRow("both blank") << u" "_s << u""_s << u""_s;
    }
    void resultMessage()
    {
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, message);
        QCOMPARE((GitResult{out, err, 1}.message()), message);
    }

    void candidates_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QChar>("listSeparator");
        QTest::addColumn<QChar>("pathSeparator");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("windows, empty entry and duplicate")
            << u"C:\\Git\\cmd;;C:\\Git\\cmd;D:\\x"_s << QChar(u';') << QChar(u'\\')
            << QStringList{u"C:\\Git\\cmd\\git"_s, u"D:\\x\\git"_s};
        QTest::newRow("windows, trailing back-slash kept")
            << u"C:\\bin\\"_s << QChar(u';') << QChar(u'\\') << QStringList{u"C:\\bin\\\\git"_s};
        QTest::newRow("entries are not trimmed")
            << u" /a :/b"_s << QChar(u':') << QChar(u'/') << QStringList{u" /a /git"_s, u"/b/git"_s};
        QTest::newRow("empty") << u""_s << QChar(u':') << QChar(u'/') << QStringList{};
        QTest::newRow("case-sensitive") << u"/Bin:/bin:/bin"_s << QChar(u':') << QChar(u'/')
                                        << QStringList{u"/Bin/git"_s, u"/bin/git"_s};
    }
    void candidates()
    {
        QFETCH(QString, path);
        QFETCH(QChar, listSeparator);
        QFETCH(QChar, pathSeparator);
        QFETCH(QStringList, expected);
        QCOMPARE(GitService::gitCandidates(path, listSeparator, pathSeparator), expected);
    }

    void unquote_data()
    {
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("path");
        QTest::newRow("bare") << u"src/a.txt"_s << u"src/a.txt"_s;
        QTest::newRow("space") << u"\"a b.txt\""_s << u"a b.txt"_s;
        QTest::newRow("octal cyrillic") << u"\"\\321\\204\\320\\260\\320\\271\\320\\273.txt\""_s << u"файл.txt"_s;
        QTest::newRow("escapes") << u"\"q\\\"uote\\\\back\\ttab\\nline\""_s << u"q\"uote\\back\ttab\nline"_s;
        QTest::newRow("invalid utf-8 byte") << u"\"\\377x\""_s << u"\uFFFDx"_s;
        QTest::newRow("unterminated") << u"\"abc"_s << u"abc"_s;
    }
    void unquote()
    {
        QFETCH(QString, quoted);
        QFETCH(QString, path);
        QCOMPARE(unquoteGitPath(quoted), path);
    }

    void status_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("ahead");
        QTest::addColumn<int>("behind");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("ahead and behind")
            << u"## main...origin/main [ahead 2, behind 1]\n M a.txt\n"_s << 2 << 1 << QStringList{u"a.txt"_s}
            << QStringList{u" M"_s};
        QTest::newRow("behind only") << u"## main...origin/main [behind 3]\n"_s << 0 << 3 << QStringList{}
                                     << QStringList{};
        QTest::newRow("gone") << u"## main...origin/main [gone]\n"_s << 0 << 0 << QStringList{} << QStringList{};
        QTest::newRow("no bracket") << u"## main\n?? x\n"_s << 0 << 0 << QStringList{u"x"_s} << QStringList{u"??"_s};
        QTest::newRow("huge number ignored") << u"## a...b [ahead 99999999999]\n"_s << 0 << 0 << QStringList{}
                                             << QStringList{};
        QTest::newRow("rename with spaces, bare")
            << u"## main\nR  old name.txt -> new name.txt\n"_s << 0 << 0 << QStringList{u"new name.txt"_s}
            << QStringList{u"R "_s};
        QTest::newRow("rename, both quoted")
            << u"## main\nR  \"a b.txt\" -> \"new name.txt\"\n"_s << 0 << 0 << QStringList{u"new name.txt"_s}
            << QStringList{u"R "_s};
        QTest::newRow("rename from quoted to bare")
            << u"## main\nRM \"a b.txt\" -> c.txt\n"_s << 0 << 0 << QStringList{u"c.txt"_s} << QStringList{u"RM"_s};
        QTest::newRow("quoted arrow inside a name is not a rename")
            << u"## main\n?? \"a -> b.txt\"\n"_s << 0 << 0 << QStringList{u"a -> b.txt"_s} << QStringList{u"??"_s};
        QTest::newRow("cyrillic untracked")
            << u"## main\n?? \"\\321\\204\\320\\260\\320\\271\\320\\273.txt\"\n"_s << 0 << 0
            << QStringList{u"файл.txt"_s} << QStringList{u"??"_s};
        QTest::newRow("short lines ignored") << u"## main\nab\n\n M\n"_s << 0 << 0 << QStringList{} << QStringList{};
        QTest::newRow("empty output") << u""_s << 0 << 0 << QStringList{} << QStringList{};
    }
    void status()
    {
        QFETCH(QString, output);
        const snapshot::WorkingTreeStatus parsed = snapshot::parseStatus(output);
        QTEST(parsed.ahead, "ahead");
        QTEST(parsed.behind, "behind");
        QStringList paths, statuses;
        for (const GitChange &change : parsed.changes) {
            paths << change.path;
            statuses << change.status;
        }
        QTEST(paths, "paths");
        QTEST(statuses, "statuses");
    }

    void branches()
    {
        const QString output = u"  \0feature\0origin/feature\n*\0main\0\n \0bare-line\n  \n"_s;
        const snapshot::BranchList list = snapshot::parseBranches(output);
        QCOMPARE(list.branches.size(), 3);
        QCOMPARE(list.branches[0], (GitBranch{u"feature"_s, false, false, u"origin/feature"_s}));
        QCOMPARE(list.branches[1], (GitBranch{u"main"_s, true, false, std::nullopt}));
        QCOMPARE(list.branches[2].upstream, std::nullopt);
        QCOMPARE(list.branch, u"main"_s);
        QVERIFY(!list.hasUpstream);

        const snapshot::BranchList none = snapshot::parseBranches(u" \0topic\0\n"_s);
        QCOMPARE(none.branch, u"HEAD"_s);
        QVERIFY(!none.hasUpstream);
        QVERIFY(snapshot::parseBranches(u"remotes/origin/x"_s).branches[0].remote);
    }

    void remotes()
    {
        const QString output = u"origin\thttps://a/x.git (fetch)\norigin\thttps://a/x.git (push)\n"
                               "origin\tgit@b:x.git (fetch)\norigin\thttps://a/x.git (fetch)\n"
                               "backup\t/srv/my repo.git (fetch)\nnot a remote line\n"_s;
        const snapshot::RemoteList list = snapshot::parseRemotes(output);
        QCOMPARE(list.remotes, (QStringList{u"origin · https://a/x.git"_s, u"origin · git@b:x.git"_s,
                                            u"backup · /srv/my repo.git"_s}));
        QCOMPARE(list.remoteNames, (QStringList{u"origin"_s, u"backup"_s}));
    }

    void commitsAndTags()
    {
        const QString log = u"0123456789abcdef\0Subject \0Ann \0""2024-05-01T12:30:00+03:00\n"
                            "\0skipped\0a\0b\nshort\0line\nabc\0s\0a\0not a date\n"_s;
        const QList<GitCommit> commits = snapshot::parseRecentCommits(log);
        QCOMPARE(commits.size(), 2);
        QCOMPARE(commits[0].hash, u"0123456"_s);
        QCOMPARE(commits[0].subject, u"Subject "_s);
        QCOMPARE(commits[0].author, u"Ann "_s);
        QCOMPARE(commits[0].date->toUTC(), QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC));
        QCOMPARE(commits[1].date, std::nullopt);

        const QList<GitTag> tags = snapshot::parseTags(u"v2.0\0abc1234\0Release\nv1.0\0def5678\0\n\0x\0y\nlone\n"_s);
        QCOMPARE(tags, (QList<GitTag>{{u"v2.0"_s, u"abc1234"_s}, {u"v1.0"_s, u"def5678"_s}}));
    }

    void graph()
    {
        const QString a(40, u'a'), b(40, u'b'), c(40, u'c');
        const QString output = a + u"\0"_s + b + u" "_s + c + u"\0 Merge \0 Ann \0""2024-05-01T12:30:00Z\0 (HEAD -> main, tag: 1.0)\n"_s
                               + b + u"\0\0root\0Bob\0bad\0\n"_s
                               + u"\n"_s + a.toUpper() + u"\0\0x\0y\0z\0w\n"_s + c + u"\0too\0few\n"_s;
        const QList<GitGraphRow> rows = snapshot::parseGraph(output);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].parents, (QStringList{b, c}));
        QCOMPARE(rows[0].subject, u"Merge"_s);
        QCOMPARE(rows[0].author, u"Ann"_s);
        QCOMPARE(rows[0].refs, u"(HEAD -> main, tag: 1.0)"_s);
        QVERIFY(rows[0].date.has_value());
        QVERIFY(rows[1].parents.isEmpty());
        QCOMPARE(rows[1].date, std::nullopt);
        QCOMPARE(rows[1].refs, u""_s);
    }

    // Git's date order puts a parent whose clock ran ahead before its child; the graph needs every
    // child above its parents, and otherwise the order git gave.
    void graphChildrenFirst()
    {
        const auto row = [](const char *hash, QStringList parents) {
            return GitGraphRow{QString::fromLatin1(hash).repeated(40), std::move(parents), {}, {}, {}, {}};
        };
        const QString a = u"a"_s.repeated(40), b = u"b"_s.repeated(40), c = u"c"_s.repeated(40);
        // b (the parent, dated later) came first, then c (unrelated), then a (b's child).
        const QList<GitGraphRow> ordered = snapshot::childrenFirst({row("b", {}), row("c", {}), row("a", {b})});
        QStringList hashes;
        for (const GitGraphRow &r : ordered)
            hashes.append(r.hash);
        QCOMPARE(hashes, (QStringList{c, a, b}));
        // Already in order: unchanged.
        const QList<GitGraphRow> linear{row("a", {b}), row("b", {c}), row("c", {})};
        QCOMPARE(snapshot::childrenFirst(linear), linear);
    }

    void graphRevisions()
    {
        const QString full(40, u'e');
        const QStringList arguments =
            snapshot::graphArguments({full.left(7), u"feature"_s, full.toUpper(), u"--all"_s, full});
        QCOMPARE(arguments.last(), full);
        QCOMPARE(arguments.mid(arguments.indexOf(u"60"_s) + 1), QStringList{full});
    }

    void repositoryName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("posix") << u"/home/ann/work/tarnwick"_s << u"tarnwick"_s;
        QTest::newRow("forward slashes on windows") << u"C:/Users/ann/proj"_s << u"proj"_s;
        QTest::newRow("back-slashes, trailing one") << u"C:\\Users\\ann\\proj\\"_s << u"proj"_s;
        QTest::newRow("drive root") << u"C:/"_s << u"C:"_s;
        QTest::newRow("root") << u"/"_s << u"/"_s;
    }
    void repositoryName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(snapshot::repositoryName(path), name);
    }
};

QTEST_GUILESS_MAIN(SnapshotParsersTest)
#include "tst_snapshotparsers.moc"
