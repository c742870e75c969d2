#pragma once

#include "views/graph/GraphLayout.h"

#include <QWidget>
#include <functional>

namespace tarnwick {

struct Theme;

// The timeline of the branch graph: one 88-high row per commit, newest first, the lanes and lines
// painted at the left and each commit's details beside them.
class GraphTimeline : public QWidget
{
    Q_OBJECT

public:
    GraphTimeline(const QList<GitGraphRow> &rows, const QList<DeletedBranchEvent> &deletedBranches, const Theme &theme,
                  QWidget *parent = nullptr, std::function<void(const QString &hash)> open = {});

    // One lane per row, in row order: a first parent keeps its child's lane, the lowest free lane
    // is taken first, and lanes that wait for the same commit join there.
    static QList<int> assignLanes(const QList<GitGraphRow> &rows);

    const GraphLayout &layout() const { return m_layout; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    GraphLayout m_layout;
    QList<QWidget *> m_details;
    QList<QColor> m_colours;
    QColor m_ring;
};

} // namespace tarnwick
