// Times GitService::load on a large repository beside each of its seven git commands run alone.
// The seven run together, so a load should take about as long as the slowest one.
// Modes: (none) 100,000 commits, 501 branches, 300 tags; "million" 1,000,000 linear commits with
// the commit-graph written, as Tarnwick leaves it; "million-fresh" the same without it, as a fresh
// clone has it; "deep-tags" 1,000,000 commits with 200 annotated tags through the history and the
// commit-graph written; "changes" 100,000 changed files.
#include "LargeRepository.h"
#include "Median.h"

#include "Await.h"
#include "git/GitService.h"
#include "git/SnapshotParsers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bench::ModeRepository chosen = bench::repositoryForMode(cache, mode);
    const QString repository = chosen.path;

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
    // The recent commits as git's topological order would give them: the same five on every shape here.
    const GitResult topological = test::await(service.git(
        repository, {QStringLiteral("log"), QStringLiteral("--all"), QStringLiteral("--topo-order"), QStringLiteral("-n"),
                     QStringLiteral("5"), QStringLiteral("--format=%H")}));
    QStringList ours;
    for (const GitCommit &commit : last.commits)
        ours.append(commit.hash);
    QStringList theirs;
    for (const QString &hash : topological.standardOutput.split(u'\n', Qt::SkipEmptyParts))
        theirs.append(hash.left(7));
    std::printf("recent commits as with --topo-order: %s\n", theirs == ours ? "the same" : "DIFFERENT");
    if (mode == u"million" || mode == u"million-fresh" || mode == u"deep-tags") {
        std::printf("ROW|snapshot load, %s|%.1f|%.1f|the slowest command alone (%s)|ms\n", chosen.label, load, slowest,
                    slowestName);
    } else if (mode == u"changes") {
        const double status = bench::medianMilliseconds(
            rounds, [&] { test::await(service.git(repository, {QStringLiteral("status"), QStringLiteral("--porcelain=v1")})); });
        std::printf("ROW|snapshot load, 100,000 changed files|%.1f|%.1f|git status --porcelain=v1 alone|ms\n", load, status);
    } else {
        std::printf("ROW|snapshot load, 100k commits, 501 branches, 300 tags|%.1f|%.1f|the seven commands started together by sh|ms\n",
                    load, together);
    }
    return 0;
}
