#pragma once

#include "git/CommitLog.h"
#include "git/HistoryRecords.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

namespace tarnwick {

struct Theme;

// The roles the rows of a commit list share: what the delegate draws, what a row opens, and the
// keyboard's place in the row (0 the row itself, n the n-th button) for the current row.
enum CommitRowRole { SubjectRole = Qt::UserRole + 1, DetailRole, HashRole };

// Keeps which part of the current row has the keyboard, and says so to a screen reader.
class CommitRowsModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    void setFocusNote(int row, const QString &note);

protected:
    // The accessible description of `row`: the part that has the keyboard, when it is a button.
    QVariant focusNote(int row) const;

private:
    int m_focusRow = -1;
    QString m_focusNote;
};

// The commits of a CommitLog that is still being filled, one row each, decoded only when a row is
// asked for. New rows are announced by grow(), never by a reset, so the view keeps its place.
class HistoryModel : public CommitRowsModel
{
public:
    using CommitRowsModel::CommitRowsModel;
    void setLog(std::shared_ptr<const CommitLog> log);
    // Shows the rows the log has gained since.
    void grow();
    GitCommit commit(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const CommitLog> m_log;
    int m_rows = 0;
};

// What "Поиск по истории" found, in the order found, each with where the text was.
class SearchResultsModel : public CommitRowsModel
{
public:
    using CommitRowsModel::CommitRowsModel;
    void clear();
    void append(const QList<SearchMatch> &matches);
    static QString whereText(SearchMatch::Where where);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<SearchMatch> m_matches;
};

// One row: a dot, the subject and the detail line, and text buttons drawn at the right, the last
// rightmost; a click on one presses it. Nothing is kept per row.
class HistoryDelegate : public QStyledItemDelegate
{
public:
    static constexpr int rowHeight = 58;

    struct Button {
        QString russian;
        bool enabled;
        std::function<void(int row)> press;
    };

    // `focusedPart`: which part of the current row has the keyboard.
    HistoryDelegate(const Theme &theme, QList<Button> buttons, std::function<int()> focusedPart, QObject *parent);

    // The rightmost button's place ("Откатить сюда" in the history).
    static QRect buttonRect(const QRect &row, const QFontMetrics &metrics);
    // Button `index`'s place in `row`.
    QRect partRect(int index, const QRect &row, const QFontMetrics &metrics) const;
    const QList<Button> &buttons() const { return m_buttons; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    const Theme &m_theme;
    QList<Button> m_buttons;
    std::function<int()> m_focusedPart;
};

} // namespace tarnwick
