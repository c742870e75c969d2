#pragma once

#include <QLayout>
#include <QList>

namespace tarnwick {

// Lays its items out left to right and wraps onto further lines, as chips do.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    // Deletes every item and its widget.
    void clear();

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_gap;
    // The enclosing layouts ask for the height at a width many times over in one pass; with
    // hundreds of chips each answer is a walk over all of them.
    mutable int m_heightWidth = -1;
    mutable int m_height = 0;
};

} // namespace tarnwick
