#include "app/DialogHost.h"
#include "app/TarnwickAppState.h"
#include "git/GitService.h"

#include "AppHarness.h"
#include "Await.h"
#include "TestRepository.h"

#include <QFile>
#include <QtTest>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

using Direction = FileDiffHunks::Direction;

Q_DECLARE_METATYPE(tarnwick::FileDiffHunks::Direction)

// Lines of a file from the diff view, through the controller, where git's own view of the file is
// not its bytes: a symbolic link, a staged rename, a file git passes through a filter.
class PartialFlowsTest : public QObject
{
    Q_OBJECT

    // A link as "-> target", a file as its bytes.
    static QByteArray onDisk(const TestRepository &repository, const QString &relative)
    {
        const QByteArray file = QFile::encodeName(repository.filePath(relative));
        char target[256];
        if (const ssize_t length = ::readlink(file.constData(), target, sizeof target); length >= 0)
            return "-> " + QByteArray(target, length);
        QFile in(repository.filePath(relative));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    static void link(const TestRepository &repository, const QString &relative, const QByteArray &target)
    {
        const QByteArray file = QFile::encodeName(repository.filePath(relative));
        ::unlink(file.constData());
        if (::symlink(target.constData(), file.constData()) != 0)
            throw FixtureError("cannot make the link");
    }
    static GitChange changeOf(const TarnwickAppState &state, const QString &path)
    {
        const std::optional<GitChange> found =
            firstOrNull(state.snapshot()->changes, [&](const GitChange &c) { return c.path == path; });
        if (!found)
            throw FixtureError("the file is not listed");
        return *found;
    }
    static std::shared_ptr<PartialStaging> stagingOf(ControllerHarness &h, const QString &path)
    {
        await(h.state->changes().showFileDiff(nullptr, changeOf(*h.state, path)));
        if (h.dialogs.diffsShown.isEmpty() || !h.dialogs.diffsShown.last().staging)
            throw FixtureError("no line view");
        return h.dialogs.diffsShown.last().staging;
    }
    // The change lines whose text (line ending aside) is one of `picks` ("+x", "-y").
    static FileDiffHunks::Selection pick(const QByteArray &side, const QByteArrayList &picks)
    {
        const std::optional<FileDiffHunks> hunks = FileDiffHunks::parse(side);
        FileDiffHunks::Selection selection;
        for (int h = 0; hunks && h < hunks->hunks.size(); ++h) {
            for (int i = 0; i < hunks->hunks[h].lines.size(); ++i) {
                const FileDiffHunks::Line &line = hunks->hunks[h].lines[i];
                if (line.isChange() && picks.contains(line.kind + line.text.trimmed()))
                    selection.insert({h, i});
            }
        }
        return selection;
    }

private Q_SLOTS:
    // Line actions on a link or a filtered file are refused and change nothing; the view names the
    // reason and offers the whole file, which stages or unstages the link as it is.
    void wholeFileOnly_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QByteArray>("line"); // the one line asked for
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QByteArray>("wholeResult"); // the index's blob after the whole file, when tried

        const QString link = u"это символьная ссылка"_s;
        QTest::newRow("link, stage a line") << u"link"_s << Direction::Stage << "+target-two"_ba << link << "target-two"_ba;
        QTest::newRow("link, unstage a line") << u"link"_s << Direction::Unstage << "+target-two"_ba << link
                                              << "target-one"_ba;
        QTest::newRow("link, discard a line") << u"link"_s << Direction::Discard << "+target-two"_ba << link << QByteArray();
        QTest::newRow("new link, stage a line") << u"new link"_s << Direction::Stage << "+target-two"_ba << link
                                                << "target-two"_ba;
        const QString filter = u"git пропускает его через фильтр"_s;
        QTest::newRow("lossy filter, discard a line") << u"filter"_s << Direction::Discard << "+d"_ba << filter << QByteArray();
        QTest::newRow("lossy filter, stage a line") << u"filter"_s << Direction::Stage << "+d"_ba << filter << QByteArray();
    }
    void wholeFileOnly()
    {
        QFETCH(QString, setup);
        QFETCH(Direction, direction);
        QFETCH(QByteArray, line);
        QFETCH(QString, reason);
        QFETCH(QByteArray, wholeResult);

        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"other.txt"_s, "other\n");
        QString path = u"link"_s;
        if (setup == u"link") {
            link(repository, path, "target-one");
            repository.git({u"add"_s, u"--"_s, path});
            repository.git({u"commit"_s, u"-q"_s, u"-m"_s, u"link"_s});
            link(repository, path, "target-two");
            if (direction == Direction::Unstage)
                repository.git({u"add"_s, u"--"_s, path});
        } else if (setup == u"new link") {
            link(repository, path, "target-two");
        } else {
            // The clean side drops every line with a secret; the work tree keeps them.
            path = u"f.txt"_s;
            repository.git({u"config"_s, u"filter.lossy.clean"_s, u"sed /SECRET/d"_s});
            repository.git({u"config"_s, u"filter.lossy.smudge"_s, u"cat"_s});
            repository.commit(u".gitattributes"_s, "f.txt filter=lossy\n");
            repository.commit(path, "a\nb\nc\n");
            repository.write(path, "a\nSECRET=1\nB\nc\nd\n");
        }
        TarnwickAppState &state = h.open(repository.path());
        const std::shared_ptr<PartialStaging> staging = stagingOf(h, path);
        const QByteArray shown = direction == Direction::Unstage ? staging->sides.staged.bytes : staging->sides.unstaged.bytes;
        const FileDiffHunks::Selection selection = pick(shown, {line});
        QCOMPARE(selection.size(), 1);
        const QString indexBefore = repository.git({u"ls-files"_s, u"-s"_s, u"--"_s, path});
        const QByteArray diskBefore = onDisk(repository, path);
        const QString keptBefore = repository.git({u"for-each-ref"_s, u"refs/tarnwick/"_s});
        PartialOutcome outcome = await(staging->apply(direction, selection, shown));
        QCOMPARE(repository.git({u"ls-files"_s, u"-s"_s, u"--"_s, path}), indexBefore);
        QCOMPARE(onDisk(repository, path), diskBefore);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.message, u"Этот файл можно изменить только целиком."_s);
        QCOMPARE(repository.git({u"for-each-ref"_s, u"refs/tarnwick/"_s}), keptBefore);
        QCOMPARE(staging->sides.wholeFileOnly, reason);
        QCOMPARE(outcome.sides.wholeFileOnly, reason);

        if (wholeResult.isEmpty())
            return;
        outcome = await(staging->whole(direction == Direction::Stage));
        QVERIFY2(!outcome.error, qPrintable(outcome.message));
        QVERIFY(repository.git({u"ls-files"_s, u"-s"_s, u"--"_s, path}).startsWith(u"120000 "_s));
        QCOMPARE(repository.git({u"cat-file"_s, u"blob"_s, u":"_s + path}).toUtf8(), wholeResult);
        QCOMPARE(onDisk(repository, path), diskBefore);
        QVERIFY(!state.statusIsError());
    }

    // A staged rename with edits is read against the file it comes from: unstaging a changed line
    // brings the old line back into the index, and the rename and the work tree stay as they are.
    void renameUnstagesAgainstItsSource()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"old.txt"_s, "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\n");
        repository.git({u"mv"_s, u"old.txt"_s, u"new name.txt"_s});
        repository.write(u"new name.txt"_s, "l1\nL2\nl3\nl4\nl5\nl6\nl7\nl8\nL9\nl10\n");
        repository.git({u"add"_s, u"--"_s, u"new name.txt"_s});
        const QByteArray work = "l1\nL2\nl3\nl4\nl5\nl6\nl7\nl8\nL9\nl10\nl11\n";
        repository.write(u"new name.txt"_s, work);
        TarnwickAppState &state = h.open(repository.path());
        QCOMPARE(changeOf(state, u"new name.txt"_s).status, u"RM"_s);

        const std::shared_ptr<PartialStaging> staging = stagingOf(h, u"new name.txt"_s);
        QVERIFY(staging->sides.wholeFileOnly.isEmpty());
        const PartialOutcome outcome = await(staging->apply(Direction::Unstage, pick(staging->sides.staged.bytes, {"-l2", "+L2"}),
                                                            staging->sides.staged.bytes));
        QVERIFY2(!outcome.error, qPrintable(outcome.message));
        QCOMPARE(repository.git({u"cat-file"_s, u"blob"_s, u":new name.txt"_s}).toUtf8(),
                 "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nL9\nl10\n"_ba);
        QCOMPARE(repository.git({u"ls-files"_s, u"--"_s, u"old.txt"_s}), QString());
        QCOMPARE(onDisk(repository, u"new name.txt"_s), work);
        QCOMPARE(changeOf(state, u"new name.txt"_s).status, u"RM"_s);
        const std::optional<FileDiffHunks> staged = FileDiffHunks::parse(staging->sides.staged.bytes);
        QVERIFY(staged && staged->renamed);
        QCOMPARE(staged->oldPath, u"old.txt"_s);
        // The view goes on with the rename, one change left on its staged side.
        const std::optional<FileDiffHunks> after = FileDiffHunks::parse(outcome.sides.staged.bytes);
        QVERIFY(after && after->renamed);
        QCOMPARE(pick(outcome.sides.staged.bytes, {"-l9", "+L9"}).size(), 2);
        QCOMPARE(pick(outcome.sides.staged.bytes, {"-l2", "+L2"}).size(), 0);
    }

    // What is kept of discarded lines is the patch as written, even where the attributes would pass
    // a file of that name through a filter: brought back, the lines are the ones that went.
    void discardedLinesKeptAsWritten()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.git({u"config"_s, u"filter.lossy.clean"_s, u"sed /SECRET/d"_s});
        repository.git({u"config"_s, u"filter.lossy.smudge"_s, u"cat"_s});
        repository.commit(u".gitattributes"_s, "* filter=lossy\nf.txt -filter\n");
        repository.commit(u"f.txt"_s, "a\nb\nc\n");
        const QByteArray edited = "a\nSECRET=1\nb\nc\nd\n";
        repository.write(u"f.txt"_s, edited);
        h.open(repository.path());
        const std::shared_ptr<PartialStaging> staging = stagingOf(h, u"f.txt"_s);
        QVERIFY(staging->sides.wholeFileOnly.isEmpty());
        const PartialOutcome outcome = await(staging->apply(Direction::Discard, pick(staging->sides.unstaged.bytes, {"+SECRET=1"}),
                                                            staging->sides.unstaged.bytes));
        QVERIFY2(!outcome.error, qPrintable(outcome.message));
        QCOMPARE(onDisk(repository, u"f.txt"_s), "a\nb\nc\nd\n"_ba);

        // Kept in Tarnwick's own store inside the git folder.
        const QString store = u"--git-dir="_s + GitService::storeFolderOf(repository.path() + u"/.git"_s);
        // Among the discarded; the journal keeps the moment's changes beside them.
        const QStringList kept = repository.git({store, u"for-each-ref"_s, u"--format=%(objectname)"_s, GitService::discardedPrefix()})
                                     .split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(kept.size(), 1);
        // Brought back as "Недавно отменённые" does: the kept patch applied forward.
        const QString patch = h.sandbox.pathFor(u"kept.patch"_s);
        QFile out(patch);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(repository.git({store, u"cat-file"_s, u"blob"_s, kept.first() + u':' + GitService::discardedLinesFile()}).toUtf8());
        out.close();
        const CommandOutput applied = repository.tryGit({u"apply"_s, patch});
        QVERIFY2(applied.exitCode == 0, qPrintable(applied.standardError));
        QCOMPARE(onDisk(repository, u"f.txt"_s), edited);
    }

    // One click of "Добавить строки" runs git a handful of times, not once per parse: the side
    // checked against the file, the patch, the reload, the sides the view shows next.
    void oneClickRunsFewGit()
    {
        ControllerHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        repository.commit(u"f.txt"_s, "a\nb\nc\n");
        repository.write(u"f.txt"_s, "a\nB\nc\nd\n");
        h.sandbox.writeScript(u"stub/git"_s, u"echo \"$*\" >> \"$RUNS\"\nexec '%1' \"$@\""_s.arg(TestSandbox::realGit()));
        const QString runs = h.sandbox.pathFor(u"runs.log"_s);
        h.environment.insert(u"RUNS"_s, runs);
        h.prependPath(h.sandbox.pathFor(u"stub"_s));
        h.open(repository.path());
        const std::shared_ptr<PartialStaging> staging = stagingOf(h, u"f.txt"_s);
        QFile::remove(runs);

        const PartialOutcome outcome = await(staging->apply(Direction::Stage, pick(staging->sides.unstaged.bytes, {"+d"}),
                                                            staging->sides.unstaged.bytes));
        QVERIFY2(!outcome.error, qPrintable(outcome.message));
        QVERIFY(outcome.sides.staged.bytes.contains("+d"));
        QVERIFY(!outcome.sides.unstaged.bytes.contains("+d"));
        // The dashboard follows: the file is now both staged and changed.
        QCOMPARE(changeOf(*h.state, u"f.txt"_s).status, u"MM"_s);
        QFile log(runs);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArrayList lines = log.readAll().split('\n');
        const qsizetype count = lines.size() - 1;
        // The whole repository is not read again: the click moved no ref.
        QVERIFY2(count <= 7, lines.join('\n').constData());
        QVERIFY(!lines.join('\n').contains(" log "));
    }
};

QTEST_MAIN(PartialFlowsTest)
#include "tst_partialflows.moc"
