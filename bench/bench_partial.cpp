// Staging a selection of lines in a diff of 50,000 changed lines (one file of 25,000 lines, each one
// changed): the diff read again, parsed, the patch of every other line made and applied to the index.
// Its floor: git's own diff of the file and `git apply --cached` of the whole of it, in one shell.
// Run: bench_partial
#include "Median.h"

#include "git/GitService.h"
#include "git/PartialPatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace tarnwick;

namespace {

void git(const QString &folder, const QStringList &arguments)
{
    // Runs git with -C on the folder and aborts the whole benchmark on a nonzero exit.
    QProcess process;
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-C"), folder} + arguments);
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        qFatal("git %s failed: %s", qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
}

void write(const QString &path, const char *prefix, int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += prefix + QByteArray::number(i) + "\tsome code with a tab and trailing space \n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int lines = 25000;
    constexpr int rounds = 5;
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("repo"));
    QDir().mkpath(folder);
    git(folder, {QStringLiteral("init"), QStringLiteral("-q")});
    git(folder, {QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Bench")});
    git(folder, {QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("bench@example.invalid")});
    const QString file = folder + QStringLiteral("/big.txt");
    // The "old " prefix is committed and then replaced by "new " on all 25,000 lines. That yields
    // 25,000 removals plus 25,000 additions, the 50,000 changed lines.
    write(file, "old ", lines);
    git(folder, {QStringLiteral("add"), QStringLiteral("big.txt")});
    git(folder, {QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("base")});
    write(file, "new ", lines);

    GitService service;
    QList<double> floors;
    QList<double> ours;
    qsizetype diffLines = 0;
    for (int round = 0; round < rounds; ++round) {
        // Resetting the index at the start of each round means both the floor and our run start
        // from nothing staged.
        git(folder, {QStringLiteral("reset"), QStringLiteral("-q")});
        QElapsedTimer timer;
        timer.start();
        QProcess sh;
        // The floor stages the whole file through one shell: diff into a scratch patch, then apply
        // it to the index.
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("cd '%1' && git diff -- big.txt > '%2' && git apply --cached '%2'")
                                            .arg(folder, scratch.filePath(QStringLiteral("whole.patch")))});
        sh.waitForFinished(-1);
        floors.append(double(timer.nsecsElapsed()) / 1e6);
        // Undoes the floor's staging, so our patch applies against the committed index.
        git(folder, {QStringLiteral("reset"), QStringLiteral("-q")});

        // As the diff view does it: the shown side read again (to refuse a changed file), parsed, the
        // patch of the selection made and applied.
        const RawDiff shown = QCoro::waitFor(service.rawDiff(folder, QStringLiteral("big.txt"), false, false));
        timer.restart();
        const RawDiff again = QCoro::waitFor(service.rawDiff(folder, QStringLiteral("big.txt"), false, false));
        // The byte comparison mirrors the view's refusal to stage when the file changed after it
        // was shown.
        if (again.bytes != shown.bytes)
            qFatal("the diff changed between two reads");
        const std::optional<FileDiffHunks> hunks = FileDiffHunks::parse(again.bytes);
        if (!hunks)
            qFatal("the diff did not parse");
        FileDiffHunks::Selection selection;
        diffLines = 0;
        for (int h = 0; h < hunks->hunks.size(); ++h) {
            const QList<FileDiffHunks::Line> &hunkLines = hunks->hunks[h].lines;
            for (int l = 0; l < hunkLines.size(); ++l) {
                diffLines += 1;
                if (hunkLines[l].isChange() && l % 2 == 0)
                    selection.insert({h, l});
            }
        }
        const QByteArray patch = hunks->patch(selection, FileDiffHunks::Direction::Stage);
        const GitResult applied = QCoro::waitFor(service.applyPatch(folder, patch, true, false));
        // The time is taken before the exit check, so a failed apply still aborts rather than
        // being averaged in.
        ours.append(double(timer.nsecsElapsed()) / 1e6);
        if (applied.exitCode != 0)
            qFatal("the patch did not apply: %s", qPrintable(applied.message()));
    }
    std::printf("lines in the diff:                    %lld\n", static_cast<long long>(diffLines));
    // Each figure is the median of the five rounds. Five values make it the third-smallest.
    std::printf("selection staged (median of %d):       %.0f ms\n", rounds, bench::median(ours));
    std::printf("git diff + git apply --cached, whole: %.0f ms\n", bench::median(floors));
    std::printf("ROW|every other line of a 50,000-line diff staged|%.0f|%.0f|git diff + git apply --cached of the whole file|ms\n",
                bench::median(ours), bench::median(floors));
    return 0;
}
