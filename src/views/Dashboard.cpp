/*
 * Builds the repository page once and then keeps it current. The constructor calls makePage first,
 * because that creates m_content, which the vertical m_contentLayout is then installed on. Rows
 * are added in page order: header, the unfinished-operation note, summary, status strip,
 * left-changes bar, conflicts, then the card rows. render pushes one snapshot into every child in
 * that same order. updateLayout runs on construction and on every resize to choose the margins and
 * whether the changes and activity cards share a row. The show* methods forward transient state to
 * the strip or summary row.
 */
#include "views/Dashboard.h"

#include "app/OperationNames.h"
#include "app/TarnwickAppState.h"
#include "views/ChangesCard.h"
#include "widgets/LocalizedText.h"
#include "views/StatusStrip.h"
#include "views/SummaryRow.h"
#include "widgets/Shortcuts.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace tarnwick {
namespace {

// An empty named holder with a margin-free vertical layout; each card goes into it, and the
// dashboard hands the holder out so later cards can be placed beside the built-in ones.
QWidget *cardSlot(const QString &objectName, QWidget *parent)
{
    auto *slot = new QWidget(parent);
    slot->setObjectName(objectName);
    auto *layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    return slot;
}

} // namespace

Dashboard::Dashboard(Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("dashboardPage"));
    // Without this attribute a plain QWidget does not paint a style-sheet background, so the
    // page's own background would not show.
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(makePage());

    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setSpacing(18);
    m_contentLayout->addLayout(makeHeader());
    // The order of these calls is the top-to-bottom order on the page, since each one appends to
    // m_contentLayout.
    addStateRows();
    addCards();
    // Takes any leftover height, so the rows stay at the top when the page is shorter than the
    // viewport.
    m_contentLayout->addStretch(1);
    // Must come after addCards, which creates the m_cardRow this reads.
    updateLayout();
}

QScrollArea *Dashboard::makePage()
{
    const ScrollPage scroll = makeScrollPage(QStringLiteral("dashboardScroll"), this);
    m_scroll = scroll.area;
    QWidget *page = scroll.content;
    // The content sits between two zero-factor stretches. Once m_content reaches
    // maximumContentWidth, the extra width goes to the stretches in equal parts, which keeps the
    // content centred.
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(page);
    m_content->setObjectName(QStringLiteral("dashboardContent"));
    m_content->setMaximumWidth(maximumContentWidth);
    centring->addStretch(0);
    centring->addWidget(m_content, 1);
    centring->addStretch(0);
    m_scroll->setWidget(page);
    return m_scroll;
}

QHBoxLayout *Dashboard::makeHeader()
{
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_name = makeText(QString(), QString(), 22, QFont::Black);
    m_name->setObjectName(QStringLiteral("repositoryName"));
    // The name loses its end when too long. The path loses its middle, so its start and its last
    // folder both stay visible, and it can be selected for copying.
    m_name->setElideMode(Qt::ElideRight);
    m_path = makeText(QString(), QStringLiteral("secondary"), 9);
    m_path->setObjectName(QStringLiteral("repositoryPath"));
    m_path->setElideMode(Qt::ElideMiddle);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titles->addWidget(m_name);
    titles->addWidget(m_path);
    header->addLayout(titles, 1);
    m_graph = makeIconButton(QStringLiteral("graphButton"), this);
    m_newBranch = makeIconButton(QStringLiteral("newBranchButton"), this);
    m_clone = makeIconButton(QStringLiteral("cloneButton"), this);
    m_refresh = makeIconButton(QStringLiteral("refreshButton"), this);
    m_fetch = makeButton(QStringLiteral("fetchButton"), QStringLiteral("filled"), this);
    connectAction(m_graph, m_actions.graph);
    connectAction(m_newBranch, m_actions.newBranch);
    connectAction(m_clone, m_actions.clone);
    connectAction(m_refresh, m_actions.refresh);
    connectAction(m_fetch, m_actions.fetch);
    // The four icon buttons sit in this order after the titles, then a small gap, then the filled
    // Fetch button at the far right.
    for (QWidget *button : {static_cast<QWidget *>(m_graph), static_cast<QWidget *>(m_newBranch),
                            static_cast<QWidget *>(m_clone), static_cast<QWidget *>(m_refresh)})
        header->addWidget(button, 0, Qt::AlignVCenter);
    header->addSpacing(6);
    header->addWidget(m_fetch, 0, Qt::AlignVCenter);
    return header;
}

void Dashboard::addStateRows()
{
    // Said first, before anything else of the repository: until it is finished or aborted, git
    // treats the next commit as that operation's.
    m_unfinished = makeText(QString(), QStringLiteral("error"), 0, QFont::DemiBold, m_content);
    m_unfinished->setObjectName(QStringLiteral("unfinishedOperation"));
    m_unfinished->setWordWrap(true);
    // Starts hidden; render shows it only when unfinishedNote returns a non-empty text.
    m_unfinished->hide();
    m_contentLayout->addWidget(m_unfinished);

    m_summary = new SummaryRow({m_actions.pull, m_actions.push, m_actions.newBranch, m_actions.newBranch}, m_content);
    m_contentLayout->addWidget(m_summary);
    m_strip = new StatusStrip(m_actions.cancel, m_content, m_actions.undo, m_actions.followUp, m_actions.journal);
    m_contentLayout->addWidget(m_strip);
    m_left = new LeftChangesBar(m_actions.restoreLeftChanges, m_content);
    // Starts hidden. The dashboard never shows it itself, so its own render is left to do that.
    m_left->hide();
    m_contentLayout->addWidget(m_left);
    // Conflicts come before the other changes: nothing else can be committed until they are solved.
    m_conflicts = new ConflictsCard(m_actions.conflicts, m_content);
    m_conflicts->hide();
    m_contentLayout->addWidget(m_conflicts);
}

void Dashboard::addCards()
{
    // Starts side by side; updateLayout sets the real direction before the page is first shown.
    m_cardRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_cardRow->setSpacing(18);
    m_changesSlot = cardSlot(QStringLiteral("changesCardSlot"), m_content);
    m_activitySlot = cardSlot(QStringLiteral("activityCardSlot"), m_content);
    m_changes = new ChangesCard(m_actions.changes, m_changesSlot);
    m_changesSlot->layout()->addWidget(m_changes);
    m_activity = new ActivityCard(m_actions.activity, m_activitySlot);
    m_activitySlot->layout()->addWidget(m_activity);
    // Factors 6 and 5 split a side-by-side row about 6:5. AlignTop stops the shorter card from
    // stretching to the height of the taller one.
    m_cardRow->addWidget(m_changesSlot, 6, Qt::AlignTop);
    m_cardRow->addWidget(m_activitySlot, 5, Qt::AlignTop);
    m_contentLayout->addLayout(m_cardRow);
    m_branchesSlot = cardSlot(QStringLiteral("branchesCardSlot"), m_content);
    m_tagsSlot = cardSlot(QStringLiteral("tagsCardSlot"), m_content);
    m_branches = new BranchesCard(m_actions.branches, m_branchesSlot);
    m_branchesSlot->layout()->addWidget(m_branches);
    m_tags = new TagsCard(m_actions.tags, m_tagsSlot);
    m_tagsSlot->layout()->addWidget(m_tags);
    // Branches and tags always take the full width, one under the other, below the card row.
    m_contentLayout->addWidget(m_branchesSlot);
    m_contentLayout->addWidget(m_tagsSlot);
}

bool Dashboard::cardsSideBySide() const
{
    // Reports the direction updateLayout last chose.
    return m_cardRow->direction() == QBoxLayout::LeftToRight;
}

void Dashboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void Dashboard::updateLayout()
{
    // Example: width 1200 is over 1050, so the margin is 36 and available is min(1200,1380)−72 =
    // 1128, which is at least 850, so the cards sit side by side. At width 880 the margin is 22
    // and available is 836, so they stack.
    const int margin = width() > wideBreakpoint ? 36 : 22;
    m_contentLayout->setContentsMargins(margin, 26, margin, 30);
    const int available = std::min(width(), maximumContentWidth) - 2 * margin;
    m_cardRow->setDirection(available >= cardsSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void Dashboard::render(const std::shared_ptr<const RepositorySnapshot> &snapshot, bool busy, const QString &status,
                       bool statusIsError, const QString &commitMessage, const Theme &theme)
{
    // A null snapshot changes nothing, so whatever was shown before stays on the page.
    if (!snapshot)
        return;
    // Themes are compared by address, so the icons are repainted only when a different Theme
    // object is passed.
    if (m_theme != &theme) {
        m_theme = &theme;
        m_graph->setIcon(icons::icon(Icon::AccountTree, theme.onSurfaceVariant));
        m_newBranch->setIcon(icons::icon(Icon::Add, theme.onSurfaceVariant));
        m_clone->setIcon(icons::icon(Icon::Download, theme.onSurfaceVariant));
        m_refresh->setIcon(icons::icon(Icon::Refresh, theme.onSurfaceVariant));
        m_fetch->setIcon(icons::icon(Icon::CloudSync, theme.onPrimary, 20, Theme::alpha(theme.onSurface, 0.38)));
    }
    m_name->setSource(snapshot->name);
    m_path->setSource(snapshot->path);
    m_path->setToolTip(snapshot->path);
    // Texts are set again on every render, so they follow a change of language without a rebuild.
    setIconButtonTip(m_graph, QStringLiteral("Открыть граф веток"));
    setIconButtonTip(m_newBranch, QStringLiteral("Создать ветку"));
    setIconButtonTip(m_clone, QStringLiteral("Клонировать репозиторий"));
    setIconButtonTip(m_refresh, QStringLiteral("Обновить"));
    // Replaces the tooltip just set with one that adds the refresh shortcut, built from the
    // button's accessible name.
    m_refresh->setToolTip(shortcuts::tip(m_refresh->accessibleName(), shortcuts::refresh()));
    m_fetch->setText(QStringLiteral("Fetch"));
    m_fetch->setAccessibleName(QStringLiteral("Fetch"));
    // Each button is enabled only when nothing is running and its action is non-empty; an empty
    // std::function converts to false.
    m_graph->setEnabled(!busy && m_actions.graph);
    m_newBranch->setEnabled(!busy && m_actions.newBranch);
    m_clone->setEnabled(!busy && m_actions.clone);
    m_refresh->setEnabled(!busy && m_actions.refresh);
    m_fetch->setEnabled(!busy && m_actions.fetch);

    // Snapshots are compared by pointer, so each new snapshot object recomputes the note, even
    // when its content is the same as before.
    if (snapshot != m_noteFor) {
        // Counted over the changes once per snapshot, not at every redraw.
        m_noteFor = snapshot;
        const QString unfinished = unfinishedNote(*snapshot);
        m_unfinished->setSource(unfinished);
        m_unfinished->setVisible(!unfinished.isEmpty());
    }
    m_summary->render(*snapshot, busy, theme);
    m_left->render(*snapshot, busy);
    m_conflicts->render(snapshot, busy, theme);
    m_changes->render(snapshot, busy, commitMessage, theme);
    m_activity->render(snapshot, theme);
    m_branches->render(snapshot, busy, theme);
    m_tags->render(snapshot, busy, theme);
    m_strip->render(busy, status, statusIsError, theme);
    // The strip hides itself whenever it has nothing to say, so it takes no room on the page.
    m_strip->setVisible(m_strip->hasContent());
}

void Dashboard::showProgress(std::optional<int> percent, OperationSlot::StopOffer stop)
{
    m_strip->showProgress(percent, stop);
}

void Dashboard::showUndo(const QString &label)
{
    m_strip->setUndo(label);
    // Adding or clearing a label can give the strip content or take it away, so its visibility is
    // worked out again after each change.
    m_strip->setVisible(m_strip->hasContent());
}

void Dashboard::showFollowUp(const QString &label)
{
    m_strip->setFollowUp(label);
    m_strip->setVisible(m_strip->hasContent());
}

void Dashboard::showSyncPreview(const QStringList &pull, const QStringList &push)
{
    m_summary->showPreview(pull, push);
}

void Dashboard::showNote(const QString &note)
{
    m_strip->setNote(note);
    m_strip->setVisible(m_strip->hasContent());
}

} // namespace tarnwick
