#pragma once

#include "app/DialogHost.h"

#include <QDialog>

class QButtonGroup;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tarnwick {

struct Theme;

// A yes-or-no question with the names it concerns listed under it. When the yes destroys
// something, "Отмена" is the default and the main button wears the error colour.
class ConfirmationDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConfirmationDialog(const Confirmation &question, QWidget *parent = nullptr);
};

// Switching branch with uncommitted changes: bring them along, leave them on the branch, or stay.
class SwitchDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SwitchDialog(const SwitchRequest &request, QWidget *parent = nullptr);
    // The choice of the button that closed the dialog; none when it was cancelled.
    std::optional<SwitchChoice> choice() const { return m_choice; }

private:
    void choose(SwitchChoice choice);
    std::optional<SwitchChoice> m_choice;
};

// A commit message to write or edit before going on.
class MessageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MessageDialog(const MessageRequest &request, QWidget *parent = nullptr);
    // The field's text without the blank lines around it.
    QString message() const;

    static QString withoutSurroundingBlankLines(const QString &text);

private:
    QPlainTextEdit *m_field = nullptr;
};

// The recently discarded work (kept for 90 days), newest first, to bring one back.
class DiscardedDialog : public QDialog
{
    Q_OBJECT

public:
    DiscardedDialog(const QList<SavedWork> &entries, const Theme &theme, QWidget *parent = nullptr);
    // The ref of the entry restored or deleted; empty when closed otherwise.
    QString chosenRef() const { return m_chosen; }
    // Whether the user asked to delete it for good.
    bool forget() const { return m_forget; }

private:
    void choose(bool forget);
    QList<SavedWork> m_entries;
    QListWidget *m_list = nullptr;
    QString m_chosen;
    bool m_forget = false;
};

// One conflicted file, block by block: both sides side by side and a choice for each block.
class ConflictDialog : public QDialog
{
    Q_OBJECT

public:
    ConflictDialog(const ConflictRequest &request, const Theme &theme, QWidget *parent = nullptr);
    // One choice per block, in order; complete once "Записать файл" could be pressed.
    QList<ConflictText::Choice> choices() const;

private:
    void updateWrite();
    QList<QButtonGroup *> m_groups;
    QPushButton *m_write = nullptr;
};

} // namespace tarnwick
