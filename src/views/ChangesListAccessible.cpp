/*
 * Exposes the changes list to screen readers as a flat list of check boxes, one per model row.
 * ChangesListAccessible creates a ChangesRowAccessible for a row only when asked, registers it
 * with QAccessible and caches its id by row. Any reset, insertion, removal or layout change of the
 * model drops the whole cache before the rows move. Each row reads its name, checked state and
 * geometry live from the model index and the view, and routes the toggle, diff and discard actions
 * through the view's ChangesDelegate, so they behave as a click or the row menu would.
 */
#include "views/ChangesListAccessible.h"

#include "l10n/AppLanguage.h"
#include "views/ChangesDelegate.h"
#include "views/ChangesListView.h"
#include "views/ChangesModel.h"

#include <QAbstractItemModel>

namespace tarnwick {

ChangesListAccessible::ChangesListAccessible(ChangesListView *list)
    : QAccessibleWidget(list, QAccessible::List)
{
    // The model of the list is set once and lives as long as the list's card.
    if (QAbstractItemModel *model = list->model()) {
        // Dropping on the about-to signals happens while the old rows still exist, so no cached
        // interface outlives the row it names; rows read data live, so plain data changes need no
        // drop.
        const auto drop = [this] { dropRows(); };
        // These connections have no context object and would outlast this interface, so the
        // destructor disconnects them.
        m_connections = {
            QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, drop),
            QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, drop),
            QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, drop),
            QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, drop),
        };
    }
}

ChangesListAccessible::~ChangesListAccessible()
{
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
    // Also unregisters whatever row interfaces are still cached.
    dropRows();
}

ChangesListView *ChangesListAccessible::list() const
{
    return static_cast<ChangesListView *>(widget());
}

void ChangesListAccessible::dropRows() const
{
    // The map is emptied before the deletes, so no lookup can return an id that is being deleted.
    for (const QAccessible::Id id : std::exchange(m_rows, {}))
        QAccessible::deleteAccessibleInterface(id);
}

int ChangesListAccessible::childCount() const
{
    const QAbstractItemModel *model = list()->model();
    // With no model there are no children.
    return model ? model->rowCount() : 0;
}

QAccessibleInterface *ChangesListAccessible::child(int index) const
{
    // Rows outside the model get no interface, so nothing is created for a stale row number.
    if (index < 0 || index >= childCount())
        return nullptr;
    // A cached row returns the same interface, so repeated queries see one object per row.
    if (const auto found = m_rows.constFind(index); found != m_rows.cend())
        return QAccessible::accessibleInterface(*found);
    auto *row = new ChangesRowAccessible(list(), index);
    // Registering gives the row an id and hands it to the QAccessible registry; dropRows deletes
    // it through that id.
    m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int ChangesListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Linear search over the cached rows; an interface not made here gives -1.
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (it.value() == id)
            return it.key();
    return -1;
}

QAccessibleInterface *ChangesListAccessible::childAt(int x, int y) const
{
    // Screen readers pass global coordinates, while indexAt expects viewport coordinates.
    const QPoint point = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = list()->indexAt(point);
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface *ChangesListAccessible::focusChild() const
{
    const QModelIndex current = list()->currentIndex();
    // The current row counts as focused only while the list itself has keyboard focus.
    return list()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}

ChangesRowAccessible::ChangesRowAccessible(ChangesListView *list, int row)
    : m_list(list)
    , m_row(row)
{
}

QString ChangesRowAccessible::showDiffAction()
{
    return QStringLiteral("showDiff");
}

QString ChangesRowAccessible::discardAction()
{
    return QStringLiteral("discardChanges");
}

QModelIndex ChangesRowAccessible::index() const
{
    // Answers an invalid index once the list is destroyed (the QPointer clears), the model is gone
    // or the row has fallen past the end.
    if (!m_list || !m_list->model() || m_row >= m_list->model()->rowCount())
        return {};
    return m_list->model()->index(m_row, 0);
}

bool ChangesRowAccessible::isValid() const
{
    return index().isValid();
}

QWindow *ChangesRowAccessible::window() const
{
    return m_list ? m_list->window()->windowHandle() : nullptr;
}

QAccessibleInterface *ChangesRowAccessible::parent() const
{
    return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
}

QString ChangesRowAccessible::text(QAccessible::Text t) const
{
    const QModelIndex row = index();
    if (!row.isValid())
        return {};
    switch (t) {
    case QAccessible::Name:
        // ChangesModel answers this role with the path and the trimmed status, for example
        // "src/a.cpp M".
        return row.data(Qt::AccessibleTextRole).toString();
    case QAccessible::Description:
        // The same text as the check box tooltip in ChangesDelegate.
        return AppLanguage::localize(QStringLiteral("Включить файл в коммит"));
    default:
        return {};
    }
}

QRect ChangesRowAccessible::rect() const
{
    const QModelIndex row = index();
    if (!row.isValid())
        return {};
    const QRect visual = m_list->visualRect(row);
    // Visual rectangles are relative to the viewport, but accessibility wants screen coordinates.
    return QRect(m_list->viewport()->mapToGlobal(visual.topLeft()), visual.size());
}

QAccessible::State ChangesRowAccessible::state() const
{
    QAccessible::State state;
    const QModelIndex row = index();
    if (!row.isValid()) {
        // An invalid row reports only the invalid flag.
        state.invalid = true;
        return state;
    }
    state.checkable = true;
    state.checked = row.data(ChangesModel::StagedRole).toBool();
    state.focusable = true;
    state.focused = m_list->hasFocus() && m_list->currentIndex() == row;
    const ChangesDelegate *delegate = m_list->changesDelegate();
    // Follows the delegate's busy flag, which also makes the delegate ignore the row's actions.
    state.disabled = delegate && delegate->busy();
    const QRect visible = m_list->viewport()->rect();
    // Rows scrolled out of the viewport are marked offscreen.
    if (!visible.intersects(m_list->visualRect(row)))
        state.offscreen = true;
    return state;
}

void *ChangesRowAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Only the action interface is offered; every other interface type gets null.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
}

QStringList ChangesRowAccessible::actionNames() const
{
    // Toggle comes first because it is the check box's own action.
    return {toggleAction(), showDiffAction(), discardAction()};
}

QString ChangesRowAccessible::localizedActionName(const QString &name) const
{
    if (name == showDiffAction())
        return AppLanguage::localize(QStringLiteral("Показать diff"));
    if (name == discardAction())
        return AppLanguage::localize(QStringLiteral("Отменить изменения"));
    // The toggle falls through to the base class, which names its standard actions.
    return QAccessibleActionInterface::localizedActionName(name);
}

QString ChangesRowAccessible::localizedActionDescription(const QString &name) const
{
    if (name == showDiffAction())
        return AppLanguage::localize(QStringLiteral("Показать diff"));
    if (name == toggleAction())
        return AppLanguage::localize(QStringLiteral("Включить файл в коммит"));
    if (name == discardAction())
        return AppLanguage::localize(QStringLiteral("Отменить изменения"));
    return QAccessibleActionInterface::localizedActionDescription(name);
}

void ChangesRowAccessible::doAction(const QString &name)
{
    const QModelIndex row = index();
    ChangesDelegate *delegate = m_list ? m_list->changesDelegate() : nullptr;
    if (!row.isValid() || !delegate)
        return;
    // Press is treated as toggle, as pressing a check box would do.
    if (name == toggleAction() || name == pressAction())
        delegate->activate(row, true);
    else if (name == showDiffAction())
        delegate->activate(row, false);
    else if (name == discardAction())
        delegate->discard(row);
}

QStringList ChangesRowAccessible::keyBindingsForAction(const QString &name) const
{
    // The keys reported to the screen reader for each action.
    if (name == toggleAction())
        return {QStringLiteral("Space")};
    if (name == showDiffAction())
        return {QStringLiteral("Return")};
    if (name == discardAction())
        return {QStringLiteral("Delete")};
    return {};
}

} // namespace tarnwick
