/*
 * Assigns each commit row a lane and builds the timeline widget. There is one GraphCommitDetails
 * child per displayed row, placed right of the graph area and widened on every resize. The lanes,
 * lines and nodes are painted by a fresh GraphPainter over the shared GraphLayout.
 */
#include "views/graph/GraphTimeline.h"

#include "views/graph/GraphCommitDetails.h"
#include "views/graph/GraphPainter.h"
#include "widgets/Theme.h"

#include <QPaintEvent>
#include <QResizeEvent>
#include <cmath>
#include <QPainter>
#include <QSet>

namespace tarnwick {

QList<int> GraphTimeline::assignLanes(const QList<GitGraphRow> &rows)
{
    // Parents outside the rows are ignored below, so no lane is held open for a commit that is
    // never drawn.
    QSet<QString> known;
    for (const GitGraphRow &row : rows)
        known.insert(row.hash);
    // Each slot waits for one commit (the next expected in that column) or is free (none).
    QList<std::optional<QString>> slots;
    QHash<QString, int> laneOf;
    const auto firstFree = [&slots] {
        for (int i = 0; i < slots.size(); ++i)
            if (!slots[i])
                return i;
        slots.append(std::nullopt);
        return int(slots.size() - 1);
    };
    // Example with rows A (parents B, C), B (D), C (D), D: A takes new lane 0, slot 0 waits for B,
    // and C gets new slot 1. B and C take lanes 0 and 1, and both slots then wait for D. D matches
    // both, keeps lane 0 and frees slot 1, giving lanes 0, 0, 1, 0.
    for (const GitGraphRow &row : rows) {
        int lane = -1;
        for (int i = 0; i < slots.size(); ++i) {
            if (slots[i] != row.hash)
                continue;
            if (lane < 0)
                lane = i;
            else
                slots[i].reset(); // another line joins here
        }
        if (lane < 0)
            lane = firstFree();
        laneOf.insert(row.hash, lane);

        QStringList parents;
        for (const QString &parent : row.parents)
            if (known.contains(parent))
                parents.append(parent);
        slots[lane] = parents.isEmpty() ? std::nullopt : std::optional<QString>(parents.first());
        // A second or later parent that some slot already awaits gets no extra lane; any other
        // takes the lowest free slot, appended if none is free.
        for (qsizetype j = 1; j < parents.size(); ++j) {
            if (std::find(slots.cbegin(), slots.cend(), std::optional<QString>(parents[j])) != slots.cend())
                continue;
            slots[firstFree()] = parents[j];
        }
    }
    QList<int> lanes;
    lanes.reserve(rows.size());
    for (const GitGraphRow &row : rows)
        lanes.append(laneOf.value(row.hash, 0));
    return lanes;
}

GraphTimeline::GraphTimeline(const QList<GitGraphRow> &rows, const QList<DeletedBranchEvent> &deletedBranches,
                             const Theme &theme, QWidget *parent, std::function<void(const QString &)> open)
    : QWidget(parent)
    , m_layout(GraphLayout::of(rows, deletedBranches))
    , m_colours(GraphLayout::laneColours(theme))
    , m_ring(theme.outlineVariant)
{
    setObjectName(QStringLiteral("graphTimeline"));
    // Only lines and nodes are drawn, so the widget does not claim to cover every pixel it owns.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    const int left = int(std::ceil(m_layout.graphWidth()));
    for (int r = 0; r < m_layout.rows.size(); ++r) {
        auto *details = new GraphCommitDetails(m_layout.rows[r], m_layout.isMerge(r), m_layout.isBranchPoint(r),
                                               m_layout.deletedNames.value(m_layout.rows[r].hash), theme, this, open);
        details->setObjectName(QStringLiteral("graphRow%1").arg(r));
        // Row r's details span from 88r + 5 to 88r + 83, leaving 5 pixels above and below. The
        // width of 10 holds until resizeEvent sets the real one.
        details->setGeometry(left, int(r * GraphLayout::rowHeight) + 5, 10, int(GraphLayout::rowHeight) - 10);
        m_details.append(details);
    }
    setMinimumHeight(int(m_layout.totalHeight()));
}

QSize GraphTimeline::sizeHint() const
{
    return QSize(900, int(m_layout.totalHeight()));
}

void GraphTimeline::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int left = int(std::ceil(m_layout.graphWidth()));
    for (QWidget *details : std::as_const(m_details))
        details->resize(std::max(0, width() - left), details->height());
}

void GraphTimeline::paintEvent(QPaintEvent *event)
{
    // Only what the exposed area meets is painted: scrolling costs the rows in view.
    QPainter painter(this);
    GraphPainter(m_layout, m_colours, m_ring).paint(painter, event->rect());
}

} // namespace tarnwick
