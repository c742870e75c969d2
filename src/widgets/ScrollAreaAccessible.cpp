#include "widgets/ScrollAreaAccessible.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace tarnwick {
namespace {

QAccessibleInterface *scrollAreaFactory(const QString &className, QObject *object)
{
    // Qt asks with the most derived class name first, so a QListView or a QPlainTextEdit is
    // answered by Qt's factory under its own name before its scroll-area base is reached.
    if (className != QLatin1String("QScrollArea") && className != QLatin1String("QAbstractScrollArea"))
        return nullptr;
    auto *area = qobject_cast<QAbstractScrollArea *>(object);
    return area ? new ScrollAreaAccessible(area) : nullptr;
}

} // namespace

ScrollAreaAccessible::ScrollAreaAccessible(QAbstractScrollArea *area)
    : QAccessibleWidget(area, QAccessible::Client)
{
}

QWidgetList ScrollAreaAccessible::children() const
{
    const auto *area = static_cast<const QAbstractScrollArea *>(widget());
    QWidgetList children;
    if (QWidget *viewport = area->viewport())
        children.append(viewport);
    // A scroll bar sits in a container of Qt's own; the container is what a reader walks into.
    for (const QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
        if (bar && bar->isVisible())
            children.append(bar->parentWidget());
    if (QWidget *corner = area->cornerWidget(); corner && corner->isVisible())
        children.append(corner);
    return children;
}

int ScrollAreaAccessible::childCount() const
{
    return int(children().size());
}

QAccessibleInterface *ScrollAreaAccessible::child(int index) const
{
    const QWidgetList list = children();
    if (index < 0 || index >= list.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(list.at(index));
}

int ScrollAreaAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child || !child->object() || !child->object()->isWidgetType())
        return -1;
    return int(children().indexOf(static_cast<QWidget *>(child->object())));
}

void installAccessibleScrollAreas()
{
    static const bool installed = [] {
        QAccessible::installFactory(scrollAreaFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tarnwick
