// The commit history dialog on a linear repository of 1,000,000 commits: the wall time of git's own
// log into a pipe, the time until the dialog's list holds every commit, their ratio, and the peak
// memory the open dialog adds to the idle window. Run: QT_QPA_PLATFORM=offscreen bench_history
#include "LargeRepository.h"
#include "ProcessMemory.h"

#include "dialogs/CommitHistoryDialog.h"
#include "git/GitService.h"
#include "git/SnapshotParsers.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QTest>
#include <cstdio>

using namespace tarnwick;

namespace {

double gitLogMilliseconds(const QString &repository)
{
    // Git's output goes into a pipe and is thrown away: the floor any reader can reach.
    const QString command = QStringLiteral("git -C '%1' log --topo-order --date=iso-strict '%2' | wc -c >/dev/null")
                                .arg(repository, snapshot::commitFormat());
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-cache");
    const QString repository = bench::ensureLargeRepository(cache, bench::millionCommits());
    QWidget window;
    window.resize(1320, 860);
    window.show();
    QTest::qWait(200);

    // Without git's commit-graph file (as a fresh clone has none), then with it.
    for (const bool commitGraph : {false, true}) {
        QFile::remove(repository + QStringLiteral("/.git/objects/info/commit-graph"));
        QDir(repository + QStringLiteral("/.git/objects/info/commit-graphs")).removeRecursively();
        if (commitGraph)
            QProcess::execute(QStringLiteral("git"), {QStringLiteral("-C"), repository, QStringLiteral("commit-graph"),
                                                      QStringLiteral("write"), QStringLiteral("--reachable")});
        gitLogMilliseconds(repository); // warm the caches
        const double git = gitLogMilliseconds(repository);

        const qint64 idle = bench::statusKilobytes("VmRSS:");
        bench::resetPeak();
        GitService service;
        HistoryRequest request{[&service, repository](QObject *owner, std::shared_ptr<CommitLog> log,
                                                      std::function<void()> grown) {
                                   return service.streamHistory(repository, std::move(log), owner, std::move(grown));
                               },
                               true, {}};
        QElapsedTimer timer;
        timer.start();
        auto *dialog = new CommitHistoryDialog(request, Theme::lightTheme(), &window);
        dialog->show();
        while (dialog->face() == QStringLiteral("loading"))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double filled = double(timer.nsecsElapsed()) / 1e6;
        const int rows = dialog->list()->model()->rowCount();
        QTest::qWait(200); // drawn once
        const qint64 peak = bench::statusKilobytes("VmHWM:");
        const qint64 open = bench::statusKilobytes("VmRSS:");
        delete dialog;
        QTest::qWait(100);

        std::printf("\n%s a commit-graph\n", commitGraph ? "with" : "without");
        std::printf("commits in the list:            %d\n", rows);
        std::printf("git log into a pipe:            %.0f ms\n", git);
        std::printf("until the list holds them all:  %.0f ms\n", filled);
        std::printf("ratio:                          %.2f (target <= 1.5)\n", filled / git);
        std::printf("resident, idle window:          %lld MB\n", idle / 1024);
        std::printf("peak with the dialog open:      %lld MB (+%lld MB over idle, target <= 200)\n", peak / 1024,
                    (peak - idle) / 1024);
        std::printf("resident with the dialog open:  %lld MB\n", open / 1024);
        std::printf("resident after it closed:       %lld MB\n", bench::statusKilobytes("VmRSS:") / 1024);
        const char *graph = commitGraph ? "with" : "without";
        std::printf("ROW|history dialog filled, 1M commits, %s commit-graph|%.0f|%.0f|git log with the same arguments into a pipe|ms\n",
                    graph, filled, git);
        std::printf("ROW|peak memory, 1M history open, %s commit-graph|%lld|%lld|the idle window with it open|MB\n", graph,
                    peak / 1024, idle / 1024);
    }
    return 0;
}
