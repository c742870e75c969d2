// The commit history dialog on a linear repository of 1,000,000 commits: the time to its first
// screen and until it holds every commit, each beside git's own log into a pipe, and the memory the
// open dialog with every row adds to the idle window. Run: QT_QPA_PLATFORM=offscreen bench_history
#include "LargeRepository.h"
#include "ProcessMemory.h"
#include "ShellTime.h"

#include "dialogs/CommitHistoryDialog.h"
#include "dialogs/CommitHistoryList.h"
#include "git/CommitLog.h"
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

double gitLogMilliseconds(const QString &repository, const QString &tail)
{
    // Times git log in the same format the history dialog parses, piped into `tail`. Only the wall
    // time of the whole shell is kept.
    return bench::shellMilliseconds(
        QStringLiteral("git -C '%1' log --date=iso-strict '%2' | %3 >/dev/null").arg(repository, CommitLog::format(), tail));
}

QCoro::Task<GitResult> tracked(GitService *service, QString repository, std::shared_ptr<CommitLog> log, QObject *owner,
                               std::function<void()> grown, bool *done)
{
    // `done` is set only after the stream has finished, which lets main tell "first rows shown"
    // apart from "history fully loaded".
    GitResult result = co_await service->streamHistory(std::move(repository), std::move(log), owner, std::move(grown));
    *done = true;
    co_return result;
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
    // Lets the window be mapped and painted first, so the dialog's timing does not include the
    // window's first show.
    QTest::qWait(200);

    // Without git's commit-graph file (as a fresh clone has none), then with it.
    for (const bool commitGraph : {false, true}) {
        // Both commit-graph forms are removed every round, so the first round has none and the
        // second sees only the freshly written one.
        QFile::remove(repository + QStringLiteral("/.git/objects/info/commit-graph"));
        QDir(repository + QStringLiteral("/.git/objects/info/commit-graphs")).removeRecursively();
        if (commitGraph)
            QProcess::execute(QStringLiteral("git"), {QStringLiteral("-C"), repository, QStringLiteral("commit-graph"),
                                                      QStringLiteral("write"), QStringLiteral("--reachable")});
        // The first run is discarded. It only brings the pack and commit-graph into the page cache
        // before the measured runs.
        gitLogMilliseconds(repository, QStringLiteral("wc -c")); // warm the caches
        const double gitWhole = gitLogMilliseconds(repository, QStringLiteral("wc -c"));
        const double gitScreen = gitLogMilliseconds(repository, QStringLiteral("head -n 40"));

        // Idle RSS is read before the service and dialog exist. The peak is reset here, so VmHWM
        // later covers only the dialog's lifetime.
        const qint64 idle = bench::statusKilobytes("VmRSS:");
        bench::resetPeak();
        GitService service;
        bool done = false;
        HistoryRequest request;
        // `service` and `done` are captured by reference. Both outlive the dialog, which is
        // deleted before the iteration ends.
        request.loadHistory = [&service, &done, repository](QObject *owner, std::shared_ptr<CommitLog> log,
                                                            std::function<void()> grown) {
            return tracked(&service, repository, std::move(log), owner, std::move(grown), &done);
        };
        request.canRollback = true;
        QElapsedTimer timer;
        timer.start();
        auto *dialog = new CommitHistoryDialog(request, Theme::lightTheme(), &window);
        dialog->show();
        // The first screen: the list shown with as many rows as it has room for.
        const int screen = dialog->list()->viewport()->height() / HistoryDelegate::rowHeight + 1;
        // Events are processed with a 5 ms cap per wait, so the check runs soon after each batch
        // of rows arrives.
        while (dialog->face() != QStringLiteral("list") || dialog->list()->model()->rowCount() < screen)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double firstScreen = double(timer.nsecsElapsed()) / 1e6;
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double filled = double(timer.nsecsElapsed()) / 1e6;
        // Rows added after `done` are still being counted and painted. The row count is read only
        // after this pause.
        QTest::qWait(200); // the last rows counted and drawn
        const int rows = dialog->list()->model()->rowCount();
        // Scrolling to the end makes the list lay out and draw its last rows, so the resident
        // figure includes them.
        dialog->list()->scrollToBottom();
        QTest::qWait(100);
        const qint64 peak = bench::statusKilobytes("VmHWM:");
        const qint64 open = bench::statusKilobytes("VmRSS:");
        // Deleted before `service` goes out of scope at the end of the iteration.
        delete dialog;
        QTest::qWait(100);

        const char *graph = commitGraph ? "with" : "without";
        std::printf("\n%s a commit-graph\n", graph);
        std::printf("commits in the list:            %d\n", rows);
        std::printf("first screen (%d rows):         %.0f ms (git log | head -n 40: %.0f ms)\n", screen, firstScreen, gitScreen);
        std::printf("until the list holds them all:  %.0f ms (git log into a pipe: %.0f ms)\n", filled, gitWhole);
        std::printf("resident, idle window:          %lld MB\n", idle / 1024);
        std::printf("resident with all rows:         %lld MB (+%lld MB over idle)\n", open / 1024, (open - idle) / 1024);
        std::printf("peak with the dialog open:      %lld MB (+%lld MB over idle)\n", peak / 1024, (peak - idle) / 1024);
        std::printf("ROW|history first screen, 1M commits, %s commit-graph|%.0f|%.0f|git log | head -n 40|ms\n", graph,
                    firstScreen, gitScreen);
        std::printf("ROW|history whole list, 1M commits, %s commit-graph|%.0f|%.0f|git log into a pipe|ms\n", graph, filled,
                    gitWhole);
        std::printf("ROW|resident with all 1M rows, %s commit-graph|%lld|%lld|the idle window|MB\n", graph, open / 1024,
                    idle / 1024);
    }
    return 0;
}
