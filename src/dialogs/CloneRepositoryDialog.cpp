/*
 * Collects a Git URL and a parent folder for a clone. The folder field is read-only and is filled
 * only by pickDestination, which awaits the injected FolderPicker coroutine. submit checks both
 * fields in one pass, shows or clears the error under each field, and sets m_target only when both
 * are non-empty. The error lines are plain QLabels made by errorLine and set through showError,
 * where an empty text hides the line.
 */
#include "dialogs/CloneRepositoryDialog.h"

#include "dialogs/DialogKit.h"
#include "l10n/AppLanguage.h"
#include "widgets/Icons.h"
#include "widgets/LocalizedText.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

constexpr int contentWidth = 460;

// Field errors are shown exactly as set, in Russian in both languages: plain labels.
QLabel *errorLine(const QString &objectName, QWidget *parent, QVBoxLayout *column)
{
    // The label starts hidden and is added to the column at once, so it sits under whatever field
    // was added just before.
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setProperty("role", QStringLiteral("error"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFixedWidth(contentWidth);
    label->hide();
    column->addWidget(label);
    return label;
}

// An empty text hides the line, so showError(line, QString()) clears an error.
void showError(QLabel *line, const QString &text)
{
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

} // namespace

CloneRepositoryDialog::CloneRepositoryDialog(std::optional<QString> initialUrl, FolderPicker pickFolder,
                                             const Theme &theme, QWidget *parent)
    : QDialog(parent)
    , m_pickFolder(std::move(pickFolder))
{
    QVBoxLayout *column =
        dialogkit::column(this, QStringLiteral("cloneDialog"), QStringLiteral("Клонировать репозиторий"), contentWidth);

    // Without an initial URL the field starts empty.
    m_url = new QLineEdit(initialUrl.value_or(QString()), this);
    m_url->setObjectName(QStringLiteral("cloneUrl"));
    m_url->setPlaceholderText(QStringLiteral("git@github.com:team/project.git"));
    // "URL Git" reads the same in both languages: the table has no entry for it.
    dialogkit::fieldLabel(QStringLiteral("URL Git"), m_url, column);
    column->addWidget(m_url);
    m_urlError = errorLine(QStringLiteral("cloneUrlError"), this, column);

    m_destination = new QLineEdit(this);
    m_destination->setObjectName(QStringLiteral("cloneDestination"));
    // The folder cannot be typed; only the picker fills it.
    m_destination->setReadOnly(true);
    m_destination->setPlaceholderText(AppLanguage::localize(QStringLiteral("Выберите папку назначения")));
    dialogkit::fieldLabel(QStringLiteral("Родительская папка"), m_destination, column);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(m_destination, 1);
    QToolButton *browse = makeIconButton(QStringLiteral("clonePickFolder"), this);
    browse->setIcon(icons::icon(Icon::FolderOpen, theme.onSurfaceVariant));
    setIconButtonTip(browse, QStringLiteral("Выбрать папку"));
    // The returned task is not kept; the coroutine finishes on its own.
    connect(browse, &QToolButton::clicked, this, [this] { pickDestination(); });
    row->addWidget(browse);
    column->addLayout(row);
    m_destinationError = errorLine(QStringLiteral("cloneDestinationError"), this, column);

    LocalizedText *note =
        makeText(QStringLiteral("Tarnwick создаст внутри неё папку с именем репозитория."), QStringLiteral("secondary"), 8.5);
    note->setObjectName(QStringLiteral("cloneNote"));
    note->setWordWrap(true);
    note->setFixedWidth(contentWidth);
    column->addWidget(note);

    QPushButton *clone = dialogkit::buttons(this, column, QStringLiteral("cloneConfirm"), QStringLiteral("Клонировать"));
    clone->setIcon(icons::icon(Icon::Download, theme.onPrimary, 18, theme.onSurfaceVariant));
    // Enter anywhere in the dialog, the address field included, presses this default button.
    connect(clone, &QPushButton::clicked, this, &CloneRepositoryDialog::submit);
    m_url->setFocus();
}

void CloneRepositoryDialog::submit()
{
    const QString address = m_url->text().trimmed();
    const QString folder = m_destination->text().trimmed();
    // Both errors are refreshed on every submit, so a field that was fixed loses its message even
    // while the other still fails.
    showError(m_urlError, address.isEmpty() ? QStringLiteral("Укажите HTTPS или SSH URL репозитория") : QString());
    showError(m_destinationError,
              folder.isEmpty() ? QStringLiteral("Выберите папку, в которую клонировать проект") : QString());
    // m_target keeps its earlier value unless both fields are filled.
    if (address.isEmpty() || folder.isEmpty())
        return;
    m_target = {address, folder};
    accept();
}

QCoro::Task<> CloneRepositoryDialog::pickDestination()
{
    // The picker awaits, during which the dialog can be destroyed; the guard is checked before any
    // member is used.
    QPointer<CloneRepositoryDialog> self(this);
    std::optional<QString> chosen;
    QString failure;
    try {
        // The dialog is passed to the picker.
        chosen = co_await m_pickFolder(this);
    } catch (const std::exception &error) {
        // The exception's message becomes the error; an empty message is replaced so the error
        // line is not hidden.
        failure = QString::fromUtf8(error.what());
        if (failure.isEmpty())
            failure = QStringLiteral("unknown error");
    }
    // The dialog may have been closed (or its window) while the picker was open.
    if (!self || !isVisible())
        co_return;
    if (!failure.isEmpty()) {
        showError(m_destinationError, QStringLiteral("Не удалось выбрать папку: ") + failure);
        co_return;
    }
    // No folder chosen leaves the previous folder and any error as they are.
    if (!chosen)
        co_return;
    m_destination->setText(*chosen);
    // A chosen folder clears any earlier folder error.
    showError(m_destinationError, QString());
}

} // namespace tarnwick
