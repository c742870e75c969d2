/*
 * Builds the branch and tag dialogs: a general confirmation, the merge choice with a preview that
 * arrives later, a new branch name, an annotated version tag and the tag to publish. Each
 * constructor lays out a fixed-width column through the dialogkit helpers. It wires the confirm
 * button either straight to accept or to a submit method that checks the input first. MergeDialog
 * shares m_generation between selectionChanged and the showPreview coroutine, so only the preview
 * of the latest selection is shown. Callers read the result through selection, name or tag once
 * the dialog is accepted.
 */
#include "dialogs/BranchDialogs.h"

#include "dialogs/DialogKit.h"
#include "dialogs/PreviewLines.h"
#include "l10n/AppLanguage.h"
#include "widgets/LocalizedText.h"
#include "widgets/Widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace tarnwick {

ConfirmDialog::ConfirmDialog(const QString &objectName, const QString &title, const QString &text,
                             const QString &confirmText, QWidget *parent, const QStringList &preview)
    : QDialog(parent)
{
    // The body and the preview use the same 440 pixels as the column.
    QVBoxLayout *column = dialogkit::column(this, objectName, title, 440);
    LocalizedText *body = makeText(text);
    body->setObjectName(objectName + QStringLiteral("Text"));
    body->setWordWrap(true);
    body->setFixedWidth(440);
    column->addWidget(body);
    auto *lines = new PreviewLines(objectName + QStringLiteral("Preview"), 440, this);
    lines->setLines(preview);
    column->addWidget(lines);
    // Only this button is connected to accept.
    QPushButton *confirm = dialogkit::buttons(this, column, objectName + QStringLiteral("Confirm"), confirmText, true);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}

MergeDialog::MergeDialog(const MergeRequest &request, QWidget *parent)
    : QDialog(parent)
    , m_currentBranch(request.currentBranch)
    , m_clean(request.clean)
    , m_previewOf(request.preview)
{
    // One width is shared by the column, the sentence, the warning and the preview.
    constexpr int width = 380;
    QVBoxLayout *column = dialogkit::column(this, QStringLiteral("mergeDialog"), QStringLiteral("Слияние веток"), width);
    // As tall as what it shows: the preview comes and goes with the selection.
    column->setSizeConstraint(QLayout::SetFixedSize);
    m_sentence = dialogkit::paragraph(QString(), QStringLiteral("mergeSentence"), width);
    column->addWidget(m_sentence);
    m_branches = new QComboBox(this);
    m_branches->setObjectName(QStringLiteral("mergeBranch"));
    m_branches->addItems(request.candidates);
    if (!request.remoteCandidates.isEmpty()) {
        // A caption among the names, which cannot be chosen: the keyboard and the mouse pass it by.
        m_branches->addItem(AppLanguage::localize(QStringLiteral("Удалённые ветки")));
        // Only a QStandardItemModel exposes per-item flags and fonts; with any other model the
        // caption is still added, but as an ordinary item.
        if (auto *model = qobject_cast<QStandardItemModel *>(m_branches->model())) {
            // The caption was just appended, so it is the last row.
            QStandardItem *caption = model->item(m_branches->count() - 1);
            caption->setFlags(Qt::NoItemFlags);
            QFont font = m_branches->font();
            // The caption's text is 85% of the combo's size, for example 10 pt becomes 8.5 pt, and
            // bold.
            font.setPointSizeF(font.pointSizeF() * 0.85);
            font.setBold(true);
            caption->setFont(font);
        }
        m_branches->addItems(request.remoteCandidates);
        // With no local branches the caption is the first item and becomes current, so row 1, the
        // first remote branch, is chosen instead.
        if (request.candidates.isEmpty())
            m_branches->setCurrentIndex(1);
    }
    dialogkit::fieldLabel(QStringLiteral("Влить ветку"), m_branches, column);
    column->addWidget(m_branches);
    // The merge button is also kept disabled through m_clean in selectionChanged.
    if (!request.clean) {
        column->addWidget(dialogkit::paragraph(QStringLiteral("Сначала сохраните или уберите незакоммиченные изменения."),
                                               QStringLiteral("mergeWarning"), width, QStringLiteral("warning"), 9));
    }
    m_preview = new PreviewLines(QStringLiteral("mergePreview"), width, this);
    column->addWidget(m_preview);
    m_merge = dialogkit::buttons(this, column, QStringLiteral("mergeConfirm"), QStringLiteral("Выполнить слияние"));
    connect(m_merge, &QPushButton::clicked, this, &QDialog::accept);
    // The sentence and the preview follow the selection at once.
    connect(m_branches, &QComboBox::currentIndexChanged, this, &MergeDialog::selectionChanged);
    // The signal is connected only after the items are added, so this call sets the first
    // sentence, button state and preview.
    selectionChanged();
}

QString MergeDialog::selection() const
{
    // An empty combo has index -1, which gives an invalid index; the caption row has no
    // ItemIsEnabled flag; both count as no selection.
    const QModelIndex current = m_branches->model()->index(m_branches->currentIndex(), 0);
    if (!current.isValid() || !current.flags().testFlag(Qt::ItemIsEnabled))
        return {};
    return m_branches->currentText();
}

void MergeDialog::selectionChanged()
{
    const QString chosen = selection();
    // With nothing chosen the sentence is cleared rather than naming an empty branch.
    m_sentence->setSource(chosen.isEmpty() ? QString()
                                           : QStringLiteral("Ветка «") + chosen + QStringLiteral("» будет влита в «")
                                                 + m_currentBranch + QStringLiteral("»."));
    // Merging needs both a clean working tree and a real branch; for example, a dirty tree keeps
    // the button disabled whatever is selected.
    m_merge->setEnabled(m_clean && !chosen.isEmpty());
    // Bumped on every change, even when no preview is requested, so a preview still on its way for
    // an earlier branch is dropped.
    ++m_generation;
    // Without a preview callback, or with nothing chosen, the preview is cleared at once instead
    // of waiting.
    if (chosen.isEmpty() || !m_previewOf)
        m_preview->setLines({});
    else
        showPreview(chosen);
}

// Started by selectionChanged without awaiting the task; it may finish after the selection has
// moved on or after the dialog is gone.
QCoro::Task<> MergeDialog::showPreview(QString candidate)
{
    QPointer<MergeDialog> self(this);
    // The generation at the start is compared with the member after the await: any selection
    // change in between makes them differ.
    const int generation = m_generation;
    // The preview shows a pending state until the lines arrive or the run is dropped.
    m_preview->setPending();
    // Held by this frame: the callback's own state lives as long as its run, whatever the dialog does.
    const auto previewOf = m_previewOf;
    QStringList lines;
    try {
        lines = co_await previewOf(candidate);
    } catch (const std::exception &) {
        // Nothing can be told: no lines.
    }
    // The self check comes first, so m_generation is only read while the dialog still exists.
    if (!self || generation != m_generation)
        co_return;
    // A callback that threw leaves lines empty, so the preview is cleared.
    m_preview->setLines(lines);
}

// The create button goes to submit rather than accept, so a blank name keeps the dialog open.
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

// The name is trimmed before the check, so "  " counts as blank. m_name is set only when the
// dialog accepts.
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
    // The error text is fixed here; submit only shows it.
    m_error = makeText(QStringLiteral("Укажите версию, например v1.0.0"), QStringLiteral("error"), 9);
    m_error->setObjectName(QStringLiteral("tagNameError"));
    m_error->hide();
    column->addWidget(m_error);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("tagDescription"));
    m_description->setPlaceholderText(AppLanguage::localize(QStringLiteral("Что вошло в эту версию")));
    // Tab moves to the next field instead of inserting a tab character.
    m_description->setTabChangesFocus(true);
    // The description is 2 to 4 lines tall plus 24 pixels; for example, a line spacing of 16 gives
    // 56 to 88 pixels.
    const int line = m_description->fontMetrics().lineSpacing();
    m_description->setMinimumHeight(2 * line + 24);
    m_description->setMaximumHeight(4 * line + 24);
    dialogkit::fieldLabel(QStringLiteral("Описание релиза"), m_description, column);
    column->addWidget(m_description);
    // The branch is only shown in the note; it plays no part in the tag returned.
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

// Once shown, the error stays shown until the dialog is accepted.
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
    // A blank description falls back to the name, so a non-empty name always has a non-empty
    // message; for example, "v1.0.0" with no description gives the message "v1.0.0".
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
    // On a non-editable combo this selects the matching entry; without a match the first remote
    // stays current.
    m_remotes->setCurrentText(request.remote);
    dialogkit::fieldLabel(QStringLiteral("Remote"), m_remotes, column);
    column->addWidget(m_remotes);
    LocalizedText *text = makeText(QStringLiteral("В удалённый репозиторий будет отправлен тег."), QStringLiteral("secondary"), 9);
    text->setWordWrap(true);
    text->setFixedWidth(380);
    column->addWidget(text);
    QPushButton *publish = dialogkit::buttons(this, column, QStringLiteral("publishConfirm"), QStringLiteral("Опубликовать"));
    // Publishing accepts without a check; with an empty list, selection returns an empty string
    // for it.
    connect(publish, &QPushButton::clicked, this, &QDialog::accept);
}

TagPublication PublishTagDialog::selection() const
{
    return {m_tags->currentText(), m_remotes->currentText()};
}

} // namespace tarnwick
