#pragma once

#include "views/graph/GraphLayout.h"

#include <QPointF>
#include <QRectF>

class QPainter;

namespace tarnwick {

// Draws the timeline's lines and nodes: all lines first, then all nodes, so nodes lie on top.
// The geometry is computed apart from the drawing, so it can be checked without pixels.
class GraphPainter
{
public:
    struct Line {
        QPointF from, control1, control2, to;
        int colour; // lane colour index, before the modulo
        bool stub;  // the first parent lies below the displayed rows
    };
    struct Node {
        QPointF centre;
        int colour;
        bool merge; // a rounded square; a circle otherwise
        int row;
    };

    GraphPainter(const GraphLayout &layout, QList<QColor> laneColours, QColor ringColour);

    QList<Line> lines() const;
    QList<Node> nodes() const;
    // Paints what meets `exposed`: a line or node outside it costs nothing.
    void paint(QPainter &painter, const QRectF &exposed) const;

private:
    const GraphLayout &m_layout;
    QList<QColor> m_colours;
    QColor m_ring;
};

} // namespace tarnwick
