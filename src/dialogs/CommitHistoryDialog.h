#pragma once

#include "app/DialogHost.h"

#include <QDialog>
#include <QPointer>
#include <QCoro/QCoroTask>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace tarnwick {

class HistoryDelegate;
class HistoryModel;
class LocalizedText;
class SearchResultsModel;
struct Theme;
namespace historykit {
class Throttle;
}

// The commits of the current branch as git lists them, each with "Показать изменения" and
// "Откатить сюда", and "Поиск по истории" above them. Loads once when it opens; closing it while
// git still runs ends git.
class CommitHistoryDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr QSize size{820, 650};

    CommitHistoryDialog(HistoryRequest request, const Theme &theme, QWidget *parent = nullptr);
    ~CommitHistoryDialog() override;

    QListView *list() const { return m_list; }
    QListView *results() const { return m_results; }
    QLineEdit *searchField() const { return m_search; }
    // Which of the area's faces shows: "loading", "failed", "empty", "list", "results" or "nothing".
    QString face() const;
    // Which part of the current row has the keyboard: 0 the row, then its buttons from the left.
    int focusedPart() const { return m_part; }
    // What the running search belongs to; gone once it ends or another one starts.
    QObject *searchOwner() const { return m_searchOwner; }
    // The menu of a row while it is open (the right button, the Menu key, Shift+F10).
    QMenu *rowMenu() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeSearchRow(const Theme &theme);
    QListView *makeList(const QString &objectName, const QString &accessibleName, HistoryDelegate *delegate);
    QCoro::Task<> load();
    QCoro::Task<> runSearch(QString text, bool inContent);
    void startSearch();
    void stopSearch();
    void backToHistory();
    void openCommit(const QString &hash);
    void rollback(int row);
    // What a row offers, as a menu at `at` (global): its buttons' actions, then the commit's.
    void openRowMenu(QListView *list, const QModelIndex &index, QPoint at);
    // The keyboard in a row: moves between the row and its enabled buttons, presses the one it is on.
    bool rowKey(QListView *list, HistoryDelegate *delegate, int key);
    void setPart(QListView *list, HistoryDelegate *delegate, int part);
    void showLoaded();

    HistoryRequest m_request;
    bool m_started = false;
    bool m_loaded = false;
    int m_part = 0;
    HistoryModel *m_model = nullptr;
    SearchResultsModel *m_found = nullptr;
    HistoryDelegate *m_rows = nullptr;
    HistoryDelegate *m_foundRows = nullptr;
    historykit::Throttle *m_growth = nullptr;
    QStackedWidget *m_area = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_note = nullptr;
    QListView *m_list = nullptr;
    QListView *m_results = nullptr;
    QLineEdit *m_search = nullptr;
    QCheckBox *m_inContent = nullptr;
    QPushButton *m_stop = nullptr;
    QTimer *m_typing = nullptr;
    QPointer<QObject> m_searchOwner;
    QPointer<QMenu> m_menu;
};

} // namespace tarnwick
