// Reading the history of a large repository: the first rows of the streamed history and the bytes
// of the whole log on 1,000,000 commits without a commit-graph, the first match of a message search,
// the details of a commit of 1,000 files, and blame of a long file with a long history. Each beside
// git's own command into a pipe.
// Run: bench_reading [mode] (a mode of repositoryForMode; "million-fresh" by default).
#include "LargeRepository.h"
#include "ProcessMemory.h"
#include "ShellTime.h"

#include "Await.h"
#include "git/CommitLog.h"
#include "git/GitService.h"
#include "git/SnapshotParsers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace tarnwick;

namespace {


void run(const QString &folder, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), arguments);
    git.write(input);
    git.closeWriteChannel();
    git.waitForFinished(-1);
}

// One commit of 1,000 new files over a first one, in a repository of its own.
QString wideCommitRepository(const QString &folder)
{
    QDir().mkpath(folder);
    run(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    QByteArray stream = "commit refs/heads/main\ncommitter B <b@x> 1700000000 +0000\ndata 5\nfirst\nM 100644 inline a\ndata 2\na\n\n";
    // A commit follows the branch's last one in the same stream.
    stream += "commit refs/heads/main\ncommitter B <b@x> 1700000100 +0000\ndata 4\nwide\n";
    for (int i = 0; i < 1000; ++i) {
        const QByteArray data = QByteArray("line\n").repeated(1 + i % 20);
        stream += "M 100644 inline dir" + QByteArray::number(i % 10) + "/file " + QByteArray::number(i) + ".txt\ndata "
            + QByteArray::number(data.size()) + "\n" + data + "\n";
    }
    run(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    return folder;
}

// A file of 5,000 lines whose history has 2,000 commits, each changing a few lines spread over it
// (made once, under the cache folder).
QString blameRepository(const QString &cache)
{
    const QString folder = cache + QStringLiteral("/blame-5000-lines-2000-commits");
    if (QFileInfo::exists(folder + QStringLiteral("/.git/ready")))
        return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    run(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    QList<QByteArray> lines;
    for (int i = 0; i < 5000; ++i)
        lines << "line " + QByteArray::number(i) + " of the original text, long enough to be a line of code";
    QByteArray stream;
    for (int commit = 0; commit < 2000; ++commit) {
        if (commit > 0)
            for (int k = 0; k < 3; ++k) {
                const int at = int((qint64(commit) * 7919 + k * 1733) % lines.size());
                lines[at] = "line " + QByteArray::number(at) + " changed in commit " + QByteArray::number(commit);
            }
        const QByteArray text = lines.join('\n') + '\n';
        const QByteArray message = "Change " + QByteArray::number(commit);
        stream += "commit refs/heads/main\ncommitter B <b@x> " + QByteArray::number(1700000000 + commit * 60)
            + " +0000\ndata " + QByteArray::number(message.size()) + "\n" + message + "\n";
        stream += "M 100644 inline code.txt\ndata " + QByteArray::number(text.size()) + "\n" + text + "\n";
    }
    run(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    run(folder, {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard")});
    QFile ready(folder + QStringLiteral("/.git/ready"));
    ready.open(QIODevice::WriteOnly);
    return folder;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-cache");
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("million-fresh");
    const bench::ModeRepository chosen = bench::repositoryForMode(cache, mode);
    GitService service;
    test::await(service.checkGitInstallation());

    // The first screen of the history.
    const QString format = CommitLog::format();
    const double gitFirst = bench::shellMilliseconds(
        QStringLiteral("git -C '%1' log --date=iso-strict '%2' | head -n 40 >/dev/null").arg(chosen.path, format));
    {
        QObject owner;
        auto log = std::make_shared<CommitLog>();
        QElapsedTimer timer;
        timer.start();
        double first = -1;
        const qint64 idle = bench::statusKilobytes("VmRSS:");
        auto task = service.streamHistory(chosen.path, log, &owner, [&] {
            if (first < 0 && log->size() >= 40)
                first = double(timer.nsecsElapsed()) / 1e6;
        });
        test::await(std::move(task));
        const qint64 loaded = bench::statusKilobytes("VmRSS:");
        std::printf("ROW|first 40 history rows, %s|%.0f|%.0f|git log | head -n 40|ms\n", chosen.label, first, gitFirst);
        std::printf("ROW|history log of %lld commits held|%.1f|%.1f|resident growth of the process|MB\n",
                    static_cast<long long>(log->size()), double(log->byteSize()) / 1048576.0,
                    double(loaded - idle) / 1024.0);
    }

    // The first match of a message search for words near the top.
    const QString words = QStringLiteral("tidy module");
    const double gitMatch = bench::shellMilliseconds(
        QStringLiteral("git -C '%1' log -i -F --all-match --grep=tidy --grep=module --format=%H HEAD | head -n 1 >/dev/null")
            .arg(chosen.path));
    {
        QObject owner;
        QElapsedTimer timer;
        timer.start();
        double first = -1;
        auto owned = std::make_unique<QObject>();
        auto task = service.searchHistory(chosen.path, HistorySearch{words, false}, owned.get(), [&](QList<SearchMatch>) {
            if (first < 0) {
                first = double(timer.nsecsElapsed()) / 1e6;
                // Stopped after this piece: never inside git's own output handler.
                QTimer::singleShot(0, [&owned] { owned.reset(); });
            }
        });
        test::await(std::move(task));
        std::printf("ROW|first message match, %s|%.0f|%.0f|git log --grep | head -n 1|ms\n", chosen.label, first, gitMatch);
    }

    // A commit of 1,000 files.
    QTemporaryDir scratch;
    const QString wide = wideCommitRepository(scratch.path() + QStringLiteral("/wide"));
    const double gitShow = bench::shellMilliseconds(
        QStringLiteral("git -C '%1' show -z --raw --numstat -M HEAD >/dev/null").arg(wide));
    QElapsedTimer timer;
    timer.start();
    const CommitDetails details = test::await(service.commitDetails(wide, QStringLiteral("HEAD")));
    std::printf("ROW|commit details, %lld files|%.0f|%.0f|git show --raw --numstat into a pipe|ms\n",
                static_cast<long long>(details.files.size()), double(timer.nsecsElapsed()) / 1e6, gitShow);

    // Who changed each line of a 5,000-line file with 2,000 commits behind it.
    const QString blamed = blameRepository(cache);
    const double gitFirstScreen = bench::shellMilliseconds(
        QStringLiteral("git -C '%1' blame --porcelain -M -L 1,80 -- code.txt >/dev/null").arg(blamed));
    const double gitWhole =
        bench::shellMilliseconds(QStringLiteral("git -C '%1' blame --porcelain -M -- code.txt >/dev/null").arg(blamed));
    {
        QObject owner;
        QElapsedTimer clock;
        clock.start();
        double firstScreen = -1;
        qsizetype lines = 0;
        auto task = service.blame(blamed, QStringLiteral("code.txt"), QString(), &owner, [&](QList<BlameLine> piece) {
            lines += piece.size();
            if (firstScreen < 0 && lines >= 80)
                firstScreen = double(clock.nsecsElapsed()) / 1e6;
        });
        test::await(std::move(task));
        const double whole = double(clock.nsecsElapsed()) / 1e6;
        std::printf("ROW|blame first screen (80 lines) of 5,000 lines, 2,000 commits|%.0f|%.0f|git blame -L 1,80 into a pipe|ms\n",
                    firstScreen, gitFirstScreen);
        std::printf("ROW|blame whole file, %lld lines|%.0f|%.0f|git blame into a pipe|ms\n", static_cast<long long>(lines),
                    whole, gitWhole);
    }
    return 0;
}
