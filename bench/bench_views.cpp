// Times the heavy screens of everyday work: drawing the dashboard for a repository with 10,000 and
// 100,000 changed files, and opening a 50,000-line diff and a one-line 5 MB diff. Offscreen,
// median of several runs.
#include "dialogs/FileDiffDialog.h"
#include "views/Dashboard.h"
#include "widgets/Icons.h"
#include "widgets/Theme.h"

#include "Median.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tarnwick;

namespace {


// Builds a dirty snapshot with `files` changes spread over 100 module folders, with the four
// status codes cycling. For example, i = 5 in generation 2 gives "src/module5/file5-2.cpp" with
// status "M ". The generation suffix makes snapshots of different generations differ in every
// path.
std::shared_ptr<const RepositorySnapshot> bigSnapshot(int files, int generation)
{
    auto snapshot = std::make_shared<RepositorySnapshot>();
    snapshot->name = QStringLiteral("big");
    snapshot->path = QStringLiteral("/home/ann/big");
    snapshot->branch = QStringLiteral("main");
    snapshot->clean = false;
    static const QString statuses[] = {QStringLiteral(" M"), QStringLiteral("M "), QStringLiteral("??"),
                                       QStringLiteral("MM")};
    for (int i = 0; i < files; ++i) {
        snapshot->changes.append(GitChange{QStringLiteral("src/module%1/file%2-%3.cpp").arg(i % 100).arg(i).arg(generation),
                                           statuses[i % 4]});
    }
    return snapshot;
}

QString bigDiff(int lines)
{
    QString text = QStringLiteral("diff --git a/big.txt b/big.txt\n--- a/big.txt\n+++ b/big.txt\n");
    for (int i = 0; i < lines; ++i) {
        if (i % 40 == 0)
            text += QStringLiteral("@@ -%1,40 +%1,40 @@\n").arg(i);
        text += (i % 3 == 0 ? u'+' : i % 3 == 1 ? u'-' : u' ') + QStringLiteral("line %1 of a long generated file\n").arg(i);
    }
    return text;
}

// A repository with `count` local branches; `generation` renames them.
std::shared_ptr<const RepositorySnapshot> branchesSnapshot(int count, int generation)
{
    auto snapshot = std::make_shared<RepositorySnapshot>();
    snapshot->name = QStringLiteral("branches");
    snapshot->path = QStringLiteral("/home/ann/branches");
    snapshot->branch = QStringLiteral("main");
    // main is the only branch marked current. The loop starts at 1, so `count` includes main: 500
    // gives main plus 499 feature branches.
    snapshot->branches.append(GitBranch{QStringLiteral("main"), true});
    for (int i = 1; i < count; ++i)
        snapshot->branches.append(GitBranch{QStringLiteral("feature/topic-%1-%2").arg(i).arg(generation)});
    return snapshot;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    icons::ensureFont();
    const Theme &theme = Theme::lightTheme();
    qApp->setStyleSheet(theme.styleSheet());
    const int rounds = 7;

    Dashboard dashboard({});
    dashboard.resize(1300, 900);
    dashboard.show();
    int generation = 0;
    // "branches" times only the many-branches dashboard.
    const bool onlyBranches = argc > 1 && qstrcmp(argv[1], "branches") == 0;
    // With the "branches" argument the list is empty, so both changed-file sizes are skipped.
    for (const int files : onlyBranches ? std::initializer_list<int>{} : std::initializer_list<int>{10000, 100000}) {
        // A new snapshot each time, as after a reload (made beforehand), then one complete paint.
        QList<std::shared_ptr<const RepositorySnapshot>> fresh;
        // rounds + 1 snapshots are built before timing, so building them stays outside the
        // measurement, and takeLast gives each timed call one that was never shown.
        for (int i = 0; i <= rounds; ++i)
            fresh.append(bigSnapshot(files, ++generation));
        const double draw = bench::medianMilliseconds(rounds, [&] {
            dashboard.render(fresh.takeLast(), false, QStringLiteral("Готово"), false, QString(), theme);
            // grab paints the whole widget offscreen, so each timing includes drawing as well as
            // the render call.
            dashboard.grab();
        });
        const auto sameSnapshot = bigSnapshot(files, 0);
        // This untimed render makes sameSnapshot the one on screen, so the timed calls below
        // repeat a snapshot already shown, with only the second argument and the status text
        // changing.
        dashboard.render(sameSnapshot, false, QString(), false, QString(), theme);
        const double redraw = bench::medianMilliseconds(rounds, [&] {
            dashboard.render(sameSnapshot, true, QStringLiteral("Работаю…"), false, QString(), theme);
            dashboard.grab();
        });
        std::printf("dashboard, %d changed files: new snapshot drawn in %.1f ms; same snapshot redrawn in %.1f ms\n",
                    files, draw, redraw);
        // The ROW lines are '|'-separated fields for machine reading. '-' fills the two columns
        // that bench_window uses for a floor value.
        std::printf("ROW|dashboard, new snapshot of %d changes drawn|%.1f|-|-|ms\n", files, draw);
        std::printf("ROW|dashboard redrawn, %d changes|%.1f|-|-|ms\n", files, redraw);
    }

    // Hundreds of branches: the first frame with a new list, then every chip made; a reload that
    // leaves the branches as they were; and one with a branch more.
    {
        const int branches = 500;
        QList<std::shared_ptr<const RepositorySnapshot>> fresh;
        for (int i = 0; i <= rounds; ++i)
            fresh.append(branchesSnapshot(branches, ++generation));
        QList<double> drawnIn, complete;
        std::shared_ptr<const RepositorySnapshot> shown;
        // `none` is a copy of a one-branch snapshot with its branches cleared. Rendering it before
        // each round brings the chips back to zero, so every round builds all of them.
        auto none = std::make_shared<RepositorySnapshot>(*branchesSnapshot(1, 0));
        none->branches.clear();
        for (int i = 0; i < rounds; ++i) {
            // From a list without branches, so every chip is made.
            dashboard.render(none, false, QStringLiteral("Готово"), false, QString(), theme);
            dashboard.grab();
            QElapsedTimer all;
            all.start();
            shown = fresh.takeLast();
            dashboard.render(shown, false, QStringLiteral("Готово"), false, QString(), theme);
            dashboard.grab();
            // drawnIn covers only the render and the first grab; the remaining chips appear later,
            // through the event loop.
            const double drawn = all.nsecsElapsed() / 1e6;
            drawnIn.append(drawn);
            // The loop spins the event loop until 500 widgets named branchChip exist. complete is
            // the total minus the first frame, which is the time the remaining chips took.
            while (dashboard.findChildren<QWidget *>(QStringLiteral("branchChip")).size() < branches)
                QCoreApplication::processEvents();
            dashboard.grab();
            complete.append(all.nsecsElapsed() / 1e6 - drawn);
        }
        // The median takes a copy, sorts it and returns the middle element. With 7 rounds that is
        // index 3, the fourth smallest value.
        const auto median = [](QList<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        const double first = median(drawnIn);
        const double rest = median(complete);
        const double reload = bench::medianMilliseconds(rounds, [&] {
            // A new pointer to an equal copy, so render sees a new snapshot whose branches are
            // unchanged.
            auto same = std::make_shared<const RepositorySnapshot>(*shown);
            dashboard.render(same, false, QStringLiteral("Готово"), false, QString(), theme);
            dashboard.grab();
        });
        // A branch made: its name sorts first, so every chip shows another branch, and one is added.
        const double added = bench::medianMilliseconds(rounds, [&] {
            auto more = std::make_shared<RepositorySnapshot>(*shown);
            // "a-new-branch-…" sorts before "feature/…" and "main", so every chip moves. Because
            // shown becomes `more`, each round adds one more branch: 501, then 502, and so on.
            more->branches.prepend(GitBranch{QStringLiteral("a-new-branch-%1").arg(++generation)});
            dashboard.render(more, false, QStringLiteral("Готово"), false, QString(), theme);
            // The wait ends once the chip count matches this round's branch count, so the timing
            // covers every chip.
            while (dashboard.findChildren<QWidget *>(QStringLiteral("branchChip")).size() < more->branches.size())
                QCoreApplication::processEvents();
            dashboard.grab();
            shown = more;
        });
        std::printf("dashboard, %d branches: first frame %.1f ms, the other chips %.1f ms after; reload with the same branches %.1f ms;"
                    " one branch more %.1f ms\n",
                    branches, first, rest, reload, added);
        std::printf("ROW|dashboard, %d branches where there were none, first frame|%.1f|-|-|ms\n", branches, first);
        std::printf("ROW|dashboard, those %d branches, the other chips made after the first frame|%.1f|-|-|ms\n", branches, rest);
        std::printf("ROW|dashboard, reload keeping %d branches|%.1f|-|-|ms\n", branches, reload);
        std::printf("ROW|dashboard, a branch added to %d, every chip drawn|%.1f|-|-|ms\n", branches, added);
    }

    // In branches mode the run ends here and the diff timings are skipped.
    if (onlyBranches)
        return 0;
    const auto openDiff = [&](const QString &text) {
        // Each timed call constructs the dialog, shows it and paints it. The dialog is destroyed
        // at the end of the lambda, so its teardown is inside the timing too.
        return bench::medianMilliseconds(rounds, [&] {
            FileDiffDialog dialog(QStringLiteral("big.txt"), GitFileDiff{QString(), text, false}, theme);
            dialog.show();
            dialog.grab();
        });
    };
    const double lines = openDiff(bigDiff(50000));
    std::printf("diff view, 50000 lines: opened and first drawn in %.1f ms\n", lines);
    std::printf("ROW|diff view opened, 50,000 lines|%.1f|-|-|ms\n", lines);
    // A minified file: one line of 5 MB.
    const QString longLine = QStringLiteral("diff --git a/min.js b/min.js\n@@ -1 +1 @@\n+") + QString(5 * 1024 * 1024, u'x') + u'\n';
    // The single added line is 5 × 1024 × 1024 = 5,242,880 'x' characters after the '+'.
    const double single = openDiff(longLine);
    std::printf("diff view, one 5 MB line: opened and first drawn in %.1f ms\n", single);
    std::printf("ROW|diff view opened, one 5 MB line|%.1f|-|-|ms\n", single);
    return 0;
}
