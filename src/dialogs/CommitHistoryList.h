#pragma once

#include "git/CommitLog.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

namespace tarnwick {

struct Theme;

// The commits of a CommitLog, one row each, decoded only when a row is asked for.
class HistoryModel : public QAbstractListModel
{
public:
    enum Role { SubjectRole = Qt::UserRole + 1, DetailRole };

    using QAbstractListModel::QAbstractListModel;
    void setLog(std::shared_ptr<const CommitLog> log);
    GitCommit commit(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const CommitLog> m_log;
};

// One row: a dot, the subject and the detail line, and an "Откатить сюда" button drawn at the
// right; a click on it (or Enter on the row) asks for the rollback.
class HistoryDelegate : public QStyledItemDelegate
{
public:
    static constexpr int rowHeight = 58;

    HistoryDelegate(const Theme &theme, bool canRollback, std::function<void(int row)> rollback, QObject *parent);

    static QRect buttonRect(const QRect &row, const QFontMetrics &metrics);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    const Theme &m_theme;
    bool m_canRollback;
    std::function<void(int)> m_rollback;
};

} // namespace tarnwick
