#pragma once

#include "app/DialogHost.h"

#include <QDialog>
#include <QCoro/QCoroTask>

class QLabel;
class QListView;
class QStackedWidget;

namespace tarnwick {

class HistoryModel;
struct Theme;

// The commits of the current branch, each with "Откатить сюда". Loads once when it opens; closing
// it while git still runs ends git and drops what was read.
class CommitHistoryDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr QSize size{820, 650};

    CommitHistoryDialog(HistoryRequest request, const Theme &theme, QWidget *parent = nullptr);
    ~CommitHistoryDialog() override;

    QListView *list() const { return m_list; }
    // Which of the area's faces shows: "loading", "failed", "empty" or "list".
    QString face() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> load();
    void rollback(int row);

    HistoryRequest m_request;
    bool m_started = false;
    HistoryModel *m_model = nullptr;
    QStackedWidget *m_area = nullptr;
    QLabel *m_failure = nullptr;
    QListView *m_list = nullptr;
};

} // namespace tarnwick
