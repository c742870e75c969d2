#pragma once

#include "app/DialogHost.h"

#include <QDialog>

class QPlainTextEdit;

namespace tarnwick {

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

} // namespace tarnwick
