#pragma once

#include <QDialog>

class QLineEdit;

namespace tarnwick {

// Answers one question of git or ssh (a user name, a password, a pass phrase, a host key) for a
// run that has no terminal. Shown by Tarnwick's own executable when git starts it as its askpass
// program; the answer goes to git and is never kept.
class AskpassDialog : public QDialog
{
    Q_OBJECT

public:
    AskpassDialog(const QString &prompt, bool english, QWidget *parent = nullptr);

    QString answer() const;
    // Whether the question asks for a secret, to be typed into a masked field.
    static bool asksForSecret(const QString &prompt);

private:
    QLineEdit *m_answer = nullptr;
};

// The askpass program: asks `prompt` in a dialog, writes the answer and a line break to standard
// output and returns 0; when the user cancels, says so on standard error and returns 1, which
// fails git's operation.
int runAskpass(const QString &prompt, bool english);

} // namespace tarnwick
