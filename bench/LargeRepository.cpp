/*
 * Builds cached git repositories for the benchmarks and hands back their paths.
 * ensureLargeRepository writes a fast-import stream with writeStream, feeds it to git, checks out
 * main and then dirties the working tree. ensureGeneratedFileRepository commits one large
 * generated file and then rewrites it. Both run inside buildOnce, which skips the work when a
 * ready marker exists. Every git call goes through runGit, which throws on failure, so an
 * interrupted build leaves no marker and is redone from scratch on the next run.
 */
#include "LargeRepository.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace tarnwick::bench {
namespace {

void runGit(const QString &folder, const QStringList &arguments, const QString &input = QString())
{
    // Runs git synchronously in `folder`. Standard input comes from `input` when given, otherwise
    // from the null device, so git never waits on a terminal. Stderr is passed through to ours.
    // With no time limit on the wait, a failed start or a nonzero exit both throw.
    QProcess git;
    git.setWorkingDirectory(folder);
    if (!input.isEmpty())
        git.setStandardInputFile(input);
    else
        git.setStandardInputFile(QProcess::nullDevice());
    git.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    git.start(QStringLiteral("git"), arguments);
    if (!git.waitForFinished(-1) || git.exitCode() != 0)
        throw std::runtime_error("git " + arguments.join(u' ').toStdString() + " failed");
}

QString filePath(int index)
{
    // The module folder is the index modulo 100, padded to two digits, so 1234 gives
    // "src/module34/file1234.txt".
    return QStringLiteral("src/module%1/file%2.txt").arg(index % 100, 2, 10, QLatin1Char('0')).arg(index);
}

void writeData(QTextStream &out, const QByteArray &data)
{
    // A fast-import data block declares its exact byte count, so the size is taken from the
    // encoded bytes rather than from the characters.
    out << "data " << data.size() << '\n' << data << '\n';
}

// One commit every 30 seconds from 2020 on, by one of a few authors.
void writeCommitHeader(QTextStream &out, const QString &ref, int mark, qint64 when, const QString &message)
{
    static const char *authors[] = {"Анна Смирнова <anna@example.invalid>", "Ben Ng <ben@example.invalid>",
                                    "Chloé Martin <chloe@example.invalid>"};
    // The author cycles with the mark. Committer and author are the same, with a fixed +0300
    // offset.
    const char *author = authors[mark % 3];
    out << "commit " << ref << "\nmark :" << mark << '\n';
    out << "author " << author << ' ' << when << " +0300\n";
    out << "committer " << author << ' ' << when << " +0300\n";
    writeData(out, message.toUtf8());
}

void writeStream(const QString &streamFile, const LargeRepositoryShape &shape)
{
    QFile file(streamFile);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the fast-import stream");
    QTextStream out(&file);
    const qint64 start = 1577836800;

    // Mark 1 is the root commit, so it has no "from" line. It adds every file at once.
    writeCommitHeader(out, QStringLiteral("refs/heads/main"), 1, start, QStringLiteral("Initial import"));
    for (int i = 0; i < shape.files; ++i) {
        out << "M 100644 inline " << filePath(i) << '\n';
        writeData(out, QStringLiteral("line one of %1\nline two\nline three\n").arg(i).toUtf8());
    }
    out << '\n';

    // Main gets marks 1..mainCommits and each branch one mark after that, so the total is exactly
    // shape.commits. The default shape gives 99,500 on main plus 500 branch commits.
    const int mainCommits = shape.commits - shape.branches;
    for (int mark = 2; mark <= mainCommits; ++mark) {
        writeCommitHeader(out, QStringLiteral("refs/heads/main"), mark, start + mark * 30,
                          QStringLiteral("Change %1: tidy up module %2").arg(mark).arg(mark % 100));
        out << "from :" << mark - 1 << '\n';
        // The widening to qint64 keeps mark*7919 from overflowing int at a million commits. With
        // mark 2 and 1,000 files, this edits file 838.
        const int changed = int((qint64(mark) * 7919) % shape.files);
        out << "M 100644 inline " << filePath(changed) << '\n';
        writeData(out, QStringLiteral("line one of %1\nrevision %2\nline three\n").arg(changed).arg(mark).toUtf8());
        out << '\n';
    }

    // Each branch has one commit of its own, forked from a point spread over the history.
    for (int b = 0; b < shape.branches; ++b) {
        const int mark = mainCommits + 1 + b;
        // Fork points are spread evenly over marks 1..mainCommits. With 500 branches and 99,500
        // main commits, b=0 forks from 1+99,499/3,501 = 29, and b=499 forks from 99,301. No
        // branches means the loop never runs, so there is no division by zero.
        const int base = 1 + (b * 7 + 1) * (mainCommits - 1) / (shape.branches * 7 + 1);
        writeCommitHeader(out, QStringLiteral("refs/heads/feature/topic-%1").arg(b), mark, start + mark * 30,
                          QStringLiteral("Work on topic %1").arg(b));
        out << "from :" << base << '\n';
        out << "M 100644 inline " << filePath((b * 131) % shape.files) << '\n';
        writeData(out, QStringLiteral("topic %1\n").arg(b).toUtf8());
        out << '\n';
    }

    for (int t = 0; t < shape.tags; ++t) {
        // Tags point at main commits spread evenly. With 200 tags over a million commits, t=0
        // lands on mark 1+999,999/201 = 4,976.
        const int mark = 1 + (t + 1) * (mainCommits - 1) / (shape.tags + 1);
        // The version digits are taken from t, so t=123 gives v1.2.3 and t=7 gives v0.0.7.
        out << "tag v" << t / 100 << '.' << (t / 10) % 10 << '.' << t % 10 << "\nfrom :" << mark << '\n';
        out << "tagger Release Bot <bot@example.invalid> " << start + mark * 30 << " +0000\n";
        writeData(out, QStringLiteral("Release %1").arg(t).toUtf8());
    }
    // Pushes the buffered text out before git fast-import is handed the file.
    out.flush();
}

// About 220 MB: 4 million numbered lines, each followed by a line of 30 `filler` characters.
void writeGenerated(const QString &path, int multiplier, char filler)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    const QByteArray tail = QByteArray(30, filler) + '\n';
    QByteArray block;
    for (int i = 0; i < 4'000'000; ++i) {
        block += "line " + QByteArray::number(i) + " value " + QByteArray::number(qint64(i) * multiplier % 1000003) + '\n';
        block += tail;
        // Output is written in roughly 1 MiB chunks instead of holding all 220 MB in memory.
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
}

// Builds a repository at `folder` once: a new empty one (branch main) is filled by `build`; a
// marker in its git folder says it is complete, so later runs reuse it.
void buildOnce(const QString &folder, const std::function<void()> &build)
{
    // The marker sits inside .git, so it goes away along with the repository and never shows up as
    // an untracked file.
    const QString readyMarker = folder + QStringLiteral("/.git/tarnwick-bench-ready");
    if (QFile::exists(readyMarker))
        return;
    std::fprintf(stderr, "building the benchmark repository in %s (once)...\n", qPrintable(folder));
    // Clears whatever a failed or interrupted earlier build left behind, since the marker is
    // missing.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    runGit(folder, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--initial-branch=main")});
    build();
    QFile marker(readyMarker);
    // Created only after `build` returns. An exception from `build` propagates first, so a
    // half-built repository is never marked ready.
    marker.open(QIODevice::WriteOnly);
}

} // namespace

LargeRepositoryShape millionCommits()
{
    // No branches, so all million commits are linear on main. repack stays false because the
    // fast-import pack is used as it is.
    return {.commits = 1000000, .files = 1000, .branches = 0, .tags = 0, .modifiedFiles = 0, .untrackedFiles = 0,
            .repack = false};
}

LargeRepositoryShape millionDeepTags()
{
    LargeRepositoryShape shape = millionCommits();
    shape.tags = 200;
    return shape;
}

LargeRepositoryShape manyChanges()
{
    // 37 shares no factor with 100,000, so the modified-file loop appends to each of the 100,000
    // files exactly once. repack keeps its default of true.
    return {.commits = 1000, .files = 100000, .branches = 10, .tags = 10, .modifiedFiles = 100000, .untrackedFiles = 0};
}

ModeRepository repositoryForMode(const QString &cacheFolder, const QString &mode)
{
    // Any mode other than "changes", "", "deep-tags" and "million-fresh" falls through to the
    // plain million-commit repository.
    if (mode == u"changes")
        return {ensureLargeRepository(cacheFolder, manyChanges()), "100,000 changed files"};
    if (mode.isEmpty())
        return {ensureLargeRepository(cacheFolder), "100k commits, 501 branches, 300 tags"};
    const bool tags = mode == u"deep-tags";
    const QString path = ensureLargeRepository(cacheFolder, tags ? millionDeepTags() : millionCommits());
    if (mode == u"million-fresh") {
        // Both forms of git's commit-graph are deleted, the split chain and the single file.
        QDir(path + QStringLiteral("/.git/objects/info/commit-graphs")).removeRecursively();
        QFile::remove(path + QStringLiteral("/.git/objects/info/commit-graph"));
        return {path, "1M commits, no commit-graph (a fresh clone)"};
    }
    // Its exit status is not checked. `--split` adds to the chain under commit-graphs.
    QProcess::execute(QStringLiteral("git"), {QStringLiteral("-C"), path, QStringLiteral("commit-graph"), QStringLiteral("write"),
                                              QStringLiteral("--reachable"), QStringLiteral("--split")});
    return {path, tags ? "1M commits, 200 deep annotated tags, commit-graph written" : "1M commits, commit-graph written"};
}

QString ensureLargeRepository(const QString &cacheFolder, const LargeRepositoryShape &shape)
{
    // The folder name encodes only commits and files, plus the tag count for million-commit
    // shapes. Shapes that differ in any other field share a folder and reuse whichever was built
    // first.
    QString folder = cacheFolder + QStringLiteral("/large-%1-commits-%2-files").arg(shape.commits).arg(shape.files);
    if (shape.commits == millionCommits().commits && shape.tags > 0)
        folder += QStringLiteral("-%1-tags").arg(shape.tags);
    buildOnce(folder, [&] {
        const QString stream = cacheFolder + QStringLiteral("/fast-import.stream");
        writeStream(stream, shape);
        // The stream is passed to fast-import as standard input.
        runGit(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
        QFile::remove(stream);
        if (shape.repack)
            runGit(folder, {QStringLiteral("gc"), QStringLiteral("--quiet")});
        // fast-import writes only objects and refs, so a forced checkout of main is what fills the
        // working tree before it is edited.
        runGit(folder,
               {QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--force"), QStringLiteral("main")});

        for (int i = 0; i < shape.modifiedFiles; ++i) {
            // Appending leaves each chosen tracked file modified relative to HEAD.
            QFile file(folder + u'/' + filePath((i * 37) % shape.files));
            if (file.open(QIODevice::Append))
                file.write("edited in the working tree\n");
        }
        for (int i = 0; i < shape.untrackedFiles; ++i) {
            QFile file(folder + QStringLiteral("/notes/новая заметка %1.txt").arg(i));
            // These files stay untracked, and their names are not plain ASCII.
            QDir().mkpath(folder + QStringLiteral("/notes"));
            if (file.open(QIODevice::WriteOnly))
                file.write("draft\n");
        }
    });
    return folder;
}

QString ensureGeneratedFileRepository(const QString &cacheFolder)
{
    const QString folder = cacheFolder + QStringLiteral("/generated-file");
    buildOnce(folder, [&] {
        writeGenerated(folder + QStringLiteral("/gen.txt"), 7, 'x');
        runGit(folder, {QStringLiteral("add"), QStringLiteral("gen.txt")});
        // The identity is given on the command line so the commit does not depend on the user's
        // git config.
        runGit(folder, {QStringLiteral("-c"), QStringLiteral("user.name=Bench"), QStringLiteral("-c"),
                        QStringLiteral("user.email=bench@example.invalid"), QStringLiteral("commit"),
                        QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("generated")});
        // Rewritten after the commit, so gen.txt is left modified in the working tree against the
        // committed version.
        writeGenerated(folder + QStringLiteral("/gen.txt"), 11, 'y');
    });
    return folder;
}

} // namespace tarnwick::bench
