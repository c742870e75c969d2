#pragma once

#include "app/DialogHost.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarnwick {

class LocalizedText;
class PreviewLines;

// A yes-or-no question before something is deleted or moved: "Отмена" is the safe default.
// `preview`: what the step will do, in plain lines under the text.
class ConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    ConfirmDialog(const QString &objectName, const QString &title, const QString &text, const QString &confirmText,
                  QWidget *parent = nullptr, const QStringList &preview = {});
};

// Which branch to merge into the current one: the local ones, then the remote-tracking ones under
// a caption; with uncommitted changes, it only warns. What the merge would do is shown for the
// branch selected, once it is worked out.
class MergeDialog : public QDialog
{
    Q_OBJECT

public:
    MergeDialog(const MergeRequest &request, QWidget *parent = nullptr);
    // The branch selected; empty when there is none to choose.
    QString selection() const;

private:
    void selectionChanged();
    QCoro::Task<> showPreview(QString candidate);

    QComboBox *m_branches = nullptr;
    LocalizedText *m_sentence = nullptr;
    PreviewLines *m_preview = nullptr;
    QPushButton *m_merge = nullptr;
    QString m_currentBranch;
    bool m_clean = true;
    std::function<QCoro::Task<QStringList>(QString candidate)> m_previewOf;
    // Each selection counts up: a preview that arrives for an earlier one is dropped.
    int m_generation = 0;
};

// The name of a new branch. A blank name is refused in the dialog, which stays open.
class NewBranchDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NewBranchDialog(QWidget *parent = nullptr);
    // The trimmed name, once accepted.
    QString name() const { return m_name; }
    void submit();

private:
    QLineEdit *m_field = nullptr;
    QLabel *m_error = nullptr;
    QString m_name;
};

// A new annotated version tag at the current commit: its name and a release description.
class CreateTagDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CreateTagDialog(const QString &branch, QWidget *parent = nullptr);
    NewTag tag() const;
    void submit();

private:
    QLineEdit *m_name = nullptr;
    LocalizedText *m_error = nullptr;
    QPlainTextEdit *m_description = nullptr;
};

// Which tag to push, to which remote.
class PublishTagDialog : public QDialog
{
    Q_OBJECT

public:
    PublishTagDialog(const PublishRequest &request, QWidget *parent = nullptr);
    TagPublication selection() const;

private:
    QComboBox *m_tags = nullptr;
    QComboBox *m_remotes = nullptr;
};

} // namespace tarnwick
