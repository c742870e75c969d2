/*
 * Builds the card inside the graph dialog. With no graph rows it shows only a centred placeholder
 * line and leaves m_timeline null. Otherwise it hands the graph rows, the deleted-branch events,
 * the theme and the open callback to a GraphTimeline.
 */
#include "views/graph/BranchGraphView.h"

#include "views/graph/GraphTimeline.h"
#include "widgets/LocalizedText.h"
#include "widgets/Widgets.h"

#include <QVBoxLayout>

namespace tarnwick {

BranchGraphView::BranchGraphView(const RepositorySnapshot &snapshot, const QList<DeletedBranchEvent> &deletedBranches,
                                 const Theme &theme, QWidget *parent, std::function<void(const QString &)> open)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("branchGraphView"));
    setProperty("card", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    // The early return leaves m_timeline null, so timeline() returns nullptr for an empty history
    // and callers must check it.
    if (snapshot.graph.isEmpty()) {
        LocalizedText *empty = makeText(QStringLiteral("История веток появится после первого коммита"),
                                        QStringLiteral("secondary"), 9);
        empty->setObjectName(QStringLiteral("graphEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(empty);
        return;
    }
    m_timeline = new GraphTimeline(snapshot.graph, deletedBranches, theme, this, std::move(open));
    layout->addWidget(m_timeline);
}

} // namespace tarnwick
