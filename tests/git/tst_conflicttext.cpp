/*
 * Tests how ConflictText turns a conflicted file's bytes into common and conflict segments and
 * writes them back with one Choice per block, and how GitService::filesWithMarkers picks out
 * marked files from parsed status changes. Each data-driven slot is fed rows by its same-named
 * _data table. The real-repository tests build commits in a TestSandbox, let git conflict, then
 * compare the resolved bytes with what git itself stores. The blob and read helpers throw
 * FixtureError rather than hand back partial bytes, so a broken fixture cannot pass as a
 * comparison of empty data.
 */
#include "git/ConflictText.h"
#include "git/GitService.h"
#include "git/SnapshotParsers.h"

#include "TestRepository.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

using Choice = ConflictText::Choice;

// The conflicted file as git leaves it: blocks found, sides kept byte for byte, and resolved
// back into exactly what one side or both held.
class ConflictTextTest : public QObject
{
    Q_OBJECT

    static QList<Choice> all(const ConflictText &text, Choice choice) { return QList<Choice>(text.blockCount(), choice); }

    // A blob's bytes as git stores them (the fixture's helpers decode output as text).
    static QByteArray blob(const TestSandbox &sandbox, const TestRepository &repository, const QString &spec)
    {
        // Runs git show in the repository with the sandbox's environment so the spec resolves
        // there. The output is kept as raw bytes, so CRLF endings and Latin-1 text reach the
        // comparison unchanged.
        QProcess git;
        git.setProcessEnvironment(sandbox.environment());
        git.setWorkingDirectory(repository.path());
        git.start(TestSandbox::realGit(), {u"show"_s, spec});
        // A run that does not finish within waitForFinished's default wait, fails to start, or
        // exits nonzero all throw.
        if (!git.waitForFinished() || git.exitCode() != 0)
            throw FixtureError("git show " + spec.toStdString() + " failed");
        return git.readAllStandardOutput();
    }

    // Reads a working-tree file exactly as git left it on disk, with no newline or encoding
    // conversion.
    static QByteArray read(const QString &file)
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw FixtureError("cannot read " + file.toStdString());
        return in.readAll();
    }

private Q_SLOTS:
    // One rule for a marker line, as git writes them: seven signs, then a space or the line's end.
    void markerLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("marker");
        QTest::newRow("opening with a label") << "<<<<<<< HEAD\n"_ba << true;
        QTest::newRow("bare opening") << "<<<<<<<\n"_ba << true;
        QTest::newRow("bare opening, CRLF") << "<<<<<<<\r\n"_ba << true;
        // With no newline at all, the line's end still closes the seven signs, so a marker on the
        // last line counts.
        QTest::newRow("bare opening, last line") << "<<<<<<<"_ba << true;
        QTest::newRow("closing, CRLF, label") << ">>>>>>> side\r\n"_ba << true;
        QTest::newRow("bare closing") << ">>>>>>>\n"_ba << true;
        QTest::newRow("base") << "||||||| merged common ancestors\n"_ba << true;
        QTest::newRow("separator") << "=======\n"_ba << true;
        QTest::newRow("separator, CRLF") << "=======\r\n"_ba << true;
        // Unlike the opening and closing markers, the separator takes no label: anything after its
        // seven signs, even a single space, makes the line text.
        QTest::newRow("separator followed by text") << "=======x\n"_ba << false;
        QTest::newRow("separator followed by a space") << "======= \n"_ba << false;
        // Exactly seven signs: eight fail just as six do.
        QTest::newRow("eight signs") << "<<<<<<<< HEAD\n"_ba << false;
        QTest::newRow("label without a space") << "<<<<<<<HEAD\n"_ba << false;
        // The signs must start the line, so indentation makes it text.
        QTest::newRow("indented") << " <<<<<<< HEAD\n"_ba << false;
        QTest::newRow("six signs") << "<<<<<<\n"_ba << false;
        QTest::newRow("empty line") << "\n"_ba << false;
    }
    void markerLine()
    {
        QFETCH(QByteArray, line);
        // QTEST compares the result with this row's "marker" column.
        QTEST(ConflictText::isMarkerLine(line), "marker");
    }

    // The files of a real conflict that still hold a marker line; a file that is not conflicted
    // or is gone is never looked into.
    void filesWithMarkers()
    {
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        // Every name gets the same base, side and main contents, so each one conflicts in the
        // merge. plain.txt is committed only in the base and so stays unconflicted.
        const QString names[] = {u"bare.txt"_s, u"labelled.txt"_s, u"crlf.txt"_s, u"lookalikes.txt"_s,
                                 u"resolved.txt"_s, u"gone.txt"_s};
        // Writes one content into every name and commits it, using the content as the message.
        const auto commitAll = [&](const QByteArray &content) {
            for (const QString &name : names)
                repository.write(name, content);
            repository.git({u"add"_s, u"-A"_s});
            repository.git({u"commit"_s, u"-q"_s, u"-m"_s, QString::fromUtf8(content)});
        };
        repository.write(u"plain.txt"_s, "base\n");
        commitAll("base\n");
        repository.git({u"switch"_s, u"-q"_s, u"-c"_s, u"side"_s});
        commitAll("theirs\n");
        repository.git({u"switch"_s, u"-q"_s, u"main"_s});
        commitAll("mine\n");
        // Deleting gone.txt on main while side changed it turns that file into a modify/delete
        // conflict.
        repository.git({u"rm"_s, u"-q"_s, u"gone.txt"_s});
        repository.git({u"commit"_s, u"-q"_s, u"-m"_s, u"gone"_s});
        // The merge must stop with conflicts for the status below to list them.
        QVERIFY(repository.tryGit({u"merge"_s, u"--no-edit"_s, u"side"_s}).exitCode != 0);

        // After the merge, bare.txt holds unlabelled markers, labelled.txt keeps git's own
        // markers, and crlf.txt has only a CRLF separator, which alone counts. lookalikes.txt has
        // only look-alike lines, and resolved.txt has no marker. plain.txt gets a real marker but
        // is not conflicted, and gone.txt is removed from disk.
        repository.write(u"bare.txt"_s, "<<<<<<<\nmine\n=======\ntheirs\n>>>>>>>\n");
        repository.write(u"crlf.txt"_s, "a\r\n=======\r\nb\r\n");
        repository.write(u"lookalikes.txt"_s, "<<<<<<<< eight\n=======x\n  >>>>>>> indented\n<<<<<<<HEAD\n");
        repository.write(u"resolved.txt"_s, "mine\n");
        repository.write(u"plain.txt"_s, "<<<<<<< HEAD\n");
        QFile::remove(repository.filePath(u"gone.txt"_s));

        const QString status = repository.git({u"status"_s, u"--porcelain=v1"_s, u"--branch"_s});
        const QList<GitChange> changes = snapshot::parseStatus(status).changes;
        QStringList marked = GitService::filesWithMarkers(repository.path(), changes);
        // The result's order is not part of what is checked, so it is sorted before comparing.
        marked.sort();
        QCOMPARE(marked, (QStringList{u"bare.txt"_s, u"crlf.txt"_s, u"labelled.txt"_s}));
    }

    void parsedAndResolved_data()
    {
        QTest::addColumn<QByteArray>("text");
        // mine, base and theirs hold one entry per block, in file order. The all* columns are the
        // file resolved with that one choice for every block.
        QTest::addColumn<QByteArrayList>("mine");   // per block
        QTest::addColumn<QByteArrayList>("base");
        QTest::addColumn<QByteArrayList>("theirs");
        QTest::addColumn<QStringList>("labels");    // the first block's
        QTest::addColumn<QByteArray>("allMine");
        QTest::addColumn<QByteArray>("allTheirs");
        QTest::addColumn<QByteArray>("allBoth");

        // Worked example: Mine keeps "a\n", then "m\n", then "z\n". Both puts mine before theirs,
        // giving "a\nm\nt\nz\n".
        QTest::newRow("LF") << "a\n<<<<<<< HEAD\nm\n=======\nt\n>>>>>>> side\nz\n"_ba << QByteArrayList{"m\n"}
                            << QByteArrayList{""} << QByteArrayList{"t\n"} << QStringList{u"HEAD"_s, u"side"_s}
                            << "a\nm\nz\n"_ba << "a\nt\nz\n"_ba << "a\nm\nt\nz\n"_ba;
        // The marker lines go away with their CRLF, while each side keeps its own "\r\n" endings.
        QTest::newRow("CRLF") << "a\r\n<<<<<<< HEAD\r\nm\r\n=======\r\nt\r\n>>>>>>> side\r\nz\r\n"_ba
                              << QByteArrayList{"m\r\n"} << QByteArrayList{""} << QByteArrayList{"t\r\n"}
                              << QStringList{u"HEAD"_s, u"side"_s} << "a\r\nm\r\nz\r\n"_ba << "a\r\nt\r\nz\r\n"_ba
                              << "a\r\nm\r\nt\r\nz\r\n"_ba;
        // With no newline after the closing marker, the resolution ends right after the chosen
        // side.
        QTest::newRow("closing marker is the last line") << "a\n<<<<<<< HEAD\nm\n=======\nt\n>>>>>>> side"_ba
                                                         << QByteArrayList{"m\n"} << QByteArrayList{""}
                                                         << QByteArrayList{"t\n"} << QStringList{u"HEAD"_s, u"side"_s}
                                                         << "a\nm\n"_ba << "a\nt\n"_ba << "a\nm\nt\n"_ba;
        // A trailing common line without a newline is copied as it stands.
        QTest::newRow("no newline after the last common line") << "<<<<<<< HEAD\nm\n=======\nt\n>>>>>>> side\nend"_ba
                                                               << QByteArrayList{"m\n"} << QByteArrayList{""}
                                                               << QByteArrayList{"t\n"} << QStringList{u"HEAD"_s, u"side"_s}
                                                               << "m\nend"_ba << "t\nend"_ba << "m\nt\nend"_ba;
        // The base is the text between the ||||||| and ======= lines. Its label is not checked,
        // and no choice writes the base back.
        QTest::newRow("diff3 base") << "<<<<<<< HEAD\nm\n||||||| 1a2b3c4\nb1\nb2\n=======\nt\n>>>>>>> side\n"_ba
                                    << QByteArrayList{"m\n"} << QByteArrayList{"b1\nb2\n"} << QByteArrayList{"t\n"}
                                    << QStringList{u"HEAD"_s, u"side"_s} << "m\n"_ba << "t\n"_ba << "m\nt\n"_ba;
        // Both applies per block, giving m1 t1, then mid, then m2 t2.
        QTest::newRow("two blocks") << "<<<<<<< HEAD\nm1\n=======\nt1\n>>>>>>> side\nmid\n<<<<<<< HEAD\nm2\n=======\nt2\n>>>>>>> side\n"_ba
                                    << QByteArrayList{"m1\n", "m2\n"} << QByteArrayList{"", ""}
                                    << QByteArrayList{"t1\n", "t2\n"} << QStringList{u"HEAD"_s, u"side"_s}
                                    << "m1\nmid\nm2\n"_ba << "t1\nmid\nt2\n"_ba << "m1\nt1\nmid\nm2\nt2\n"_ba;
        // An empty mine side is an empty entry, so Mine leaves only "a\n" and Both equals Theirs.
        QTest::newRow("empty side") << "a\n<<<<<<< HEAD\n=======\nt\n>>>>>>> side\n"_ba << QByteArrayList{""}
                                    << QByteArrayList{""} << QByteArrayList{"t\n"} << QStringList{u"HEAD"_s, u"side"_s}
                                    << "a\n"_ba << "a\nt\n"_ba << "a\nt\n"_ba;
        // Markers with nothing after the signs give empty labels for both sides.
        QTest::newRow("bare markers") << "<<<<<<<\nm\n=======\nt\n>>>>>>>\n"_ba << QByteArrayList{"m\n"}
                                      << QByteArrayList{""} << QByteArrayList{"t\n"} << QStringList{u""_s, u""_s}
                                      << "m\n"_ba << "t\n"_ba << "m\nt\n"_ba;
        // Side bytes that are not valid UTF-8 are kept byte for byte. The closing label's bytes
        // are expected to read back as the QString café.
        QTest::newRow("non-UTF-8") << "\xff\xfe\n<<<<<<< HEAD\n\xe9t\xe9\n=======\n\xc3\x28\n>>>>>>> caf\xc3\xa9\n"_ba
                                   << QByteArrayList{"\xe9t\xe9\n"} << QByteArrayList{""} << QByteArrayList{"\xc3\x28\n"}
                                   << QStringList{u"HEAD"_s, u"café"_s} << "\xff\xfe\n\xe9t\xe9\n"_ba
                                   << "\xff\xfe\n\xc3\x28\n"_ba << "\xff\xfe\n\xe9t\xe9\n\xc3\x28\n"_ba;
        // An underline and marker look-alikes are text, in a block or out of it.
        QTest::newRow("look-alikes") << "Title\n=======\n<<<<<<< HEAD\n<<<<<<<< eight\n=======x\n=======\n>>>>>>>>\n>>>>>>> side\n"_ba
                                     << QByteArrayList{"<<<<<<<< eight\n=======x\n"} << QByteArrayList{""}
                                     << QByteArrayList{">>>>>>>>\n"} << QStringList{u"HEAD"_s, u"side"_s}
                                     << "Title\n=======\n<<<<<<<< eight\n=======x\n"_ba << "Title\n=======\n>>>>>>>>\n"_ba
                                     << "Title\n=======\n<<<<<<<< eight\n=======x\n>>>>>>>>\n"_ba;
    }
    void parsedAndResolved()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, mine);
        QFETCH(QByteArrayList, base);
        QFETCH(QByteArrayList, theirs);
        QFETCH(QStringList, labels);
        QFETCH(QByteArray, allMine);
        QFETCH(QByteArray, allTheirs);
        QFETCH(QByteArray, allBoth);

        // An empty optional means the text could not be read as conflict blocks.
        const std::optional<ConflictText> parsed = ConflictText::parse(text);
        QVERIFY(parsed);
        QByteArrayList mineSeen, baseSeen, theirsSeen;
        // Conflict segments are collected in order. Common segments are never empty, so no empty
        // segment is made between adjacent blocks or at the file's ends.
        for (const ConflictText::Segment &segment : parsed->segments) {
            if (!segment.conflict) {
                QVERIFY(!segment.common.isEmpty());
                continue;
            }
            mineSeen << segment.mine;
            baseSeen << segment.base;
            theirsSeen << segment.theirs;
        }
        // blockCount counts the conflict segments and so must match the number of expected blocks.
        QCOMPARE(parsed->blockCount(), mine.size());
        QCOMPARE(mineSeen, mine);
        QCOMPARE(baseSeen, base);
        QCOMPARE(theirsSeen, theirs);
        // Every row has at least one block, so first always points at a conflict segment.
        const auto first = std::find_if(parsed->segments.cbegin(), parsed->segments.cend(),
                                        [](const ConflictText::Segment &segment) { return segment.conflict; });
        QCOMPARE((QStringList{first->mineLabel, first->theirsLabel}), labels);
        // all gives the same choice for each block, which is the length resolved expects here.
        QCOMPARE(parsed->resolved(all(*parsed, Choice::Mine)), allMine);
        QCOMPARE(parsed->resolved(all(*parsed, Choice::Theirs)), allTheirs);
        QCOMPARE(parsed->resolved(all(*parsed, Choice::Both)), allBoth);
    }

    // In a rebase git writes the branch it goes onto above the separator and the user's replayed
    // commit below: read as the user's, the lower lines are "mine", and choosing them writes them.
    void rebaseReadsTheLowerSideAsMine()
    {
        const QByteArray text = "a\n<<<<<<< HEAD\nonto\n||||||| parent of 1a2b3c4 (Fix)\nbase\n=======\nown\n"
                                ">>>>>>> 1a2b3c4 (Fix)\nz\n"_ba;
        // The second argument reads the text as a rebase, swapping which side and which label
        // count as the user's.
        const std::optional<ConflictText> parsed = ConflictText::parse(text, true);
        QVERIFY(parsed && parsed->blockCount() == 1);
        // Index 1, because the common "a\n" forms segment 0.
        const ConflictText::Segment &block = parsed->segments[1];
        QCOMPARE(block.mine, "own\n"_ba);
        QCOMPARE(block.theirs, "onto\n"_ba);
        QCOMPARE(block.base, "base\n"_ba);
        QCOMPARE(block.mineLabel, u"1a2b3c4 (Fix)"_s);
        QCOMPARE(block.theirsLabel, u"HEAD"_s);
        // Mine now writes the lower side, "own\n", and Both puts it before the upper side.
        QCOMPARE(parsed->resolved({Choice::Mine}), "a\nown\nz\n"_ba);
        QCOMPARE(parsed->resolved({Choice::Theirs}), "a\nonto\nz\n"_ba);
        QCOMPARE(parsed->resolved({Choice::Both}), "a\nown\nonto\nz\n"_ba);
    }

    // Left for the editor: no block at all, or one that cannot be read for certain.
    void malformedGivesNone_data()
    {
        QTest::addColumn<QByteArray>("text");
        // An empty file has no block, so there is nothing to resolve.
        QTest::newRow("empty file") << QByteArray();
        // A separator and a closing marker with no opening form no block, so the file is left
        // alone.
        QTest::newRow("no block") << "a\n=======\nb\n>>>>>>> stray\n"_ba;
        QTest::newRow("unclosed") << "<<<<<<< HEAD\nm\n=======\nt\n"_ba;
        QTest::newRow("opening marker only, at the end") << "a\n<<<<<<< HEAD"_ba;
        QTest::newRow("separator missing") << "<<<<<<< HEAD\nm\n>>>>>>> side\n"_ba;
        // An opening inside an open block makes the text unreadable.
        QTest::newRow("nested") << "<<<<<<< HEAD\n<<<<<<< HEAD\nm\n=======\nt\n>>>>>>> side\n=======\nt\n>>>>>>> side\n"_ba;
        QTest::newRow("opened again in their side") << "<<<<<<< HEAD\nm\n=======\n<<<<<<< HEAD\n>>>>>>> side\n"_ba;
        // A block has exactly one separator, and the base must come before it.
        QTest::newRow("second separator") << "<<<<<<< HEAD\nm\n=======\nt\n=======\nu\n>>>>>>> side\n"_ba;
        QTest::newRow("base after separator") << "<<<<<<< HEAD\nm\n=======\nt\n||||||| base\nb\n>>>>>>> side\n"_ba;
        // A block closed while still in its base, with no separator, is refused.
        QTest::newRow("closed in the base") << "<<<<<<< HEAD\nm\n||||||| base\nb\n>>>>>>> side\n"_ba;
        // One unreadable block fails the whole parse, even after a good one.
        QTest::newRow("a good block, then an unclosed one")
            << "<<<<<<< HEAD\nm\n=======\nt\n>>>>>>> side\nx\n<<<<<<< HEAD\nm\n"_ba;
    }
    void malformedGivesNone()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!ConflictText::parse(text));
    }

    // Choices apply by position: the first choice goes to the first block, the second to the
    // second.
    void mixedChoicesFollowTheBlocksInOrder()
    {
        const auto parsed =
            ConflictText::parse("<<<<<<< HEAD\nm1\n=======\nt1\n>>>>>>> side\nmid\n<<<<<<< HEAD\nm2\n=======\nt2\n>>>>>>> side\n"_ba);
        QVERIFY(parsed);
        // Worked example: Theirs for block one and Mine for block two give "t1\n", then "mid\n",
        // then "m2\n".
        QCOMPARE(parsed->resolved({Choice::Theirs, Choice::Mine}), "t1\nmid\nm2\n"_ba);
        QCOMPARE(parsed->resolved({Choice::Mine, Choice::Both}), "m1\nmid\nm2\nt2\n"_ba);
    }

    // A real merge in each of git's conflict styles: resolving every block with one side gives
    // that branch's file back, byte for byte (CRLF lines and a Latin-1 line included).
    void realMergeResolvesToEachSide_data()
    {
        // style is passed as merge.conflictStyle. showsBase says whether that style writes a base
        // section into the blocks.
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("showsBase");
        QTest::newRow("merge") << u"merge"_s << false;
        QTest::newRow("diff3") << u"diff3"_s << true;
        QTest::newRow("zdiff3") << u"zdiff3"_s << true;
    }
    void realMergeResolvesToEachSide()
    {
        QFETCH(QString, style);
        QFETCH(bool, showsBase);
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        // The head with its CRLF lines and the tail with its Latin-1 byte are the same in all
        // three versions, so they stay outside the blocks.
        const QByteArray head = "title\r\nintro line\r\n";
        const QByteArray middle = "keep one\nkeep two\nkeep three\nkeep four\n";
        const QByteArray tail = "caf\xe9 au lait\nend\n";
        // Base version. Side rewrites "first" with a CRLF ending and deletes "second", while main
        // changes both. The unchanged four-line middle keeps the two changes apart as two blocks.
        repository.commit(u"notes.txt"_s, head + "first\n" + middle + "second\n" + tail);
        repository.git({u"switch"_s, u"-q"_s, u"-c"_s, u"side"_s});
        repository.commit(u"notes.txt"_s, head + "first, theirs\r\n" + middle + tail); // "second" deleted
        repository.git({u"switch"_s, u"-q"_s, u"main"_s});
        repository.commit(u"notes.txt"_s, head + "first, mine\n" + middle + "second, mine\nand more\n" + tail);
        // tryGit returns the exit code instead of throwing, so the expected conflict can be
        // checked.
        const CommandOutput merge =
            repository.tryGit({u"-c"_s, u"merge.conflictStyle="_s + style, u"merge"_s, u"--no-edit"_s, u"side"_s});
        QVERIFY2(merge.exitCode != 0, "the merge was expected to conflict");

        const QByteArray conflicted = read(repository.filePath(u"notes.txt"_s));
        const std::optional<ConflictText> parsed = ConflictText::parse(conflicted);
        // On failure the conflicted text is printed as the message.
        QVERIFY2(parsed, conflicted.constData());
        QCOMPARE(parsed->blockCount(), 2);
        const ConflictText::Segment &block = *std::find_if(parsed->segments.cbegin(), parsed->segments.cend(),
                                                           [](const auto &segment) { return segment.conflict; });
        QCOMPARE(block.mineLabel, u"HEAD"_s);
        QCOMPARE(block.theirsLabel, u"side"_s);
        // In diff3 and zdiff3 the first block's base holds the original "first" line. Plain merge
        // style writes no base, so it stays empty.
        QCOMPARE(!block.base.isEmpty(), showsBase);

        // Resolving everything as Mine must give exactly the bytes git stores for HEAD's file, and
        // Theirs those of the side branch.
        QCOMPARE(parsed->resolved(all(*parsed, Choice::Mine)), blob(sandbox, repository, u"HEAD:notes.txt"_s));
        QCOMPARE(parsed->resolved(all(*parsed, Choice::Theirs)), blob(sandbox, repository, u"side:notes.txt"_s));
        // Mixed choices splice the side's CRLF "first, theirs" line with main's two replacement
        // lines for "second", around the unchanged middle and tail.
        QCOMPARE(parsed->resolved({Choice::Theirs, Choice::Mine}),
                 head + "first, theirs\r\n" + middle + "second, mine\nand more\n" + tail);
    }
};

// Runs every private slot in order, each data-driven slot once for each row of its _data table.
QTEST_MAIN(ConflictTextTest)
#include "tst_conflicttext.moc"
