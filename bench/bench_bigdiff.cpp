// The diff of one changed generated file of about 220 MB (4 million lines, every one different): the
// wall time of git's own diff into a pipe, the time until the diff dialog is built, and the peak
// memory it adds. "whole" reads git's output whole, as a plain run does, for comparison.
// Run: QT_QPA_PLATFORM=offscreen bench_bigdiff [whole]
#include "LargeRepository.h"
#include "ProcessMemory.h"

#include "dialogs/FileDiffDialog.h"
#include "git/GitService.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

using namespace tarnwick;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool whole = argc > 1 && qstrcmp(argv[1], "whole") == 0;
    const QString repository =
        bench::ensureGeneratedFileRepository(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-cache"));
    const QString command = QStringLiteral("git -C '%1' diff --no-ext-diff --no-color --unified=3 -- gen.txt | wc -c")
                                .arg(repository);
    QElapsedTimer timer;
    timer.start();
    QProcess sh;
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    sh.waitForFinished(-1);
    const double floor = double(timer.nsecsElapsed()) / 1e6;
    const qint64 bytes = sh.readAllStandardOutput().trimmed().toLongLong();

    const qint64 idle = bench::statusKilobytes("VmRSS:");
    bench::resetPeak();
    GitService service;
    timer.restart();
    GitFileDiff diff;
    if (whole) {
        // Git's output read whole and decoded, then shown.
        const GitResult result = QCoro::waitFor(service.gitWithPaths(
            repository, {QStringLiteral("diff"), QStringLiteral("--no-ext-diff"), QStringLiteral("--no-color"),
                         QStringLiteral("--unified=3"), QStringLiteral("--"), QStringLiteral("gen.txt")}));
        diff = GitFileDiff{QString(), result.standardOutput, false};
    } else {
        diff = QCoro::waitFor(service.diffFile(repository, GitChange{QStringLiteral("gen.txt"), QStringLiteral(" M")}));
    }
    auto *dialog = new FileDiffDialog(QStringLiteral("gen.txt"), diff, Theme::lightTheme());
    dialog->show();
    QCoreApplication::processEvents();
    const double opened = double(timer.nsecsElapsed()) / 1e6;
    const qint64 peak = bench::statusKilobytes("VmHWM:");
    delete dialog;

    const char *how = whole ? "read whole" : "as Tarnwick reads it";
    std::printf("git's diff output:                %lld MB\n", bytes / (1024 * 1024));
    std::printf("git diff into a pipe:             %.0f ms\n", floor);
    std::printf("diff dialog built (%s): %.0f ms\n", how, opened);
    std::printf("peak over idle:                   %lld MB\n", (peak - idle) / 1024);
    std::printf("ROW|diff of a 220 MB generated file opened, %s|%.0f|%.0f|git diff into a pipe|ms\n", how, opened,
                floor);
    std::printf("ROW|peak memory, that diff open, %s|%lld|%lld|the idle process|MB\n", how, peak / 1024, idle / 1024);
    return 0;
}
