// What saving first costs, on the repository with 100,000 changed files: a commit with its undo
// record, a discard of one file, bringing it back, and the undo of the commit; each beside its floor.
// "Before" rows run the sequences the previous version ran: the commit recorded with two captures of
// the whole work state (git stash create), its undo by a hard reset and a stash apply, and the one
// file put aside through git's own stash list (push, then a ref, then drop).
// Run: bench_savefirst
#include "LargeRepository.h"
#include "Median.h"

#include "git/GitService.h"

#include "Await.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

using namespace tarnwick;

namespace {

GitResult must(GitResult result, const char *what)
{
    if (result.exitCode != 0)
        qFatal("%s failed: %s", what, qPrintable(result.message()));
    return result;
}

double since(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-cache");
    const bench::ModeRepository mode = bench::repositoryForMode(cache, QStringLiteral("changes"));
    const QString folder = mode.path;
    constexpr int rounds = 3;
    GitService service;
    test::await(service.checkGitInstallation());
    const auto git = [&](QStringList arguments, const char *what) {
        return must(test::await(service.git(folder, std::move(arguments))), what);
    };
    // One changed file of the work tree, its content kept to put back.
    const QString file = git({QStringLiteral("ls-files"), QStringLiteral("-m")}, "ls-files").standardOutput.section(u'\n', 0, 0);
    QFile probe(folder + u'/' + file);
    if (!probe.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file));
    const QByteArray edited = probe.readAll();
    probe.close();
    const QString staged = QStringLiteral("bench-staged.txt");

    QList<double> commitFloor, commitBefore, commitAfter, undoBefore, undoAfter;
    QList<double> discardBefore, discardAfter, restoreAfter;
    for (int round = 0; round < rounds; ++round) {
        const auto stageOne = [&] {
            QFile out(folder + u'/' + staged);
            if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray::number(round) + "\n") < 0)
                qFatal("cannot write the staged file");
            out.close();
            git({QStringLiteral("add"), QStringLiteral("--"), staged}, "add");
        };
        const auto dropCommit = [&] {
            git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--soft"), QStringLiteral("HEAD~1")}, "reset");
        };

        // The commit's own git run.
        stageOne();
        QElapsedTimer timer;
        timer.start();
        must(test::await(service.commit(folder, QStringLiteral("bench"))), "commit");
        commitFloor.append(since(timer));
        dropCommit();

        // Now: where HEAD stands, before and after; undone by moving the branch back.
        timer.restart();
        const std::optional<WorkState> headBefore = test::await(service.captureHead(folder));
        must(test::await(service.commit(folder, QStringLiteral("bench"))), "commit");
        const std::optional<WorkState> headAfter = test::await(service.captureHead(folder));
        commitAfter.append(since(timer));
        timer.restart();
        must(test::await(service.moveHeadBack(folder, *headBefore, *headAfter)), "undo");
        undoAfter.append(since(timer));

        // Before: the whole work state captured around the commit, undone by a reset and an apply.
        timer.restart();
        const std::optional<WorkState> stateBefore = test::await(service.captureState(folder));
        must(test::await(service.commit(folder, QStringLiteral("bench"))), "commit");
        const std::optional<WorkState> stateAfter = test::await(service.captureState(folder));
        commitBefore.append(since(timer));
        if (!stateBefore || !stateAfter)
            qFatal("the work state could not be captured");
        timer.restart();
        must(test::await(service.restoreState(folder, *stateBefore, *stateAfter)), "undo");
        undoBefore.append(since(timer));
        git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--"), staged}, "unstage");
        QFile::remove(folder + u'/' + staged);
        // The undo's safety copy, when one was kept, is not the benchmark's to keep.
        for (const SavedWork &entry : test::await(service.savedWork(folder, GitService::discardedPrefix())))
            test::await(service.deleteSaved(folder, entry.ref));

        // One file discarded, now: saved into the store, then put back as the last commit has it.
        const QString ref = GitService::discardedPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch());
        timer.restart();
        must(test::await(service.putAside(folder, {file}, ref, QStringLiteral("bench"))), "discard");
        discardAfter.append(since(timer));
        timer.restart();
        must(test::await(service.restoreSaved(folder, ref)), "restore");
        restoreAfter.append(since(timer));

        // One file discarded as before: through git's stash list, then under a ref of the repository.
        timer.restart();
        git({QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
             QStringLiteral("--untracked-files=all")},
            "status");
        git({QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), QStringLiteral("HEAD")}, "head");
        test::await(service.git(folder, {QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                                         QStringLiteral("refs/stash")}));
        must(test::await(service.gitWithPaths(folder, {QStringLiteral("stash"), QStringLiteral("push"),
                                                       QStringLiteral("--include-untracked"), QStringLiteral("--quiet"),
                                                       QStringLiteral("-m"), QStringLiteral("bench"), QStringLiteral("--"),
                                                       file})),
             "stash push");
        const QString saved = git({QStringLiteral("rev-parse"), QStringLiteral("refs/stash")}, "stash").standardOutput.trimmed();
        const QString oldRef = QStringLiteral("refs/bench-before/discarded");
        git({QStringLiteral("update-ref"), oldRef, saved}, "update-ref");
        git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("--quiet")}, "stash drop");
        git({QStringLiteral("for-each-ref"), QStringLiteral("refs/bench-before/")}, "for-each-ref");
        discardBefore.append(since(timer));
        git({QStringLiteral("stash"), QStringLiteral("apply"), QStringLiteral("--index"), QStringLiteral("--quiet"), saved},
            "stash apply");
        git({QStringLiteral("update-ref"), QStringLiteral("-d"), oldRef}, "update-ref -d");
        QFile check(folder + u'/' + file);
        if (!check.open(QIODevice::ReadOnly) || check.readAll() != edited)
            qFatal("the discarded file did not come back as it was");
    }

    const auto row = [](const char *figure, double ours, double floor, const char *floorIs) {
        std::printf("ROW|%s|%.0f|%.0f|%s|ms\n", figure, ours, floor, floorIs);
    };
    const auto alone = [](const char *figure, double ours) { std::printf("ROW|%s|%.0f|-|-|ms\n", figure, ours); };
    std::printf("%s: median of %d rounds\n", mode.label, rounds);
    row("commit with its undo record, 100,000 changed files (now: where HEAD stands)", bench::median(commitAfter),
        bench::median(commitFloor), "git commit alone");
    row("commit with its undo record, 100,000 changed files (before: the whole work state twice)",
        bench::median(commitBefore), bench::median(commitFloor), "git commit alone");
    alone("undo of that commit, now (the branch moved back)", bench::median(undoAfter));
    alone("undo of that commit, before (hard reset and stash apply)", bench::median(undoBefore));
    alone("one file discarded, 100,000 changed files, now (saved into the store first)", bench::median(discardAfter));
    alone("one file discarded, 100,000 changed files, before (through git's stash list)", bench::median(discardBefore));
    alone("that file brought back from the store", bench::median(restoreAfter));
    return 0;
}
