// Times GitService::load on a large repository beside each of its seven git commands run alone.
// The seven run together, so a load should take about as long as the slowest one.
#include "LargeRepository.h"
#include "Median.h"

#include "Await.h"
#include "git/GitService.h"
#include "git/SnapshotParsers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tarnwick;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = 9;
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-cache");
    const QString repository = bench::ensureLargeRepository(cache);

    GitService service;
    test::await(service.checkGitInstallation());

    RepositorySnapshot last;
    const double load = bench::medianMilliseconds(rounds, [&] { last = test::await(service.load(repository)); });

    const QList<std::pair<const char *, QStringList>> commands{
        {"branch", snapshot::branchArguments()},          {"status", snapshot::statusArguments()},
        {"log (recent)", snapshot::recentCommitArguments()}, {"remote", snapshot::remoteArguments()},
        {"tag", snapshot::tagArguments()},                {"rev-parse", snapshot::topLevelArguments()},
        {"log (graph)", snapshot::graphArguments({})},
    };
    std::printf("repository: %s\n", qPrintable(repository));
    std::printf("snapshot: %lld branches, %lld tags, %lld changes, %lld graph rows\n",
                static_cast<long long>(last.branches.size()), static_cast<long long>(last.tags.size()),
                static_cast<long long>(last.changes.size()), static_cast<long long>(last.graph.size()));
    double slowest = 0;
    double sum = 0;
    const char *slowestName = "";
    for (const auto &command : commands) {
        const char *name = command.first;
        const QStringList &arguments = command.second;
        const double alone = bench::medianMilliseconds(rounds, [&] { test::await(service.git(repository, arguments)); });
        std::printf("  %-14s %8.1f ms alone\n", name, alone);
        sum += alone;
        if (alone > slowest) {
            slowest = alone;
            slowestName = name;
        }
    }
    const int cores = QThread::idealThreadCount();
    std::printf("all seven alone, one after another: %.1f ms; spread over %d cores at best: %.1f ms (ratio %.2f)\n",
                sum, cores, sum / cores, std::max(sum / cores, slowest) / slowest);
    // The floor set by the machine: the same seven children started together by a plain shell.
    QStringList script;
    for (const auto &command : commands) {
        QStringList quoted;
        for (const QString &argument : command.second)
            quoted << u'\'' + argument + u'\'';
        script << QStringLiteral("git ") + quoted.join(u' ') + QStringLiteral(" >/dev/null &");
    }
    script << QStringLiteral("wait");
    const double together = bench::medianMilliseconds(rounds, [&] {
        QProcess shell;
        shell.setWorkingDirectory(repository);
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script.join(u'\n')});
        shell.waitForFinished(-1);
    });
    std::printf("the seven started together by sh: %.1f ms (ratio %.2f to the slowest alone)\n", together,
                together / slowest);
    std::printf("GitService::load median: %.1f ms; slowest command alone (%s): %.1f ms; ratio %.2f\n", load,
                slowestName, slowest, load / slowest);
    return 0;
}
