/*
 * Checks how the git service reads the two diff sides of one file and applies chosen change lines
 * in the stage, unstage or discard direction, using real git in a sandbox repository. Each test
 * builds a fresh Harness, which sets up one named file state and routes every git run through a
 * logging script. The tests follow one order: set up the file, read its status entry, clear the
 * log with runs(), make the measured call, then read the log again so only that call's runs are
 * counted. pick turns line texts into a hunk selection, and parsedAs checks that the hunks a side
 * carries match its raw bytes.
 */
#include "git/GitService.h"
#include "git/PartialPatch.h"
#include "git/SnapshotParsers.h"

#include "Await.h"
#include "GitPrinting.h"
#include "TestRepository.h"

#include <QFile>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

using Direction = FileDiffHunks::Direction;

// Registers the enum so the data tables can hold it through addColumn<Direction> and QFETCH.
Q_DECLARE_METATYPE(tarnwick::FileDiffHunks::Direction)

// The lines of one file staged, unstaged and discarded through the git layer, against real git,
// with every git run counted: a git on PATH that logs its arguments and hands over to the real one.
class PartialStagingTest : public QObject
{
    Q_OBJECT

    struct Harness {
        // Declared before repository because members are initialized in declaration order, and
        // repository is created inside the sandbox.
        TestSandbox sandbox;
        TestRepository repository = TestRepository::create(sandbox, u"repo"_s);
        std::unique_ptr<GitService> git;

        Harness()
        {
            // The stub appends its arguments to the file named by RUNS, one line per run. It then
            // execs the real git with the same arguments, so git behaves the same while every run
            // is recorded.
            sandbox.writeScript(u"stub/git"_s, u"echo \"$*\" >> \"$RUNS\"\nexec '%1' \"$@\""_s.arg(TestSandbox::realGit()));
            QProcessEnvironment environment = sandbox.environment();
            environment.insert(u"RUNS"_s, sandbox.pathFor(u"runs.log"_s));
            // The stub directory goes first in PATH, so its git is found before the real one.
            environment.insert(u"PATH"_s, sandbox.pathFor(u"stub"_s) + u':' + environment.value(u"PATH"_s));
            git = std::make_unique<GitService>(environment);
            // This run is logged as well, which is why each test clears the log before the call it
            // measures.
            await(git->checkGitInstallation());
        }
        // The runs since the last call, one line each.
        QStringList runs() const
        {
            QFile log(sandbox.pathFor(u"runs.log"_s));
            // A log that cannot be opened means nothing ran since the last call, and this gives an
            // empty list.
            const QStringList lines = log.open(QIODevice::ReadOnly)
                ? QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)
                : QStringList();
            // Removing the log after reading it means the next call sees only the runs made in
            // between.
            log.remove();
            return lines;
        }
        // The change as the status lists it now.
        GitChange change(const QString &path) const
        {
            const QString status = repository.git({u"status"_s, u"--porcelain=v1"_s, u"--branch"_s});
            for (const GitChange &change : snapshot::parseStatus(status).changes)
                if (change.path == path)
                    return change;
            // Reached for a path the status does not list, such as a file with no changes.
            throw FixtureError("not listed: " + path.toStdString());
        }
        QByteArray onDisk(const QString &path) const
        {
            QFile in(repository.filePath(path));
            // The marker makes a missing file differ from any expected content, including empty
            // content.
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
        }
        // The path after a bare colon names the file's entry in the index, so this returns the
        // staged content.
        QString staged(const QString &path) const { return repository.git({u"show"_s, u":"_s + path}); }
        void link(const QString &path, const QByteArray &target) const
        {
            // The unlink result is ignored, so a missing path is fine; clearing the path first
            // lets symlink create the link at a taken name.
            const QByteArray file = QFile::encodeName(repository.filePath(path));
            ::unlink(file.constData());
            if (::symlink(target.constData(), file.constData()) != 0)
                throw FixtureError("cannot make the link");
        }

        // The file each row works on, set up as the row's name says.
        QString setUp(const QString &setup) const
        {
            // Every setup commits this file first, so the repository already has a commit even for
            // the untracked and link rows.
            repository.commit(u"other.txt"_s, "other\n");
            if (setup == u"untracked") {
                repository.write(u"new.txt"_s, "x\ny\n");
                return u"new.txt"_s;
            }
            if (setup == u"link") {
                link(u"link"_s, "one");
                repository.git({u"add"_s, u"link"_s});
                repository.git({u"commit"_s, u"-q"_s, u"-m"_s, u"link"_s});
                link(u"link"_s, "two");
                return u"link"_s;
            }
            if (setup == u"binary") {
                repository.commit(u"b.bin"_s, QByteArray("a\0b\n", 4));
                repository.write(u"b.bin"_s, QByteArray("a\0c\n", 4));
                return u"b.bin"_s;
            }
            if (setup == u"filter") {
                // The clean filter drops lines containing SECRET when content enters the index,
                // and smudge passes content through unchanged. This setup then falls through to
                // the plain f.txt change below.
                repository.git({u"config"_s, u"filter.lossy.clean"_s, u"sed /SECRET/d"_s});
                repository.git({u"config"_s, u"filter.lossy.smudge"_s, u"cat"_s});
                repository.commit(u".gitattributes"_s, "f.txt filter=lossy\n");
            }
            const QString path = u"f.txt"_s;
            // The committed content is a, b, c. The work-tree version changes b to B and adds d,
            // which gives the picks "-b", "+B" and "+d".
            repository.commit(path, "a\nb\nc\n");
            if (setup == u"deleted") {
                QFile::remove(repository.filePath(path));
                return path;
            }
            repository.write(path, "a\nB\nc\nd\n");
            // The whole work-tree version is staged, so the change is left only on the staged
            // side.
            if (setup == u"staged")
                repository.git({u"add"_s, path});
            if (setup == u"rename") {
                // Moving the file and re-adding it stages a rename from f.txt with the content
                // change. The work tree then matches the index.
                repository.git({u"mv"_s, path, u"g.txt"_s});
                repository.git({u"add"_s, u"g.txt"_s});
                return u"g.txt"_s;
            }
            // Any other name, such as "modified" or "filter", returns f.txt with an unstaged
            // change.
            return path;
        }
    };

    // The change lines of `hunks` whose text is one of `picks` ("+x", "-y").
    static FileDiffHunks::Selection pick(const std::optional<FileDiffHunks> &hunks, const QByteArrayList &picks)
    {
        FileDiffHunks::Selection selection;
        // h indexes hunks and i indexes lines within a hunk. An empty optional gives an empty
        // selection. Only change lines can match, by their kind joined to their trimmed text: an
        // added line "d\n" compares as "+d".
        for (int h = 0; hunks && h < hunks->hunks.size(); ++h) {
            for (int i = 0; i < hunks->hunks[h].lines.size(); ++i) {
                const FileDiffHunks::Line &line = hunks->hunks[h].lines[i];
                if (line.isChange() && picks.contains(line.kind + line.text.trimmed()))
                    selection.insert({h, i});
            }
        }
        return selection;
    }

    // The hunks a side carries are what its bytes parse to; none for an empty side.
    static bool parsedAs(const std::optional<FileDiffHunks> &carried, const RawDiff &side)
    {
        const std::optional<FileDiffHunks> parsed =
            side.bytes.isEmpty() ? std::nullopt : FileDiffHunks::parse(side.bytes);
        // Both must be absent to pass. This also covers non-empty bytes that do not parse.
        if (!carried || !parsed)
            return !carried && !parsed;
        return carried->header == parsed->header && carried->hunks == parsed->hunks;
    }

private Q_SLOTS:
    // Both sides read as they are, each parsed once; the reason for whole-file staging decided
    // with as few runs as it can: the filter is asked only when nothing else decides it, the
    // rename source only for a rename.
    void sides_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("unstaged");
        QTest::addColumn<bool>("staged");
        // This is the expected number of git runs for diffSides alone.
        QTest::addColumn<int>("runs");
        QTest::newRow("changed in the work tree") << u"modified"_s << QString() << true << false << 3;
        QTest::newRow("staged") << u"staged"_s << QString() << false << true << 3;
        // Compared with the plain staged row, this row costs one more run, which is the read of
        // the rename source.
        QTest::newRow("staged rename, read against its source") << u"rename"_s << QString() << false << true << 4;
        QTest::newRow("new file") << u"untracked"_s << QString() << true << false << 2;
        // The reason is the exact text compared with wholeFileOnly. An empty QString means lines
        // can be chosen.
        QTest::newRow("link") << u"link"_s << u"это символьная ссылка"_s << false << false << 2;
        QTest::newRow("binary") << u"binary"_s << u"бинарный файл"_s << false << false << 2;
        QTest::newRow("deleted") << u"deleted"_s << u"файл удалён"_s << false << false << 2;
        QTest::newRow("filtered") << u"filter"_s << u"git пропускает его через фильтр"_s << true << false << 3;
    }
    void sides()
    {
        QFETCH(QString, setup);
        QFETCH(bool, unstaged);
        QFETCH(bool, staged);
        Harness h;
        const QString path = h.setUp(setup);
        const GitChange change = h.change(path);
        // This discards the runs made by setUp and change, so the later count covers diffSides
        // only.
        h.runs();
        const DiffSides sides = await(h.git->diffSides(h.repository.path(), change));
        const QStringList logged = h.runs();
        QTEST(sides.wholeFileOnly, "reason");
        QCOMPARE(sides.untracked, setup == u"untracked");
        // Hunks only where the side has lines to choose, and exactly what its bytes parse to.
        QCOMPARE(sides.unstagedHunks.has_value() && !sides.unstagedHunks->binary && !sides.unstagedHunks->symlink
                     && !sides.unstagedHunks->deletedFile,
                 unstaged);
        QCOMPARE(sides.stagedHunks.has_value(), staged);
        QVERIFY(parsedAs(sides.unstagedHunks, sides.unstaged));
        QVERIFY(parsedAs(sides.stagedHunks, sides.staged));
        if (setup == u"rename")
            QCOMPARE(sides.stagedHunks->oldPath, u"f.txt"_s);
        QFETCH(int, runs);
        // If the count differs, the logged runs are printed.
        QVERIFY2(logged.size() == runs, qPrintable(logged.join(u'\n')));
    }

    // The selected lines and nothing else move; a side changed since it was shown, a link or a
    // filtered file is refused with nothing changed. `runs`: git runs of the whole apply.
    void applyLines_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QByteArrayList>("picks");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("index");   // the file in the index afterwards
        QTest::addColumn<QByteArray>("disk"); // and on disk
        QTest::addColumn<int>("runs");
        const QString whole = u"Этот файл можно изменить только целиком."_s;
        // Staging only +d gives an index of a, b, c, d. The B change stays in the work tree, and
        // the disk is untouched.
        QTest::newRow("stage one added line") << u"modified"_s << Direction::Stage << QByteArrayList{"+d"} << QString()
                                              << u"a\nb\nc\nd\n"_s << "a\nB\nc\nd\n"_ba << 3;
        // Unstaging the -b/+B pair turns the staged a, B, c, d back into a, b, c, d.
        QTest::newRow("unstage one changed pair") << u"staged"_s << Direction::Unstage << QByteArrayList{"-b", "+B"}
                                                  << QString() << u"a\nb\nc\nd\n"_s << "a\nB\nc\nd\n"_ba << 3;
        QTest::newRow("unstage a line of a rename") << u"rename"_s << Direction::Unstage << QByteArrayList{"+d"}
                                                    << QString() << u"a\nB\nc\n"_s << "a\nB\nc\nd\n"_ba << 4;
        // Discarding +d removes it from the disk while the index keeps a, b, c. The run count
        // includes keeping the discarded lines first.
        QTest::newRow("discard one line") << u"modified"_s << Direction::Discard << QByteArrayList{"+d"} << QString()
                                          << u"a\nb\nc\n"_s << "a\nB\nc\n"_ba << 11;
        QTest::newRow("stage a line of a new file") << u"untracked"_s << Direction::Stage << QByteArrayList{"+y"}
                                                    << QString() << u"y\n"_s << "x\ny\n"_ba << 5;
        // An empty expected index skips the index check, so the test checks instead that the file
        // is still untracked.
        QTest::newRow("nothing selected in a new file leaves it untracked")
            << u"untracked"_s << Direction::Stage << QByteArrayList{} << u"Выберите изменённые строки."_s << QString()
            << "x\ny\n"_ba << 2;
        QTest::newRow("new file lines are never discarded")
            << u"untracked"_s << Direction::Discard << QByteArrayList{"+y"}
            << u"Новый файл можно отменить только целиком."_s << QString() << "x\ny\n"_ba << 2;
        QTest::newRow("nothing selected") << u"modified"_s << Direction::Stage << QByteArrayList{} << u"Выберите изменённые строки."_s
                                          << u"a\nb\nc\n"_s << "a\nB\nc\nd\n"_ba << 2;
        // An empty disk value skips the disk check for the link.
        QTest::newRow("link, seen without asking the filter")
            << u"link"_s << Direction::Stage << QByteArrayList{"+two"} << whole << u"one"_s << QByteArray() << 1;
        QTest::newRow("filtered") << u"filter"_s << Direction::Discard << QByteArrayList{"+d"} << whole
                                  << u"a\nb\nc\n"_s << "a\nB\nc\nd\n"_ba << 2;
    }
    void applyLines()
    {
        QFETCH(QString, setup);
        QFETCH(Direction, direction);
        QFETCH(QByteArrayList, picks);
        QFETCH(QString, refusal);
        QFETCH(QString, index);
        QFETCH(QByteArray, disk);
        Harness h;
        const QString path = h.setUp(setup);
        const GitChange change = h.change(path);
        const DiffSides sides = await(h.git->diffSides(h.repository.path(), change));
        // Unstage works on the staged side; stage and discard work on the unstaged side.
        const bool onStaged = direction == Direction::Unstage;
        const RawDiff &shown = onStaged ? sides.staged : sides.unstaged;
        const std::optional<FileDiffHunks> parsed = FileDiffHunks::parse(shown.bytes);
        // The ref is made before the call so it can be compared with what savedWork lists
        // afterwards.
        const QString ref = GitService::newDiscardedRef(true);
        h.runs();
        const GitResult result =
            await(h.git->applyLines(h.repository.path(), change, direction, pick(parsed, picks), shown.bytes, ref));
        const QStringList logged = h.runs();
        // A default GitResult stands for success.
        QCOMPARE(result, refusal.isEmpty() ? GitResult{} : GitResult::refusal(refusal));
        if (!index.isEmpty())
            QCOMPARE(h.staged(path), index);
        else if (setup == u"untracked")
            QVERIFY(h.repository.tryGit({u"ls-files"_s, u"--error-unmatch"_s, path}).exitCode != 0);
        if (!disk.isEmpty())
            QCOMPARE(h.onDisk(path), disk);
        // Discarded lines are kept first, and only when they went.
        const QList<SavedWork> kept = await(h.git->savedWork(h.repository.path(), GitService::discardedPrefix()));
        // Exactly one saved entry exists after a discard that went through. Refusals and other
        // directions leave none.
        QCOMPARE(kept.size(), direction == Direction::Discard && refusal.isEmpty() ? 1 : 0);
        if (!kept.isEmpty()) {
            QCOMPARE(kept[0].ref, ref);
            QCOMPARE(kept[0].files, QStringList{path});
        }
        QFETCH(int, runs);
        QVERIFY2(logged.size() == runs, qPrintable(logged.join(u'\n')));
    }

    // Shown bytes that are no longer the side: refused after one run, before anything is written.
    void changedSinceShownIsRefused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("runs");
        QTest::newRow("tracked") << u"modified"_s << 1;
        QTest::newRow("new file") << u"untracked"_s << 1;
    }
    void changedSinceShownIsRefused()
    {
        QFETCH(QString, setup);
        Harness h;
        const QString path = h.setUp(setup);
        const GitChange change = h.change(path);
        const DiffSides sides = await(h.git->diffSides(h.repository.path(), change));
        const QString indexBefore = h.repository.git({u"ls-files"_s, u"-s"_s});
        // Each newline becomes "\nmore\n", so the work-tree bytes no longer equal the bytes shown
        // by diffSides.
        const QByteArray changed = h.onDisk(path).replace("\n", "\nmore\n");
        h.repository.write(path, changed);
        h.runs();
        // Picking both +d and +y lets one call cover the tracked row, which has d, and the
        // new-file row, which has y.
        const GitResult result = await(h.git->applyLines(h.repository.path(), change, Direction::Stage,
                                                         pick(sides.unstagedHunks, {"+d", "+y"}), sides.unstaged.bytes,
                                                         GitService::newDiscardedRef(true)));
        const QStringList logged = h.runs();
        QCOMPARE(result, GitResult::refusal(u"Файл изменился с тех пор, как показан diff. Показано, какой он теперь; "
                                            u"выберите строки снова."_s));
        // The unchanged index listing and the untouched disk show that nothing was written before
        // the refusal.
        QCOMPARE(h.repository.git({u"ls-files"_s, u"-s"_s}), indexBefore);
        QCOMPARE(h.onDisk(path), changed);
        QFETCH(int, runs);
        QVERIFY2(logged.size() == runs, qPrintable(logged.join(u'\n')));
    }
};

// Runs the test slots without a GUI application. The moc include is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(PartialStagingTest)
#include "tst_partialstaging.moc"
