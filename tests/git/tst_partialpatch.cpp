/*
 * Tests of FileDiffHunks, which parses a single-file git diff into a header and hunks of numbered
 * lines and builds a patch from a selection of change lines for staging, unstaging or discarding.
 * The data-driven test builds a real repository for each row, parses the diff git prints, picks
 * lines by their text, feeds the patch to git apply and checks the index or the work tree byte for
 * byte. The remaining tests check patch text directly, empty patches where nothing can apply,
 * whole-only deleted files and links, exact line parsing, header fields and rejection of malformed
 * input. diffArguments and applyArguments pair each direction with the git commands it needs.
 */
#include "git/PartialPatch.h"

#include "TestRepository.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

using Direction = FileDiffHunks::Direction;
using Selection = FileDiffHunks::Selection;

// Registers Direction with Qt's meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(tarnwick::FileDiffHunks::Direction)

// Parts of a file staged, unstaged and discarded: the patch made from a selection of a real
// diff's lines goes through real git, and exactly the selected lines move.
class PartialPatchTest : public QObject
{
    Q_OBJECT

    struct Run {
        // Output and error are kept as raw bytes. runGit does not check exitCode, so each caller
        // decides what a failure means.
        QByteArray standardOutput;
        QByteArray standardError;
        int exitCode = 0;
    };

    // Git with raw bytes in and out (the fixture's helpers decode output as UTF-8 text).
    static Run runGit(const TestSandbox &sandbox, const TestRepository &repository, const QStringList &arguments,
                      const QByteArray &input = {})
    {
        // Runs the real git in the repository with the sandbox environment, writes the input to
        // its standard input and then closes it, so a git apply reading the patch from stdin sees
        // the end of it. waitForFinished uses Qt's default 30-second limit; running past it throws
        // FixtureError naming the command.
        QProcess git;
        git.setProcessEnvironment(sandbox.environment());
        git.setWorkingDirectory(repository.path());
        git.start(TestSandbox::realGit(), arguments);
        git.write(input);
        git.closeWriteChannel();
        if (!git.waitForFinished())
            throw FixtureError("git did not finish: " + arguments.join(u' ').toStdString());
        return {git.readAllStandardOutput(), git.readAllStandardError(), git.exitCode()};
    }

    // Like runGit without input, but any nonzero exit throws FixtureError with git's error text,
    // and only standard output is returned.
    static QByteArray output(const TestSandbox &sandbox, const TestRepository &repository, const QStringList &arguments)
    {
        const Run run = runGit(sandbox, repository, arguments);
        if (run.exitCode != 0)
            throw FixtureError("git " + arguments.join(u' ').toStdString() + " failed: " + run.standardError.toStdString());
        return run.standardOutput;
    }

    // Reads a file whole. A file that cannot be opened, such as one that was deleted, reads as an
    // empty array.
    static QByteArray read(const QString &file)
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        return in.readAll();
    }

    // Unstage diffs the index against HEAD with rename detection; Stage and Discard diff the work
    // tree against the index. No external diff tool, no colour and exactly three lines of context
    // keep the output in the plain form the parser reads. -- keeps the paths from being read as
    // options.
    static QStringList diffArguments(Direction direction, const QStringList &paths)
    {
        QStringList arguments{u"diff"_s};
        if (direction == Direction::Unstage)
            arguments << u"--cached"_s << u"-M"_s;
        return arguments << u"--no-ext-diff"_s << u"--no-color"_s << u"--unified=3"_s << u"--"_s << paths;
    }

    // Stage applies the patch forward to the index, Unstage applies it in reverse to the index,
    // and Discard applies it in reverse to the work tree. Whitespace warnings are turned off so
    // that trailing spaces and CRLF endings apply without warnings on standard error.
    static QStringList applyArguments(Direction direction)
    {
        QStringList arguments{u"apply"_s};
        if (direction != Direction::Discard)
            arguments << u"--cached"_s;
        if (direction != Direction::Stage)
            arguments << u"--reverse"_s;
        return arguments << u"--whitespace=nowarn"_s;
    }

    // "+text" and "-text" pick the change lines with that text (line ending aside), "*" every
    // change line, "@n" hunk n.
    static Selection select(const FileDiffHunks &diff, const QByteArrayList &picks)
    {
        Selection selection;
        // Hunk picks are collected first through wholeHunk. The loop below then adds every change
        // line whose kind and trimmed text equal a pick, or every change line when "*" is given,
        // as a (hunk, line index) pair. Context lines and end-of-file markers never match, because
        // only change lines are tested.
        for (const QByteArray &pick : picks) {
            if (pick.startsWith('@'))
                selection.unite(diff.wholeHunk(pick.mid(1).toInt()));
        }
        for (int h = 0; h < diff.hunks.size(); ++h) {
            for (int i = 0; i < diff.hunks[h].lines.size(); ++i) {
                const FileDiffHunks::Line &line = diff.hunks[h].lines[i];
                QByteArray text = line.text;
                // Only CR and LF are stripped, so "-b" matches both "b\n" and "b\r\n", while tabs
                // and trailing spaces must appear in the pick.
                while (text.endsWith('\n') || text.endsWith('\r'))
                    text.chop(1);
                // kind is the line's leading character, so kind + text rebuilds a pick such as
                // "-two" from a line with kind '-' and text "two\n".
                if (line.isChange() && (picks.contains("*") || picks.contains(line.kind + text)))
                    selection.insert({h, i});
            }
        }
        return selection;
    }

private Q_SLOTS:
    // Each row: `before` is committed; Stage and Discard find `after` in the work tree, Unstage
    // finds it staged. `expected` is the index after Stage or Unstage, the work tree after Discard.
    // Setups: plain; intent (a new file added with `git add -N`); new (a new file staged);
    // rename (old.txt renamed to the path and edited, staged); mode (made executable and edited).
    void appliesExactlyTheSelection_data()
    {
        // picks use select's syntax, and expected is compared byte for byte.
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QByteArrayList>("picks");
        QTest::addColumn<QByteArray>("expected");

        const QString plain = u"plain"_s;
        const QString file = u"f.txt"_s;
        // Ten lines, used as before for most plain rows.
        const QByteArray ten = "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n";
        // Two changes five lines apart: git shows them in one hunk.
        const QByteArray close = "one\nTWO\nthree\nfour\nfive\nsix\nseven\nEIGHT\nnine\nten\n";
        // Staging the line-two change alone leaves eight unchanged in the index, although both
        // changes share one hunk.
        QTest::newRow("close changes, stage one") << Direction::Stage << plain << file << ten << close
                                                  << QByteArrayList{"-two", "+TWO"}
                                                  << "one\nTWO\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n"_ba;
        // With the whole diff staged, unstaging the line-eight change puts eight back in the index
        // and keeps TWO.
        QTest::newRow("close changes, unstage one") << Direction::Unstage << plain << file << ten << close
                                                    << QByteArrayList{"-eight", "+EIGHT"}
                                                    << "one\nTWO\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n"_ba;
        // Discarding the line-two change rewrites the work tree's TWO to two and keeps EIGHT.
        QTest::newRow("close changes, discard one") << Direction::Discard << plain << file << ten << close
                                                    << QByteArrayList{"-two", "+TWO"}
                                                    << "one\ntwo\nthree\nfour\nfive\nsix\nseven\nEIGHT\nnine\nten\n"_ba;
        // An unselected removed line stays when staging; an unselected added one stays when unstaging.
        QTest::newRow("added line without its removed one") << Direction::Stage << plain << file << ten << close
                                                            << QByteArrayList{"+TWO"}
                                                            << "one\ntwo\nTWO\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n"_ba;
        // With both changes staged, unstaging only -eight puts eight back while EIGHT stays, so
        // both lines are in the index.
        QTest::newRow("removed line without its added one") << Direction::Unstage << plain << file << ten << close
                                                            << QByteArrayList{"-eight"}
                                                            << "one\nTWO\nthree\nfour\nfive\nsix\nseven\neight\nEIGHT\nnine\nten\n"_ba;
        const QByteArray firstLast = "ONE\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nTEN\n";
        // Selecting -ten without +TEN stages the removal of the last line, so the index ends at
        // nine.
        QTest::newRow("first and last line, stage") << Direction::Stage << plain << file << ten << firstLast
                                                    << QByteArrayList{"-one", "+ONE", "-ten"}
                                                    << "ONE\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\n"_ba;
        // Unstaging +TEN drops it from the index, and the unselected -ten stays removed, so
        // nothing follows nine.
        QTest::newRow("first and last line, unstage") << Direction::Unstage << plain << file << ten << firstLast
                                                      << QByteArrayList{"-one", "+ONE", "+TEN"}
                                                      << "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\n"_ba;
        // Discarding both sides of the last-line change restores ten in the work tree and leaves
        // ONE.
        QTest::newRow("first and last line, discard") << Direction::Discard << plain << file << ten << firstLast
                                                      << QByteArrayList{"-ten", "+TEN"}
                                                      << "ONE\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\n"_ba;

        // Twenty lines, l1 to l20. With three lines of context, edits near l2 and l15 are far
        // enough apart for git to print them as two hunks.
        QByteArray twenty;
        for (int i = 1; i <= 20; ++i)
            twenty += "l" + QByteArray::number(i) + '\n';
        QByteArray twoHunks = twenty;
        // l15 becomes two lines, and two new lines follow l2. The pattern "l2\n" cannot match
        // inside l20, whose text is "l20\n".
        twoHunks.replace("l15\n", "L15\nL15b\n").replace("l2\n", "l2\nnew a\nnew b\n");
        // @1 stages the second hunk whole, replacing l15 with L15 and L15b, and leaves the first
        // hunk out.
        QTest::newRow("two hunks, the second whole") << Direction::Stage << plain << file << twenty << twoHunks
                                                     << QByteArrayList{"@1"}
                                                     << QByteArray(twenty).replace("l15\n", "L15\nL15b\n");
        // @0 unstages the first hunk whole, so only the l15 change remains staged.
        QTest::newRow("two hunks, unstage the first whole") << Direction::Unstage << plain << file << twenty << twoHunks
                                                            << QByteArrayList{"@0"}
                                                            << QByteArray(twenty).replace("l15\n", "L15\nL15b\n");
        // One added line from the first hunk and part of the second hunk's change: l15 goes and
        // L15b comes, while new a and L15 stay out of the index.
        QTest::newRow("two hunks, a line of each, stage") << Direction::Stage << plain << file << twenty << twoHunks
                                                          << QByteArrayList{"+new b", "-l15", "+L15b"}
                                                          << QByteArray(twenty).replace("l15\n", "L15b\n").replace("l2\n", "l2\nnew b\n");
        // The second hunk's start in the result moves by the line the first one takes away.
        QTest::newRow("two hunks, a line of each, discard") << Direction::Discard << plain << file << twenty << twoHunks
                                                            << QByteArrayList{"+new b", "-l15", "+L15b"}
                                                            << QByteArray(twenty).replace("l15\n", "l15\nL15\n").replace("l2\n", "l2\nnew a\n");

        // The old last line had no newline; the new side gives it one and adds lines after it.
        const QByteArray noNewline = "a\nb\nc";
        // Appending d and e ends the old c with a newline, so git shows c as removed and added
        // again before +d and +e.
        const QByteArray appended = "a\nb\nc\nd\ne\n";
        // Left as context, "c" would have "d" glued onto it ("cd"): it has to end.
        QTest::newRow("old side without newline, stage an appended line") << Direction::Stage << plain << file << noNewline
                                                                          << appended << QByteArrayList{"+d"} << "a\nb\nc\nd\n"_ba;
        QTest::newRow("old side without newline, stage the ending too") << Direction::Stage << plain << file << noNewline
                                                                        << appended << QByteArrayList{"-c", "+c", "+d"}
                                                                        << "a\nb\nc\nd\n"_ba;
        // Staging -c alone takes c out of the index; the +c line stays behind in the work tree.
        QTest::newRow("old side without newline, stage the removal") << Direction::Stage << plain << file << noNewline
                                                                     << appended << QByteArrayList{"-c"} << "a\nb\n"_ba;
        // With everything staged, unstaging +e leaves the index at a, b, c, d, each ended.
        QTest::newRow("old side without newline, unstage an appended line") << Direction::Unstage << plain << file << noNewline
                                                                            << appended << QByteArrayList{"+e"}
                                                                            << "a\nb\nc\nd\n"_ba;
        // The old "c" comes back in front of the lines that stay, so it ends.
        QTest::newRow("old side without newline, unstage the removal") << Direction::Unstage << plain << file << noNewline
                                                                       << appended << QByteArrayList{"-c"}
                                                                       << "a\nb\nc\nc\nd\ne\n"_ba;
        // Discarding d and e leaves c in the work tree with the newline its +c line gave it.
        QTest::newRow("old side without newline, discard appended lines") << Direction::Discard << plain << file << noNewline
                                                                          << appended << QByteArrayList{"+d", "+e"}
                                                                          << "a\nb\nc\n"_ba;
        // The new side drops c and the newline after b, so git shows b as removed and added again.
        const QByteArray cut = "a\nb";
        // Staging -c alone keeps the committed b with its newline.
        QTest::newRow("new side without newline, stage a removal") << Direction::Stage << plain << file << "a\nb\nc\n"_ba << cut
                                                                   << QByteArrayList{"-c"} << "a\nb\n"_ba;
        // * stages every change line, giving exactly the new content with no final newline.
        QTest::newRow("new side without newline, stage all") << Direction::Stage << plain << file << "a\nb\nc\n"_ba << cut
                                                             << QByteArrayList{"*"} << cut;
        // Unstaging the b pair brings back b with its newline; c stays removed from the index.
        QTest::newRow("new side without newline, unstage the ending") << Direction::Unstage << plain << file << "a\nb\nc\n"_ba
                                                                      << cut << QByteArrayList{"-b", "+b"} << "a\nb\n"_ba;
        // Discarding +b from a work tree holding a and b leaves only a. The unselected removals of
        // b and c stay as they are in the work tree.
        QTest::newRow("new side without newline, discard") << Direction::Discard << plain << file << "a\nb\nc\n"_ba << cut
                                                           << QByteArrayList{"+b"} << "a\n"_ba;
        // Both sides end without a newline; staging the pair copies the new last line exactly.
        QTest::newRow("both sides without newline, stage") << Direction::Stage << plain << file << "a\nb"_ba << "a\nB"_ba
                                                           << QByteArrayList{"-b", "+B"} << "a\nB"_ba;
        // Staging +B alone keeps b and places B after it, so b needs a newline while B still has
        // none.
        QTest::newRow("both sides without newline, stage the added line") << Direction::Stage << plain << file << "a\nb"_ba
                                                                          << "a\nB"_ba << QByteArrayList{"+B"} << "a\nb\nB"_ba;
        QTest::newRow("both sides without newline, unstage") << Direction::Unstage << plain << file << "a\nb"_ba << "a\nB"_ba
                                                             << QByteArrayList{"-b", "+B"} << "a\nb"_ba;
        // Discarding -b alone puts b back in front of the B that stays, which ends b with a
        // newline.
        QTest::newRow("both sides without newline, discard the removal") << Direction::Discard << plain << file << "a\nb"_ba
                                                                         << "a\nB"_ba << QByteArrayList{"-b"} << "a\nb\nB"_ba;
        // Only the first line changes, and the unchanged c still lacks a newline; as context it
        // must stay without one.
        QTest::newRow("unchanged last line without newline") << Direction::Stage << plain << file << "a\nb\nc"_ba
                                                             << "A\nb\nc"_ba << QByteArrayList{"-a", "+A"} << "A\nb\nc"_ba;

        // CRLF endings are kept byte for byte; the picks match because select strips the CR.
        QTest::newRow("CRLF") << Direction::Stage << plain << file << "a\r\nb\r\nc\r\n"_ba << "a\r\nB\r\nc\r\nd\r\n"_ba
                              << QByteArrayList{"-b", "+B"} << "a\r\nB\r\nc\r\n"_ba;
        // Discarding +d from a CRLF file removes that line and leaves the other lines' CR bytes in
        // place.
        QTest::newRow("CRLF, discard") << Direction::Discard << plain << file << "a\r\nb\r\nc\r\n"_ba
                                       << "a\r\nB\r\nc\r\nd\r\n"_ba << QByteArrayList{"+d"} << "a\r\nB\r\nc\r\n"_ba;
        // The old side's last line lacks a newline, so staging c after it gives b a CRLF ending.
        QTest::newRow("CRLF, old side without newline") << Direction::Stage << plain << file << "a\r\nb"_ba
                                                        << "a\r\nb\r\nc\r\nd\r\n"_ba << QByteArrayList{"+c"}
                                                        << "a\r\nb\r\nc\r\n"_ba;
        // Bytes that are not valid UTF-8 pass through unchanged. select compares raw bytes, so the
        // picks use the same bytes.
        QTest::newRow("Latin-1") << Direction::Stage << plain << file << "caf\xe9\nna\xefve\n"_ba
                                 << "caf\xe9 cr\xe8me\nna\xefve\n\xff\n"_ba
                                 << QByteArrayList{"-caf\xe9", "+caf\xe9 cr\xe8me"} << "caf\xe9 cr\xe8me\nna\xefve\n"_ba;
        // Tabs and trailing spaces count in picks. The unselected change to the first line, which
        // adds a trailing space, stays out of the index.
        QTest::newRow("tabs and trailing spaces") << Direction::Stage << plain << file << "\tx \ny\t\n"_ba
                                                  << "\tx  \ny\t\n\tz \n"_ba << QByteArrayList{"+\tz "} << "\tx \ny\t\n\tz \n"_ba;
        // A non-ASCII letter and double quotes make git quote the path in the diff header, so the
        // parser must unquote it to give newPath.
        const QString odd = u"caf\u00e9 \"q\" x.txt"_s;
        QTest::newRow("quoted path") << Direction::Stage << plain << odd << "a\nb\n"_ba << "a\nB\nc\n"_ba
                                     << QByteArrayList{"+c"} << "a\nb\nc\n"_ba;

        // In the intent and new rows the file is not in HEAD, so before is empty.
        const QByteArray xyz = "x\ny\nz\n";
        // A file added with git add -N is in the index with no content; staging +x and +z gives x
        // and z only.
        QTest::newRow("intent to add, stage lines") << Direction::Stage << u"intent"_s << file << QByteArray() << xyz
                                                    << QByteArrayList{"+x", "+z"} << "x\nz\n"_ba;
        QTest::newRow("intent to add, quoted path") << Direction::Stage << u"intent"_s << odd << QByteArray() << xyz
                                                    << QByteArrayList{"+y"} << "y\n"_ba;
        // Discarding +y from an intent-to-add file rewrites the work tree to x and z.
        QTest::newRow("intent to add, discard a line") << Direction::Discard << u"intent"_s << file << QByteArray() << xyz
                                                       << QByteArrayList{"+y"} << "x\nz\n"_ba;
        // For a staged new file, unstaging +y leaves x and z in the index.
        QTest::newRow("staged new file, unstage a line") << Direction::Unstage << u"new"_s << file << QByteArray() << xyz
                                                         << QByteArrayList{"+y"} << "x\nz\n"_ba;
        // Every line unstaged still leaves the file in the index, empty.
        QTest::newRow("staged new file, unstage every line") << Direction::Unstage << u"new"_s << file << QByteArray() << xyz
                                                             << QByteArrayList{"*"} << ""_ba;
        const QByteArray eight = "1\n2\n3\n4\n5\n6\n7\n8\n";
        // Unstaging the last-line change restores 8 in the index while X stays staged under the
        // new name.
        QTest::newRow("renamed and edited, unstage a line") << Direction::Unstage << u"rename"_s << u"new name.txt"_s << eight
                                                            << "1\n2\nX\n4\n5\n6\n7\nY\n"_ba << QByteArrayList{"-8", "+Y"}
                                                            << "1\n2\nX\n4\n5\n6\n7\n8\n"_ba;
        // The file becomes executable and is edited. Staging +k2 adds only that line, and the
        // check at the end requires the index mode to stay 100644.
        QTest::newRow("mode change and edit, stage a line") << Direction::Stage << u"mode"_s << u"run.sh"_s << "k\nm\n"_ba
                                                            << "K\nm\nk2\n"_ba << QByteArrayList{"+k2"} << "k\nm\nk2\n"_ba;
    }
    // Builds the repository each row describes, parses the diff git prints and applies the patch
    // for the selection. The changed side is checked byte for byte, and the other side must be
    // unchanged.
    void appliesExactlyTheSelection()
    {
        QFETCH(Direction, direction);
        QFETCH(QString, setup);
        QFETCH(QString, path);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QByteArrayList, picks);
        QFETCH(QByteArray, expected);

        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        QStringList paths{path};
        // For rename, before is committed as old.txt and then moved with git mv, which stages the
        // rename. old.txt goes first in the diff's paths so that -M can pair both names.
        if (setup == u"rename") {
            repository.commit(u"old.txt"_s, before);
            repository.git({u"mv"_s, u"old.txt"_s, path});
            paths.prepend(u"old.txt"_s);
        } else if (setup == u"plain" || setup == u"mode") {
            repository.commit(path, before);
        } else {
            // Intent and new rows commit an unrelated file, so HEAD exists while path is still
            // absent from it.
            repository.commit(u"other.txt"_s, "other\n");
        }
        // after lands in the work tree in every setup.
        repository.write(path, after);
        if (setup == u"mode")
            QFile::setPermissions(repository.filePath(path), QFile::permissions(repository.filePath(path)) | QFile::ExeOwner);
        // add -N records an empty index entry for the new file. Otherwise only Unstage rows stage
        // the change, so Stage and Discard rows find it in the work tree.
        if (setup == u"intent")
            repository.git({u"add"_s, u"-N"_s, u"--"_s, path});
        else if (direction == Direction::Unstage)
            repository.git({u"add"_s, u"--"_s, path});

        // The diff git prints must parse, and its flags must match the setup.
        const QByteArray diff = output(sandbox, repository, diffArguments(direction, paths));
        const std::optional<FileDiffHunks> parsed = FileDiffHunks::parse(diff);
        QVERIFY2(parsed, diff.constData());
        QCOMPARE(parsed->renamed, setup == u"rename");
        QCOMPARE(parsed->modeChange, setup == u"mode");
        QCOMPARE(parsed->newFile, setup == u"intent" || setup == u"new");
        QCOMPARE(parsed->newPath, path);
        // A selection with at least one change line must give a nonempty patch.
        const QByteArray patch = parsed->patch(select(*parsed, picks), direction);
        QVERIFY(!patch.isEmpty());

        // The work tree and the index as they were before applying, to check the side that must
        // not move.
        const QByteArray workBefore = read(repository.filePath(path));
        const QByteArray indexBefore = output(sandbox, repository, {u"ls-files"_s, u"-s"_s});
        // git apply reads the patch from standard input. If it fails, the message shows git's
        // error, the diff and the patch.
        const Run applied = runGit(sandbox, repository, applyArguments(direction), patch);
        QVERIFY2(applied.exitCode == 0, (applied.standardError + "\n" + diff + "\n" + patch).constData());

        // Discard changes only the work tree, so the index listing, with modes and object ids,
        // must be unchanged.
        if (direction == Direction::Discard) {
            QCOMPARE(read(repository.filePath(path)), expected);
            QCOMPARE(output(sandbox, repository, {u"ls-files"_s, u"-s"_s}), indexBefore);
        } else {
            // show :path prints the index copy of the file; the work tree must be as it was.
            QCOMPARE(output(sandbox, repository, {u"show"_s, u":"_s + path}), expected);
            QCOMPARE(read(repository.filePath(path)), workBefore);
        }
        // A part of a file is its lines: the index keeps its own mode and the file its name.
        const QByteArray entry = output(sandbox, repository, {u"ls-files"_s, u"-s"_s, u"--"_s, path});
        // The entry stays at 100644 in every setup, including mode, where the executable bit
        // remains unstaged.
        QVERIFY2(entry.startsWith("100644 "), entry.constData());
        // After part of a renamed file is unstaged, the old name is still absent from the index.
        if (setup == u"rename")
            QVERIFY(output(sandbox, repository, {u"ls-files"_s, u"--"_s, u"old.txt"_s}).isEmpty());
    }

    // A deleted file moves whole or not at all.
    void deletedFileIsWholeOnly_data()
    {
        QTest::addColumn<Direction>("direction");
        QTest::newRow("stage") << Direction::Stage;
        QTest::newRow("unstage") << Direction::Unstage;
        QTest::newRow("discard") << Direction::Discard;
    }
    void deletedFileIsWholeOnly()
    {
        QFETCH(Direction, direction);
        TestSandbox sandbox;
        const TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        // The committed content has no final newline.
        const QByteArray content = "a\nb\nc";
        repository.commit(u"gone.txt"_s, content);
        repository.commit(u"other.txt"_s, "other\n");
        // Unstage needs the deletion staged, through git rm; Stage and Discard need it only in the
        // work tree.
        if (direction == Direction::Unstage)
            repository.git({u"rm"_s, u"-q"_s, u"--"_s, u"gone.txt"_s});
        else
            QVERIFY(QFile::remove(repository.filePath(u"gone.txt"_s)));

        const QByteArray diff = output(sandbox, repository, diffArguments(direction, {u"gone.txt"_s}));
        const std::optional<FileDiffHunks> parsed = FileDiffHunks::parse(diff);
        QVERIFY2(parsed, diff.constData());
        // A deleted file has an old path and no new one.
        QVERIFY(parsed->deletedFile);
        QCOMPARE(parsed->oldPath, u"gone.txt"_s);
        QVERIFY(parsed->newPath.isEmpty());
        // A partial selection, two of the three removed lines, gives no patch.
        QCOMPARE(parsed->patch(select(*parsed, {"-a", "-c"}), direction), QByteArray());

        // The whole first hunk, every removed line, applies as a deletion.
        const Run applied = runGit(sandbox, repository, applyArguments(direction), parsed->patch(parsed->wholeHunk(0), direction));
        QVERIFY2(applied.exitCode == 0, applied.standardError.constData());
        const QByteArray listed = output(sandbox, repository, {u"ls-files"_s, u"--"_s, u"gone.txt"_s});
        switch (direction) {
        case Direction::Stage:
            // Stage: gone from both the index and the work tree.
            QVERIFY(listed.isEmpty());
            QVERIFY(!QFile::exists(repository.filePath(u"gone.txt"_s)));
            break;
        case Direction::Unstage:
            // Unstage: back in the index with its content, and still absent from the work tree.
            QCOMPARE(output(sandbox, repository, {u"show"_s, u":gone.txt"_s}), content);
            QVERIFY(!QFile::exists(repository.filePath(u"gone.txt"_s)));
            break;
        case Direction::Discard:
            // Discard: back in the work tree, and still listed in the index as before.
            QCOMPARE(read(repository.filePath(u"gone.txt"_s)), content);
            QCOMPARE(listed, "gone.txt\n"_ba);
            break;
        }
    }

    // The patch itself: only the header lines git needs, counts written again, the hunk's
    // section kept, a hunk without a selected line left out.
    void patchKeepsWhatGitNeeds()
    {
        // A mode change, an index line and two hunks, the second with a section heading after its
        // closing @@.
        const QByteArray diff = "diff --git a/run.c b/run.c\n"
                                "old mode 100644\n"
                                "new mode 100755\n"
                                "index 1111111..2222222\n"
                                "--- a/run.c\n"
                                "+++ b/run.c\n"
                                "@@ -1,3 +1,3 @@\n"
                                " a\n"
                                "-b\n"
                                "+B\n"
                                " c\n"
                                "@@ -10,4 +10,5 @@ int main()\n"
                                " x\n"
                                "-y\n"
                                "+Y1\n"
                                "+Y2\n"
                                " z\n"
                                " w\n";
        const std::optional<FileDiffHunks> parsed = FileDiffHunks::parse(diff);
        QVERIFY(parsed);
        QCOMPARE(parsed->patch({{1, 3}}, Direction::Stage), "diff --git a/run.c b/run.c\n"
                                                             "--- a/run.c\n"
                                                             "+++ b/run.c\n"
                                                             "@@ -10,4 +10,5 @@ int main()\n"
                                                             " x\n"
                                                             " y\n"
                                                             "+Y2\n"
                                                             " z\n"
                                                             " w\n"_ba);
        // Discard with -b, +Y1 and +Y2: the unselected +B turns into context, giving an old side a
        // b B c (4 lines) and a new side a B c (3). The unselected -y is dropped. The first hunk's
        // old side now has one more line than its new side, so the second hunk's old start moves
        // from 10 to 11, with old x z w (3) against 5 new lines.
        QCOMPARE(parsed->patch({{0, 1}, {1, 2}, {1, 3}}, Direction::Discard), "diff --git a/run.c b/run.c\n"
                                                                               "--- a/run.c\n"
                                                                               "+++ b/run.c\n"
                                                                               "@@ -1,4 +1,3 @@\n"
                                                                               " a\n"
                                                                               "-b\n"
                                                                               " B\n"
                                                                               " c\n"
                                                                               "@@ -11,3 +10,5 @@ int main()\n"
                                                                               " x\n"
                                                                               "+Y1\n"
                                                                               "+Y2\n"
                                                                               " z\n"
                                                                               " w\n"_ba);
    }

    void nothingToApplyGivesNoPatch_data()
    {
        QTest::addColumn<QByteArray>("diff");
        QTest::addColumn<Selection>("selection");
        const QByteArray text = "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n a\n-b\n+c\n";
        // An empty selection.
        QTest::newRow("nothing selected") << text << Selection{};
        QTest::newRow("context and lines out of range") << text << Selection{{0, 0}, {0, 7}, {1, 1}, {-1, 1}};
        // A binary diff has no lines to choose.
        QTest::newRow("binary") << "diff --git a/x.png b/x.png\nindex 1111111..2222222 100644\nBinary files a/x.png and b/x.png differ\n"_ba
                                << Selection{{0, 0}};
        // One of the two removed lines of a deleted file; a deletion moves whole or not at all.
        QTest::newRow("part of a deleted file")
            << "diff --git a/f b/f\ndeleted file mode 100644\nindex 1111111..0000000\n--- a/f\n+++ /dev/null\n@@ -1,2 +0,0 @@\n-a\n-b\n"_ba
            << Selection{{0, 1}};
    }
    void nothingToApplyGivesNoPatch()
    {
        QFETCH(QByteArray, diff);
        QFETCH(Selection, selection);
        const std::optional<FileDiffHunks> parsed = FileDiffHunks::parse(diff);
        QVERIFY(parsed);
        // No direction may produce a patch for these inputs.
        for (const Direction direction : {Direction::Stage, Direction::Unstage, Direction::Discard})
            QCOMPARE(parsed->patch(selection, direction), QByteArray());
    }

    // A link's target is one value: whole or nothing, however the lines are chosen. Git writes
    // a file turned into a link as two diffs, which do not parse but still tell the link.
    void symbolicLinkIsWhole_data()
    {
        QTest::addColumn<QByteArray>("diff");
        QTest::addColumn<bool>("link");
        // Mode 120000 on the index line marks a link whose target changed.
        QTest::newRow("target changed") << "diff --git a/l b/l\nindex 4c3a9d8..249315f 120000\n--- a/l\n+++ b/l\n@@ -1 +1 @@\n"
                                           "-target-one\n\\ No newline at end of file\n+target-two\n"
                                           "\\ No newline at end of file\n"_ba
                                        << true;
        QTest::newRow("new link") << "diff --git a/l b/l\nnew file mode 120000\nindex 0000000..249315f\n--- /dev/null\n+++ b/l\n"
                                     "@@ -0,0 +1 @@\n+target-two\n\\ No newline at end of file\n"_ba
                                  << true;
        // Two diffs for one path: parse rejects them, yet mentionsSymlink still sees the link
        // mode.
        QTest::newRow("file turned into a link") << "diff --git a/l b/l\ndeleted file mode 100644\nindex 45b983b..0000000\n"
                                                    "--- a/l\n+++ /dev/null\n@@ -1 +0,0 @@\n-hi\n"
                                                    "diff --git a/l b/l\nnew file mode 120000\nindex 0000000..249315f\n"
                                                    "--- /dev/null\n+++ b/l\n@@ -0,0 +1 @@\n+target-two\n"
                                                    "\\ No newline at end of file\n"_ba
                                                 << true;
        // Hunk lines whose text looks like header lines with mode 120000 do not count, so
        // mentionsSymlink is false here.
        QTest::newRow("a file that mentions a link mode") << "diff --git a/f b/f\nindex 1111111..2222222 100644\n--- a/f\n+++ b/f\n"
                                                             "@@ -1 +1 @@\n-old mode 120000\n+index 1..2 120000\n"_ba
                                                          << false;
    }
    void symbolicLinkIsWhole()
    {
        QFETCH(QByteArray, diff);
        QFETCH(bool, link);
        QCOMPARE(FileDiffHunks::mentionsSymlink(diff), link);
        const std::optional<FileDiffHunks> parsed = FileDiffHunks::parse(diff);
        // Only inputs that parse go on to the patch checks.
        if (!parsed)
            return;
        QCOMPARE(parsed->symlink, link);
        for (const Direction direction : {Direction::Stage, Direction::Unstage, Direction::Discard})
            QCOMPARE(parsed->patch(parsed->wholeHunk(0), direction).isEmpty(), link);
    }

    // Lines kept byte for byte with their numbers; the marker is a line of its own.
    void readsLinesExactly()
    {
        // The header is everything up to and including the +++ line.
        const QByteArray header = "diff --git a/f b/f\nindex 1111111..2222222 100644\n--- a/f\n+++ b/f\n";
        // The first hunk has a CRLF header line with section text, an end-of-file marker after -b
        // and a non-UTF-8 byte. The second hunk's header leaves out the counts.
        const QByteArray diff = header + "@@ -1,2 +1,3 @@ fn\r\n a\r\n-b\n\\ No newline at end of file\n+b\r\n+\t \xe9\r\n"
                                         "@@ -9 +10 @@\n-\n+ \n";
        const std::optional<FileDiffHunks> parsed = FileDiffHunks::parse(diff);
        QVERIFY(parsed);
        QCOMPARE(parsed->header, header);
        QCOMPARE(parsed->hunks.size(), 2);
        const FileDiffHunks::Hunk &first = parsed->hunks[0];
        // The numbers come from the @@ line: -1,2 means start 1, count 2.
        QCOMPARE((QList<int>{first.oldStart, first.oldCount, first.newStart, first.newCount}), (QList<int>{1, 2, 1, 3}));
        // The section keeps the space after @@ and the CR; only the LF ends it.
        QCOMPARE(first.section, " fn\r"_ba);
        using Line = FileDiffHunks::Line;
        // Each line is its kind, its text with its own ending, its old line number and its new
        // line number. A side where the line does not exist gets 0, and the marker gets 0 on both
        // sides.
        QCOMPARE(first.lines, (QList<Line>{{' ', "a\r\n", 1, 1},
                                           {'-', "b\n", 2, 0},
                                           {'\\', " No newline at end of file\n", 0, 0},
                                           {'+', "b\r\n", 0, 2},
                                           {'+', "\t \xe9\r\n", 0, 3}}));
        const FileDiffHunks::Hunk &second = parsed->hunks[1];
        // Counts left out read as 1, so @@ -9 +10 @@ gives 9, 1, 10, 1.
        QCOMPARE((QList<int>{second.oldStart, second.oldCount, second.newStart, second.newCount}), (QList<int>{9, 1, 10, 1}));
        // An empty removed line and a line holding a single space are still lines.
        QCOMPARE(second.lines, (QList<Line>{{'-', "\n", 9, 0}, {'+', " \n", 0, 10}}));
        // wholeHunk picks only the change lines, leaving out the context at 0 and the marker at 2.
        QCOMPARE(parsed->wholeHunk(0), (Selection{{0, 1}, {0, 3}, {0, 4}}));
        // A hunk number past the end gives an empty selection.
        QCOMPARE(parsed->wholeHunk(2), Selection{});
    }

    void readsTheHeader_data()
    {
        QTest::addColumn<QByteArray>("diff");
        QTest::addColumn<QString>("oldPath");
        QTest::addColumn<QString>("newPath");
        QTest::addColumn<QString>("flags"); // n new, d deleted, b binary, m mode, r renamed

        // For a binary diff both paths come from the diff --git line.
        QTest::newRow("binary") << "diff --git a/x.png b/x.png\nindex 1111111..2222222 100644\n"
                                   "Binary files a/x.png and b/x.png differ\n"_ba
                                << u"x.png"_s << u"x.png"_s << u"b"_s;
        // A new binary file has no old path, and both the new and binary flags are set.
        QTest::newRow("new binary") << "diff --git a/x y.bin b/x y.bin\nnew file mode 100644\nindex 0000000..2222222\n"
                                       "Binary files /dev/null and b/x y.bin differ\n"_ba
                                    << QString() << u"x y.bin"_s << u"nb"_s;
        // A GIT binary patch body also marks the diff as binary.
        QTest::newRow("binary patch") << "diff --git a/x.bin b/x.bin\nindex 1111111..2222222 100644\nGIT binary patch\n"
                                         "literal 3\nKcmZ?wU|;|M00aO5\n\nliteral 0\nHcmV?d00001\n\n"_ba
                                      << u"x.bin"_s << u"x.bin"_s << u"b"_s;
        // Quoted paths use C-style escapes: octal bytes read as UTF-8, and escaped quotes. The tab
        // after the --- and +++ paths is not part of the name.
        QTest::newRow("quoted") << "diff --git \"a/caf\\303\\251 \\\"q\\\".txt\" \"b/caf\\303\\251 \\\"q\\\".txt\"\n"
                                   "index 1111111..2222222 100644\n--- \"a/caf\\303\\251 \\\"q\\\".txt\"\t\n"
                                   "+++ \"b/caf\\303\\251 \\\"q\\\".txt\"\t\n@@ -1 +1 @@\n-a\n+b\n"_ba
                                << u"caf\u00e9 \"q\".txt"_s << u"caf\u00e9 \"q\".txt"_s << QString();
        // The \t and \n escapes give a tab and a newline in the name. The file is deleted, so
        // there is no new path.
        QTest::newRow("tab and newline escaped") << "diff --git \"a/t\\tx\\n\" \"b/t\\tx\\n\"\ndeleted file mode 100644\n"
                                                    "index 1111111..0000000\n--- \"a/t\\tx\\n\"\n+++ /dev/null\n@@ -1 +0,0 @@\n-a\n"_ba
                                                 << u"t\tx\n"_s << QString() << u"d"_s;
        // Unquoted names with spaces end before the tab git writes after them.
        QTest::newRow("spaces") << "diff --git a/sp ace.txt b/sp ace.txt\nindex 1111111..2222222 100644\n--- a/sp ace.txt\t\n"
                                   "+++ b/sp ace.txt\t\n@@ -1 +1 @@\n-a\n+b\n"_ba
                                << u"sp ace.txt"_s << u"sp ace.txt"_s << QString();
        // A mode-only change has no --- or +++ lines. The name contains a space and a slash, and
        // both halves of the diff --git line are equal, which gives a b/c.sh.
        QTest::newRow("mode only, spaces") << "diff --git a/a b/c.sh b/a b/c.sh\nold mode 100644\nnew mode 100755\n"_ba
                                           << u"a b/c.sh"_s << u"a b/c.sh"_s << u"m"_s;
        // A rename reads the old and new names from its header; the new one is quoted.
        QTest::newRow("renamed") << "diff --git a/old name.txt \"b/n\\303\\251w.txt\"\nsimilarity index 90%\n"
                                    "rename from old name.txt\nrename to \"n\\303\\251w.txt\"\nindex 1111111..2222222 100644\n"
                                    "--- a/old name.txt\t\n+++ \"b/n\\303\\251w.txt\"\n@@ -1 +1 @@\n-a\n+b\n"_ba
                                 << u"old name.txt"_s << u"n\u00e9w.txt"_s << u"r"_s;
        // A new file shown against /dev/null has no old path.
        QTest::newRow("new, intent to add") << "diff --git a/n.txt b/n.txt\nnew file mode 100644\nindex 0000000..2222222\n"
                                               "--- /dev/null\n+++ b/n.txt\n@@ -0,0 +1 @@\n+x\n"_ba
                                            << QString() << u"n.txt"_s << u"n"_s;
    }
    void readsTheHeader()
    {
        QFETCH(QByteArray, diff);
        QFETCH(QString, oldPath);
        QFETCH(QString, newPath);
        QFETCH(QString, flags);
        const std::optional<FileDiffHunks> parsed = FileDiffHunks::parse(diff);
        QVERIFY(parsed);
        QCOMPARE(parsed->oldPath, oldPath);
        QCOMPARE(parsed->newPath, newPath);
        QCOMPARE(parsed->newFile, flags.contains(u'n'));
        QCOMPARE(parsed->deletedFile, flags.contains(u'd'));
        QCOMPARE(parsed->binary, flags.contains(u'b'));
        QCOMPARE(parsed->modeChange, flags.contains(u'm'));
        QCOMPARE(parsed->renamed, flags.contains(u'r'));
        // A binary diff has no hunks, so its header is the whole input.
        if (parsed->binary)
            QCOMPARE(parsed->header, diff);
    }

    void malformedGivesNone_data()
    {
        QTest::addColumn<QByteArray>("diff");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a diff") << "hello\n"_ba;
        // Two files in one input are refused, since the parser reads a single file.
        QTest::newRow("two files") << "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1 +1 @@\n-a\n+b\n"
                                      "diff --git a/g b/g\n--- a/g\n+++ b/g\n@@ -1 +1 @@\n-a\n+b\n"_ba;
        // A combined merge diff, with @@@ hunk headers, is refused.
        QTest::newRow("combined diff") << "diff --cc f\nindex 1,2..3\n--- a/f\n+++ b/f\n@@@ -1,1 -1,1 +1,1 @@@\n- a\n +b\n"_ba;
        // The counts promise 3 old lines, but only 2 follow.
        QTest::newRow("hunk too short") << "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,3 +1,2 @@\n a\n-b\n+c\n"_ba;
        // One old and one new line are promised, but two new lines follow.
        QTest::newRow("hunk too long") << "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1 +1 @@\n-b\n+c\n+d\n"_ba;
        // A hunk start that is not a number.
        QTest::newRow("bad hunk header") << "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -x +1 @@\n+c\n"_ba;
        // Start 2147483647, the largest int, plus a count of 2 goes past what an int can hold.
        QTest::newRow("numbers past the end") << "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -2147483647,2 +1,2 @@\n a\n b\n"_ba;
        // The end-of-file marker must follow a line it applies to.
        QTest::newRow("marker first") << "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1 +1 @@\n\\ No newline at end of file\n-b\n+c\n"_ba;
        // Only a space, -, + or a backslash may begin a hunk line.
        QTest::newRow("unknown line") << "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1 +1 @@\n-b\n*c\n"_ba;
    }
    void malformedGivesNone()
    {
        QFETCH(QByteArray, diff);
        QVERIFY(!FileDiffHunks::parse(diff));
    }
};

// Runs every private slot as a test, with each _data function supplying the rows for its test.
QTEST_MAIN(PartialPatchTest)
#include "tst_partialpatch.moc"
