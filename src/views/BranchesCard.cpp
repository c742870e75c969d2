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
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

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
    m_remoteBranchChips = chipHolder(QStringLiteral("remoteBranchChips"), m_remoteBranchFlow, this);
    m_remoteBranchChips->hide();
    frame.column->addWidget(m_remoteBranchChips);
    m_remoteChips = chipHolder(QStringLiteral("remoteChips"), m_remoteFlow, this);
    frame.column->addWidget(m_remoteChips);
}

void BranchesCard::showRemoteBranches(const QStringList &names, bool busy)
{
    if (names != m_remoteBranches || !m_theme) {
        m_remoteBranches = names;
        m_remoteBranchFlow->clear();
        m_remoteBranchButtons.clear();
        const Theme *theme = m_theme;
        for (const QString &branch : names.mid(0, remoteChipLimit)) {
            // Framed as the local branches' chips are, so that it reads as one to choose.
            auto *frame = new QFrame(m_remoteBranchChips);
            frame->setProperty("chip", QStringLiteral("plain"));
            auto *row = new QHBoxLayout(frame);
            row->setContentsMargins(4, 2, 4, 2);
            auto *chip = new QPushButton(frame);
            row->addWidget(chip);
            chip->setObjectName(QStringLiteral("remoteBranchChip"));
            chip->setProperty("kind", QStringLiteral("chip"));
            chip->setCursor(Qt::PointingHandCursor);
            chip->setText(QString(branch).replace(u'&', QStringLiteral("&&")));
            chip->setAccessibleName(branch);
            if (theme)
                chip->setIcon(icons::icon(Icon::CloudSync, theme->onSurfaceVariant, 16));
            const QString tip = AppLanguage::localize(QStringLiteral("Переключиться на удалённую ветку: будет создана локальная ветка, которая за ней следит"));
            chip->setToolTip(tip);
            chip->setAccessibleDescription(tip);
            if (m_actions.switchTo)
                connect(chip, &QPushButton::clicked, this, [this, branch] { m_actions.switchTo(branch); });
            m_remoteBranchFlow->addWidget(frame);
            m_remoteBranchButtons.append(chip);
        }
        if (names.size() > remoteChipLimit) {
            LocalizedText *more = makeText(QStringLiteral("… и ещё %1").arg(names.size() - remoteChipLimit),
                                           QStringLiteral("secondary"), 9);
            m_remoteBranchFlow->addWidget(more);
        }
        m_remoteBranchChips->setVisible(!names.isEmpty());
    }
    for (QPushButton *chip : std::as_const(m_remoteBranchButtons))
        chip->setEnabled(!busy);
}

void BranchesCard::addBranchChip(const GitBranch &branch)
{
    auto *chip = new QFrame(m_branchChips);
    chip->setObjectName(QStringLiteral("branchChip"));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(0);
    auto *name = new QPushButton(chip);
    name->setObjectName(QStringLiteral("branchChipName"));
    name->setProperty("kind", QStringLiteral("chip"));
    name->setCursor(Qt::PointingHandCursor);
    // The chip's branch is read when clicked: a chip can be shown again for another state of it.
    const qsizetype index = m_chips.size();
    if (m_actions.switchTo)
        connect(name, &QPushButton::clicked, this, [this, index] { m_actions.switchTo(m_localBranches[index].name); });
    auto *remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("branchChipDelete"));
    remove->setProperty("kind", QStringLiteral("chipClose"));
    remove->setIcon(icons::icon(Icon::Close, m_theme->onSurfaceVariant, 14));
    if (m_actions.remove)
        connect(remove, &QToolButton::clicked, this, [this, index] { m_actions.remove(this, m_localBranches[index].name); });
    row->addWidget(name);
    row->addWidget(remove);
    m_chips.append({chip, name, remove});
    showBranch(int(m_chips.size()) - 1, branch);
    m_branchFlow->addWidget(chip);
    chip->show();
}

void BranchesCard::showBranch(int index, const GitBranch &branch)
{
    const Chip &chip = m_chips[index];
    const Theme &theme = *m_theme;
    const QString look = branch.current ? QStringLiteral("current") : QStringLiteral("plain");
    const bool restyle = chip.frame->property("chip").toString() != look && chip.frame->testAttribute(Qt::WA_WState_Polished);
    chip.frame->setProperty("chip", look);
    chip.name->setProperty("current", branch.current);
    if (restyle) {
        // Properties the style sheet selects on: a chip already styled is styled again.
        for (QWidget *widget : {static_cast<QWidget *>(chip.frame), static_cast<QWidget *>(chip.name)}) {
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
        }
    }
    // A branch name is data: "&" is shown as it is, not taken as a shortcut mark.
    chip.name->setText(QString(branch.name).replace(u'&', QStringLiteral("&&")));
    chip.name->setAccessibleName(branch.name);
    chip.name->setIcon(icons::icon(branch.current ? Icon::RadioButtonChecked : Icon::CallSplit,
                                   branch.current ? theme.primary : theme.onSurfaceVariant, 16));
    const QString tip = branch.current ? QStringLiteral("Нельзя удалить активную ветку")
                                       : QStringLiteral("Удалить ветку ") + branch.name;
    chip.remove->setToolTip(AppLanguage::localize(tip));
    chip.remove->setAccessibleName(AppLanguage::localize(tip));
    chip.remove->setProperty("current", branch.current);
    chip.name->setEnabled(!m_busy && !branch.current);
    chip.remove->setEnabled(!m_busy && !branch.current);
}

void BranchesCard::addBranchChips(int count)
{
    const int end = std::min<int>(m_chipsMade + count, m_localBranches.size());
    // Qt lays the parent out again each time a child is shown; with the layout off meanwhile the
    // batch is laid out once, not once per chip over all the chips before it.
    m_branchFlow->setEnabled(false);
    for (; m_chipsMade < end; ++m_chipsMade)
        addBranchChip(m_localBranches[m_chipsMade]);
    m_branchFlow->setEnabled(true);
    m_branchFlow->invalidate();
    m_branchFlow->activate();
    if (m_chipsMade >= m_localBranches.size())
        return;
    // The first batch after a new list waits for the window's pending repaint, on a timer: Qt
    // posts the repaint at low priority, so a call posted now would go first, and so would each
    // batch it queues, holding the new list's frame back until every chip is made. The later
    // batches follow one another with no repaint between them, each of which would draw again
    // everything below the chips.
    const bool first = m_chipsMade <= firstChipBatch;
    QTimer::singleShot(first ? 1 : 0, this, [this, generation = m_chipGeneration] {
        if (generation == m_chipGeneration)
            addBranchChips(chipBatch);
    });
}

void BranchesCard::reuseChips(QList<GitBranch> local)
{
    // A list in the same look: the chips already made show the new list's branches in their places,
    // as many as both have, since making a chip costs many times more than showing another branch
    // in it; only a chip whose branch differs (by name, or by being the current one) is shown again.
    // Those left over go; the ones still missing follow as for a new list. A reload after a commit
    // or a switch so touches a chip or two, and a branch made or deleted no more than the text.
    const QList<GitBranch> shown = std::exchange(m_localBranches, std::move(local));
    ++m_chipGeneration;
    // The keyboard stays on the branch it was on, not on the chip, which may now show another.
    QPointer<QWidget> focused;
    QString focusedBranch;
    bool focusOnRemove = false;
    for (int i = 0; i < m_chipsMade && focusedBranch.isEmpty(); ++i) {
        if (m_chips[i].name->hasFocus() || m_chips[i].remove->hasFocus()) {
            focusOnRemove = m_chips[i].remove->hasFocus();
            focused = focusOnRemove ? static_cast<QWidget *>(m_chips[i].remove) : m_chips[i].name;
            focusedBranch = shown[i].name;
        }
    }
    const int kept = std::min<int>(m_chipsMade, m_localBranches.size());
    bool changed = kept < m_chipsMade;
    m_branchFlow->setEnabled(false);
    if (m_chipsMade - kept > chipBatch)
        m_branchChips->hide(); // deleting many visible chips one by one is slow (see rebuild)
    while (m_chips.size() > kept) {
        delete m_branchFlow->takeAt(kept);
        delete m_chips.takeLast().frame;
    }
    m_chipsMade = kept;
    for (int i = 0; i < kept; ++i) {
        if (shown[i].name != m_localBranches[i].name || shown[i].current != m_localBranches[i].current) {
            showBranch(i, m_localBranches[i]);
            changed = true;
        }
    }
    if (!focusedBranch.isEmpty()) {
        const auto keptEnd = m_localBranches.cbegin() + kept;
        const auto at = std::find_if(m_localBranches.cbegin(), keptEnd,
                                     [&focusedBranch](const GitBranch &branch) { return branch.name == focusedBranch; });
        if (at != keptEnd) {
            const Chip &chip = m_chips[at - m_localBranches.cbegin()];
            (focusOnRemove ? static_cast<QWidget *>(chip.remove) : chip.name)->setFocus(Qt::OtherFocusReason);
        } else if (focused) {
            focused->clearFocus(); // its branch is gone, or not in a chip yet
        }
    }
    m_branchFlow->setEnabled(true);
    if (changed)
        m_branchFlow->invalidate();
    if (m_chipsMade < m_localBranches.size())
        addBranchChips(std::max(0, firstChipBatch - kept));
}

void BranchesCard::rebuild(const RepositorySnapshot &snapshot, const Theme &theme)
{
    QList<GitBranch> local;
    for (const GitBranch &branch : snapshot.branches) {
        if (!branch.remote)
            local << branch;
    }
    const bool sameLook = m_theme == &theme && m_english == AppLanguage::useEnglish;
    m_theme = &theme;
    m_english = AppLanguage::useEnglish;
    if (sameLook) {
        reuseChips(std::move(local));
    } else {
        ++m_chipGeneration;
        // Hidden while the old chips go and the first new ones come: deleting visible chips one
        // by one makes Qt work out each one's siblings again, which grows with the square of their count.
        m_branchChips->hide();
        m_branchFlow->clear();
        m_chips.clear();
        m_localBranches = std::move(local);
        m_chipsMade = 0;
        addBranchChips(firstChipBatch);
    }
    m_none->setVisible(m_localBranches.isEmpty());
    m_branchChips->setVisible(!m_localBranches.isEmpty());

    if (sameLook && snapshot.remotes == m_remotes)
        return;
    m_remotes = snapshot.remotes;
    m_remoteFlow->clear();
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
    m_busy = busy;
    for (int i = 0; i < m_chipsMade; ++i) {
        const bool usable = !busy && !m_localBranches[i].current;
        m_chips[i].name->setEnabled(usable);
        m_chips[i].remove->setEnabled(usable);
    }
}

} // namespace tarnwick
