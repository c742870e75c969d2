/*
 * Makes the first ChangesListView install a QAccessible factory that gives the list
 * ChangesListAccessible, and lets callers reach its delegate as a ChangesDelegate.
 */
#include "views/ChangesListView.h"

#include "views/ChangesDelegate.h"
#include "views/ChangesListAccessible.h"

#include <QAccessible>

namespace tarnwick {
namespace {

QAccessibleInterface *changesListFactory(const QString &className, QObject *object)
{
    // Matches only this exact class name and returns null for anything else, leaving other
    // factories and Qt's defaults to answer.
    if (className == QLatin1String(ChangesListView::staticMetaObject.className()))
        if (auto *list = qobject_cast<ChangesListView *>(object))
            return new ChangesListAccessible(list);
    return nullptr;
}

// The factory is installed once per program, by the first list made.
void registerAccessible()
{
    // A function-local static runs its initializer once, so later lists do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(changesListFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

ChangesListView::ChangesListView(QWidget *parent)
    : QListView(parent)
{
    registerAccessible();
}

ChangesDelegate *ChangesListView::changesDelegate() const
{
    // Null when some other delegate is set; the accessible rows check for this.
    return dynamic_cast<ChangesDelegate *>(itemDelegate());
}

} // namespace tarnwick
