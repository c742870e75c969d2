/*
 * Shows the working copy's changes, except conflicted ones, as a list the user can tick. It offers
 * staging, discarding, committing and recovery, and it sends every user action to the callbacks in
 * Actions. The constructor builds four stacked parts once: a header, a clean-state placeholder,
 * the filled part (list, counter, message field, commit button) and a recovery row. render is the
 * only way data comes in. It reapplies the theme when a different Theme object arrives and
 * rebuilds the model only for a different snapshot pointer. On every call it refreshes texts,
 * visibility and enabled states. The card handles the list view's keys and context menu through an
 * event filter, and the delegate carries out the row actions.
 */
#include "views/ChangesCard.h"

#include "widgets/Shortcuts.h"

#include "l10n/AppLanguage.h"
#include "views/CardHeader.h"
#include "views/ChangesDelegate.h"
#include "views/ChangesListView.h"
#include "views/ChangesModel.h"
#include "widgets/Icons.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include "widgets/FlowLayout.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

// fileHistory and blame are not passed to fillEmptyActions, so they can stay empty. The context
// menu checks them before use.
ChangesCard::ChangesCard(Actions actions, QWidget *parent)
    : QFrame(parent)
    , m_actions(std::move(actions))
    , m_model(std::make_unique<ChangesModel>())
{
    // Every action may be left empty (a card drawn on its own); an empty one does nothing.
    fillEmptyActions(m_actions.stageAll, m_actions.unstageAll, m_actions.toggleStage, m_actions.showDiff,
                     m_actions.commit, m_actions.setCommitMessage, m_actions.discard, m_actions.showDiscarded,
                     m_actions.amendLastCommit, m_actions.undoLastCommit);
    // The clean state and the filled part are both added. render shows exactly one of them,
    // depending on whether the list is empty.
    QVBoxLayout *layout = makeCardColumn(this, QStringLiteral("changesCard"), 10);
    layout->addLayout(makeHeader());
    layout->addWidget(makeCleanState());
    layout->addWidget(makeFilled());
    layout->addWidget(makeRecoveryRow());
}

QHBoxLayout *ChangesCard::makeHeader()
{
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    LocalizedText *title = makeText(QStringLiteral("Изменения"), QString(), 13, QFont::Bold);
    title->setObjectName(QStringLiteral("changesTitle"));
    titles->addWidget(title);
    LocalizedText *hint = makeText(QStringLiteral("Отметьте файлы для коммита · нажмите на имя, чтобы увидеть diff"),
                                   QStringLiteral("secondary"), 8.5);
    hint->setObjectName(QStringLiteral("changesHint"));
    hint->setWordWrap(true);
    titles->addWidget(hint);
    header->addLayout(titles, 1);
    m_discard = makeButton(QStringLiteral("discardButton"), QStringLiteral("text"), this);
    // The target is worked out at click time from the last shown list, so it follows the ticks of
    // the latest render.
    connect(m_discard, &QPushButton::clicked, this, [this] { m_actions.discard(this, discardTarget(m_changes)); });
    header->addWidget(m_discard, 0, Qt::AlignTop);
    m_stageAll = makeButton(QStringLiteral("stageAllButton"), QStringLiteral("text"), this);
    connect(m_stageAll, &QPushButton::clicked, this, [this] { m_actions.stageAll(); });
    header->addWidget(m_stageAll, 0, Qt::AlignTop);
    return header;
}

QWidget *ChangesCard::makeCleanState()
{
    m_cleanState = new QWidget(this);
    m_cleanState->setObjectName(QStringLiteral("changesClean"));
    auto *clean = new QVBoxLayout(m_cleanState);
    clean->setContentsMargins(0, 18, 0, 18);
    clean->setSpacing(8);
    // Left empty here. applyTheme gives it its pixmap in the theme's colour.
    m_cleanIcon = new QLabel(m_cleanState);
    m_cleanIcon->setObjectName(QStringLiteral("changesCleanIcon"));
    m_cleanIcon->setFixedSize(36, 36);
    clean->addWidget(m_cleanIcon, 0, Qt::AlignHCenter);
    LocalizedText *cleanText = makeText(QStringLiteral("Рабочая копия чистая"), QStringLiteral("secondary"), 9);
    cleanText->setObjectName(QStringLiteral("changesCleanText"));
    cleanText->setAlignment(Qt::AlignHCenter);
    clean->addWidget(cleanText);
    return m_cleanState;
}

QWidget *ChangesCard::makeFilled()
{
    m_filled = new QWidget(this);
    auto *filled = new QVBoxLayout(m_filled);
    filled->setContentsMargins(0, 0, 0, 0);
    filled->setSpacing(10);
    filled->addWidget(makeFileList());
    auto *divider = new QFrame(m_filled);
    divider->setObjectName(QStringLiteral("changesDivider"));
    divider->setFrameShape(QFrame::NoFrame);
    filled->addWidget(divider);
    filled->addLayout(makeCounterRow());
    addCommitBox(filled);
    return m_filled;
}

QListView *ChangesCard::makeFileList()
{
    m_list = new ChangesListView(m_filled);
    m_list->setObjectName(QStringLiteral("changesList"));
    m_list->setModel(m_model.get());
    // Every row has the same height, which showChanges also relies on when it sizes the view from
    // ChangesDelegate::rowHeight.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    // There is no selection, only a current index, and both the key handling and a keyboard-opened
    // context menu act on it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    // Keys and context-menu events reach eventFilter below before the view handles them.
    m_list->installEventFilter(this);
    // Clicks on a row go through the delegate. They tick a file, open its diff, or discard that
    // one file through the header's discard action, passed as a one-item list.
    m_delegate = new ChangesDelegate({[this](const GitChange &change, bool stage) { m_actions.toggleStage(change, stage); },
                                      [this](const GitChange &change) { m_actions.showDiff(change); },
                                      [this](const GitChange &change) { m_actions.discard(this, {change}); }},
                                     m_list);
    m_list->setItemDelegate(m_delegate);
    return m_list;
}

QHBoxLayout *ChangesCard::makeCounterRow()
{
    auto *counterRow = new QHBoxLayout;
    // Empty until render, which sets the staged count on every call.
    m_counter = makeText(QString(), QStringLiteral("secondary"), 9);
    m_counter->setObjectName(QStringLiteral("stagedCounter"));
    counterRow->addWidget(m_counter, 1);
    m_unstageAll = makeButton(QStringLiteral("unstageAllButton"), QStringLiteral("text"), m_filled);
    connect(m_unstageAll, &QPushButton::clicked, this, [this] { m_actions.unstageAll(); });
    counterRow->addWidget(m_unstageAll);
    return counterRow;
}

void ChangesCard::addCommitBox(QVBoxLayout *filled)
{
    m_message = new QLineEdit(m_filled);
    m_message->setObjectName(QStringLiteral("commitMessage"));
    // The field keeps its text in the controller, which commits and clears it. Every change counts,
    // typed or set by assistive technology.
    connect(m_message, &QLineEdit::textChanged, this, [this](const QString &text) { m_actions.setCommitMessage(text); });
    // Enter in the field goes to the same commit action as the button.
    connect(m_message, &QLineEdit::returnPressed, this, [this] { m_actions.commit(); });
    filled->addWidget(m_message);
    m_commit = makeButton(QStringLiteral("commitButton"), QStringLiteral("filled"), m_filled);
    connect(m_commit, &QPushButton::clicked, this, [this] { m_actions.commit(); });
    filled->addWidget(m_commit);
}

QWidget *ChangesCard::makeRecoveryRow()
{
    // Taking work back: shown with or without changes (a discard may just have emptied the list).
    auto *recovery = new QWidget(this);
    recovery->setObjectName(QStringLiteral("changesRecovery"));
    auto *flow = new FlowLayout(recovery, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    m_showDiscarded = makeButton(QStringLiteral("recentlyDiscardedButton"), QStringLiteral("text"), recovery);
    connect(m_showDiscarded, &QPushButton::clicked, this, [this] { m_actions.showDiscarded(); });
    m_amend = makeButton(QStringLiteral("amendButton"), QStringLiteral("text"), recovery);
    connect(m_amend, &QPushButton::clicked, this, [this] { m_actions.amendLastCommit(); });
    m_undoCommit = makeButton(QStringLiteral("undoCommitButton"), QStringLiteral("text"), recovery);
    connect(m_undoCommit, &QPushButton::clicked, this, [this] { m_actions.undoLastCommit(); });
    flow->addWidget(m_amend);
    flow->addWidget(m_undoCommit);
    flow->addWidget(m_showDiscarded);
    return recovery;
}

// Returns the ticked (staged) changes when any are ticked, otherwise the whole list. With three
// files and one staged, only that one is returned; with none staged, all three are.
QList<GitChange> ChangesCard::discardTarget(const QList<GitChange> &changes)
{
    QList<GitChange> ticked;
    for (const GitChange &change : changes)
        if (change.staged())
            ticked.append(change);
    return ticked.isEmpty() ? changes : ticked;
}

ChangesCard::~ChangesCard()
{
    // The model is a member, so it is destroyed before the QWidget base deletes the child list
    // view. Detaching it first means the view never points at a destroyed model.
    m_list->setModel(nullptr);
}

bool ChangesCard::eventFilter(QObject *watched, QEvent *event)
{
    // Keyboard use of the list: Space toggles the current file, Enter opens its diff.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The key is consumed even when there is no current row, so the view never handles
            // these keys itself. The second argument tells the delegate whether the key was Space.
            m_delegate->activate(m_list->currentIndex(), key->key() == Qt::Key_Space);
            return true;
        }
        // Delete discards the current file's changes, asked first.
        if (key->key() == Qt::Key_Delete && m_list->currentIndex().isValid()) {
            // Reached only with a current row. Without one, Delete falls through to
            // QFrame::eventFilter and then to the view.
            m_delegate->discard(m_list->currentIndex());
            return true;
        }
    }
    if (watched == m_list && event->type() == QEvent::ContextMenu) {
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        // A menu opened by the mouse acts on the row under the pointer; one opened from the
        // keyboard acts on the current row.
        const QModelIndex index = menuEvent->reason() == QContextMenuEvent::Mouse
            ? m_list->indexAt(m_list->viewport()->mapFromGlobal(menuEvent->globalPos()))
            : m_list->currentIndex();
        // Empty space below the rows, or a row past the last shown change, gets no menu, but the
        // event is still consumed.
        if (!index.isValid() || index.row() >= m_changes.size())
            return true;
        // Copied rather than referenced, so the chosen action still gets this file even if
        // m_changes is rebuilt while the menu runs its own event loop.
        const GitChange change = m_changes[index.row()];
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("changeMenu"));
        QAction *diff = menu.addAction(AppLanguage::localize(QStringLiteral("Показать diff")));
        QAction *discard = menu.addAction(AppLanguage::localize(QStringLiteral("Отменить изменения")));
        discard->setShortcut(QKeySequence(Qt::Key_Delete));
        // Follows the header's discard button, so the entry is off while busy.
        discard->setEnabled(m_discard->isEnabled());
        // A file git does not track yet has no story and no committed lines.
        menu.addSeparator();
        QAction *story = menu.addAction(AppLanguage::localize(QStringLiteral("История файла")));
        // fileHistory and blame may be empty. A disabled entry cannot be chosen, so an empty one
        // is never called below.
        story->setEnabled(!change.untracked() && bool(m_actions.fileHistory));
        QAction *blame = menu.addAction(AppLanguage::localize(QStringLiteral("Кто менял строки")));
        blame->setEnabled(!change.untracked() && bool(m_actions.blame));
        const QAction *chosen = menu.exec(menuEvent->globalPos());
        if (chosen == diff)
            m_actions.showDiff(change);
        else if (chosen == discard)
            m_delegate->discard(index);
        else if (chosen == story)
            m_actions.fileHistory(this, change);
        else if (chosen == blame)
            m_actions.blame(this, change);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void ChangesCard::applyTheme(const Theme &theme)
{
    // Kept so render can recognise the same Theme object by its address and skip this work.
    m_theme = &theme;
    m_delegate->setTheme(theme);
    m_cleanIcon->setPixmap(icons::pixmap(Icon::CheckCircle, theme.green, 36, devicePixelRatioF()));
    m_commit->setIcon(icons::icon(Icon::Check, theme.onPrimary, 20, Theme::alpha(theme.onSurface, 0.38)));
    // Repaints the visible rows at once with the delegate's new theme.
    m_list->viewport()->update();
}

void ChangesCard::showChanges(const std::shared_ptr<const RepositorySnapshot> &snapshot)
{
    // The list is rebuilt only for a new snapshot; the view keeps its scroll position across it,
    // and the current row stays on the same file (or the same place, when the file is gone), so
    // the keyboard goes on where it was.
    const QModelIndex current = m_list->currentIndex();
    // The current row's display text is compared below with each change's path to find the same
    // file again.
    const QString currentPath = current.isValid() ? current.data().toString() : QString();
    m_changes.clear();
    // Conflicted files are left out of this list and out of every count render derives from it.
    for (const GitChange &change : snapshot->changes)
        if (!change.conflicted())
            m_changes.append(change);
    m_model->setChanges(m_changes);
    m_shown = snapshot;
    // Example: the current row is 5, its file is gone, and the new list has 3 changes, so the
    // current row becomes min(5, 2) = 2, the last one. An empty list sets no current row.
    if (current.isValid() && !m_changes.isEmpty()) {
        const auto same = std::find_if(m_changes.cbegin(), m_changes.cend(),
                                       [&](const GitChange &change) { return change.path == currentPath; });
        const qsizetype row = same != m_changes.cend() ? same - m_changes.cbegin()
                                                       : std::min<qsizetype>(current.row(), m_changes.size() - 1);
        m_list->setCurrentIndex(m_model->index(int(row), 0));
    }
    // The view is sized to at most visibleRows rows plus 2 pixels, so longer lists scroll. Five
    // changes under a larger limit give five rows' height.
    const int rows = int(std::min<qsizetype>(m_changes.size(), visibleRows));
    m_list->setFixedHeight(rows * ChangesDelegate::rowHeight + 2);
}

void ChangesCard::render(const std::shared_ptr<const RepositorySnapshot> &snapshot, bool busy,
                         const QString &commitMessage, const Theme &theme)
{
    if (!snapshot)
        return;
    // Compared by address, as the snapshot is below. A snapshot that is equal but distinct still
    // rebuilds the list.
    if (m_theme != &theme)
        applyTheme(theme);
    if (snapshot != m_shown)
        showChanges(snapshot);
    const QList<GitChange> &changes = m_changes;
    // This count decides the discard tooltip, the unstage-all and commit buttons, and the counter
    // text.
    const qsizetype staged = std::count_if(changes.begin(), changes.end(), [](const GitChange &c) { return c.staged(); });

    m_stageAll->setVisible(!changes.isEmpty());
    m_cleanState->setVisible(changes.isEmpty());
    m_filled->setVisible(!changes.isEmpty());
    setButtonText(m_stageAll, QStringLiteral("Добавить всё"));
    setButtonText(m_unstageAll, QStringLiteral("Снять всё"));
    setButtonText(m_commit, QStringLiteral("Создать коммит"));
    m_commit->setToolTip(shortcuts::tip(m_commit->text(), shortcuts::commit().first()));
    m_stageAll->setEnabled(!busy);
    m_discard->setVisible(!changes.isEmpty());
    setButtonText(m_discard, QStringLiteral("Отменить изменения"));
    // The tooltip names the same target discardTarget picks: the ticked files when any are staged,
    // otherwise all of them.
    m_discard->setToolTip(AppLanguage::localize(staged > 0 ? QStringLiteral("Отменить изменения отмеченных файлов")
                                                           : QStringLiteral("Отменить изменения всех файлов")));
    m_discard->setEnabled(!busy);
    setButtonText(m_showDiscarded, QStringLiteral("Недавно отменённые"));
    m_showDiscarded->setEnabled(!busy);
    // Amending or undoing needs a commit to act on, so both buttons are off in a repository with
    // no commits.
    const bool hasCommit = !snapshot->commits.isEmpty();
    setButtonText(m_amend, QStringLiteral("Исправить последний коммит"));
    setButtonText(m_undoCommit, QStringLiteral("Отменить последний коммит"));
    m_amend->setEnabled(!busy && hasCommit);
    m_undoCommit->setEnabled(!busy && hasCommit);
    m_unstageAll->setEnabled(!busy && staged > 0);
    m_commit->setEnabled(!busy && staged > 0);
    // For example, two staged out of five shown changes give "В индексе: 2 из 5".
    m_counter->setSource(QStringLiteral("В индексе: %1 из %2").arg(staged).arg(changes.size()));

    m_list->setAccessibleName(AppLanguage::localize(QStringLiteral("Изменения")));
    const QString hint = AppLanguage::localize(QStringLiteral("Сообщение коммита"));
    // Set only when the localized text differs, so a language switch updates both the placeholder
    // and the accessible name.
    if (m_message->placeholderText() != hint) {
        m_message->setPlaceholderText(hint);
        m_message->setAccessibleName(hint);
    }
    // Only a different text is set, so the cursor and the focus stay where the user left them.
    if (m_message->text() != commitMessage)
        m_message->setText(commitMessage);

    // Busy is passed to the delegate instead of disabling the view. The view stays enabled, so it
    // can still scroll and take focus.
    m_delegate->setBusy(busy);
    m_list->setEnabled(true);
    // Repaints the rows so they are drawn with the delegate's current state.
    m_list->viewport()->update();
}

} // namespace tarnwick
