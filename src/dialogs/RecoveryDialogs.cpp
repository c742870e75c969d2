/*
 * Builds three modal dialogs on the shared dialogkit helpers: a confirmation that is only accepted
 * or dismissed, a branch-switch prompt that records which of two choice buttons closed it, and a
 * commit-message editor whose confirm button follows the field's text. Each constructor lays out a
 * fixed-width column with dialogkit::column and adds its rows before the buttons. Callers read the
 * result after the dialog closes: SwitchDialog::choice() for the switch, and
 * MessageDialog::message() for the text without its surrounding blank lines.
 */
#include "dialogs/RecoveryDialogs.h"

#include "dialogs/DialogKit.h"
#include "dialogs/PreviewLines.h"
#include "l10n/Plural.h"
#include "widgets/LocalizedText.h"
#include "widgets/Shortcuts.h"
#include "widgets/Widgets.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

using dialogkit::nameList;
using dialogkit::paragraph;

ConfirmationDialog::ConfirmationDialog(const Confirmation &question, QWidget *parent)
    : QDialog(parent)
{
    constexpr int width = 440;
    QVBoxLayout *column = dialogkit::column(this, question.objectName, question.title, width);
    column->addWidget(paragraph(question.text, question.objectName + u"Text"_s, width));
    if (!question.items.isEmpty())
        column->addWidget(nameList(question.objectName + u"Items"_s, question.items, 12, width));
    QPushButton *confirm = dialogkit::buttons(this, column, question.objectName + u"Confirm"_s, question.confirmText,
                                              question.destructive);
    if (question.destructive)
        confirm->setProperty("role", u"error"_s);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}

SwitchDialog::SwitchDialog(const SwitchRequest &request, QWidget *parent)
    : QDialog(parent)
{
    constexpr int width = 460;
    QVBoxLayout *column = dialogkit::column(this, u"switchDialog"_s, u"Незакоммиченные изменения"_s, width);
    // The count phrase comes from russianCount with the three Russian noun forms, so the sentence
    // agrees with the number of changed files.
    const QString count = russianCount(request.changedFiles.size(), u"файл"_s, u"файла"_s, u"файлов"_s);
    column->addWidget(paragraph(u"На ветке «"_s + request.from + u"» есть незакоммиченные изменения ("_s + count + u")."_s,
                                u"switchText"_s, width));
    if (!request.changedFiles.isEmpty())
        column->addWidget(nameList(u"switchFiles"_s, request.changedFiles, 8, width));
    auto *preview = new PreviewLines(u"switchPreview"_s, width, this);
    preview->setLines(request.preview);
    column->addWidget(preview);
    column->addSpacing(8);

    QPushButton *bring = dialogkit::choice(this, column, u"switchBring"_s, u"filled"_s, u"Перенести изменения"_s,
                                           u"Изменения перейдут вместе с вами на ветку «"_s + request.to + u"»."_s, width);
    QPushButton *leave = dialogkit::choice(this, column, u"switchLeave"_s, u"outlined"_s, u"Оставить изменения здесь"_s,
                                           u"Изменения будут отложены на ветке «"_s + request.from
                                               + u"» и предложены снова, когда вы на неё вернётесь."_s,
                                           width);
    dialogkit::sameWidth({bring, leave});
    // Both choice buttons go through choose(), so m_choice is set before accept(); closing with
    // Отмена leaves it empty, which choice() reports as none.
    connect(bring, &QPushButton::clicked, this, [this] { choose(SwitchChoice::Bring); });
    connect(leave, &QPushButton::clicked, this, [this] { choose(SwitchChoice::Leave); });

    column->addLayout(dialogkit::dismissRow(this, u"switchDialogCancel"_s, u"Отмена"_s).layout);
    // Bringing the changes is the default button and takes focus, so Enter picks it.
    bring->setDefault(true);
    bring->setFocus();
}

void SwitchDialog::choose(SwitchChoice choice)
{
    m_choice = choice;
    accept();
}

MessageDialog::MessageDialog(const MessageRequest &request, QWidget *parent)
    : QDialog(parent)
{
    constexpr int width = 460;
    QVBoxLayout *column = dialogkit::column(this, request.objectName, request.title, width);
    if (!request.text.isEmpty())
        column->addWidget(paragraph(request.text, request.objectName + u"Text"_s, width));
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(request.objectName + u"Message"_s);
    m_field->setPlainText(request.message);
    m_field->setTabChangesFocus(true);
    const int line = m_field->fontMetrics().lineSpacing();
    // The field is six lines of its font plus 24 pixels tall; with a 16-pixel line spacing it is
    // 120 pixels high, at the column width.
    m_field->setFixedSize(width, 6 * line + 24);
    dialogkit::fieldLabel(u"Сообщение коммита"_s, m_field, column);
    column->addWidget(m_field);
    if (!request.warning.isEmpty())
        column->addWidget(paragraph(request.warning, request.objectName + u"Warning"_s, width, u"warning"_s, 9));
    QPushButton *confirm = dialogkit::buttons(this, column, request.objectName + u"Confirm"_s, request.confirmText);
    // Confirm is enabled when the request allows an empty message or when the field holds
    // something besides whitespace. Calling check() once sets the state before any edit, and
    // textChanged keeps it current.
    const auto check = [this, confirm, allowEmpty = request.allowEmpty] {
        confirm->setEnabled(allowEmpty || !m_field->toPlainText().trimmed().isEmpty());
    };
    check();
    connect(m_field, &QPlainTextEdit::textChanged, this, check);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    // Enter makes a new line in the field; Ctrl+Enter confirms, as it commits in the window.
    for (const QKeySequence &keys : shortcuts::commit()) {
        auto *shortcut = new QShortcut(keys, this);
        // The shortcut clicks only an enabled button, so Ctrl+Enter obeys the same empty-message
        // rule as the button.
        connect(shortcut, &QShortcut::activated, confirm, [confirm] {
            if (confirm->isEnabled())
                confirm->click();
        });
    }
    m_field->setFocus();
    // Starts the cursor after any prefilled message, so typing continues it.
    m_field->moveCursor(QTextCursor::End);
}

QString MessageDialog::message() const
{
    return withoutSurroundingBlankLines(m_field->toPlainText());
}

QString MessageDialog::withoutSurroundingBlankLines(const QString &text)
{
    // Only whitespace-only lines at the start and end are dropped; blank lines inside stay.
    // Example: "\n  \nFix\n\nMore\n \n" splits into seven lines, loses two at the front and two at
    // the back, and joins back to "Fix\n\nMore". Text made only of blank lines gives an empty
    // string.
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

} // namespace tarnwick
