/*
 * Builds the commit-history dialog and drives its two flows: loading the branch log into a model
 * that grows as git reports commits, and an optional search whose matches fill a second list. Both
 * lists share one stacked area. While the history shows, showLoaded picks its page, the face;
 * while a search shows, the search methods set it directly. Each search run is tied to a fresh
 * owner object: deleting that object ends the run, and callbacks compare it with m_searchOwner so
 * a stopped or replaced run changes nothing. Keys and context menus reach the lists through
 * eventFilter, which moves m_part across a row's enabled buttons or opens the row menu.
 */
#include "dialogs/CommitHistoryDialog.h"

#include "dialogs/CommitHistoryList.h"
#include "dialogs/DialogKit.h"
#include "dialogs/HistoryKit.h"
#include "l10n/AppLanguage.h"
#include "widgets/ProgressRing.h"
#include "widgets/Icons.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// The values are the stack's page indexes, used by insertWidget and setCurrentIndex, and their
// order must match the names array in face().
enum Face { Loading, Failed, Empty, List, Results, Nothing };

// Shared by both delegates and the row menu, so the button and the menu entry carry the same
// label.
const QString showChanges = QStringLiteral("Показать изменения");

} // namespace

CommitHistoryDialog::CommitHistoryDialog(HistoryRequest request, const Theme &theme, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
{
    QVBoxLayout *layout = dialogkit::largeFrame(this, QStringLiteral("commitHistoryDialog"), QStringLiteral("history"),
                                                QStringLiteral("История коммитов"), size, theme);

    // When rollback is not allowed, this warning sits above the list, and the rollback button is
    // drawn disabled.
    if (!m_request.canRollback) {
        LocalizedText *warning =
            makeText(QStringLiteral("Сначала сохраните или уберите незакоммиченные изменения."), QStringLiteral("error"), 9);
        warning->setObjectName(QStringLiteral("historyWarning"));
        layout->addWidget(warning);
    }
    QWidget *searchRow = makeSearchRow(theme);
    // The search row is hidden, not left out, when there is no search function, so m_search and
    // the other members it sets are still valid everywhere else.
    searchRow->setVisible(bool(m_request.search));
    layout->addWidget(searchRow);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("historyNote"));
    m_note->setProperty("role", QStringLiteral("secondary"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note->hide();
    layout->addWidget(m_note);

    m_area = new QStackedWidget(this);
    // Each page is inserted at its Face index, so every later setCurrentIndex(Face) lands on the
    // matching widget.
    m_area->insertWidget(Loading, historykit::centred(historykit::ring(QStringLiteral("historyProgress"), theme), m_area));
    m_failure = historykit::failureLabel(QStringLiteral("historyFailure"), size.width() - 80);
    m_area->insertWidget(Failed, historykit::centred(m_failure, m_area));
    LocalizedText *empty = makeText(QStringLiteral("В этом репозитории пока нет коммитов"), QStringLiteral("secondary"));
    empty->setObjectName(QStringLiteral("historyEmpty"));
    m_area->insertWidget(Empty, historykit::centred(empty, m_area));

    m_model = new HistoryModel(this);
    const auto openRow = [this](int row) { openCommit(m_model->commit(row).hash); };
    // The main list has two buttons, "show changes" and "rollback", each enabled only when its
    // request callback or flag allows it. Both delegates read m_part through a lambda, so painting
    // always reflects the dialog's current keyboard part.
    m_rows = new HistoryDelegate(theme,
                                 {{showChanges, bool(m_request.openCommit), openRow},
                                  {QStringLiteral("Откатить сюда"), m_request.canRollback, [this](int row) { rollback(row); }}},
                                 [this] { return m_part; }, this);
    m_list = makeList(QStringLiteral("historyList"), QStringLiteral("История коммитов"), m_rows);
    m_list->setModel(m_model);
    // Moving to another row puts the keyboard back on the row itself (part 0) and clears the old
    // row's accessible note.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { setPart(m_list, m_rows, 0); });
    m_area->insertWidget(List, m_list);

    m_found = new SearchResultsModel(this);
    const auto openFound = [this](int row) { openCommit(m_found->index(row).data(HashRole).toString()); };
    // Search results get only the "show changes" button, because a match's row number is not a row
    // of the history log and rollback works by history row.
    m_foundRows = new HistoryDelegate(theme, {{showChanges, bool(m_request.openCommit), openFound}}, [this] { return m_part; }, this);
    m_results = makeList(QStringLiteral("historyResults"), QStringLiteral("Найденные коммиты"), m_foundRows);
    m_results->setModel(m_found);
    connect(m_results->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { setPart(m_results, m_foundRows, 0); });
    m_area->insertWidget(Results, m_results);
    LocalizedText *nothing = makeText(QStringLiteral("Ничего не найдено."), QStringLiteral("secondary"));
    nothing->setObjectName(QStringLiteral("historyNothingFound"));
    m_area->insertWidget(Nothing, historykit::centred(nothing, m_area));
    m_area->setCurrentIndex(Loading);
    layout->addWidget(m_area, 1);

    // The loader only pokes this throttle; its callback appends the rows that arrived since the
    // last grow and may switch the page from Loading to List.
    m_growth = new historykit::Throttle(80, [this] {
        m_model->grow();
        showLoaded();
    }, this);
}

CommitHistoryDialog::~CommitHistoryDialog()
{
    // The search ends before its models go.
    delete m_searchOwner;
    // Detaching the models before the members are destroyed keeps the views from reaching models
    // that go first.
    m_list->setModel(nullptr);
    m_results->setModel(nullptr);
}

QWidget *CommitHistoryDialog::makeSearchRow(const Theme &theme)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_search = new QLineEdit(row);
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setAccessibleName(AppLanguage::localize(QStringLiteral("Поиск по истории")));
    m_search->setPlaceholderText(AppLanguage::localize(QStringLiteral("Сообщение, автор, хеш или путь файла")));
    m_search->addAction(icons::icon(Icon::Search, theme.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search, 1);
    m_inContent = dialogkit::checkBox(this, QStringLiteral("historySearchContent"),
                                      QStringLiteral("Искать и в содержимом изменений"), theme);
    layout->addWidget(m_inContent);
    m_stop = historykit::textButton(QStringLiteral("historySearchStop"), QStringLiteral("Остановить"), row);
    m_stop->hide();
    layout->addWidget(m_stop);

    // A pause in typing starts the search; Enter starts it at once.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    // Each keystroke restarts this single-shot timer, so the search runs only after 350 ms without
    // typing.
    m_typing->setInterval(350);
    connect(m_typing, &QTimer::timeout, this, [this] { startSearch(); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Clearing the field, or leaving only spaces, goes straight back to the history without
        // waiting for the timer.
        if (text.trimmed().isEmpty())
            backToHistory();
        else
            m_typing->start();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { startSearch(); });
    connect(m_inContent, &QCheckBox::toggled, this, [this] {
        // Toggling the content option reruns the search only when there is text to search for.
        if (!m_search->text().trimmed().isEmpty())
            startSearch();
    });
    connect(m_stop, &QPushButton::clicked, this, [this] { stopSearch(); });
    return row;
}

QListView *CommitHistoryDialog::makeList(const QString &objectName, const QString &accessibleName,
                                         HistoryDelegate *delegate)
{
    auto *list = new QListView;
    list->setObjectName(objectName);
    list->setAccessibleName(AppLanguage::localize(accessibleName));
    // Rows on the dialog's own surface, as the history's are.
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // A million rows: one height for all, so the view never measures them one by one.
    list->setUniformItemSizes(true);
    // No selection is kept: the current index plus the delegate's outline mark the row, and m_part
    // marks which button has the keyboard.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFrameShape(QFrame::NoFrame);
    // Mouse tracking and hover events let the delegate highlight the button under the pointer.
    list->setMouseTracking(true);
    list->viewport()->setAttribute(Qt::WA_Hover);
    list->setItemDelegate(delegate);
    // The filter sits on the list itself, so the list's own key handling is bypassed whenever
    // rowKey consumes a key.
    list->installEventFilter(this);
    connect(list, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { openCommit(index.data(HashRole).toString()); });
    return list;
}

QString CommitHistoryDialog::face() const
{
    static const char *const names[] = {"loading", "failed", "empty", "list", "results", "nothing"};
    // The current index is always one of the six Face values, so it always lands inside names.
    return QString::fromLatin1(names[m_area->currentIndex()]);
}

void CommitHistoryDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once per opening: never again while it stays open.
    if (!std::exchange(m_started, true))
        load();
}

QCoro::Task<> CommitHistoryDialog::load()
{
    // The dialog may be destroyed while git runs. The guard, and the lambda that captures it
    // instead of this, let late callbacks and the resumed coroutine notice that.
    QPointer<CommitHistoryDialog> self(this);
    // The model and the loader share this log: the loader appends to it, and the model announces
    // the new rows when the throttle fires.
    auto log = std::make_shared<CommitLog>();
    m_model->setLog(log);
    std::function<void()> grown = [self] {
        if (self)
            self->m_growth->poke();
    };
    GitResult result;
    try {
        // The dialog owns the run: closing it ends git.
        result = co_await m_request.loadHistory(this, std::move(log), std::move(grown));
    } catch (const std::exception &error) {
        // A thrown error is turned into a failed result, so it is reported the same way as a
        // non-zero git exit.
        result = GitResult::refusal(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // m_loaded is set before the flush, so the final showLoaded can choose between Empty and
    // Failed instead of staying on Loading.
    m_loaded = true;
    m_growth->flush();
    if (result.exitCode != 0) {
        const QString message = AppLanguage::localize(QStringLiteral("Не удалось загрузить историю: ")) + result.message();
        m_failure->setText(message);
        // What came before the failure stays; the line says the rest is missing.
        if (m_model->rowCount() > 0) {
            m_note->setProperty("role", QStringLiteral("error"));
            m_note->setText(AppLanguage::localize(QStringLiteral("История загружена не полностью.")) + u' ' + message);
            // The note shows only if the history list is on screen; while a search shows, the
            // search owns the note, and backToHistory rebuilds the same text later.
            m_note->setVisible(face() == QStringLiteral("list"));
        }
    }
    showLoaded();
}

void CommitHistoryDialog::showLoaded()
{
    const int now = m_area->currentIndex();
    if (now == Results || now == Nothing)
        return;
    // For example, loading finished with no rows and no failure text gives Empty; any rows at all
    // give List, even after a failure.
    const int face = m_model->rowCount() > 0 ? List : !m_loaded ? Loading : m_failure->text().isEmpty() ? Empty : Failed;
    if (face == now)
        return;
    m_area->setCurrentIndex(face);
    if (face == List) {
        // On first showing the list, the first row becomes current so keyboard navigation has a
        // row to start from.
        if (!m_list->currentIndex().isValid())
            m_list->setCurrentIndex(m_model->index(0));
        // Focus moves to the list only if the user is not typing a search.
        if (!m_search->hasFocus())
            m_list->setFocus();
    }
}

void CommitHistoryDialog::startSearch()
{
    m_typing->stop();
    const QString text = m_search->text().trimmed();
    // Without a search function there is nothing to run, so the dialog shows the history as if the
    // field were empty.
    if (text.isEmpty() || !m_request.search)
        return backToHistory();
    // Only one search at a time: the last one's runs end with its owner.
    delete m_searchOwner;
    // The new owner is a child of the dialog, so closing the dialog also ends the run tied to it.
    m_searchOwner = new QObject(this);
    m_found->clear();
    m_part = 0;
    m_area->setCurrentIndex(Results);
    m_stop->show();
    m_note->setProperty("role", QStringLiteral("secondary"));
    m_note->setText(AppLanguage::localize(QStringLiteral("Ищу…")));
    m_note->show();
    // The returned task is not awaited. The coroutine runs until git suspends it, and this method
    // returns at once.
    runSearch(text, m_inContent->isChecked());
}

QCoro::Task<> CommitHistoryDialog::runSearch(QString text, bool inContent)
{
    QPointer<CommitHistoryDialog> self(this);
    QPointer<QObject> owner = m_searchOwner;
    std::function<void(QList<SearchMatch>)> found = [self, owner](QList<SearchMatch> matches) {
        // A batch from a run that was stopped or replaced is dropped, even if git delivers it
        // late.
        if (!self || !owner || self->m_searchOwner != owner)
            return;
        const bool first = self->m_found->rowCount() == 0;
        self->m_found->append(matches);
        // Only the first non-empty batch sets the current row, so later batches do not pull the
        // keyboard away from a row the user has moved to.
        if (first && self->m_found->rowCount() > 0)
            self->m_results->setCurrentIndex(self->m_found->index(0));
    };
    HistorySearch search{std::move(text), inContent};
    GitResult result;
    try {
        result = co_await m_request.search(owner.data(), std::move(search), std::move(found));
    } catch (const std::exception &error) {
        result = GitResult::refusal(QString::fromUtf8(error.what()));
    }
    // Stopped, replaced or closed: whoever ended it has drawn what follows.
    if (!self || !owner || m_searchOwner != owner)
        co_return;
    // The run ended on its own, so its owner is released here; searchOwner() then reads null, and
    // Escape no longer sees a running search.
    delete m_searchOwner;
    m_stop->hide();
    if (result.exitCode != 0) {
        m_note->setProperty("role", QStringLiteral("error"));
        m_note->setText(AppLanguage::localize(QStringLiteral("Поиск не удался: ")) + result.message());
    } else {
        m_note->hide();
    }
    m_area->setCurrentIndex(m_found->rowCount() > 0 ? Results : Nothing);
}

void CommitHistoryDialog::stopSearch()
{
    if (!m_searchOwner)
        return;
    delete m_searchOwner;
    m_stop->hide();
    m_note->setProperty("role", QStringLiteral("secondary"));
    m_note->setText(AppLanguage::localize(QStringLiteral("Поиск остановлен.")));
    // The note stays visible with the "stopped" text, and any matches found so far remain listed.
    m_area->setCurrentIndex(m_found->rowCount() > 0 ? Results : Nothing);
}

void CommitHistoryDialog::backToHistory()
{
    m_typing->stop();
    delete m_searchOwner;
    m_stop->hide();
    if (!m_search->text().isEmpty()) {
        // Blocking signals keeps this clear from firing textChanged, which would call back into
        // this method.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    m_found->clear();
    m_part = 0;
    // The Loading page is set first because showLoaded does nothing while Results or Nothing
    // shows; it then picks the right history page.
    m_area->setCurrentIndex(Loading);
    // The history's own line, if it has one, comes back with it.
    const bool partial = m_loaded && !m_failure->text().isEmpty() && m_model->rowCount() > 0;
    if (partial) {
        m_note->setProperty("role", QStringLiteral("error"));
        m_note->setText(AppLanguage::localize(QStringLiteral("История загружена не полностью.")) + u' ' + m_failure->text());
    }
    m_note->setVisible(partial);
    showLoaded();
}

void CommitHistoryDialog::openCommit(const QString &hash)
{
    // An empty hash, for example from a row that has none, opens nothing.
    if (m_request.openCommit && !hash.isEmpty())
        m_request.openCommit(this, hash, {});
}

void CommitHistoryDialog::rollback(int row)
{
    // The row is checked against the current row count because the menu and button lambdas capture
    // a row number that may be stale.
    if (m_request.canRollback && m_request.onRollback && row >= 0 && row < m_model->rowCount())
        m_request.onRollback(m_model->commit(row));
}

QMenu *CommitHistoryDialog::rowMenu() const
{
    return m_menu;
}

void CommitHistoryDialog::openRowMenu(QListView *list, const QModelIndex &index, QPoint at)
{
    // One at a time: a platform may follow the Menu key with a menu event of its own.
    if (!index.isValid() || (m_menu && m_menu->isVisible()))
        return;
    list->setCurrentIndex(index);
    // The hash and row are captured now, so the actions act on this row even if the current row
    // moves before one is picked.
    const QString hash = index.data(HashRole).toString();
    const int row = index.row();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("historyRowMenu"));
    // The menu deletes itself when closed, and m_menu, a guarded pointer, then reads null.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [menu](const QString &objectName, const QString &russian, bool enabled, std::function<void()> run) {
        QAction *action = menu->addAction(AppLanguage::localize(russian));
        action->setObjectName(objectName);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, menu, std::move(run));
    };
    add(QStringLiteral("historyMenuOpen"), showChanges, bool(m_request.openCommit), [this, hash] { openCommit(hash); });
    // Rollback is offered only in the history list, whose rows are the log's own row numbers.
    if (list == m_list)
        add(QStringLiteral("historyMenuRollback"), QStringLiteral("Откатить сюда"), m_request.canRollback,
            [this, row] { rollback(row); });
    const CommitActions &actions = m_request.actions;
    if (actions.copyToBranch || actions.reverse)
        menu->addSeparator();
    if (actions.copyToBranch)
        add(QStringLiteral("historyMenuCopy"), QStringLiteral("Перенести в текущую ветку"), true,
            [this, hash] { m_request.actions.copyToBranch(this, hash); });
    if (actions.reverse)
        add(QStringLiteral("historyMenuReverse"), QStringLiteral("Создать обратный коммит"), true,
            [this, hash] { m_request.actions.reverse(this, hash); });
    m_menu = menu;
    // Not exec(): no nested event loop while git may still be running for the list.
    menu->popup(at);
}

void CommitHistoryDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves the search first; only then does it close the history.
    if (event->key() == Qt::Key_Escape && (m_searchOwner || !m_search->text().isEmpty() || face() == QStringLiteral("results")
                                           || face() == QStringLiteral("nothing"))) {
        backToHistory();
        m_list->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CommitHistoryDialog::setPart(QListView *list, HistoryDelegate *delegate, int part)
{
    m_part = part;
    // Both lists' models are used here as CommitRowsModel, the type that keeps the per-row focus
    // note.
    auto *model = static_cast<CommitRowsModel *>(list->model());
    const int row = list->currentIndex().row();
    // Part 1 is the first button, so its label is buttons()[0]; part 0 clears the note.
    model->setFocusNote(row, part > 0 ? AppLanguage::localize(delegate->buttons()[part - 1].russian) : QString());
    list->viewport()->update();
}

bool CommitHistoryDialog::rowKey(QListView *list, HistoryDelegate *delegate, int key)
{
    const QModelIndex current = list->currentIndex();
    if (!current.isValid())
        return false;
    const QList<HistoryDelegate::Button> &buttons = delegate->buttons();
    // Part 0 is the row itself and is always usable; a button part counts only if it exists and is
    // enabled.
    const auto usable = [&](int part) { return part == 0 || (part <= buttons.size() && buttons[part - 1].enabled); };
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Tab:
        // Example: two buttons with the second disabled and m_part 1. Right finds nothing usable
        // and returns true, so the part stays at 1, while Tab returns false so the key goes on to
        // the next control.
        for (int part = m_part + 1; part <= buttons.size(); ++part)
            if (usable(part)) {
                setPart(list, delegate, part);
                return true;
            }
        // Past the last button Tab goes on to the next control.
        return key == Qt::Key_Right;
    case Qt::Key_Left:
    case Qt::Key_Backtab:
        for (int part = m_part - 1; part >= 0; --part)
            if (usable(part)) {
                setPart(list, delegate, part);
                return true;
            }
        return key == Qt::Key_Left;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the row opens the commit; on a button it presses that button with the current
        // row. The key is consumed even if the button does nothing.
        if (m_part == 0)
            openCommit(current.data(HashRole).toString());
        else if (usable(m_part) && buttons[m_part - 1].press)
            buttons[m_part - 1].press(current.row());
        return true;
    default:
        return false;
    }
}

bool CommitHistoryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list || watched == m_results) {
        auto *list = static_cast<QListView *>(watched);
        HistoryDelegate *delegate = watched == m_list ? m_rows : m_foundRows;
        if (event->type() == QEvent::ContextMenu) {
            const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            // A mouse-triggered menu targets the row under the pointer; a keyboard one targets the
            // current row. An invalid index opens nothing, and the event is still consumed.
            const QModelIndex index = menuEvent->reason() == QContextMenuEvent::Mouse
                ? list->indexAt(list->viewport()->mapFromGlobal(menuEvent->globalPos()))
                : list->currentIndex();
            const QRect rect = list->visualRect(index);
            openRowMenu(list, index,
                        menuEvent->reason() == QContextMenuEvent::Mouse
                            ? menuEvent->globalPos()
                            : list->viewport()->mapToGlobal(QPoint(rect.left() + 28, rect.bottom())));
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
                const QRect rect = list->visualRect(list->currentIndex());
                openRowMenu(list, list->currentIndex(), list->viewport()->mapToGlobal(QPoint(rect.left() + 28, rect.bottom())));
                return true;
            }
            // Any modifier other than Shift or keypad passes through, so shortcuts such as
            // Ctrl+Tab are not taken; Shift is let through so Backtab reaches rowKey.
            if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
                return QDialog::eventFilter(watched, event);
            if (rowKey(list, delegate, key->key()))
                return true;
        } else if (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn) {
            // Focus entering or leaving a list puts the keyboard back on the row itself, so no
            // button keeps its highlight.
            setPart(list, delegate, 0);
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarnwick
