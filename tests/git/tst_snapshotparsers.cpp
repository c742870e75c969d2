/*
 * Table-driven QtTest cases feed literal git output into the snapshot parsers and the static
 * GitService helpers, then compare what comes back with expected values. Each slot ending in _data
 * declares columns and rows, and QtTest runs the slot of the same name once per row; that slot
 * fetches the row's columns and calls one function. Most inputs are plain strings, so the rows can
 * cover separators, quoting, NUL-delimited records, input cut short and empty output without any
 * repository. The last slot checks that saved-work ref names carry their creation time, by
 * checking it against the clock.
 */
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
    // Rows expect the message to be stderr trimmed whenever stderr holds anything but whitespace,
    // and otherwise stdout trimmed. In the first row stderr is only spaces and newlines, so " done
    // \n" from stdout becomes "done". When both are blank the message is empty.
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
        // The exit code is fixed at 1, so only the two streams vary. The extra parentheses stop
        // the commas of the braced initializer from splitting the macro's arguments.
        QCOMPARE((GitResult{out, err, 1}.message()), message);
    }

    void candidates_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QChar>("listSeparator");
        QTest::addColumn<QChar>("pathSeparator");
        QTest::addColumn<QStringList>("expected");
        // Each PATH entry gets the path separator and "git" appended. An empty entry and a repeat
        // of an earlier entry are dropped, with the first position kept, so
        // "C:\Git\cmd;;C:\Git\cmd;D:\x" gives two candidates.
        QTest::newRow("windows, empty entry and duplicate")
            << u"C:\\Git\\cmd;;C:\\Git\\cmd;D:\\x"_s << QChar(u';') << QChar(u'\\')
            << QStringList{u"C:\\Git\\cmd\\git"_s, u"D:\\x\\git"_s};
        // A trailing separator is not collapsed: "C:\bin\" plus "\git" gives a doubled back-slash.
        QTest::newRow("windows, trailing back-slash kept")
            << u"C:\\bin\\"_s << QChar(u';') << QChar(u'\\') << QStringList{u"C:\\bin\\\\git"_s};
        // Spaces belong to the entry: " /a " becomes " /a /git", and the list separator alone
        // splits.
        QTest::newRow("entries are not trimmed")
            << u" /a :/b"_s << QChar(u':') << QChar(u'/') << QStringList{u" /a /git"_s, u"/b/git"_s};
        QTest::newRow("empty") << u""_s << QChar(u':') << QChar(u'/') << QStringList{};
        // Repeats are found case-sensitively: "/Bin" and the first "/bin" both stay, and only the
        // second "/bin" is dropped.
        QTest::newRow("case-sensitive") << u"/Bin:/bin:/bin"_s << QChar(u':') << QChar(u'/')
                                        << QStringList{u"/Bin/git"_s, u"/bin/git"_s};
    }
    void candidates()
    {
        QFETCH(QString, path);
        QFETCH(QChar, listSeparator);
        QFETCH(QChar, pathSeparator);
        QFETCH(QStringList, expected);
        // gitCandidates is static and takes both separators as arguments, so the Windows and POSIX
        // rows run on any platform.
        QCOMPARE(GitService::gitCandidates(path, listSeparator, pathSeparator), expected);
    }

    void unquote_data()
    {
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("path");
        // A name without a leading quote comes back exactly as given.
        QTest::newRow("bare") << u"src/a.txt"_s << u"src/a.txt"_s;
        QTest::newRow("space") << u"\"a b.txt\""_s << u"a b.txt"_s;
        // Octal escapes are raw bytes that are joined and read as UTF-8, so each Cyrillic letter
        // spans two escapes.
        QTest::newRow("octal cyrillic") << u"\"\\321\\204\\320\\260\\320\\271\\320\\273.txt\""_s << u"файл.txt"_s;
        QTest::newRow("escapes") << u"\"q\\\"uote\\\\back\\ttab\\nline\""_s << u"q\"uote\\back\ttab\nline"_s;
        // A byte that is not valid UTF-8 becomes U+FFFD, and the characters after it are still
        // decoded.
        QTest::newRow("invalid utf-8 byte") << u"\"\\377x\""_s << u"\uFFFDx"_s;
        // A missing closing quote is not an error: the rest of the text is taken as the name.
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
        // The "##" header gives ahead and behind from its bracket. Each later line is two status
        // letters, a space and a path, and the letters are kept with their spaces, as " M".
        QTest::newRow("ahead and behind")
            << u"## main...origin/main [ahead 2, behind 1]\n M a.txt\n"_s << 2 << 1 << QStringList{u"a.txt"_s}
            << QStringList{u" M"_s};
        QTest::newRow("behind only") << u"## main...origin/main [behind 3]\n"_s << 0 << 3 << QStringList{}
                                     << QStringList{};
        // "[gone]" carries no counts, so both stay 0.
        QTest::newRow("gone") << u"## main...origin/main [gone]\n"_s << 0 << 0 << QStringList{} << QStringList{};
        QTest::newRow("no bracket") << u"## main\n?? x\n"_s << 0 << 0 << QStringList{u"x"_s} << QStringList{u"??"_s};
        // 99999999999 is larger than 2^31 − 1, so the count is dropped rather than wrapped, and
        // ahead stays 0.
        QTest::newRow("huge number ignored") << u"## a...b [ahead 99999999999]\n"_s << 0 << 0 << QStringList{}
                                             << QStringList{};
        // A bare rename "old -> new" keeps only the destination, even with spaces in both names.
        QTest::newRow("rename with spaces, bare")
            << u"## main\nR  old name.txt -> new name.txt\n"_s << 0 << 0 << QStringList{u"new name.txt"_s}
            << QStringList{u"R "_s};
        QTest::newRow("rename, both quoted")
            << u"## main\nR  \"a b.txt\" -> \"new name.txt\"\n"_s << 0 << 0 << QStringList{u"new name.txt"_s}
            << QStringList{u"R "_s};
        // The sides of a rename are unquoted on their own, so a quoted source may sit next to a
        // bare destination.
        QTest::newRow("rename from quoted to bare")
            << u"## main\nRM \"a b.txt\" -> c.txt\n"_s << 0 << 0 << QStringList{u"c.txt"_s} << QStringList{u"RM"_s};
        // The arrow is inside the quotes, so the whole quoted text is one path and the entry is
        // untracked, not renamed.
        QTest::newRow("quoted arrow inside a name is not a rename")
            << u"## main\n?? \"a -> b.txt\"\n"_s << 0 << 0 << QStringList{u"a -> b.txt"_s} << QStringList{u"??"_s};
        QTest::newRow("cyrillic untracked")
            << u"## main\n?? \"\\321\\204\\320\\260\\320\\271\\320\\273.txt\"\n"_s << 0 << 0
            << QStringList{u"файл.txt"_s} << QStringList{u"??"_s};
        // Lines of two characters or fewer carry no path and are skipped, as is the blank line.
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
        // Paths and letters are gathered in order, so the order of the changes is checked too, not
        // only their content.
        for (const GitChange &change : parsed.changes) {
            paths << change.path;
            statuses << change.status;
        }
        QTEST(paths, "paths");
        QTEST(statuses, "statuses");
    }

    void statusDetached_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("detached");
        // Detachment is read from the header line alone. The same text as a file entry on a later
        // line, or a branch called HEAD that has an upstream, does not count, and neither does an
        // unborn branch.
        QTest::newRow("detached") << u"## HEAD (no branch)\n M a.txt\n"_s << true;
        QTest::newRow("unborn branch") << u"## No commits yet on main\n?? a.txt\n"_s << false;
        QTest::newRow("branch named like the header") << u"## HEAD...origin/HEAD\n"_s << false;
        QTest::newRow("branch") << u"## main...origin/main [ahead 1]\n"_s << false;
        QTest::newRow("file named like the header") << u"## main\n?? HEAD (no branch)\n"_s << false;
        QTest::newRow("empty output") << u""_s << false;
    }
    void statusDetached()
    {
        QFETCH(QString, output);
        QTEST(snapshot::parseStatus(output).detached, "detached");
    }

    void branches()
    {
        // Each line holds a marker, a name and an upstream, separated by NUL, and "*" marks the
        // current branch. The _s literal keeps the embedded NULs because it takes the literal's
        // length. The third line has no upstream field, and the line of spaces has no NUL and
        // yields no branch, so three branches remain.
        const QString output = u"  \0feature\0origin/feature\n*\0main\0\n \0bare-line\n  \n"_s;
        const snapshot::BranchList list = snapshot::parseBranches(output);
        QCOMPARE(list.branches.size(), 3);
        QCOMPARE(list.branches[0], (GitBranch{u"feature"_s, false, false, u"origin/feature"_s}));
        QCOMPARE(list.branches[1], (GitBranch{u"main"_s, true, false, std::nullopt}));
        QCOMPARE(list.branches[2].upstream, std::nullopt);
        // The current branch "main" has an empty upstream field, which counts as none, so
        // hasUpstream is false.
        QCOMPARE(list.branch, u"main"_s);
        QVERIFY(!list.hasUpstream);

        const snapshot::BranchList none = snapshot::parseBranches(u" \0topic\0\n"_s);
        // With no "*" line the current branch falls back to "HEAD".
        QCOMPARE(none.branch, u"HEAD"_s);
        QVERIFY(!none.hasUpstream);
        // Even a line without NUL fields gives one branch, and a name under "remotes/" is marked
        // remote.
        QVERIFY(snapshot::parseBranches(u"remotes/origin/x"_s).branches[0].remote);
    }

    void remotes()
    {
        // Each line is a name, a tab, a URL and a "(fetch)" or "(push)" suffix. Equal name-URL
        // pairs collapse into one "name · url" entry in first-seen order. A second URL for origin
        // gives a second entry, while remoteNames lists each name once. A URL with a space
        // survives, and the line without a tab is dropped.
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
        // Records are hash, subject, author and ISO date, separated by NUL. The literal is split
        // after each "\0" because an octal escape takes up to three digits, so "\02024" would not
        // be a NUL followed by "2024".
        const QString log = u"0123456789abcdef\0Subject \0Ann \0""2024-05-01T12:30:00+03:00\n"
                            "\0skipped\0a\0b\nshort\0line\nabc\0s\0a\0not a date\n"_s;
        const QList<GitCommit> commits = snapshot::parseRecentCommits(log);
        // Of the four lines, the one with an empty hash and the one with only two fields are
        // dropped. "abc" is kept even though its date does not parse.
        QCOMPARE(commits.size(), 2);
        // The hash is cut to its first seven characters.
        QCOMPARE(commits[0].hash, u"0123456"_s);
        // Subject and author keep their trailing spaces: these fields are not trimmed.
        QCOMPARE(commits[0].subject, u"Subject "_s);
        QCOMPARE(commits[0].author, u"Ann "_s);
        // 12:30 at +03:00 is 09:30 UTC.
        QCOMPARE(commits[0].date->toUTC(), QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC));
        QCOMPARE(commits[1].date, std::nullopt);

        // Tag records are name, commit and message. An empty message still gives a tag, but a line
        // with an empty name is dropped, and so is a line without NULs. Only name and commit take
        // part in the comparison.
        const QList<GitTag> tags = snapshot::parseTags(u"v2.0\0abc1234\0Release\nv1.0\0def5678\0\n\0x\0y\nlone\n"_s);
        QCOMPARE(tags, (QList<GitTag>{{u"v2.0"_s, u"abc1234"_s}, {u"v1.0"_s, u"def5678"_s}}));
    }

    void graph()
    {
        const QString a(40, u'a'), b(40, u'b'), c(40, u'c');
        // Each graph record is a 40-character hash, the parents separated by spaces, then subject,
        // author, date and refs. Unlike parseRecentCommits, the subject, author and refs here come
        // back trimmed.
        const QString output = a + u"\0"_s + b + u" "_s + c + u"\0 Merge \0 Ann \0""2024-05-01T12:30:00Z\0 (HEAD -> main, tag: 1.0)\n"_s
                               + b + u"\0\0root\0Bob\0bad\0\n"_s
                               + u"\n"_s + a.toUpper() + u"\0\0x\0y\0z\0w\n"_s + c + u"\0too\0few\n"_s;
        const QList<GitGraphRow> rows = snapshot::parseGraph(output);
        // The blank line is skipped. The upper-case hash has as many fields as the b record, yet
        // it is dropped, so only lower-case hashes are taken. The last record has too few fields.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].parents, (QStringList{b, c}));
        QCOMPARE(rows[0].subject, u"Merge"_s);
        QCOMPARE(rows[0].author, u"Ann"_s);
        QCOMPARE(rows[0].refs, u"(HEAD -> main, tag: 1.0)"_s);
        QVERIFY(rows[0].date.has_value());
        QVERIFY(rows[1].parents.isEmpty());
        // "bad" is not a date, so the date is left empty while the row is kept, and empty refs
        // stay an empty string.
        QCOMPARE(rows[1].date, std::nullopt);
        QCOMPARE(rows[1].refs, u""_s);
    }

    // Git's date order puts a parent whose clock ran ahead before its child; the graph needs every
    // child above its parents, and otherwise the order git gave.
    void graphChildrenFirst()
    {
        const auto row = [](const char *hash, QStringList parents) {
            // A row's hash is one letter repeated 40 times. Subject, author, date and refs are
            // left empty because only the order matters.
            return GitGraphRow{QString::fromLatin1(hash).repeated(40), std::move(parents), {}, {}, {}, {}};
        };
        const QString a = u"a"_s.repeated(40), b = u"b"_s.repeated(40), c = u"c"_s.repeated(40);
        // b (the parent, dated later) came first, then c (unrelated), then a (b's child).
        const QList<GitGraphRow> ordered = snapshot::childrenFirst({row("b", {}), row("c", {}), row("a", {b})});
        QStringList hashes;
        for (const GitGraphRow &r : ordered)
            hashes.append(r.hash);
        // c was already ahead of a and stays first. b is moved below its child a, so the result is
        // c, a, b.
        QCOMPARE(hashes, (QStringList{c, a, b}));
        // Already in order: unchanged.
        const QList<GitGraphRow> linear{row("a", {b}), row("b", {c}), row("c", {})};
        // When every child is already above its parents, the list comes back equal to what went
        // in.
        QCOMPARE(snapshot::childrenFirst(linear), linear);
    }

    void graphRevisions()
    {
        const QString full(40, u'e');
        // The revisions given are an abbreviated hash, a branch name, an upper-case full hash, an
        // option-like "--all" and a lower-case full hash.
        const QStringList arguments =
            snapshot::graphArguments({full.left(7), u"feature"_s, full.toUpper(), u"--all"_s, full});
        QCOMPARE(arguments.last(), full);
        // Everything after the "60" argument is expected to be just the lower-case 40-character
        // hash, and it is also the last argument. None of the other inputs reach the argument
        // list.
        QCOMPARE(arguments.mid(arguments.indexOf(u"60"_s) + 1), QStringList{full});
    }

    void repositoryName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // The name is the last path component, and either separator splits it.
        QTest::newRow("posix") << u"/home/ann/work/tarnwick"_s << u"tarnwick"_s;
        QTest::newRow("forward slashes on windows") << u"C:/Users/ann/proj"_s << u"proj"_s;
        // A trailing back-slash is ignored before the last component is taken.
        QTest::newRow("back-slashes, trailing one") << u"C:\\Users\\ann\\proj\\"_s << u"proj"_s;
        // A drive root gives the drive, "C:", and the POSIX root stays "/".
        QTest::newRow("drive root") << u"C:/"_s << u"C:"_s;
        QTest::newRow("root") << u"/"_s << u"/"_s;
    }
    void repositoryName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(snapshot::repositoryName(path), name);
    }

    // `status --porcelain=v1 -z`: NUL after each field, a rename's source in the field after it.
    void statusEntries_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("entries"); // letters|path|original
        QTest::addColumn<QStringList>("kinds");   // s staged, u untracked, i intent, c conflicted
        const QChar nul(u'\0');
        // Under -z, each record is two letters, a space and a path, ending in NUL. Staged means a
        // letter in the first column, so "M " gives s and " M" gives nothing.
        QTest::newRow("modified, staged, untracked")
            << (u" M a.txt"_s + nul + u"M  b.txt"_s + nul + u"?? new file.txt"_s + nul)
            << QStringList{u" M|a.txt|"_s, u"M |b.txt|"_s, u"??|new file.txt|"_s} << QStringList{u""_s, u"s"_s, u"u"_s};
        // An R or C in the first column makes the next NUL field the source, stored as original.
        QTest::newRow("rename and copy take the next field")
            << (u"R  new.txt"_s + nul + u"old.txt"_s + nul + u"C  copy.txt"_s + nul + u"src.txt"_s + nul + u" D gone"_s + nul)
            << QStringList{u"R |new.txt|old.txt"_s, u"C |copy.txt|src.txt"_s, u" D|gone|"_s}
            << QStringList{u"s"_s, u"s"_s, u""_s};
        // After "RM x y", the field "R  z" is consumed as its source although it looks like an
        // entry. An arrow inside a name is never treated as a rename.
        QTest::newRow("a name that looks like an arrow or a status stays whole")
            << (u"?? a -> b.txt"_s + nul + u"RM x y"_s + nul + u"R  z"_s + nul)
            << QStringList{u"??|a -> b.txt|"_s, u"RM|x y|R  z"_s} << QStringList{u"u"_s, u"s"_s};
        // " A", a file added with intent to add, gives only i. UU, AA and DU each count as both
        // staged and conflicted.
        QTest::newRow("intent to add, conflicts")
            << (u" A n.txt"_s + nul + u"UU both.txt"_s + nul + u"AA added.txt"_s + nul + u"DU d.txt"_s + nul)
            << QStringList{u" A|n.txt|"_s, u"UU|both.txt|"_s, u"AA|added.txt|"_s, u"DU|d.txt|"_s}
            << QStringList{u"i"_s, u"sc"_s, u"sc"_s, u"sc"_s};
        QTest::newRow("cyrillic, no quoting under -z") << (u"?? файл.txt"_s + nul) << QStringList{u"??|файл.txt|"_s}
                                                        << QStringList{u"u"_s};
        // Fields shorter than three characters are dropped. A rename that comes last with no field
        // after it keeps an empty original.
        QTest::newRow("short fields and a rename at the end without its source")
            << (u" M"_s + nul + u"ab"_s + nul + u"R  last"_s + nul) << QStringList{u"R |last|"_s}
            << QStringList{u"s"_s};
        QTest::newRow("empty") << QString() << QStringList{} << QStringList{};
    }
    void statusEntries()
    {
        QFETCH(QString, output);
        QStringList entries, kinds;
        for (const snapshot::StatusEntry &entry : snapshot::parseStatusEntries(output)) {
            // Joining letters, path and original with '|' lets one string comparison check all
            // three, including an empty original.
            entries << entry.letters + u'|' + entry.path + u'|' + entry.original;
            // Each flag adds one letter in a fixed order, so "sc" means staged and conflicted.
            kinds << QString(entry.staged() ? u"s"_s : QString()) + (entry.untracked() ? u"u"_s : QString())
                    + (entry.intentToAdd() ? u"i"_s : QString()) + (entry.conflicted() ? u"c"_s : QString());
        }
        QTEST(entries, "entries");
        QTEST(kinds, "kinds");
    }

    // The saved-work listing: ref, commit, committer date and subject, one ref a line.
    void savedWorkListing_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("entries"); // ref|commit|branch|description|date valid
        const QChar nul(u'\0');
        // Every line built here has the same commit, so each row varies only the ref, the date and
        // the subject.
        const auto line = [nul](const QString &ref, const QString &date, const QString &subject) {
            return ref + nul + u"c0ffee"_s + nul + date + nul + subject + u'\n';
        };
        const QString date = u"2026-03-01T10:00:00+01:00"_s;
        // "On <branch>: <text>" and "WIP on <branch>: <text>" both give a branch and a
        // description. "(no branch)" gives an empty branch. A WIP subject keeps its commit prefix,
        // "1234567", in the description.
        QTest::newRow("on a branch, a detached HEAD, git's own WIP")
            << line(u"refs/tarnwick/discarded/1"_s, date, u"On main: Перед отменой действия"_s)
                   + line(u"refs/tarnwick/discarded/2"_s, date, u"On (no branch): x"_s)
                   + line(u"refs/tarnwick/left/6d61696e"_s, date, u"WIP on feature/a: 1234567 work"_s)
            << QStringList{u"refs/tarnwick/discarded/1|c0ffee|main|Перед отменой действия|1"_s,
                           u"refs/tarnwick/discarded/2|c0ffee||x|1"_s,
                           u"refs/tarnwick/left/6d61696e|c0ffee|feature/a|1234567 work|1"_s};
        // Only the first ": " splits the branch from the description. Later ones stay in the
        // description.
        QTest::newRow("a description holding \": \" keeps it")
            << line(u"refs/tarnwick/discarded/3"_s, date, u"On main: Отменённые строки: dir/a: b.txt"_s)
            << QStringList{u"refs/tarnwick/discarded/3|c0ffee|main|Отменённые строки: dir/a: b.txt|1"_s};
        // A subject of any other shape has no branch and becomes the whole description.
        // "yesterday" does not read as a date, so committed is empty and the flag prints 0.
        QTest::newRow("a subject of another shape, a date that does not read")
            << line(u"refs/tarnwick/discarded/4"_s, u"yesterday"_s, u"plain subject"_s)
            << QStringList{u"refs/tarnwick/discarded/4|c0ffee||plain subject|0"_s};
        // A line with only two fields is dropped, and so is the blank line.
        QTest::newRow("too few fields, blank lines")
            << (u"refs/tarnwick/discarded/5"_s + nul + u"c0ffee\n\n"_s) << QStringList{};
    }
    void savedWorkListing()
    {
        QFETCH(QString, output);
        QStringList entries;
        for (const snapshot::SavedWorkRef &entry : snapshot::parseSavedWork(output))
            entries << entry.ref + u'|' + entry.commit + u'|' + entry.branch + u'|' + entry.description + u'|'
                    + QString::number(entry.committed.has_value());
        QTEST(entries, "entries");
    }

    // `check-attr -z filter`: three fields a path; only a named driver counts.
    void filters_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("filters"); // path=driver
        const QChar nul(u'\0');
        const auto entry = [nul](const QString &path, const QString &value) {
            return path + nul + u"filter"_s + nul + value + nul;
        };
        // Records come in threes: path, attribute name and value. "unspecified" and "unset" give
        // an empty driver, yet the path is still listed.
        QTest::newRow("a driver, unspecified, unset")
            << entry(u"a.txt"_s, u"lfs"_s) + entry(u"b.txt"_s, u"unspecified"_s) + entry(u"c d.txt"_s, u"unset"_s)
            << QStringList{u"a.txt=lfs"_s, u"b.txt="_s, u"c d.txt="_s};
        // "set" is kept as a driver name, and a Cyrillic path comes through unquoted.
        QTest::newRow("a driver named like a path") << entry(u"файл"_s, u"set"_s) << QStringList{u"файл=set"_s};
        // An incomplete triple at the end is dropped.
        QTest::newRow("cut short") << (u"a.txt"_s + nul + u"filter"_s) << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, output);
        QStringList filters;
        for (const auto &[path, driver] : snapshot::parseFilters(output))
            filters << path + u'=' + driver;
        QTEST(filters, "filters");
    }

    // `diff --cached --name-status -z --find-renames`: a rename has two names, the rest one.
    void renameSources_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("renames"); // to<from
        const QChar nul(u'\0');
        // A status code starting with R takes two paths, source and then destination, and every
        // other code takes one. Only renames land in the result, keyed by the new name.
        QTest::newRow("between other changes")
            << (u"M"_s + nul + u"a.txt"_s + nul + u"R087"_s + nul + u"old name.txt"_s + nul + u"new name.txt"_s + nul
                + u"A"_s + nul + u"R100"_s + nul + u"D"_s + nul)
            << QStringList{u"new name.txt<old name.txt"_s};
        // The field after "D" is D's path even though it reads "R100". The next "R100" is a real
        // status, with x renamed to y.
        QTest::newRow("a path that looks like a status is a path")
            << (u"D"_s + nul + u"R100"_s + nul + u"R100"_s + nul + u"x"_s + nul + u"y"_s + nul)
            << QStringList{u"y<x"_s};
        // "R100" followed by only one path yields nothing.
        QTest::newRow("cut short") << (u"R100"_s + nul + u"x"_s + nul) << QStringList{};
        QTest::newRow("none") << (u"M"_s + nul + u"a"_s + nul) << QStringList{};
    }
    void renameSources()
    {
        QFETCH(QString, output);
        const QHash<QString, QString> sources = snapshot::parseRenameSources(output);
        QStringList renames;
        for (auto it = sources.cbegin(); it != sources.cend(); ++it)
            renames << it.key() + u'<' + it.value();
        // A QHash has no set iteration order, so the pairs are sorted before comparison.
        renames.sort();
        QTEST(renames, "renames");
    }

    // A discarded entry's name tells when it entered the list; any other name falls back.
    void savedWorkNames()
    {
        // Taking the time before the names are made lets each decoded time be checked between
        // "before" and now.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QString plain = GitService::newDiscardedRef();
        const QString lines = GitService::newDiscardedRef(true);
        QVERIFY(plain.startsWith(GitService::discardedPrefix()));
        // Passing true adds the "-lines" suffix. savedAt is expected to read the time through that
        // suffix and through "-left" as well.
        QVERIFY(lines.startsWith(GitService::discardedPrefix()) && lines.endsWith(u"-lines"_s));
        // The fallback is seven seconds after the epoch, far from now, so returning it would fail
        // the range check.
        const QDateTime fallback = QDateTime::fromSecsSinceEpoch(7);
        const QString names[] = {plain, lines, plain + u"-left"_s};
        for (const QString &name : names) {
            const qint64 at = GitService::savedAt(name, fallback).toMSecsSinceEpoch();
            QVERIFY2(at >= before && at <= QDateTime::currentMSecsSinceEpoch(), qPrintable(name));
        }
        // A leftRef name carries no time, so savedAt gives back the fallback.
        QCOMPARE(GitService::savedAt(GitService::leftRef(u"main"_s), fallback), fallback);
        // Hexadecimal: a branch and a folder of the same name never clash.
        QCOMPARE(GitService::leftRef(u"a/b"_s), GitService::leftPrefix() + u"612f62"_s);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(SnapshotParsersTest)
#include "tst_snapshotparsers.moc"
