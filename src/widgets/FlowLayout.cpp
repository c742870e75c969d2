/*
 * Places items left to right in lines that wrap at the available width. arrange() does the same
 * walk for measuring in heightForWidth and for placing in setGeometry. The height is cached per
 * width until invalidate() clears it.
 */
#include "widgets/FlowLayout.h"

#include <QWidget>

namespace tarnwick {

FlowLayout::FlowLayout(QWidget *parent, int spacing)
    : QLayout(parent)
    , m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // Deletes only the layout items; their widgets stay with their parent, unlike with clear().
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

void FlowLayout::clear()
{
    while (QLayoutItem *item = takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

int FlowLayout::heightForWidth(int width) const
{
    if (width != m_heightWidth) {
        m_height = arrange(QRect(0, 0, width, 0), false);
        m_heightWidth = width;
    }
    return m_height;
}

void FlowLayout::invalidate()
{
    // Any change to the items makes the cached height stale, so the next heightForWidth walks them
    // again.
    m_heightWidth = -1;
    QLayout::invalidate();
}

QSize FlowLayout::sizeHint() const
{
    // The size hint is the largest single item plus margins, so the layout can shrink to one item
    // per line while heightForWidth sets the height.
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // A line wraps only when it already holds an item, so an item wider than the area still
        // gets a line of its own, clipped to the area's width. Example: width 100, gap 8, two
        // 60-wide items 20 high: the second would end at 128, so it moves to y = 28, and 48 is
        // returned.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + m_gap;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_gap;
        lineHeight = std::max(lineHeight, size.height());
    }
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

} // namespace tarnwick
