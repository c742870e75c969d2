#pragma once

#include "app/DeletedBranchEvent.h"
#include "git/GitRecords.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>

namespace tarnwick {

struct Theme;

// What the timeline derives from its rows, once per display.
struct GraphLayout {
    static constexpr int maximumRows = 60;
    static constexpr double rowHeight = 88;
    static constexpr double laneWidth = 26;

    QList<GitGraphRow> rows;
    QList<int> lanes;
    QHash<QString, int> rowIndex;                 // a later duplicate hash overwrites an earlier one
    QHash<QString, int> childCount;               // every parent named, displayed or not
    QHash<QString, QStringList> deletedNames;     // in the order of the records
    int laneCount = 1;

    static GraphLayout of(const QList<GitGraphRow> &rows, const QList<DeletedBranchEvent> &deleted);

    double graphWidth() const { return laneCount * laneWidth + 22; }
    double totalHeight() const { return rows.size() * rowHeight; }
    bool isMerge(int row) const { return rows[row].parents.size() > 1; }
    bool isBranchPoint(int row) const { return childCount.value(rows[row].hash) > 1; }
    QPointF nodeCentre(int row) const { return {lanes[row] * laneWidth + 13, row * rowHeight + 44}; }

    // The six lane colours; lane colour c is entry c modulo 6.
    static QList<QColor> laneColours(const Theme &theme);
};

} // namespace tarnwick
