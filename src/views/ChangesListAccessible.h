#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>

namespace tarnwick {

class ChangesListView;

// The changes list as a screen reader reads it: one child per row, nothing else.
class ChangesListAccessible : public QAccessibleWidget
{
public:
    explicit ChangesListAccessible(ChangesListView *list);
    ~ChangesListAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

private:
    ChangesListView *list() const;
    // Row interfaces are made on demand and dropped (unregistered) as soon as the rows change,
    // so a bridge never holds one for a row that is gone.
    void dropRows() const;

    mutable QHash<int, QAccessible::Id> m_rows;
    QList<QMetaObject::Connection> m_connections;
};

// One row: a check box named after the file and its status, with the actions of its menu.
class ChangesRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ChangesRowAccessible(ChangesListView *list, int row);

    static QString showDiffAction();
    // The row menu's other action: the file's changes discarded, asked first.
    static QString discardAction();

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    QString localizedActionDescription(const QString &name) const override;
    QString localizedActionName(const QString &name) const override;
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &name) const override;

private:
    QModelIndex index() const;
    QPointer<ChangesListView> m_list;
    int m_row;
};

} // namespace tarnwick
