#pragma once

#include "git/GitRecords.h"

#include <QStyledItemDelegate>
#include <functional>

namespace tarnwick {

struct Theme;

// One row: a check box (staged or not), the path in a monospaced font, the status letters and an
// eye icon. A click on the box toggles staging; a click anywhere else opens the diff.
class ChangesDelegate : public QStyledItemDelegate
{
public:
    struct Actions {
        std::function<void(const GitChange &, bool)> toggleStage;
        std::function<void(const GitChange &)> showDiff;
        // The row menu's discard of the file, asked first (the menu and screen readers alike).
        std::function<void(const GitChange &)> discard;
    };

    static constexpr int rowHeight = 34;

    ChangesDelegate(Actions actions, QObject *parent = nullptr);
    void setTheme(const Theme &theme) { m_theme = &theme; }
    void setBusy(bool busy) { m_busy = busy; }
    bool busy() const { return m_busy; }

    // Where a row's check box is drawn, within the row's rectangle.
    static QRect checkBoxRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Toggles or opens the row, as a click would; the keyboard uses these.
    void activate(const QModelIndex &index, bool onCheckBox);
    // Discards the row's changes, as its menu does.
    void discard(const QModelIndex &index);

private:
    Actions m_actions;
    const Theme *m_theme = nullptr;
    bool m_busy = false;
};

} // namespace tarnwick
