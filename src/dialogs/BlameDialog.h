#pragma once

#include "app/DialogHost.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QStyledItemDelegate>
#include <QCoro/QCoroTask>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tarnwick {

struct Theme;

// The file's lines as far as they are known: a line not yet reported waits in its place. A line
// starts a run when the line above has another commit (or is not known yet).
class BlameModel : public QAbstractListModel
{
public:
    enum Role { KnownRole = Qt::UserRole + 1, RunStartRole, HashRole, PathRole, UncommittedRole, NumberRole, AuthorRole, DayRole };

    using QAbstractListModel::QAbstractListModel;
    void add(const QList<BlameLine> &lines);
    // The line of `row`, or none while it is not known.
    const BlameLine *line(int row) const;
    bool runStart(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<BlameLine> m_lines; // line 0: not known yet
};

// A line: the commit (on the first line of its run), the line's number, its text.
class BlameDelegate : public QStyledItemDelegate
{
public:
    static constexpr int commitWidth = 270;

    BlameDelegate(const Theme &theme, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const Theme &m_theme;
};

// "Кто менял строки": each line of the file with the commit that last changed it; a line opens
// its commit.
class BlameDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr QSize size{1000, 700};

    BlameDialog(BlameRequest request, const Theme &theme, QWidget *parent = nullptr);
    ~BlameDialog() override;

    QListView *list() const { return m_list; }
    // "loading", "failed", "empty" or "lines".
    QString face() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> load();
    void showLines();
    void openRow(int row);
    void currentChanged();

    BlameRequest m_request;
    bool m_started = false;
    bool m_loaded = false;
    BlameModel *m_model = nullptr;
    QStackedWidget *m_area = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_note = nullptr;
    QListView *m_list = nullptr;
    QPushButton *m_show = nullptr;
    QPushButton *m_fileHistory = nullptr;
};

} // namespace tarnwick
