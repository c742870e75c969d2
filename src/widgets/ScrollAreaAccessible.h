#pragma once

#include <QAccessibleWidget>

class QAbstractScrollArea;

namespace tarnwick {

// A scroll area as a screen reader reads it: its viewport, then whichever scroll bars and corner
// are showing. The list shrinks whenever a scroll bar hides (a reload that makes a page shorter),
// so a reader may ask for a child it counted a moment ago; that question gets nothing instead of
// the unchecked read Qt's own interface makes.
class ScrollAreaAccessible : public QAccessibleWidget
{
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea *area);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    QWidgetList children() const;
};

// Makes every scroll area of the program get ScrollAreaAccessible. Item views and text views keep
// the interfaces Qt makes for their own classes. Safe to call more than once.
void installAccessibleScrollAreas();

} // namespace tarnwick
