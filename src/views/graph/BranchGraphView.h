#pragma once

#include "app/DeletedBranchEvent.h"
#include "git/GitRecords.h"

#include <QFrame>
#include <functional>

namespace tarnwick {

class GraphTimeline;
struct Theme;

// The card inside the graph dialog: the timeline, or a line saying the graph comes with the
// first commit.
class BranchGraphView : public QFrame
{
    Q_OBJECT

public:
    BranchGraphView(const RepositorySnapshot &snapshot, const QList<DeletedBranchEvent> &deletedBranches,
                    const Theme &theme, QWidget *parent = nullptr, std::function<void(const QString &hash)> open = {});
    GraphTimeline *timeline() const { return m_timeline; }

private:
    GraphTimeline *m_timeline = nullptr;
};

} // namespace tarnwick
