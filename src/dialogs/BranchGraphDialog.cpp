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
                                     const Theme &theme, QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *layout = dialogkit::largeFrame(this, QStringLiteral("branchGraphDialog"), QStringLiteral("graph"),
                                                QStringLiteral("Граф веток"), size, theme);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("graphScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view = new BranchGraphView(snapshot, deletedBranches, theme);
    scroll->setWidget(m_view);
    layout->addWidget(scroll, 1);
}

} // namespace tarnwick
