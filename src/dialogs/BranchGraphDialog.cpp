#include "dialogs/BranchGraphDialog.h"

#include "l10n/AppLanguage.h"
#include "views/graph/BranchGraphView.h"
#include "widgets/Icons.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {

BranchGraphDialog::BranchGraphDialog(const RepositorySnapshot &snapshot, const QList<DeletedBranchEvent> &deletedBranches,
                                     const Theme &theme, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("branchGraphDialog"));
    setAttribute(Qt::WA_WindowPropagation);
    setModal(true);
    setWindowTitle(AppLanguage::localize(QStringLiteral("Граф веток")));
    resize(size);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto *header = new QHBoxLayout;
    LocalizedText *title = makeText(QStringLiteral("Граф веток"), QString(), 17, QFont::Bold);
    title->setObjectName(QStringLiteral("graphTitle"));
    header->addWidget(title, 1);
    QToolButton *close = makeIconButton(QStringLiteral("graphClose"), this);
    close->setIcon(icons::icon(Icon::Close, theme.onSurfaceVariant));
    setIconButtonTip(close, QStringLiteral("Закрыть"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);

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
