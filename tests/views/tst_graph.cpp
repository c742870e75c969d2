/*
 * Tests the branch graph on small hand-built histories. The pieces checked are lane assignment,
 * the counts and sizes GraphLayout derives, the lines and nodes GraphPainter lays out and paints,
 * and the badges and labels of commit details. Rows come from a helper that gives each commit a
 * one-letter name and names its parents. GraphLayout::of feeds GraphPainter and BranchGraphView.
 * The last test drives TarnwickAppState through deleting a merged branch and checks that the
 * deletion shows up as a tag on that commit's graph row.
 */
#include "app/TarnwickAppState.h"
#include "app/history/HistoryController.h"
#include "views/graph/BranchGraphView.h"
#include "views/graph/GraphCommitDetails.h"
#include "views/graph/GraphLayout.h"
#include "views/graph/GraphPainter.h"
#include "views/graph/GraphTimeline.h"
#include "widgets/Theme.h"

#include "AppHarness.h"
#include "Await.h"

#include <QLabel>
#include <QPainter>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

// Registered so that a list of rows can serve as a QTest data column.
Q_DECLARE_METATYPE(QList<GitGraphRow>)

namespace {

// A row named by one letter, with parents named likewise; "z…" parents lie outside the rows.
GitGraphRow row(const QString &name, const QStringList &parents = {}, const QString &refs = {})
{
    // Author, subject prefix and timestamp are the same for every row, so rows differ only in
    // name, parents and refs.
    return GitGraphRow{name, parents, u"Коммит "_s + name, u"Анна"_s, QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC), refs};
}

} // namespace

// The branch graph: lanes, derived values and painting geometry on small hand-drawn histories.
class GraphTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row lists the expected lane per commit in order. For "two tips, one parent", x takes
    // lane 0 and awaits p there, and y needs lane 1. p then lands back in lane 0.
    void lanes_data()
    {
        QTest::addColumn<QList<GitGraphRow>>("rows");
        QTest::addColumn<QList<int>>("lanes");
        QTest::newRow("straight line") << QList<GitGraphRow>{row(u"c"_s, {u"b"_s}), row(u"b"_s, {u"a"_s}), row(u"a"_s)}
                                       << QList<int>{0, 0, 0};
        QTest::newRow("merge") << QList<GitGraphRow>{row(u"m"_s, {u"a"_s, u"b"_s}), row(u"a"_s), row(u"b"_s)}
                               << QList<int>{0, 0, 1};
        QTest::newRow("two tips, one parent")
            << QList<GitGraphRow>{row(u"x"_s, {u"p"_s}), row(u"y"_s, {u"p"_s}), row(u"p"_s)} << QList<int>{0, 1, 0};
        // y's parent zz never appears among the rows, so lane 1 is not held for it and q reuses
        // it.
        QTest::newRow("parent outside frees the lane")
            << QList<GitGraphRow>{row(u"x"_s, {u"p"_s}), row(u"y"_s, {u"zz"_s}), row(u"q"_s), row(u"p"_s)}
            << QList<int>{0, 1, 1, 0};
        QTest::newRow("octopus") << QList<GitGraphRow>{row(u"m"_s, {u"a"_s, u"b"_s, u"c"_s}), row(u"a"_s), row(u"b"_s), row(u"c"_s)}
                                 << QList<int>{0, 0, 1, 2};
        // x in lane 0 already awaits b. m goes to lane 1 and its first parent a follows there,
        // while b stays in x's lane 0.
        QTest::newRow("second parent already awaited")
            << QList<GitGraphRow>{row(u"x"_s, {u"b"_s}), row(u"m"_s, {u"a"_s, u"b"_s}), row(u"a"_s), row(u"b"_s)}
            << QList<int>{0, 1, 1, 0};
        // An empty history gives an empty lane list.
        QTest::newRow("empty") << QList<GitGraphRow>{} << QList<int>{};
    }
    void lanes()
    {
        QFETCH(QList<GitGraphRow>, rows);
        QFETCH(QList<int>, lanes);
        QCOMPARE(GraphTimeline::assignLanes(rows), lanes);
    }

    void derivedValues()
    {
        const QList<GitGraphRow> rows{row(u"x"_s, {u"p"_s}), row(u"y"_s, {u"p"_s}), row(u"m"_s, {u"p"_s, u"zz"_s}),
                                      row(u"p"_s)};
        const QList<DeletedBranchEvent> deleted{{u"/r"_s, u"old"_s, u"p"_s, u"t"_s}, {u"/r"_s, u"older"_s, u"p"_s, u"t"_s}};
        const GraphLayout layout = GraphLayout::of(rows, deleted);
        // p is the parent of x, y and m, so it counts three children. zz counts one even though it
        // is outside the rows.
        QCOMPARE(layout.childCount.value(u"p"_s), 3);
        QCOMPARE(layout.childCount.value(u"zz"_s), 1);
        // Row 3 is p, which has several children. Row 0 is x, which has none.
        QVERIFY(layout.isBranchPoint(3));
        QVERIFY(!layout.isBranchPoint(0));
        QVERIFY(layout.isMerge(2)); // a parent outside the rows still counts
        QCOMPARE(layout.deletedNames.value(u"p"_s), (QStringList{u"old"_s, u"older"_s}));
        // x, y and m each start their own lane before p appears, so three lanes are used.
        QCOMPARE(layout.laneCount, 3);
        // The expected width is 26 per lane plus 22, giving 100 for three lanes and 48 for one.
        // The height is 88 per row, giving 352.
        QCOMPARE(layout.graphWidth(), 3 * 26.0 + 22);
        QCOMPARE(layout.totalHeight(), 4 * 88.0);
        QCOMPARE(GraphLayout::of({row(u"a"_s)}, {}).graphWidth(), 48.0);
        // Even an empty history reports one lane.
        QCOMPARE(GraphLayout::of({}, {}).laneCount, 1);
    }

    void painterGeometry()
    {
        const QList<QColor> colours = GraphLayout::laneColours(Theme::lightTheme());
        // A merge in lane 0 whose second parent sits in lane 1, and a root whose parent is gone.
        const GraphLayout layout = GraphLayout::of(
            {row(u"m"_s, {u"a"_s, u"b"_s}), row(u"a"_s, {u"zz"_s}), row(u"b"_s, {u"a"_s})}, {});
        // The colour fields of the lines below are indices into this colour list.
        const GraphPainter painter(layout, colours, Qt::gray);
        const QList<GraphPainter::Line> lines = painter.lines();
        // There are four lines: m to a, m to b, a's stub to its unseen parent, and b to a.
        QCOMPARE(lines.size(), 4);
        // m → a: straight down in lane 0's colour.
        QCOMPARE(lines[0].from, QPointF(13, 44));
        QCOMPARE(lines[0].to, QPointF(13, 132));
        QCOMPARE(lines[0].colour, 0);
        // m → b: the next colour, with the control points at mid-height.
        QCOMPARE(lines[1].to, QPointF(39, 220));
        QCOMPARE(lines[1].control1, QPointF(13, 132));
        QCOMPARE(lines[1].control2, QPointF(39, 132));
        QCOMPARE(lines[1].colour, 1);
        // a's first parent is not shown: a stub to the bottom of its row.
        QVERIFY(lines[2].stub);
        // The stub ends at 176, which is the bottom of row 1 (2·88).
        QCOMPARE(lines[2].to, QPointF(13, 176));
        QCOMPARE(lines[3].colour, 1); // b → a, in b's lane colour
        const QList<GraphPainter::Node> nodes = painter.nodes();
        QVERIFY(nodes[0].merge);
        QVERIFY(!nodes[1].merge);

        // The oldest commit's stub stops at the canvas, and a merge's unseen second parent draws nothing.
        const GraphLayout tail = GraphLayout::of({row(u"m"_s, {u"a"_s, u"zz"_s}), row(u"a"_s, {u"zy"_s})}, {});
        // Only m to a and a's stub are drawn. The merge's unseen second parent zz adds no line.
        const QList<GraphPainter::Line> tailLines = GraphPainter(tail, colours, Qt::gray).lines();
        QCOMPARE(tailLines.size(), 2);
        QCOMPARE(tailLines.last().to.y(), tail.totalHeight());
        QCOMPARE(colours.size(), 6);
        // Lane colours wrap around the six colours, so index 7 % 6 = 1.
        QCOMPARE(colours[7 % 6], QColor(0x65, 0xa7, 0xff)); // lane 7 repeats colour 1

        // Nodes lie on top: the merge's centre, where its blue second-parent line starts, stays primary.
        QImage image(QSize(200, int(layout.totalHeight())), QImage::Format_ARGB32);
        // The image is filled first, so any pixel left unpainted would read white rather than
        // undefined.
        image.fill(Qt::white);
        QPainter canvas(&image);
        // Nodes are painted after the lines, so a node covers the ends of the lines that meet it.
        painter.paint(canvas, image.rect());
        canvas.end();
        // The lane 1 line to b starts at the merge's centre (13,44), yet the node on top keeps
        // that pixel in lane 0's colour. The pixel at (13,90) lies on the straight m to a line
        // between y 44 and 132.
        QCOMPARE(image.pixelColor(13, 44).rgb(), colours[0].rgb());
        QCOMPARE(image.pixelColor(13, 90).rgb(), colours[0].rgb()); // on the straight first-parent line
    }

    void badges()
    {
        const Theme &theme = Theme::lightTheme();
        // The surrounding parentheses are stripped and the text is split at each comma. An empty
        // string gives no labels.
        QCOMPARE(GraphCommitDetails::refLabels(u"(HEAD -> main, origin/main, tag: 2.0)"_s),
                 (QStringList{u"HEAD -> main"_s, u"origin/main"_s, u"tag: 2.0"_s}));
        QCOMPARE(GraphCommitDetails::refLabels(QString()), QStringList());
        const GitGraphRow decorated = row(u"a"_s, {u"b"_s, u"c"_s}, u"(HEAD -> main, tag: 2.0)"_s);
        // Badges come in a fixed order: merge, branch point, each deleted branch name, then each
        // ref. Kind badges use tertiary, deletions use error and refs use primary.
        QCOMPARE(GraphCommitDetails::badges(decorated, true, true, {u"x"_s}, theme),
                 (QList<GraphCommitDetails::Badge>{{u"Слияние"_s, theme.tertiary},
                                                    {u"Ответвление"_s, theme.tertiary},
                                                    {u"Удалена: x"_s, theme.error},
                                                    {u"HEAD -> main"_s, theme.primary},
                                                    {u"tag: 2.0"_s, theme.primary}}));
        GraphCommitDetails plain(row(u"abcdef0123"_s, {u"z"_s}), false, false, {}, theme);
        QVERIFY(!plain.findChild<QWidget *>(u"graphBadges"_s));
        // The hash label shows the first seven characters, so "abcdef0123" becomes "abcdef0". With
        // no badges at all, no badge container is created.
        QCOMPARE(plain.findChild<QLabel *>(u"graphHash"_s)->text(), u"abcdef0"_s);
        GraphCommitDetails undated(GitGraphRow{u"h"_s, {}, u"s"_s, u"Анна"_s, std::nullopt, {}}, false, false, {}, theme);
        // With no date, only the author and the separator remain.
        QCOMPARE(undated.findChild<QLabel *>(u"graphDetail"_s)->text(), u"Анна · "_s);

        RepositorySnapshot empty;
        // An empty snapshot gets the placeholder text and no timeline.
        BranchGraphView view(empty, {}, theme);
        QCOMPARE(view.findChild<QLabel *>(u"graphEmpty"_s)->text(), u"История веток появится после первого коммита"_s);
        QVERIFY(!view.timeline());
    }

    void deletedBranchStaysInTheGraph()
    {
        AppHarness h;
        const TestRepository repository = TestRepository::create(h.sandbox, u"repo"_s);
        const QString first = repository.commit(u"a.txt"_s, "a\n");
        repository.git({u"switch"_s, u"-c"_s, u"done"_s});
        const QString done = repository.commit(u"d.txt"_s, "d\n");
        repository.git({u"switch"_s, u"main"_s});
        // The no-fast-forward merge keeps the done commit in main's history after the branch is
        // deleted, so it still has a graph row.
        repository.git({u"merge"_s, u"--no-ff"_s, u"--no-edit"_s, u"done"_s});
        // A deletion recorded for the folder around the repository belongs to another one; one
        // recorded under another name of the same folder (a link to it) belongs to this one.
        const QString alias = h.sandbox.pathFor(u"alias"_s);
        // The link gives the repository a second path, so a deletion recorded under that path must
        // be matched to the same repository.
        QVERIFY(QFile::link(repository.path(), alias));
        // One deletion is recorded for the sandbox folder that contains the repository, and one
        // for the linked path. Only the second must be shown.
        h.writeSettings(u"{\"deletedBranches\":[{\"repository\":\"%1\",\"branch\":\"elsewhere\",\"hash\":\"%2\","
                        "\"deletedAt\":\"2024-01-01T00:00:00.000\"},{\"repository\":\"%3\",\"branch\":\"linked\","
                        "\"hash\":\"%4\",\"deletedAt\":\"2024-01-01T00:00:00.000\"}]}"_s.arg(h.sandbox.path(), done, alias, first)
                            .toUtf8());
        // State is built without a window. Settings are restored before the repository opens so
        // the recorded deletions are known.
        TarnwickAppState state(h.dialogs, h.system, h.environment);
        await(state.settings().restoreSettings());
        await(state.openRepository(repository.path()));
        // The single true answers the delete confirmation, so the branch is really deleted.
        h.dialogs.deleteAnswers = {true};
        await(state.branches().confirmDeleteBranch(nullptr, u"done"_s));
        await(state.history().showGraphDialog(nullptr, state.snapshot()));
        QCOMPARE(h.dialogs.graphsShown.size(), 1);
        const auto &shown = h.dialogs.graphsShown.first();
        QStringList branches;
        for (const DeletedBranchEvent &event : shown.deletedBranches)
            branches << event.branch;
        // The deletion from settings comes first, followed by the one just made. The one recorded
        // for the surrounding folder is left out.
        QCOMPARE(branches, (QStringList{u"linked"_s, u"done"_s}));

        BranchGraphView view(*shown.snapshot, shown.deletedBranches, Theme::lightTheme());
        const GraphLayout &layout = view.timeline()->layout();
        // The value -1 marks a missing commit, so the check below fails if the done commit has no
        // row.
        const int doneRow = layout.rowIndex.value(done, -1);
        QVERIFY(doneRow >= 0);
        QStringList labels;
        // Tags are collected from the widget for that row alone, so a deletion tag on any other
        // row would not count.
        for (auto *tag : view.findChild<QWidget *>(u"graphRow%1"_s.arg(doneRow))->findChildren<GraphTag *>())
            labels << tag->label();
        QCOMPARE(labels, QStringList{u"Удалена: done"_s});
    }
};

QTEST_MAIN(GraphTest)
#include "tst_graph.moc"
