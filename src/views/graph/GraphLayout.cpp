/*
 * Builds the timeline's geometry once from at most maximumRows rows. Lanes come from
 * GraphTimeline::assignLanes. The lookups by hash are read by GraphPainter for lines and by
 * GraphTimeline for node shapes and badges.
 */
#include "views/graph/GraphLayout.h"

#include "views/graph/GraphTimeline.h"
#include "widgets/Theme.h"

namespace tarnwick {

GraphLayout GraphLayout::of(const QList<GitGraphRow> &rows, const QList<DeletedBranchEvent> &deleted)
{
    GraphLayout layout;
    // Rows past the 60th are dropped before lanes are assigned, so their hashes are missing from
    // rowIndex and their parents are not counted.
    layout.rows = rows.mid(0, maximumRows);
    layout.lanes = GraphTimeline::assignLanes(layout.rows);
    for (qsizetype i = 0; i < layout.rows.size(); ++i) {
        layout.rowIndex.insert(layout.rows[i].hash, int(i));
        // A child that names the same parent twice counts twice; a count above one is what
        // isBranchPoint reports.
        for (const QString &parent : layout.rows[i].parents)
            ++layout.childCount[parent];
    }
    for (const DeletedBranchEvent &event : deleted)
        layout.deletedNames[event.hash].append(event.branch);
    // laneCount starts at 1, so an empty list still gives one lane; lanes 0, 2 and 1 give 3.
    for (const int lane : layout.lanes)
        layout.laneCount = std::max(layout.laneCount, lane + 1);
    return layout;
}

QList<QColor> GraphLayout::laneColours(const Theme &theme)
{
    return {theme.primary, QColor(0x65, 0xa7, 0xff), QColor(0xed, 0x76, 0xbd),
            QColor(0x51, 0xd6, 0xa5), QColor(0xff, 0xba, 0x57), QColor(0xc1, 0x8b, 0xff)};
}

} // namespace tarnwick
