/*
 * Shows one question from git or ssh in a modal dialog and hands the typed answer to the asking
 * process. asksForSecret decides whether the field masks its input, and the constructor lays out
 * the heading, the question, the field and the buttons. runAskpass runs the dialog, then writes
 * either the answer to standard output or a refusal to standard error, and returns the exit code.
 */
#include "dialogs/AskpassDialog.h"

#include "widgets/LocalizedText.h"
#include "widgets/Widgets.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace tarnwick {

bool AskpassDialog::asksForSecret(const QString &prompt)
{
    // Git asks "Username for '…': " and ssh asks for a host key with "(yes/no…)"; everything else
    // (passwords, pass phrases, PINs) is secret.
    const QString text = prompt.trimmed();
    // For example, "Password for '…': " is masked, while "Username for '…': " and a host-key
    // question containing "(yes/no" are shown in plain text. The match on the name is
    // case-insensitive, and the match on "(yes/no" is not.
    return !text.startsWith(QStringLiteral("Username"), Qt::CaseInsensitive)
        && !text.contains(QStringLiteral("(yes/no"));
}

AskpassDialog::AskpassDialog(const QString &prompt, bool english, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("askpassDialog"));
    setModal(true);
    const QString title = english ? QStringLiteral("Git asks for sign-in details")
                                  : QStringLiteral("Git запрашивает данные для входа");
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 24, 26, 18);
    layout->setSpacing(12);
    auto *heading = new LocalizedText(title, this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(14);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    // The question exactly as git or ssh put it: it names the server or the key.
    auto *question = new QLabel(prompt.trimmed(), this);
    question->setObjectName(QStringLiteral("askpassPrompt"));
    // The question is shown as plain text, so markup in it is never interpreted.
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    question->setTextInteractionFlags(Qt::TextSelectableByMouse);
    question->setMinimumWidth(420);
    layout->addWidget(question);
    m_answer = new QLineEdit(this);
    m_answer->setObjectName(QStringLiteral("askpassAnswer"));
    // The question also names the field for screen readers.
    m_answer->setAccessibleName(prompt.trimmed());
    if (asksForSecret(prompt))
        m_answer->setEchoMode(QLineEdit::Password);
    // The field is the label's buddy, so the label refers to it.
    question->setBuddy(m_answer);
    layout->addWidget(m_answer);

    QPushButton *cancel = makeButton(QStringLiteral("askpassCancel"), QStringLiteral("text"), this);
    cancel->setText(english ? QStringLiteral("Cancel") : QStringLiteral("Отмена"));
    QPushButton *ok = makeButton(QStringLiteral("askpassOk"), QStringLiteral("filled"), this);
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(makeButtonRow({cancel, ok}));
    // Focus starts in the field, so the user can type at once and Enter accepts through the
    // default OK button.
    m_answer->setFocus();
}

QString AskpassDialog::answer() const
{
    return m_answer->text();
}

int runAskpass(const QString &prompt, bool english)
{
    AskpassDialog dialog(prompt, english);
    // A process of its own, started by git: its own event loop is the only one there is.
    if (dialog.exec() != QDialog::Accepted) {
        // On cancel nothing is written to standard output, only this message to standard error.
        const QByteArray refusal = english ? QByteArrayLiteral("Sign-in cancelled: no user name or password was given.\n")
                                           : QStringLiteral("Вход отменён: имя пользователя или пароль не введены.\n").toUtf8();
        std::fwrite(refusal.constData(), 1, size_t(refusal.size()), stderr);
        return 1;
    }
    // The answer followed by a line break is what git reads as the reply. The flush makes sure it
    // reaches the pipe before the process exits.
    const QByteArray answer = dialog.answer().toUtf8() + '\n';
    std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace tarnwick
