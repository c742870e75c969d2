#include "views/BranchesCard.h"

#include "l10n/AppLanguage.h"
#include "views/CardHeader.h"
#include "widgets/FlowLayout.h"
#include "widgets/Icons.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

QWidget *chipHolder(const QString &objectName, FlowLayout *&flow, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    holder->setObjectName(objectName);
    flow = new FlowLayout(holder, 8);
    return holder;
}

} // namespace

BranchesCard::BranchesCard(Actions actions, QWidget *parent)
    : QFrame(parent)
    , m_actions(std::move(actions))
{
    const CardFrame frame = makeCardFrame(this, QStringLiteral("branchesCard"), QStringLiteral("Ветки"));
    m_merge = makeButton(QStringLiteral("mergeBranchButton"), QStringLiteral("text"), this);
    m_create = makeButton(QStringLiteral("createBranchButton"), QStringLiteral("text"), this);
    m_graph = makeButton(QStringLiteral("branchGraphButton"), QStringLiteral("outlined"), this);
    connectAction(m_merge, m_actions.merge);
    connectAction(m_create, m_actions.create);
    if (m_actions.graph)
        connect(m_graph, &QPushButton::clicked, this, [this] { m_actions.graph(this); });
    frame.header->addWidget(m_merge);
    frame.header->addWidget(m_create);
    frame.header->addWidget(m_graph);

    m_branchChips = chipHolder(QStringLiteral("branchChips"), m_branchFlow, this);
    frame.column->addWidget(m_branchChips);
    m_none = makeText(QStringLiteral("Ветки не найдены"), QStringLiteral("secondary"), 9);
    m_none->setObjectName(QStringLiteral("noBranches"));
    frame.column->addWidget(m_none);
    m_remoteChips = chipHolder(QStringLiteral("remoteChips"), m_remoteFlow, this);
    frame.column->addWidget(m_remoteChips);
}

void BranchesCard::rebuild(const RepositorySnapshot &snapshot, const Theme &theme)
{
    m_branchFlow->clear();
    m_remoteFlow->clear();
    m_busyControls.clear();
    int local = 0;
    for (const GitBranch &branch : snapshot.branches) {
        if (branch.remote)
            continue;
        ++local;
        auto *chip = new QFrame(m_branchChips);
        chip->setObjectName(QStringLiteral("branchChip"));
        chip->setProperty("chip", branch.current ? QStringLiteral("current") : QStringLiteral("plain"));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(0);
        auto *name = new QPushButton(chip);
        name->setObjectName(QStringLiteral("branchChipName"));
        name->setProperty("kind", QStringLiteral("chip"));
        name->setText(branch.name);
        name->setAccessibleName(branch.name);
        name->setIcon(icons::icon(branch.current ? Icon::RadioButtonChecked : Icon::CallSplit,
                                  branch.current ? theme.primary : theme.onSurfaceVariant, 16));
        name->setCursor(Qt::PointingHandCursor);
        name->setProperty("current", branch.current);
        if (m_actions.switchTo)
            connect(name, &QPushButton::clicked, this, [this, branch = branch.name] { m_actions.switchTo(branch); });
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("branchChipDelete"));
        remove->setProperty("kind", QStringLiteral("chipClose"));
        remove->setIcon(icons::icon(Icon::Close, theme.onSurfaceVariant, 14));
        const QString tip = branch.current ? QStringLiteral("Нельзя удалить активную ветку")
                                           : QStringLiteral("Удалить ветку ") + branch.name;
        remove->setToolTip(AppLanguage::localize(tip));
        remove->setAccessibleName(AppLanguage::localize(tip));
        remove->setProperty("current", branch.current);
        if (m_actions.remove)
            connect(remove, &QToolButton::clicked, this, [this, branch = branch.name] { m_actions.remove(this, branch); });
        row->addWidget(name);
        row->addWidget(remove);
        m_branchFlow->addWidget(chip);
        chip->show();
        m_busyControls << name << remove;
    }
    m_none->setVisible(local == 0);
    m_branchChips->setVisible(local > 0);

    for (const QString &remote : snapshot.remotes) {
        auto *chip = new QFrame(m_remoteChips);
        chip->setObjectName(QStringLiteral("remoteChip"));
        chip->setProperty("chip", QStringLiteral("remote"));
        chip->setMaximumWidth(450);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 4, 12, 4);
        row->setSpacing(6);
        auto *link = new QLabel(chip);
        link->setPixmap(icons::pixmap(Icon::Link, theme.onSurfaceVariant, 14, devicePixelRatioF()));
        row->addWidget(link);
        // An address is data, not interface text: shown as it is, cut to the chip's width.
        auto *text = new QLabel(chip);
        text->setObjectName(QStringLiteral("remoteChipText"));
        text->setProperty("role", QStringLiteral("secondary"));
        text->setTextFormat(Qt::PlainText);
        QFont small = text->font();
        small.setPointSizeF(8.5);
        text->setFont(small);
        text->setText(QFontMetrics(small).elidedText(remote, Qt::ElideRight, 400));
        text->setToolTip(remote);
        row->addWidget(text, 1);
        m_remoteFlow->addWidget(chip);
        chip->show();
    }
    m_remoteChips->setVisible(!snapshot.remotes.isEmpty());
}

void BranchesCard::render(const std::shared_ptr<const RepositorySnapshot> &snapshot, bool busy, const Theme &theme)
{
    if (!snapshot)
        return;
    if (snapshot != m_shown || &theme != m_theme || m_english != AppLanguage::useEnglish) {
        m_shown = snapshot;
        m_theme = &theme;
        m_english = AppLanguage::useEnglish;
        rebuild(*snapshot, theme);
        m_graph->setIcon(icons::icon(Icon::AccountTree, theme.primary, 18));
    }
    setButtonText(m_merge, QStringLiteral("Слить ветку"));
    setButtonText(m_create, QStringLiteral("Создать"));
    setButtonText(m_graph, QStringLiteral("Граф"));
    m_merge->setEnabled(!busy && m_actions.merge);
    m_create->setEnabled(!busy && m_actions.create);
    // Only a viewer: it opens while an operation runs too.
    m_graph->setEnabled(bool(m_actions.graph));
    for (QWidget *control : std::as_const(m_busyControls))
        control->setEnabled(!busy && !control->property("current").toBool());
}

} // namespace tarnwick
