/*
 * Shows a repository snapshot as three cards (branch, working tree, synchronisation counters), a
 * sentence for states that need attention with an optional create-branch button, the pull, push
 * and new-branch buttons, and a preview line under them. The constructor builds all widgets once;
 * render fills them from each snapshot and redraws the icons only when it gets a different theme
 * object. showPreview depends on m_ahead and m_behind, which render stores, so it reflects the
 * last rendered snapshot. The three static text helpers read only the snapshot and need no widget.
 */
#include "views/SummaryRow.h"

#include "app/sync/PreviewText.h"
#include "l10n/AppLanguage.h"
#include "l10n/Plural.h"
#include "widgets/IconTile.h"
#include "widgets/LocalizedText.h"
#include "widgets/Shortcuts.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tarnwick {

QString SummaryRow::workingTreeText(const RepositorySnapshot &snapshot)
{
    // The clean flag decides first; otherwise the number of entries in changes is passed to
    // russianCount together with the three noun forms it picks from.
    if (snapshot.clean)
        return QStringLiteral("Чисто");
    return russianCount(snapshot.changes.size(), QStringLiteral("файл изменён"), QStringLiteral("файла изменено"),
                        QStringLiteral("файлов изменено"));
}

QString SummaryRow::syncText(const RepositorySnapshot &snapshot)
{
    // Without an upstream the counters are not shown at all, even if ahead and behind hold
    // numbers.
    if (!snapshot.hasUpstream)
        return QStringLiteral("Нет upstream");
    // For example, ahead 2 and behind 0 give "2↑  0↓".
    return QString::number(snapshot.ahead) + QStringLiteral("↑  ") + QString::number(snapshot.behind)
        + QStringLiteral("↓");
}

QString SummaryRow::stateSentence(const RepositorySnapshot &snapshot)
{
    // An unfinished operation is said first and alone: a rebase stops on a detached HEAD, and a
    // merge's branches are still apart until it is finished.
    if (snapshot.unfinished != RepositorySnapshot::Unfinished::None)
        return QString();
    // A detached HEAD is reported before divergence; QList::value(0) returns a default commit when
    // the list is empty, so the hash part is then empty.
    if (snapshot.detached)
        return QStringLiteral("Вы не на ветке: открыт коммит ") + snapshot.commits.value(0).hash.left(7)
            + QStringLiteral(". Новые коммиты не войдут ни в одну ветку, пока вы не создадите её здесь.");
    // Only both counters above zero count as diverged: ahead 3 and behind 0 gives no sentence.
    if (snapshot.hasUpstream && snapshot.ahead > 0 && snapshot.behind > 0)
        return divergedSentence(snapshot.ahead, snapshot.behind);
    return QString();
}

SummaryRow::SummaryRow(Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("summaryRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(14);
    column->addLayout(cards);

    // Each card holds an icon, a caption and a bold value elided at the right; tiles are appended
    // in call order, so render's indices 0, 1 and 2 depend on the order of the three calls below.
    const auto add = [&](const QString &name, const QString &caption) {
        QFrame *card = makeCard(name, this);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        auto *icon = new QLabel(card);
        icon->setFixedSize(38, 38);
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        LocalizedText *captionLabel = makeText(caption, QStringLiteral("secondary"), 8.5);
        captionLabel->setObjectName(name + QStringLiteral("Caption"));
        texts->addWidget(captionLabel);
        LocalizedText *value = makeText(QString(), QString(), 12, QFont::Bold);
        value->setObjectName(name + QStringLiteral("Value"));
        value->setElideMode(Qt::ElideRight);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        cards->addWidget(card, 1);
        m_tiles.append({icon, value});
    };
    add(QStringLiteral("summaryBranch"), QStringLiteral("Текущая ветка"));
    add(QStringLiteral("summaryWorkingTree"), QStringLiteral("Рабочее дерево"));
    add(QStringLiteral("summarySync"), QStringLiteral("Синхронизация"));

    m_stateRow = new QWidget(this);
    auto *stateLine = new QHBoxLayout(m_stateRow);
    stateLine->setContentsMargins(0, 0, 0, 0);
    stateLine->setSpacing(10);
    m_state = makeText(QString(), QString(), 10, QFont::DemiBold);
    m_state->setObjectName(QStringLiteral("summaryState"));
    m_state->setWordWrap(true);
    stateLine->addWidget(m_state, 1);
    m_createHere = makeButton(QStringLiteral("createBranchHereButton"), QStringLiteral("outlined"), m_stateRow);
    // The callback may be empty; render disables the button in that case.
    connectAction(m_createHere, m_actions.createBranchHere);
    setButtonText(m_createHere, QStringLiteral("Создать ветку здесь"));
    stateLine->addWidget(m_createHere, 0, Qt::AlignVCenter);
    // Hidden until render finds a sentence to show.
    m_stateRow->hide();
    column->addWidget(m_stateRow);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_pull = makeButton(QStringLiteral("pullButton"), QStringLiteral("outlined"), this);
    m_push = makeButton(QStringLiteral("pushButton"), QStringLiteral("outlined"), this);
    m_newBranch = makeButton(QStringLiteral("summaryNewBranch"), QStringLiteral("outlined"), this);
    connectAction(m_pull, m_actions.pull);
    connectAction(m_push, m_actions.push);
    connectAction(m_newBranch, m_actions.newBranch);
    buttons->addWidget(m_pull);
    buttons->addWidget(m_push);
    // The stretch keeps pull and push at the left and the new-branch button at the right.
    buttons->addStretch(1);
    buttons->addWidget(m_newBranch);
    column->addLayout(buttons);
    m_preview = makeText(QString(), QStringLiteral("secondary"), 9);
    m_preview->setObjectName(QStringLiteral("syncPreview"));
    m_preview->setWordWrap(true);
    // Hidden until showPreview has lines for the side that has news.
    m_preview->hide();
    column->addWidget(m_preview);
}

void SummaryRow::showPreview(const QStringList &pull, const QStringList &push)
{
    // The buttons describe what they would do; the line under them shows the side that has news.
    const auto described = [](const QStringList &lines) {
        // Each line is localized separately, then joined with newlines, for both the descriptions
        // and the tooltips.
        QStringList localized;
        for (const QString &line : lines)
            localized.append(AppLanguage::localize(line));
        return localized.join(u'\n');
    };
    m_pull->setAccessibleDescription(described(pull));
    m_push->setAccessibleDescription(described(push));
    const QString pullTip = shortcuts::tip(QStringLiteral("Pull"), shortcuts::pull());
    const QString pushTip = shortcuts::tip(QStringLiteral("Push"), shortcuts::push());
    // The tooltip always has the name and the shortcut; the preview lines follow only when there
    // are any.
    m_pull->setToolTip(pull.isEmpty() ? pullTip : pullTip + u'\n' + described(pull));
    m_push->setToolTip(push.isEmpty() ? pushTip : pushTip + u'\n' + described(push));
    // Behind wins over ahead: ahead 1 and behind 2 shows the pull lines; with both at zero the
    // list is empty and the line hides.
    const QStringList &shown = m_behind > 0 ? pull : m_ahead > 0 ? push : QStringList();
    QString text;
    if (!shown.isEmpty())
        text = (m_behind > 0 ? QStringLiteral("Pull: ") : QStringLiteral("Push: ")) + described(shown);
    m_preview->setSource(text);
    m_preview->setVisible(!text.isEmpty());
}

void SummaryRow::render(const RepositorySnapshot &snapshot, bool busy, const Theme &theme)
{
    // Themes are compared by address; icons and pixmaps are rebuilt only when a different theme
    // object arrives.
    if (m_theme != &theme) {
        m_theme = &theme;
        const qreal ratio = devicePixelRatioF();
        m_tiles[0].icon->setPixmap(iconTile(Icon::CallSplit, theme.primary, 38, 20, 11, ratio));
        m_tiles[1].icon->setPixmap(iconTile(Icon::NoteAlt, theme.amber, 38, 20, 11, ratio));
        m_tiles[2].icon->setPixmap(iconTile(Icon::Sync, theme.green, 38, 20, 11, ratio));
        m_pull->setIcon(icons::icon(Icon::ArrowDownward, theme.primary));
        m_push->setIcon(icons::icon(Icon::ArrowUpward, theme.primary));
        m_newBranch->setIcon(icons::icon(Icon::Add, theme.primary));
    }
    // Tile indices follow the order of the add calls in the constructor: branch, working tree,
    // sync.
    m_tiles[0].value->setSource(snapshot.branch);
    m_tiles[1].value->setSource(workingTreeText(snapshot));
    m_tiles[2].value->setSource(syncText(snapshot));
    // Elide the branch name to the card's width; the tooltip keeps it whole.
    m_tiles[0].value->setToolTip(snapshot.branch);

    m_pull->setText(QStringLiteral("Pull"));
    m_pull->setAccessibleName(QStringLiteral("Pull"));
    m_push->setText(QStringLiteral("Push"));
    m_push->setAccessibleName(QStringLiteral("Push"));
    // Stored for showPreview, which may run after render.
    m_ahead = snapshot.ahead;
    m_behind = snapshot.behind;
    const QString state = stateSentence(snapshot);
    m_state->setSource(state);
    // A detached HEAD gets the error role; a diverged sentence keeps the plain role.
    setStyleProperty(m_state, "role", snapshot.detached ? QStringLiteral("error") : QString());
    m_stateRow->setVisible(!state.isEmpty());
    // Only the detached sentence offers a branch here; the diverged one shows without the button.
    m_createHere->setVisible(snapshot.detached && !state.isEmpty());
    // Disabled while busy or when no callback was given, like the buttons below.
    m_createHere->setEnabled(!busy && m_actions.createBranchHere);
    setButtonText(m_createHere, QStringLiteral("Создать ветку здесь"));
    setButtonText(m_newBranch, QStringLiteral("Новая ветка"));
    // A button whose operation is not wired yet stays disabled.
    m_pull->setEnabled(!busy && m_actions.pull);
    m_push->setEnabled(!busy && m_actions.push);
    m_newBranch->setEnabled(!busy && m_actions.newBranch);
}

} // namespace tarnwick
