#include "dialogs/BranchDialogs.h"

#include "dialogs/DialogKit.h"
#include "l10n/AppLanguage.h"
#include "widgets/LocalizedText.h"
#include "widgets/Widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

ConfirmDialog::ConfirmDialog(const QString &objectName, const QString &title, const QString &text,
                             const QString &confirmText, QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *column = dialogkit::column(this, objectName, title, 440);
    LocalizedText *body = makeText(text);
    body->setObjectName(objectName + QStringLiteral("Text"));
    body->setWordWrap(true);
    body->setFixedWidth(440);
    column->addWidget(body);
    QPushButton *confirm = dialogkit::buttons(this, column, objectName + QStringLiteral("Confirm"), confirmText, true);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}

MergeDialog::MergeDialog(const MergeRequest &request, QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *column = dialogkit::column(this, QStringLiteral("mergeDialog"), QStringLiteral("Слияние веток"), 380);
    auto *sentence = new LocalizedText(QString(), this);
    sentence->setObjectName(QStringLiteral("mergeSentence"));
    sentence->setWordWrap(true);
    sentence->setFixedWidth(380);
    column->addWidget(sentence);
    m_branches = new QComboBox(this);
    m_branches->setObjectName(QStringLiteral("mergeBranch"));
    m_branches->addItems(request.candidates);
    dialogkit::fieldLabel(QStringLiteral("Влить ветку"), m_branches, column);
    column->addWidget(m_branches);
    // The sentence follows the selection at once.
    const auto describe = [sentence, current = request.currentBranch](const QString &chosen) {
        sentence->setSource(QStringLiteral("Ветка «") + chosen + QStringLiteral("» будет влита в «") + current
                            + QStringLiteral("»."));
    };
    describe(m_branches->currentText());
    connect(m_branches, &QComboBox::currentTextChanged, this, describe);
    if (!request.clean) {
        LocalizedText *warning =
            makeText(QStringLiteral("Сначала сохраните или уберите незакоммиченные изменения."), QStringLiteral("warning"), 9);
        warning->setObjectName(QStringLiteral("mergeWarning"));
        warning->setWordWrap(true);
        warning->setFixedWidth(380);
        column->addWidget(warning);
    }
    QPushButton *merge = dialogkit::buttons(this, column, QStringLiteral("mergeConfirm"), QStringLiteral("Выполнить слияние"));
    merge->setEnabled(request.clean);
    connect(merge, &QPushButton::clicked, this, &QDialog::accept);
}

QString MergeDialog::selection() const
{
    return m_branches->currentText();
}

NewBranchDialog::NewBranchDialog(QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *column = dialogkit::column(this, QStringLiteral("newBranchDialog"), QStringLiteral("Новая ветка"), 380);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("branchName"));
    m_field->setPlaceholderText(QStringLiteral("feature/my-change"));
    dialogkit::fieldLabel(QStringLiteral("Название ветки"), m_field, column);
    column->addWidget(m_field);
    // Shown exactly as set, in Russian in both languages: a plain label, not a translated one.
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("branchNameError"));
    m_error->setProperty("role", QStringLiteral("error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->hide();
    column->addWidget(m_error);
    QPushButton *create = dialogkit::buttons(this, column, QStringLiteral("newBranchCreate"), QStringLiteral("Создать"));
    connect(create, &QPushButton::clicked, this, &NewBranchDialog::submit);
    // Enter in the field submits through the default button, as a click on "Создать" does.
    m_field->setFocus();
}

void NewBranchDialog::submit()
{
    const QString name = m_field->text().trimmed();
    if (name.isEmpty()) {
        m_error->setText(QStringLiteral("Введите название ветки"));
        m_error->show();
        return;
    }
    m_name = name;
    accept();
}

CreateTagDialog::CreateTagDialog(const QString &branch, QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *column = dialogkit::column(this, QStringLiteral("createTagDialog"), QStringLiteral("Новый тег версии"), 420);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("tagName"));
    m_name->setPlaceholderText(QStringLiteral("v1.0.0"));
    dialogkit::fieldLabel(QStringLiteral("Название тега"), m_name, column);
    column->addWidget(m_name);
    m_error = makeText(QStringLiteral("Укажите версию, например v1.0.0"), QStringLiteral("error"), 9);
    m_error->setObjectName(QStringLiteral("tagNameError"));
    m_error->hide();
    column->addWidget(m_error);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("tagDescription"));
    m_description->setPlaceholderText(AppLanguage::localize(QStringLiteral("Что вошло в эту версию")));
    m_description->setTabChangesFocus(true);
    const int line = m_description->fontMetrics().lineSpacing();
    m_description->setMinimumHeight(2 * line + 24);
    m_description->setMaximumHeight(4 * line + 24);
    dialogkit::fieldLabel(QStringLiteral("Описание релиза"), m_description, column);
    column->addWidget(m_description);
    LocalizedText *where = makeText(QStringLiteral("Тег будет создан на текущем коммите (") + branch + QStringLiteral(")."),
                                    QStringLiteral("secondary"), 8.5);
    where->setObjectName(QStringLiteral("tagWhere"));
    where->setWordWrap(true);
    where->setFixedWidth(420);
    column->addWidget(where);
    QPushButton *create = dialogkit::buttons(this, column, QStringLiteral("createTagConfirm"), QStringLiteral("Создать тег"));
    connect(create, &QPushButton::clicked, this, &CreateTagDialog::submit);
    m_name->setFocus();
}

void CreateTagDialog::submit()
{
    // Checked only here, never while typing.
    if (m_name->text().trimmed().isEmpty()) {
        m_error->show();
        return;
    }
    accept();
}

NewTag CreateTagDialog::tag() const
{
    const QString name = m_name->text().trimmed();
    const QString message = m_description->toPlainText().trimmed();
    return {name, message.isEmpty() ? name : message};
}

PublishTagDialog::PublishTagDialog(const PublishRequest &request, QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *column = dialogkit::column(this, QStringLiteral("publishTagDialog"), QStringLiteral("Опубликовать тег"), 380);
    m_tags = new QComboBox(this);
    m_tags->setObjectName(QStringLiteral("publishTag"));
    m_tags->addItems(request.tags);
    dialogkit::fieldLabel(QStringLiteral("Тег релиза"), m_tags, column);
    column->addWidget(m_tags);
    m_remotes = new QComboBox(this);
    m_remotes->setObjectName(QStringLiteral("publishRemote"));
    m_remotes->addItems(request.remotes);
    m_remotes->setCurrentText(request.remote);
    dialogkit::fieldLabel(QStringLiteral("Remote"), m_remotes, column);
    column->addWidget(m_remotes);
    LocalizedText *text = makeText(QStringLiteral("В удалённый репозиторий будет отправлен тег."), QStringLiteral("secondary"), 9);
    text->setWordWrap(true);
    text->setFixedWidth(380);
    column->addWidget(text);
    QPushButton *publish = dialogkit::buttons(this, column, QStringLiteral("publishConfirm"), QStringLiteral("Опубликовать"));
    connect(publish, &QPushButton::clicked, this, &QDialog::accept);
}

TagPublication PublishTagDialog::selection() const
{
    return {m_tags->currentText(), m_remotes->currentText()};
}

} // namespace tarnwick
