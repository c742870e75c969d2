/*
 * Turns a GraphLayout into drawable geometry and paints it. lines() and nodes() are rebuilt from
 * the layout on each call, and paint() walks both, skipping each piece whose box misses the
 * exposed rectangle. The painter holds a reference to the layout, so the layout must outlive it;
 * GraphTimeline builds one per paint event.
 */
#include "views/graph/GraphPainter.h"

#include <QPainter>
#include <QPainterPath>

namespace tarnwick {

GraphPainter::GraphPainter(const GraphLayout &layout, QList<QColor> laneColours, QColor ringColour)
    : m_layout(layout)
    , m_colours(std::move(laneColours))
    , m_ring(std::move(ringColour))
{
}

QList<GraphPainter::Line> GraphPainter::lines() const
{
    QList<Line> result;
    const double bottom = m_layout.totalHeight();
    for (int r = 0; r < m_layout.rows.size(); ++r) {
        const QPointF from = m_layout.nodeCentre(r);
        const QStringList &parents = m_layout.rows[r].parents;
        for (int j = 0; j < parents.size(); ++j) {
            const auto parent = m_layout.rowIndex.constFind(parents[j]);
            if (parent != m_layout.rowIndex.cend()) {
                const QPointF to = m_layout.nodeCentre(*parent);
                const double middle = (from.y() + to.y()) / 2;
                // The curve runs down from the child at its lane's x to the halfway height, across
                // to the parent's x, and down to the parent. The j-th parent's line takes lane
                // colour plus j, so a merge's second line is coloured differently from its first.
                result.append({from, {from.x(), middle}, {to.x(), middle}, to, m_layout.lanes[r] + j, false});
            } else if (j == 0) {
                // The history goes on below the last displayed commit; never past the canvas.
                const QPointF end(from.x(), std::min(from.y() + GraphLayout::rowHeight / 2, bottom));
                // Only a missing first parent gets a stub; other undisplayed parents get no line.
                // Example: the 60th row's node sits at 59 × 88 + 44 = 5236, and half a row below
                // is 5280, exactly the canvas bottom of 60 × 88.
                result.append({from, from, end, end, m_layout.lanes[r], true});
            }
        }
    }
    return result;
}

QList<GraphPainter::Node> GraphPainter::nodes() const
{
    QList<Node> result;
    for (int r = 0; r < m_layout.rows.size(); ++r)
        result.append({m_layout.nodeCentre(r), m_layout.lanes[r], m_layout.isMerge(r), r});
    return result;
}

void GraphPainter::paint(QPainter &painter, const QRectF &exposed) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto colour = [this](int index) { return m_colours[index % m_colours.size()]; };
    for (const Line &line : lines()) {
        // Both control points lie on the x of one end and between the two heights, so the curve
        // stays inside this box. The 3-pixel margin covers the round-capped 2.5 pen.
        const QRectF bounds = QRectF(line.from, line.to).normalized().adjusted(-3, -3, 3, 3);
        if (!bounds.intersects(exposed))
            continue;
        QPen pen(colour(line.colour), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (line.stub) {
            painter.drawLine(line.from, line.to);
            continue;
        }
        QPainterPath path(line.from);
        path.cubicTo(line.control1, line.control2, line.to);
        painter.drawPath(path);
    }
    for (const Node &node : nodes()) {
        // The 18-pixel square covers the ring of radius 7.5 with its 1.5 pen.
        if (!QRectF(node.centre - QPointF(9, 9), QSizeF(18, 18)).intersects(exposed))
            continue;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour(node.colour));
        if (node.merge)
            painter.drawRoundedRect(QRectF(node.centre - QPointF(6, 6), QSizeF(12, 12)), 2, 2);
        else
            painter.drawEllipse(node.centre, 5.5, 5.5);
        painter.setPen(QPen(m_ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(node.centre, 7.5, 7.5);
    }
    painter.restore();
}

} // namespace tarnwick
