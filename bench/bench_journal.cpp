// What the action journal costs an action on a large repository: keeping the moment after it (its
// changes into the store), keeping the commits it took off a branch, reading the reflog, writing
// and reading a journal of 1,000 entries, and a return to a kept moment. Each beside git's own
// command into a pipe where there is one.
// Run: bench_journal [mode] (a mode of repositoryForMode; the 100k-commit default).
#include "LargeRepository.h"
#include "Median.h"
#include "ShellTime.h"

#include "Await.h"
#include "app/recovery/ActionJournal.h"
#include "app/recovery/RecoveryController.h"
#include "git/GitService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace tarnwick;

namespace {

QString gitOutput(const QString &folder, const QStringList &arguments)
{
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), arguments);
    git.waitForFinished(-1);
    return QString::fromUtf8(git.readAllStandardOutput());
}

template<typename Work>
double milliseconds(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void row(const char *what, double ours, double floor, const char *floorWhat)
{
    if (floor < 0)
        std::printf("%-58s %9.1f ms\n", what, ours);
    else
        std::printf("%-58s %9.1f ms   floor %9.1f ms (%s)\n", what, ours, floor, floorWhat);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString cache = QDir::currentPath() + QStringLiteral("/bench-cache");
    const bench::ModeRepository repository = bench::repositoryForMode(cache, mode);
    const QString path = repository.path;
    GitService git;
    const QString cd = QStringLiteral("cd '") + path + QStringLiteral("' && ");
    const QString statusBefore = gitOutput(path, {QStringLiteral("status"), QStringLiteral("--porcelain")});
    std::printf("%s: %lld changed or new files\n", repository.label,
                qlonglong(statusBefore.count(u'\n')));

    // The moment after an action: HEAD, and the changes kept in the store.
    std::optional<KeptState> kept;
    QList<double> keeps;
    for (int round = 0; round < 3; ++round)
        keeps.append(milliseconds([&] {
            kept = test::await(git.keepState(path, QStringLiteral("refs/tarnwick/journal/bench-") + QString::number(round)));
        }));
    row("keep the moment (status, changes into the store)", bench::median(keeps),
        bench::shellMilliseconds(cd + QStringLiteral("git stash create >/dev/null")), "git stash create");
    if (!kept) {
        std::printf("the moment could not be kept\n");
        return 1;
    }

    // What the journal adds to an action that changes nothing: its entry, as every action makes it.
    const auto shared = std::make_shared<GitService>();
    const auto entry = std::make_shared<std::optional<JournalEntry>>();
    const Workspace::GitAction nothing = [](std::shared_ptr<GitService>, QString) -> QCoro::Task<GitResult> {
        co_return GitResult{};
    };
    const Workspace::GitAction journalled = RecoveryController::journaled(nothing, QStringLiteral("tag"), QString(), entry);
    row("the journal's entry of one action", milliseconds([&] { test::await(journalled(shared, path)); }), -1, "");

    // Commits taken off a branch: none (the usual case), then five.
    row("keep dropped commits: none dropped", milliseconds([&] { test::await(git.keepCommits(path, {kept->head})); }),
        bench::shellMilliseconds(cd + QStringLiteral("git rev-list --objects HEAD --not --all >/dev/null")),
        "git rev-list --objects HEAD --not --all");
    const QString dropped = gitOutput(path, {QStringLiteral("commit-tree"), QStringLiteral("-p"), kept->head,
                                             QStringLiteral("-m"), QStringLiteral("dropped"), kept->head + QStringLiteral("^{tree}")})
                                .trimmed();
    row("keep dropped commits: one dropped", milliseconds([&] { test::await(git.keepCommits(path, {dropped})); }), -1, "");

    row("reflog moves, 200", milliseconds([&] { test::await(git.reflogMoves(path, 200)); }),
        bench::shellMilliseconds(cd + QStringLiteral("git reflog show -n 201 HEAD >/dev/null")), "git reflog show -n 201");
    row("why a moment cannot be returned to", milliseconds([&] { test::await(git.stateObstacle(path, *kept)); }), -1, "");

    // A journal of 1,000 entries: appending one, reading all.
    QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("journal.json"));
    for (int i = 0; i < int(journal::keptEntries); ++i) {
        JournalEntry entry;
        entry.id = QString::number(i);
        entry.at = QDateTime::currentDateTimeUtc();
        entry.action = QStringLiteral("commit");
        entry.subject = QStringLiteral("Коммит номер ") + QString::number(i);
        entry.before = *kept;
        entry.after = *kept;
        journal::append(file, entry);
    }
    JournalEntry last;
    last.id = QStringLiteral("last");
    last.at = QDateTime::currentDateTimeUtc();
    last.action = QStringLiteral("commit");
    row("journal of 1,000 entries: append one", milliseconds([&] { journal::append(file, last); }), -1, "");
    row("journal of 1,000 entries: read", milliseconds([&] { journal::read(file); }), -1, "");

    // A return to the kept moment, from a clean tree at the same commit.
    QProcess::execute(QStringLiteral("git"), {QStringLiteral("-C"), path, QStringLiteral("reset"), QStringLiteral("-q"),
                                              QStringLiteral("--hard")});
    GitResult returned;
    const double back = milliseconds([&] { returned = test::await(git.returnToState(path, *kept)); });
    row("return to the moment (reset, clean, changes written back)", back, -1, "");
    if (returned.exitCode != 0)
        std::printf("the return failed: %s\n", qPrintable(returned.message().left(400)));
    const QString statusAfter = gitOutput(path, {QStringLiteral("status"), QStringLiteral("--porcelain")});
    std::printf("the working tree after the return is %s\n",
                statusAfter == statusBefore ? "as it was" : "NOT as it was");
    return statusAfter == statusBefore ? 0 : 1;
}
