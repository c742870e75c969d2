#pragma once

#include "app/DialogHost.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QCoro/QCoroTask>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tarnwick {

class DiffLinesModel;
class DiffLinesView;
class LocalizedText;
struct Theme;

// The files a commit changed: status, path (a rename as old → new), lines added and removed.
class CommitFilesModel : public QAbstractListModel
{
public:
    enum Role { StatusRole = Qt::UserRole + 1, PathRole, CountsRole };

    using QAbstractListModel::QAbstractListModel;
    void setFiles(QList<CommitFileChange> files);
    const CommitFileChange &file(int row) const { return m_files[row]; }
    // "Изменён", "Добавлен", … for git's letter.
    static QString statusWord(QChar status);
    // "+3 −1", or "двоичный".
    static QString counts(const CommitFileChange &file);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CommitFileChange> m_files;
};

// One commit whole: its subject and message, who made it and when, its parents (each opens), the
// branches and tags at it, the files it changed and the chosen file's diff line by line.
class CommitViewDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr QSize size{1080, 760};

    CommitViewDialog(CommitViewRequest request, const Theme &theme, QWidget *parent = nullptr);
    ~CommitViewDialog() override;

    // "loading", "failed" or "commit"; the diff's: "loading", "failed", "binary", "empty" or "lines".
    QString face() const;
    QString diffFace() const;
    QListView *files() const { return m_files; }
    DiffLinesView *diff() const { return m_diff; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> loadDiff(CommitFileChange file);
    void present(const CommitDetails &details);
    QWidget *makeHeader(const CommitDetails &details);
    QWidget *makeFiles();
    QWidget *makeDiffArea();
    // "Перенести в текущую ветку" and "Создать обратный коммит" under the commit, where offered.
    void addCommitActions(QVBoxLayout *layout);
    void chooseFile(int row);
    void openFileView(const OpenFileView &view);

    CommitViewRequest m_request;
    const Theme &m_theme;
    bool m_started = false;
    QString m_firstParent;
    int m_diffRequest = 0;
    QStackedWidget *m_area = nullptr;
    QLabel *m_failure = nullptr;
    QVBoxLayout *m_content = nullptr;
    CommitFilesModel *m_model = nullptr;
    QListView *m_files = nullptr;
    QPushButton *m_fileHistory = nullptr;
    QPushButton *m_blame = nullptr;
    QStackedWidget *m_diffArea = nullptr;
    QLabel *m_diffFailure = nullptr;
    DiffLinesModel *m_lines = nullptr;
    DiffLinesView *m_diff = nullptr;
};

} // namespace tarnwick
