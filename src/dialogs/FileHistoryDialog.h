#pragma once

#include "app/DialogHost.h"
#include "dialogs/CommitHistoryList.h"

#include <QDialog>
#include <QCoro/QCoroTask>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tarnwick {

struct Theme;

// The commits that changed one file, as they come; a row shows the path the file had there when
// it differs from today's (before a rename).
class FileHistoryModel : public CommitRowsModel
{
public:
    FileHistoryModel(QString path, QObject *parent);
    void append(const QList<FileHistoryEntry> &entries);
    const FileHistoryEntry &entry(int row) const { return m_entries[row]; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QString m_path;
    QList<FileHistoryEntry> m_entries;
};

// "История файла": the file's commits, newest first, each opening the commit's view at the file.
class FileHistoryDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr QSize size{820, 650};

    FileHistoryDialog(FileHistoryRequest request, const Theme &theme, QWidget *parent = nullptr);
    ~FileHistoryDialog() override;

    QListView *list() const { return m_list; }
    // "loading", "failed", "empty" or "list".
    QString face() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> load();
    void showRows();
    void openRow(int row);
    void blame();

    FileHistoryRequest m_request;
    bool m_started = false;
    bool m_loaded = false;
    FileHistoryModel *m_model = nullptr;
    QStackedWidget *m_area = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_note = nullptr;
    QListView *m_list = nullptr;
    QPushButton *m_show = nullptr;
    QPushButton *m_blame = nullptr;
};

} // namespace tarnwick
