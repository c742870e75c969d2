/*
 * Shows a BranchGraphView for one snapshot and its deleted branches inside a large framed dialog.
 * The view sits in a scroll area that scrolls only vertically. When a commit-opening callback is
 * supplied, it is wrapped so that commits open with this dialog as their parent.
 */
#include "dialogs/BranchGraphDialog.h"

#include "dialogs/DialogKit.h"
#include "views/graph/BranchGraphView.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace tarnwick {

BranchGraphDialog::BranchGraphDialog(const RepositorySnapshot &snapshot, const QList<DeletedBranchEvent> &deletedBranches,
                                     const Theme &theme, QWidget *parent, OpenCommit openCommit)
    : QDialog(parent)
{
    QVBoxLayout *layout = dialogkit::largeFrame(this, QStringLiteral("branchGraphDialog"), QStringLiteral("graph"),
                                                QStringLiteral("Граф веток"), size, theme);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("graphScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The horizontal bar is off and the widget is resizable, so the graph takes the viewport's
    // width and only its height scrolls.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Left empty when no openCommit is given, and passed to the view in that state.
    std::function<void(const QString &)> open;
    if (openCommit)
        open = [this, openCommit = std::move(openCommit)](const QString &hash) { openCommit(this, hash, {}); };
    // No parent here: setWidget below hands the view to the scroll area, which then owns it.
    m_view = new BranchGraphView(snapshot, deletedBranches, theme, nullptr, std::move(open));
    scroll->setWidget(m_view);
    // A stretch of 1 gives the scroll area all the height left in the frame.
    layout->addWidget(scroll, 1);
}

} // namespace tarnwick
